/*
 * Reads of the Polymarket collateral balance, and the pushes that follow from them, are checked
 * here against a loopback HTTP server and a fake clock. Each test builds a PolyBalancesRig, whose
 * handler serves /balance-allowance from two plain members, so assigning answer changes the
 * balance seen by the next read. Outcomes show in two places: reads() counts the requests that
 * reached the server, and pushed holds the lists handed to the updated hook. The 30 s check moves
 * with clock.advance alone, while answers from the server need the real event loop to run, hence
 * the spinning and the short real waits.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QTest>

#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/stock/PolyBalances.h"
#include "polymarket/stock/PolyVenue.h"
#include "PolyVenueRig.h"
#include "../PolymarketTestAccount.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

// The balances over a venue whose clients all point at one loopback server, the order book's
// credentials derived unless a test says otherwise; every push the part tells is kept.
struct PolyBalancesRig {
    explicit PolyBalancesRig(bool withCredentials = true)
    {
        test::polymarket::pointClientsAt(venue, server, u"PolyBalancesTest"_qs);
        venue.accountKind = 2;
        if (withCredentials) {
            EXPECT_TRUE(test::polymarket::deriveCredentials(venue, server));
        }
        // The handler captures the rig and looks at answer and delayMs when a request arrives, so
        // a test may change either one between reads without registering again.
        server.on(u"GET"_qs, u"/balance-allowance"_qs, [this](const FakeHttpRequest&) {
            FakeHttpResponse r = FakeHttpResponse::json(answer);
            r.delayMs = delayMs;
            return r;
        });
    }

    ~PolyBalancesRig()
    {
        // The balances go before the clock is settled, and while the venue, the server and pushed,
        // which the hook writes to, still exist.
        balances.reset();
        clock.settle();
    }

    qsizetype reads() const
    {
        return std::count_if(
            server.requests().begin(), server.requests().end(),
            [](const FakeHttpRequest& r) { return r.path == u"/balance-allowance"; });
    }

    FakeHttpServer server;
    FakeClock clock;
    Logger logger{u"Stock"_qs};
    StockLife life{u"PolymarketStock"_qs};
    PolyVenue venue{clock, logger, life.mark()};
    // The venue's amount counts millionths of a pUSD: 12500000 is read as 12.5.
    QByteArray answer = R"({"balance":"12500000"})";
    int delayMs = 0;
    QList<QList<StockBalance>> pushed;
    // Declared after venue and pushed because it is built over the first and its hook appends to
    // the second.
    std::unique_ptr<PolyBalances> balances = std::make_unique<PolyBalances>(
        venue, PolyBalances::Hooks{
                   .updated = [this](const QList<StockBalance>& b) { pushed.append(b); },
               });
};

QList<StockBalance> pusdBalance(const char* amount)
{
    return {StockBalance{u"pUSD"_qs, Decimal::parse(QString::fromLatin1(amount)),
                         Decimal::parse(QString::fromLatin1(amount))}};
}

} // namespace

TEST(PolyBalancesTest, ReadsTheCollateralOfTheAccountKindOnlyWithCredentials)
{
    {
        PolyBalancesRig t(false);
        ScopedLogCapture log;
        EXPECT_TRUE(test::await(t.balances->readAsync({})).isEmpty());
        EXPECT_EQ(t.reads(), 0);
        EXPECT_TRUE(log->contains(u"Polymarket balances skipped: read-only session"_qs));
    }
    PolyBalancesRig t;
    EXPECT_EQ(test::await(t.balances->readAsync({})), pusdBalance("12.5"));
    ASSERT_EQ(t.reads(), 1);
    const auto read =
        std::find_if(t.server.requests().begin(), t.server.requests().end(),
                     [](const FakeHttpRequest& r) { return r.path == u"/balance-allowance"; });
    // The value comes from venue.accountKind, which the rig sets to 2.
    EXPECT_EQ(read->query.queryItemValue(u"signature_type"_qs), u"2"_qs);
    // A read alone tells nothing.
    EXPECT_TRUE(t.pushed.isEmpty());
}

TEST(PolyBalancesTest, RequestsDuringAReadCollapseIntoOneThatFollowsIt)
{
    PolyBalancesRig t;
    t.delayMs = 30;
    // The first request starts a read that takes 30 ms; the other 49 arrive meanwhile and share a
    // single follow-up, giving 2 reads instead of 50.
    for (int i = 0; i < 50; ++i)
        t.balances->requestPush(u"order o1 Unmatched"_qs);
    ASSERT_TRUE(test::spinUntil([&] { return t.reads() == 2 && !t.pushed.isEmpty(); }));
    // Several times the 30 ms delay, so a third read would have reached the server by the time the
    // count is checked.
    QTest::qWait(150);
    EXPECT_EQ(t.reads(), 2);
    // The first read is a change; the second reads the same balance and tells nothing.
    EXPECT_EQ(t.pushed, (QList<QList<StockBalance>>{pusdBalance("12.5")}));
    // Once idle, a request reads again at once.
    t.answer = R"({"balance":"2000000"})";
    t.balances->requestPush(u"order o2 Matched"_qs);
    ASSERT_TRUE(test::spinUntil([&] { return t.pushed.size() == 2; }));
    EXPECT_EQ(t.pushed[1], pusdBalance("2"));
    EXPECT_EQ(t.reads(), 3);
}

TEST(PolyBalancesTest, SubscribeForcesAPushThenChecksOnEveryTickUntilStopped)
{
    PolyBalancesRig t;
    // An unforced push sets 12.5 as the last balance told. Without it the push after subscribing
    // would count as a change and would not show that it was forced.
    test::await(t.balances->pushAsync(u"warm"_qs, false));
    ASSERT_EQ(t.pushed.size(), 1);
    ScopedLogCapture log;
    test::await(t.balances->subscribeAsync());
    // Forced: the unchanged balance is told again.
    EXPECT_EQ(t.pushed.size(), 2);
    EXPECT_EQ(t.reads(), 2);
    EXPECT_TRUE(log->contains(u"BALANCE Polymarket read after subscribe: pUSD "_qs));
    // Once per part.
    test::await(t.balances->subscribeAsync());
    EXPECT_EQ(t.reads(), 2);
    // No read before the first tick: the subscription just read.
    t.clock.advance(29'000);
    QTest::qWait(50);
    EXPECT_EQ(t.reads(), 2);
    t.answer = R"({"balance":"3000000"})";
    // Together with the 29 s above this completes the 30 s period, and the changed balance is
    // pushed.
    t.clock.advance(1'000);
    ASSERT_TRUE(test::spinUntil([&] { return t.pushed.size() == 3; }));
    EXPECT_EQ(t.pushed[2], pusdBalance("3"));
    EXPECT_TRUE(log->contains(u"BALANCE Polymarket read after timer"_qs));
    t.clock.advance(30'000);
    ASSERT_TRUE(test::spinUntil([&] { return t.reads() == 4; }));
    EXPECT_EQ(t.pushed.size(), 3); // unchanged
    t.balances->stop();
    t.balances->stop();
    for (int i = 0; i < 3; ++i) {
        t.clock.advance(30'000);
        // The condition is expected to stay false, so each round simply waits out its 100 ms and
        // gives a stray read time to show.
        test::spinUntil([&] { return t.reads() > 4; }, 100);
    }
    EXPECT_EQ(t.reads(), 4);
}

TEST(PolyBalancesTest, AReadTheAdaptersEndOvertakesEndsDisposedAndAPushEndsQuietly)
{
    enum class Asks { Read, Push, Subscribe };
    struct Case {
        const char* name;
        Asks asks;
    };
    for (const Case c : {Case{"a read", Asks::Read}, Case{"a push", Asks::Push},
                         Case{"the subscription's first push", Asks::Subscribe}}) {
        SCOPED_TRACE(c.name);
        PolyBalancesRig t;
        test::polymarket::endLifeOn(t.server, t.life, u"GET"_qs, u"/balance-allowance"_qs,
                                    FakeHttpResponse::json(t.answer));
        // Deriving the credentials already used this server; dropping those requests leaves just
        // the balance path for askedPaths to report.
        t.server.forgetRequests();
        const ScopedLogCapture logs(LogLevel::Warn);
        switch (c.asks) {
        case Asks::Read:
            EXPECT_THROW((void)test::await(t.balances->readAsync({})), ObjectDisposedException);
            break;
        case Asks::Push:
            // A push answers nobody: it tells nothing and reports no failure.
            test::await(t.balances->pushAsync(u"order o1 Matched"_qs, false));
            break;
        case Asks::Subscribe:
            test::await(t.balances->subscribeAsync());
            // Nor does the check every 30 s start.
            t.clock.advance(PolyBalances::kCheckMs);
            test::spinUntil([] { return false; }, 50);
            break;
        }
        EXPECT_TRUE(t.pushed.isEmpty());
        EXPECT_EQ(test::polymarket::askedPaths(t.server), "/balance-allowance");
        EXPECT_EQ(test::str(logs->messages(LogLevel::Warn).join(u'\n')), "");
    }
}
