/*
 * Tests the live part without the adapter around it: market and order changes are handed in
 * directly, and score polling runs against a local fake server. `hooks` connects the part to the
 * fixture, whose flags decide whether anyone listens, whether a score client exists and whether a
 * raised update destroys the part. Raised updates land in `prices`, `orders` and `games`. The
 * fills and the life belong to the fixture, so they outlast a part that is destroyed and made
 * again within a test.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QNetworkAccessManager>

#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "base/Error.h"
#include "base/async/Clock.h"
#include "betfair/net/BetfairScoreClient.h"
#include "betfair/net/BetfairStreamJson.h"
#include "betfair/stock/BetfairLive.h"

using namespace vexlane;
using namespace vexlane::test;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;

namespace {

// Wraps one market's JSON in a full stream message so that it passes through the real reader. The
// JSON must parse to a message with a market change, as the result is dereferenced unchecked. The
// change is returned by value because the message ends with the function.
MarketChange liveMarketChange(const QByteArray& mc)
{
    const auto message =
        BetfairStreamJsonContext::readMessage(QByteArray(R"({"op":"mcm","mc":[)" + mc + "]}"));
    return message->mc->constFirst();
}

OrderMarketChange liveOrderChange(const QByteArray& oc)
{
    const auto message =
        BetfairStreamJsonContext::readMessage(QByteArray(R"({"op":"ocm","oc":[)" + oc + "]}"));
    return message->oc->constFirst();
}

/// The live side alone, its hooks recording what it raised and asked; a score client on a
/// loopback score service answering tennis game 300 with `status`.
class BetfairLiveTest : public ::testing::Test {
protected:
    BetfairLiveTest()
    {
        // `status` is read for each request, so a test can change the game between polls. With
        // `endLifeOnRead` the life ends before the answer is returned, which makes the answer
        // arrive at a part whose adapter is already gone.
        http.on(u"GET"_qs, u"/inplayservice/v1/scores"_qs, [this](const FakeHttpRequest&) {
            if (endLifeOnRead)
                life.end();
            return FakeHttpResponse::json(
                R"([{"eventId":300,"eventTypeId":2,"score":{"home":{"sets":1},"away":)"
                R"({"sets":0}},"status":")" +
                status + R"("}])");
        });
        live = std::make_unique<BetfairLive>(clock, fills, logger, life.mark(), hooks());
    }
    ~BetfairLiveTest() override
    {
        // The part goes first, then the clock settles while the server, client and other members
        // that pending work may use still exist.
        live.reset();
        clock.settle();
    }

    // The lambdas capture the fixture, not the part, so the same hooks serve a part made later.
    // With `endOnRaise` the part is destroyed from inside its own call to the hook. The rate
    // lambda names its return type because it would otherwise return a copy instead of a reference
    // to the member.
    BetfairLive::Hooks hooks()
    {
        return {
            .pricesHeard = [this] { return heard; },
            .priceUpdated =
                [this](const StockPriceUpdate& update) {
                    prices.append(update);
                    if (endOnRaise)
                        live.reset();
                },
            .ordersHeard = [this] { return heard; },
            .orderUpdated =
                [this](const StockOrderUpdate& update) {
                    orders.append(update);
                    if (endOnRaise)
                        live.reset();
                },
            .gamesHeard = [this] { return heard; },
            .gameUpdated = [this](const StockGameUpdate& update) { games.append(update); },
            .scoreClient =
                [this] {
                    ++scoreClientAsked;
                    return withScores ? &scores : nullptr;
                },
            .streamRate = [this]() -> const Decimal& { return rate; },
            .faulted = [this](const std::exception&) { ++faults; },
        };
    }

    // Counts all requests. That equals the score reads here, since game 300 is tennis and no
    // timeline is read for it.
    qsizetype scoreReads() const { return http.requests().size(); }

    FakeClock clock;
    BetfairFills fills;
    Logger logger{u"Stock"_qs};
    fakes::FakeHttpServer http;
    QNetworkAccessManager network;
    // Built from `http`, `network` and `clock`, which therefore have to be declared above it.
    BetfairScoreClient scores{&network, http.baseUrl().toString() + u"inplayservice/v1/"_qs,
                              Logger(u"Test.BetfairLive"_qs), clock};
    QByteArray status = "IN_PLAY";
    bool heard = true;
    bool endOnRaise = false;
    bool withScores = true;
    bool endLifeOnRead = false; // the adapter ends while the score service answers
    Decimal rate = Decimal(2);
    int scoreClientAsked = 0;
    int faults = 0;
    QList<StockPriceUpdate> prices;
    QList<StockOrderUpdate> orders;
    QList<StockGameUpdate> games;
    StockLife life{u"BetfairStock"_qs};
    std::unique_ptr<BetfairLive> live;
};

// An update holds one last trade, so this change with two of them becomes two updates.
const QByteArray kTwoLastTrades =
    R"({"id":"1.1","rc":[{"id":7,"ltp":3.5,"atb":[[3.5,2.5]]},{"id":8,"ltp":6}]})";

// Both bets get the same matched total; `matched` is the sum so far, not the size of a new fill.
QByteArray twoBets(const char* matched)
{
    return QByteArray(R"({"id":"1.1","orc":[{"id":7,"uo":[)") +
           R"({"id":"B1","p":3,"s":10,"side":"B","status":"E","avp":3,"sm":)" + matched + "}," +
           R"({"id":"B2","p":3,"s":10,"side":"B","status":"E","avp":3,"sm":)" + matched + "}]}]}";
}

TEST_F(BetfairLiveTest, RaisesWhatIsHeardAtTheStreamRateAndFeedsTheFillsRegardless)
{
    heard = false;
    live->onMarketChange(liveMarketChange(kTwoLastTrades), std::nullopt);
    live->onOrderChange(liveOrderChange(twoBets("4")), std::nullopt);
    EXPECT_TRUE(prices.isEmpty());
    EXPECT_TRUE(orders.isEmpty());
    // Unheard order changes still grow the bets' fills: a later update tells only what is new.
    EXPECT_EQ(fills.matchedOf(u"B1"_qs), Decimal(4));
    EXPECT_EQ(fills.marketOf(u"B2"_qs), u"1.1"_qs);

    heard = true;
    live->onMarketChange(liveMarketChange(kTwoLastTrades), std::nullopt);
    ASSERT_EQ(prices.size(), 2);
    ASSERT_EQ(prices[0].levels.size(), 1);
    EXPECT_EQ(prices[0].levels[0].size, Decimal(5)) << "2.5 at the hook's rate of 2";
    EXPECT_EQ(prices[0].lastTrade->runnerId, u"1.1/7"_qs);
    EXPECT_TRUE(prices[1].levels.isEmpty());
    EXPECT_EQ(prices[1].lastTrade->runnerId, u"1.1/8"_qs);

    // The total goes from 4 to 6, so each fill is 6 − 4 = 2. The rate of 2 would make it 4, but it
    // is not applied to the account's own bets.
    live->onOrderChange(liveOrderChange(twoBets("6")), std::nullopt);
    ASSERT_EQ(orders.size(), 2);
    for (const StockOrderUpdate& update : orders) {
        ASSERT_EQ(update.fills.size(), 1) << update.id.toStdString();
        EXPECT_EQ(update.fills[0].size, Decimal(2)) << "only the part matched since the 4";
    }
}

TEST_F(BetfairLiveTest, AHookThatEndsThePartEndsTheChange)
{
    endOnRaise = true;
    // The first last trade destroys the part, and the second must then be neither built nor raised
    // from the destroyed object.
    live->onMarketChange(liveMarketChange(kTwoLastTrades), std::nullopt);
    EXPECT_EQ(prices.size(), 1);
    EXPECT_EQ(live, nullptr);

    // `endOnRaise` is still set, so the order side meets the same end at its first bet.
    live = std::make_unique<BetfairLive>(clock, fills, logger, life.mark(), hooks());
    live->onOrderChange(liveOrderChange(twoBets("4")), std::nullopt);
    EXPECT_EQ(orders.size(), 1) << "the second bet has nobody to go to";
}

TEST_F(BetfairLiveTest, ThePollRunsOverTheScoreClientUntilStopped)
{
    // No client yet (no credentials): watching starts nothing, and a later watch may.
    withScores = false;
    live->watch({u"300"_qs});
    clock.settle();
    EXPECT_GE(scoreClientAsked, 1);
    EXPECT_EQ(scoreReads(), 0);

    withScores = true;
    // The empty id adds nothing. Game 300 is still watched from the call that found no client, and
    // this call starts the loop for it.
    live->watch({QString()});
    ASSERT_TRUE(spinUntil([&] { return games.size() == 1; }));
    EXPECT_EQ(games[0].gameId, u"300"_qs);
    EXPECT_EQ(scoreReads(), 1);

    clock.settle();
    clock.advance(5'000);
    ASSERT_TRUE(spinUntil([&] { return games.size() == 2; }));
    clock.settle();

    // Stopping is final: neither 15 s of clock time nor a watch of a new game brings another read.
    live->stop();
    clock.advance(15'000);
    clock.settle();
    live->watch({u"301"_qs});
    clock.advance(5'000);
    clock.settle();
    EXPECT_EQ(scoreReads(), 2) << "stopped for good";
    EXPECT_EQ(games.size(), 2);
    EXPECT_EQ(faults, 0);

    // The reads of now go on after the poll stopped; they ask the client too.
    const QList<StockGameUpdate> now = await(live->gamesAsync({u"300"_qs}, {}));
    ASSERT_EQ(now.size(), 1);
    EXPECT_FALSE(now[0].isFinished);
}

TEST_F(BetfairLiveTest, AFinishedGameLeavesTheWatchAndEndsThePoll)
{
    status = "COMPLETE";
    live->watch({u"300"_qs});
    ASSERT_TRUE(spinUntil([&] { return games.size() == 1; }));
    EXPECT_TRUE(games[0].isFinished);
    clock.settle();
    clock.advance(20'000);
    clock.settle();
    EXPECT_EQ(scoreReads(), 1);

    // A new watch starts a new loop, which asks at once.
    status = "IN_PLAY";
    // A game that left the watch as finished can be watched again. The update comes without the
    // clock moving.
    live->watch({u"300"_qs});
    ASSERT_TRUE(spinUntil([&] { return games.size() == 2; }));
}

TEST_F(BetfairLiveTest, AnAdapterEndedWhileTheScoresAreReadEndsThePollAndTheRead)
{
    endLifeOnRead = true;
    live->watch({u"300"_qs});
    ASSERT_TRUE(spinUntil([&] { return scoreReads() == 1; }));
    clock.settle();
    clock.advance(20'000);
    clock.settle();
    EXPECT_EQ(scoreReads(), 1) << "no pass after the adapter ended";
    EXPECT_TRUE(games.isEmpty()) << "nothing told of the answer that came after";
    EXPECT_EQ(faults, 0);

    // The life is over before this call, and a direct read reports that as an exception, while the
    // poll above ended silently.
    EXPECT_THROW(await(live->gamesAsync({u"300"_qs}, {})), ObjectDisposedException);
}

} // namespace
