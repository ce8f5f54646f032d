/*
 * Drives the adapter's opening part, which turns an event or condition id into a market, a ladder,
 * legs or a runner's condition, against a loopback HTTP server and a fake clock. Each test sets up
 * the venue's answers first, awaits a read, then compares the result and the requests the server
 * saw. The request count is what shows whether an answer came from memory or from the venue. The
 * last test ends the adapter's life in the middle of each kind of read and checks that it throws
 * and asks for nothing more.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/stock/PolyCaches.h"
#include "polymarket/stock/PolyMarketOpening.h"
#include "polymarket/stock/PolyVenue.h"
#include "polymarket/stock/PolymarketRunner.h"
#include "PolyVenueRig.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

// Event 77, "Alpha vs Beta": three YES/NO markets of one moneyline, live or not as told.
QByteArray openingEvent(bool live)
{
    // The markets are served as Beta, Draw, Alpha, the reverse of the title, so a test that finds
    // Alpha first knows the runners were put in order rather than copied.
    const auto market = test::polymarket::moneylineMarketJson;
    const QJsonObject event{{u"id"_qs, u"77"_qs},
                            {u"title"_qs, u"Alpha vs Beta"_qs},
                            {u"gameId"_qs, u"g7"_qs},
                            {u"live"_qs, live},
                            {u"markets"_qs, QJsonArray{market("0xb1", u"101"_qs, "Beta", "0.3"),
                                                       market("0xd1", u"102"_qs, "Draw", "0.2"),
                                                       market("0xa1", u"103"_qs, "Alpha", "0.5")}}};
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

// The order book's market 0xa1: open, on a tick of 0.01.
QByteArray bookOfA1()
{
    const QJsonObject m{{u"condition_id"_qs, u"0xa1"_qs},
                        {u"active"_qs, true},
                        {u"minimum_tick_size"_qs, 0.01},
                        {u"tokens"_qs, QJsonArray{}}};
    return QJsonDocument(m).toJson(QJsonDocument::Compact);
}

// The opening part over a venue whose clients point at one loopback server; the order book
// knows market 0xa1.
struct PolyMarketOpeningRig {
    // Only the book gets a standing route here. Each test must supply /events/77 itself, before it
    // reads, since the tests differ in how often the event is answered and whether it is live.
    PolyMarketOpeningRig()
    {
        test::polymarket::pointClientsAt(venue, server, u"PolyMarketOpeningTest"_qs);
        server.on(u"GET"_qs, u"/markets/0xa1"_qs,
                  [](const FakeHttpRequest&) { return FakeHttpResponse::json(bookOfA1()); });
    }

    // The opening part is built over the caches, so it goes first. The clock is settled in this
    // body because the venue, logger and life are still alive here; members are destroyed only
    // after it ends.
    ~PolyMarketOpeningRig()
    {
        opening.reset();
        caches.reset();
        clock.settle();
    }

    // The first read of an event and a later read of its liveness ask for the same path, so both
    // count here.
    qsizetype eventReads() const
    {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [](const FakeHttpRequest& r) { return r.path == u"/events/77"; });
    }

    // Members are initialized in the order declared: the venue takes the clock, the logger and the
    // life's mark, and the caches and the opening part are built over the venue. Moving one above
    // what it depends on would hand it an object not yet constructed.
    FakeHttpServer server;
    FakeClock clock;
    Logger logger{u"Stock"_qs};
    StockLife life{u"PolymarketStock"_qs};
    PolyVenue venue{clock, logger, life.mark()};
    std::unique_ptr<PolyCaches> caches = std::make_unique<PolyCaches>(
        venue, PolyCaches::Hooks{.followsTicks = [](const QString&) { return false; }});
    std::unique_ptr<PolyMarketOpening> opening =
        std::make_unique<PolyMarketOpening>(venue, *caches);
};

} // namespace

TEST(PolyMarketOpeningTest, AnEventsRunnersAreReadOnceAndItsLivenessEvery30Seconds)
{
    PolyMarketOpeningRig t;
    t.server.enqueue(u"GET"_qs, u"/events/77"_qs, FakeHttpResponse::json(openingEvent(false)));
    const StockMarketPtr first = test::await(t.opening->getEventMarketAsync(u"77"_qs, {}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, u"Alpha vs Beta"_qs);
    EXPECT_EQ(first->gameId, u"g7"_qs);
    EXPECT_FALSE(first->inPlay);
    ASSERT_EQ(first->runners().size(), 3);
    // The title's order, Alpha then Beta with the draw between, not the order in which the event
    // listed its markets.
    EXPECT_EQ(first->runners()[0]->title, u"Alpha"_qs);
    EXPECT_EQ(first->runners()[1]->title, u"Draw"_qs);
    EXPECT_EQ(first->runners()[2]->title, u"Beta"_qs);
    // YES token 103 is paired with its market's NO token, 9103. The static_cast is not checked at
    // run time: it relies on the opening part making its runners as PolymarketRunner.
    EXPECT_EQ(static_cast<const PolymarketRunner&>(*first->runners()[0]).oppositeId, u"9103"_qs);
    EXPECT_EQ(t.eventReads(), 1);

    // Within 30 s the event is taken as read; after that only its liveness is read again.
    t.server.enqueue(u"GET"_qs, u"/events/77"_qs, FakeHttpResponse::json(openingEvent(true)));
    // The live answer is already queued, so a read made too early would show up twice: as inPlay
    // turning true and as a second request.
    t.clock.advance(29'000);
    EXPECT_FALSE(test::await(t.opening->getEventMarketAsync(u"77"_qs, {}))->inPlay);
    EXPECT_EQ(t.eventReads(), 1);
    // The clock now stands at 29 s plus kLivenessMs after the first read, well past the limit, so
    // the queued answer is taken.
    t.clock.advance(PolyMarketOpening::kLivenessMs);
    const StockMarketPtr later = test::await(t.opening->getEventMarketAsync(u"77"_qs, {}));
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->inPlay);
    EXPECT_EQ(later->runners().size(), 3);
    EXPECT_EQ(t.eventReads(), 2);
}

TEST(PolyMarketOpeningTest, ARunnerTokenFindsItsConditionThroughItsEvent)
{
    PolyMarketOpeningRig t;
    // A failed read is not kept: the next call reads the event again.
    t.server.enqueue(u"GET"_qs, u"/events/77"_qs, FakeHttpResponse::json("{}", 500));
    // A 500 from the venue comes out as nullopt, the same answer as for a token that is no runner,
    // so the result alone does not tell a caller which happened.
    EXPECT_EQ(test::await(t.opening->resolveRunnerMarketAsync(u"77"_qs, u"101"_qs, {})),
              std::nullopt);
    t.server.enqueue(u"GET"_qs, u"/events/77"_qs, FakeHttpResponse::json(openingEvent(false)));
    EXPECT_EQ(test::await(t.opening->resolveRunnerMarketAsync(u"77"_qs, u"101"_qs, {})),
              u"0xb1"_qs);
    EXPECT_EQ(test::await(t.opening->resolveRunnerMarketAsync(u"77"_qs, u"103"_qs, {})),
              u"0xa1"_qs);
    // A NO token is no runner of the event market.
    EXPECT_EQ(test::await(t.opening->resolveRunnerMarketAsync(u"77"_qs, u"9101"_qs, {})),
              std::nullopt);
    // The failed read and the good one make two; tokens 103 and 9101 were looked up in the event
    // already kept.
    EXPECT_EQ(t.eventReads(), 2);
}

namespace {

// A read of the opening part, its answer dropped: only how it ends counts.
using OpeningRead = std::function<void(PolyMarketOpening&)>;

// One read the adapter's end overtakes as the venue is asked `endsAt`.
struct OpeningEndCase {
    const char* name;
    /// Event 77 was read once, 30 s before: only its liveness is read again.
    bool eventKnown;
    // The path at which the adapter's life ends; it also picks the body served there.
    const char* endsAt;
    OpeningRead read;
    /// Every path the venue is asked for by the read, the last the one that ended it.
    const char* asked;
};

} // namespace

TEST(PolyMarketOpeningTest, AReadTheAdaptersEndOvertakesEndsDisposedAndAsksNothingMore)
{
    // Rows that share a read stop it at different steps, so their paths spell out its order: a
    // condition's market asks for the book, then the catalogue; an event's market asks for the
    // event, then its first runner's book. With the event known, the book comes first and the
    // liveness after it. A request added to a read changes the paths expected here.
    const OpeningEndCase cases[] = {
        {"a condition's market, at its book", false, "/markets/0xa1",
         [](PolyMarketOpening& o) { (void)test::await(o.getMarketAsync(u"0xa1"_qs, {})); },
         "/markets/0xa1"},
        {"a condition's market, at its catalogue entry", false, "/markets",
         [](PolyMarketOpening& o) { (void)test::await(o.getMarketAsync(u"0xa1"_qs, {})); },
         "/markets/0xa1 /markets"},
        {"an event's market, at the event", false, "/events/77",
         [](PolyMarketOpening& o) { (void)test::await(o.getMarketAsync(u"77"_qs, {})); },
         "/events/77"},
        {"an event's market, at its first runner's book", false, "/markets/0xa1",
         [](PolyMarketOpening& o) { (void)test::await(o.getEventMarketAsync(u"77"_qs, {})); },
         "/events/77 /markets/0xa1"},
        {"an event's market, at its liveness", true, "/events/77",
         [](PolyMarketOpening& o) { (void)test::await(o.getEventMarketAsync(u"77"_qs, {})); },
         "/markets/0xa1 /events/77"},
        {"a condition's ladder", false, "/markets/0xa1",
         [](PolyMarketOpening& o) { (void)test::await(o.getLadderAsync(u"0xa1"_qs, {})); },
         "/markets/0xa1"},
        {"an event's ladder, at the event", false, "/events/77",
         [](PolyMarketOpening& o) { (void)test::await(o.getLadderAsync(u"77"_qs, {})); },
         "/events/77"},
        {"a condition's legs", false, "/markets/0xa1",
         [](PolyMarketOpening& o) { (void)test::await(o.legsAsync(u"0xa1"_qs, {})); },
         "/markets/0xa1"},
        {"a runner's condition", false, "/events/77",
         [](PolyMarketOpening& o) {
             (void)test::await(o.resolveRunnerMarketAsync(u"77"_qs, u"101"_qs, {}));
         },
         "/events/77"},
    };
    for (const OpeningEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row: a life that has ended, or an event kept from the row before,
        // would change what the next read asks for.
        PolyMarketOpeningRig t;
        t.server.on(u"GET"_qs, u"/events/77"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(openingEvent(false));
        });
        // The market is read once while the life still runs, then the clock moves by exactly
        // kLivenessMs, at which age the liveness is already due again. The requests are forgotten
        // so that the comparison below sees only the read under test.
        if (c.eventKnown) {
            ASSERT_TRUE(test::await(t.opening->getEventMarketAsync(u"77"_qs, {})));
            t.clock.advance(PolyMarketOpening::kLivenessMs);
            t.server.forgetRequests();
        }
        const QString endsAt = QString::fromLatin1(c.endsAt);
        // The body suits the path, so a read that wrongly carried on would have a usable answer to
        // go on with, and its next request would show.
        const QByteArray answer = endsAt == u"/markets/0xa1" ? bookOfA1()
                                  : endsAt == u"/markets"
                                      ? QByteArray(R"([{"conditionId":"0xa1"}])")
                                      : openingEvent(true);
        // Set only after the warm-up, which itself asks for /events/77 and would otherwise end the
        // life too soon.
        test::polymarket::endLifeOn(t.server, t.life, u"GET"_qs, endsAt,
                                    FakeHttpResponse::json(answer));
        EXPECT_THROW(c.read(*t.opening), ObjectDisposedException);
        // The paths are joined by spaces in the order asked, so a request made after the end would
        // lengthen the string.
        EXPECT_EQ(test::polymarket::askedPaths(t.server), c.asked);
    }
}
