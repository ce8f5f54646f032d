#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

// The opening part over a venue whose clients point at one loopback server; the order book
// knows market 0xa1.
struct PolyMarketOpeningRig {
    PolyMarketOpeningRig()
    {
        test::polymarket::pointClientsAt(venue, server, u"PolyMarketOpeningTest"_qs);
        server.on(u"GET"_qs, u"/markets/0xa1"_qs, [](const FakeHttpRequest&) {
            const QJsonObject m{{u"condition_id"_qs, u"0xa1"_qs},
                                {u"active"_qs, true},
                                {u"minimum_tick_size"_qs, 0.01},
                                {u"tokens"_qs, QJsonArray{}}};
            return FakeHttpResponse::json(QJsonDocument(m).toJson(QJsonDocument::Compact));
        });
    }

    ~PolyMarketOpeningRig()
    {
        opening.reset();
        caches.reset();
        clock.settle();
    }

    qsizetype eventReads() const
    {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [](const FakeHttpRequest& r) { return r.path == u"/events/77"; });
    }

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
    EXPECT_EQ(first->runners()[0]->title, u"Alpha"_qs);
    EXPECT_EQ(first->runners()[1]->title, u"Draw"_qs);
    EXPECT_EQ(first->runners()[2]->title, u"Beta"_qs);
    EXPECT_EQ(static_cast<const PolymarketRunner&>(*first->runners()[0]).oppositeId, u"9103"_qs);
    EXPECT_EQ(t.eventReads(), 1);

    // Within 30 s the event is taken as read; after that only its liveness is read again.
    t.server.enqueue(u"GET"_qs, u"/events/77"_qs, FakeHttpResponse::json(openingEvent(true)));
    t.clock.advance(29'000);
    EXPECT_FALSE(test::await(t.opening->getEventMarketAsync(u"77"_qs, {}))->inPlay);
    EXPECT_EQ(t.eventReads(), 1);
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
    EXPECT_EQ(t.eventReads(), 2);
}
