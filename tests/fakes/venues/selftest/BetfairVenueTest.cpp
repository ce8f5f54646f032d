// The Betfair venue against the real adapter: login and the session it demands, a market
// read and streamed (image, delta, a new image after a drop, changes at a steady rate),
// placement checked and echoed, fills, cancels and bets it ends on its own that move the
// funds, and the faults it can be told to show.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>

#include "base/Error.h"
#include "base/Logger.h"
#include "common/TestSupport.h"
#include "fakes/venues/BetfairVenue.h"
#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::BetfairVenue;
using test::await;
using test::dec;
using test::spinUntil;

// Runs the real BetfairStock adapter against a fake venue and compares what the adapter reports
// with the bets, cancels, funds and requests the venue keeps. Control goes from a test through the
// adapter to the venue, and comes back both as the awaited answer and as streamed updates, which
// the fixture gathers in orders. Login comes first in each test that trades or streams, and a
// subscription comes before a test waits for order events. Reconnects are brought on by advancing
// the fake clock, while the rate and held-answer tests measure real time.
class BetfairVenueTest : public ::testing::Test {
protected:
    BetfairVenueTest()
    {
        venue.open();
        stock = std::make_shared<StockAdapter<BetfairStock>>(venue.stockOptions(&clock));
        QObject::connect(stock.get(), &IStock::orderUpdated,
                         [this](const StockOrderUpdate& u) { orders.append(u); });
    }
    ~BetfairVenueTest() override
    {
        // The adapter is let go in the body, before the members die: orders, which its signal
        // handler writes to, would otherwise be destroyed ahead of it.
        stock->dispose();
        stock.reset();
        clock.settle();
    }

    void login(const QString& password = u"pw"_s)
    {
        stock->setCredentials(u"ann"_s, password, QString());
        // ASSERT_TRUE needs a function returning void, so this helper reports a failed login
        // itself instead of handing back a result.
        ASSERT_TRUE(await(stock->loginAsync({})));
    }

    StockOrderRequest request(const char* price, const char* size,
                              const QString& runner = u"1.201/101"_s,
                              StockSide side = StockSide::Back)
    {
        StockOrderRequest r;
        r.marketId = u"1.201"_s;
        r.runnerId = runner;
        r.side = side;
        r.price = dec(price);
        r.size = dec(size);
        return r;
    }

    ScopedLogCapture logs{LogLevel::Warn};
    FakeClock clock;
    BetfairVenue venue;
    std::shared_ptr<BetfairStock> stock;
    QList<StockOrderUpdate> orders;
};

TEST_F(BetfairVenueTest, AWrongPasswordIsRefusedAndNothingElseAnswersWithoutTheSession)
{
    // Sets the credentials itself because login() asserts success. A refused login throws here; it
    // does not return false.
    stock->setCredentials(u"ann"_s, u"nope"_s, QString());
    EXPECT_THROW(await(stock->loginAsync({})), Error);
    // Refused for want of a session: a failed read, never an empty account.
    EXPECT_THROW(await(stock->getBalancesAsync({})), Error);
    // Only the balance read counts as a refusal for want of a session; the refused login does not.
    EXPECT_EQ(venue.refusedForSession(), 1);
}

TEST_F(BetfairVenueTest, TheMarketStreamsItsImageThenDeltasAndANewImageAfterADrop)
{
    login();
    const StockMarketPtr market = await(stock->getMarketAsync(u"1.201"_s, {}));
    ASSERT_NE(market, nullptr);
    ASSERT_EQ(market->runners().size(), 3);
    EXPECT_EQ(market->runners()[0]->title, u"Ajax"_s);
    int updates = 0;
    QObject::connect(stock.get(), &IStock::priceUpdated, market.get(),
                     [&](const StockPriceUpdate& u) {
                         ++updates;
                         market->apply(u);
                     });
    await(stock->subscribeMarketsAsync({u"1.201"_s}, {}));
    // The image is the first update. The counter lets the later waits ask for an exact number of
    // messages.
    ASSERT_TRUE(spinUntil([&] { return updates >= 1; }));
    const StockBook& ajax = market->runner(u"1.201/101"_s)->book;
    // Offers to back are what a layer takes: the adapter keeps them on side 1.
    EXPECT_EQ(ajax.size(1, dec("2.5")), dec("120"));
    EXPECT_EQ(ajax.size(0, dec("2.52")), dec("90"));

    // true picks the offers to back, which the book holds on side 1, and size zero removes the
    // level.
    venue.setOffer(u"1.201"_s, 101, true, dec("2.5"), dec("0"));
    venue.setOffer(u"1.201"_s, 101, true, dec("2.46"), dec("33"));
    // One image and two changes make three updates, so at three both changes are in the book.
    ASSERT_TRUE(spinUntil([&] { return updates >= 3; }));
    EXPECT_EQ(ajax.size(1, dec("2.5")), Decimal());
    EXPECT_EQ(ajax.size(1, dec("2.46")), dec("33"));

    // Changes made while the stream is down arrive with the image of the new connection.
    venue.dropStream();
    // Made without a stream message, so only the next image can take 2.52 out of the adapter's
    // book.
    venue.setOfferQuietly(u"1.201"_s, 101, false, dec("2.52"), dec("0"));
    // The adapter comes back after its back-off.
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(1000);
        return venue.stream().connectionCount() == 2;
    }));
    // A second wait, because the connection is counted before its image has been read and applied.
    ASSERT_TRUE(spinUntil([&] { return ajax.size(0, dec("2.52")).isZero(); }));
    EXPECT_EQ(ajax.size(0, dec("2.54")), dec("40"));
}

TEST_F(BetfairVenueTest, AStreamAtARateSendsEachChangeOnceNoSoonerThanDueAndSaysWhenItEnds)
{
    login();
    const StockMarketPtr market = await(stock->getMarketAsync(u"1.201"_s, {}));
    ASSERT_NE(market, nullptr);
    int updates = 0;
    QObject::connect(stock.get(), &IStock::priceUpdated, market.get(),
                     [&](const StockPriceUpdate& u) {
                         ++updates;
                         market->apply(u);
                     });
    EXPECT_FALSE(venue.streams(u"1.201"_s));
    await(stock->subscribeMarketsAsync({u"1.201"_s}, {}));
    // Waits for the image as well as the subscription, so that the total checked at the end starts
    // from exactly one update.
    ASSERT_TRUE(spinUntil([&] { return venue.streams(u"1.201"_s) && updates >= 1; }));
    EXPECT_FALSE(venue.streams(u"1.202"_s));

    QList<int> written;
    bool ended = false;
    QObject::connect(&venue, &BetfairVenue::streamEnded, [&] { ended = true; });
    // Started before the stream, so the time measured is never shorter than the stream's own and
    // the lower bound below holds.
    QElapsedTimer since;
    since.start();
    // 200 changes a second, 40 in all. The first callback makes change n and the second notes n
    // once it is written.
    venue.streamAt(
        200, 40,
        [](int n) {
            // Sizes run from 1 to 40: no two changes are alike, none is zero, which would remove
            // the level, and the last leaves 40 in the book.
            return BetfairVenue::OfferChange{u"1.201"_s, 102, true, dec("3.05"),
                                             Decimal(quint32(n + 1))};
        },
        [&](int n) { written.append(n); });
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    // 40 changes at 200 a second: the last is due after 39 / 200 s.
    EXPECT_GE(since.elapsed(), 195);
    QList<int> expected;
    for (int n = 0; n < 40; ++n)
        expected.append(n);
    // Comparing whole lists catches a skipped, repeated or reordered change, which a count alone
    // would not.
    EXPECT_EQ(written, expected);
    // One image and 40 changes. The wait fails if changes were merged or lost; the exact check
    // after it catches one too many.
    ASSERT_TRUE(spinUntil([&] { return updates >= 41; }));
    EXPECT_EQ(updates, 41);
    EXPECT_EQ(market->runner(u"1.201/102"_s)->book.size(1, dec("3.05")), dec("40"));
    EXPECT_EQ(venue.market(u"1.201"_s)->runner(102)->toBack.at(dec("3.05")), dec("40"));
}

TEST_F(BetfairVenueTest, PlacementIsCheckedEchoedFilledAndCancelled)
{
    login();
    await(stock->subscribeMarketsAsync({u"1.201"_s}, {}));
    struct Refusal {
        const char* name;
        const char* price;
        QString runner;
        const char* code;
    };
    // Odds between 2 and 3 go in steps of 0.02, so 2.51 falls between 2.5 and 2.52, and the table
    // ends at 1000. A runner id is the market id and the selection id, and 201 is no selection of
    // market 1.201.
    const Refusal refusals[] = {
        {"OffTheTickTable", "2.51", u"1.201/101"_s, "INVALID_ODDS"},
        {"AboveTheTable", "1010", u"1.201/101"_s, "INVALID_ODDS"},
        {"NotARunnerOfTheMarket", "2.5", u"1.201/201"_s, "RUNNER_REMOVED"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const StockOrderPtr refused =
            await(stock->placeOrderAsync(request(r.price, "5", r.runner), {}));
        EXPECT_EQ(refused->status, StockOrderStatus::Failed);
        EXPECT_EQ(refused->errorCode, QString::fromLatin1(r.code));
    }
    // A refusal must leave no bet behind, or the count of one after the good placement would be
    // off.
    EXPECT_TRUE(venue.bets().isEmpty());

    const StockOrderPtr placed = await(stock->placeOrderAsync(request("2.5", "5"), {}));
    ASSERT_EQ(placed->status, StockOrderStatus::Unmatched);
    ASSERT_EQ(venue.bets().size(), 1);
    const BetfairVenue::Bet& bet = venue.bets().first();
    EXPECT_EQ(bet.betId, placed->id);
    EXPECT_EQ(bet.side, u"BACK"_s);
    EXPECT_EQ(bet.price, dec("2.5"));
    EXPECT_EQ(bet.size, dec("5"));
    // A back bet risks its stake: 1000 less 5.
    EXPECT_EQ(venue.available(), dec("995"));
    ASSERT_TRUE(spinUntil([&] { return !orders.isEmpty(); }));
    EXPECT_EQ(orders.last().id, placed->id);

    venue.fill(placed->id, dec("2"));
    // Waits for the amount left, 5 - 2, and not for just any update, since the echo of the
    // placement is already in the list.
    ASSERT_TRUE(spinUntil([&] { return orders.last().remaining == dec("3"); }));
    EXPECT_EQ(orders.last().status, StockOrderStatus::PartiallyMatched);
    ASSERT_EQ(orders.last().fills.size(), 1);
    EXPECT_EQ(orders.last().fills.first().size, dec("2"));

    const StockOrderPtr cancelled = await(stock->cancelOrderAsync(placed->id, {}));
    ASSERT_EQ(venue.cancels().size(), 1);
    // The venue keeps the cancel request as it was sent, so this reads the bet id out of its first
    // instruction.
    EXPECT_EQ(venue.cancels().first().value(u"instructions"_s).toArray().first()
                  .toObject().value(u"betId"_s).toString(),
              placed->id);
    EXPECT_EQ(venue.bets().first().cancelled, dec("3"));
    // Only the matched two stay at risk.
    EXPECT_EQ(venue.available(), dec("998"));
    const QList<StockBalance> balances = await(stock->getBalancesAsync({}));
    ASSERT_EQ(balances.size(), 1);
    EXPECT_EQ(balances.first().available, dec("998"));
    EXPECT_NE(cancelled, nullptr);
}

TEST_F(BetfairVenueTest, ABetTheVenueEndsOnItsOwnIsListedStreamedAndFreesItsFunds)
{
    login();
    await(stock->subscribeMarketsAsync({u"1.201"_s}, {}));
    // Matched in part, then what is left lapses: the stream and the listing say so, and
    // only the matched part stays at risk.
    const StockOrderPtr lapsing = await(stock->placeOrderAsync(request("2.5", "5"), {}));
    venue.fill(lapsing->id, dec("2"));
    // Follows the fill without a wait, so the stream may still be telling of the partial match;
    // the wait below looks for the final status.
    venue.end(lapsing->id, fakes::VenueEnd::Lapse);
    ASSERT_TRUE(spinUntil([&] {
        return !orders.isEmpty() && orders.last().id == lapsing->id &&
               orders.last().status == StockOrderStatus::Matched;
    }));
    EXPECT_EQ(orders.last().remaining, dec("0"));
    EXPECT_EQ(venue.bet(lapsing->id)->lapsed, dec("3"));
    EXPECT_EQ(venue.available(), dec("998"));
    const StockOrderPtr listed = await(stock->getOrderAsync(lapsing->id, {}));
    // Matched means that nothing is left to match, not that the full size was: 2 matched and 3
    // closed make up the 5.
    EXPECT_EQ(listed->status, StockOrderStatus::Matched);
    EXPECT_EQ(listed->matched, dec("2"));
    EXPECT_EQ(listed->closed, dec("3"));

    // Another client cancels a bet as this one's cancel arrives: the cancel finds it taken,
    // and once cleared it is listed among the cancelled bets.
    const StockOrderPtr other = await(stock->placeOrderAsync(request("3.1", "4"), {}));
    // Sets the venue up before the cancel is sent, so that the bet is gone by the time it is
    // handled.
    venue.endAsNextCancelArrives(other->id, fakes::VenueEnd::OtherClient);
    const StockOrderPtr answer = await(stock->cancelOrderAsync(other->id, {}));
    EXPECT_EQ(venue.bet(other->id)->cancelled, dec("4"));
    // This cancel took nothing itself: the 4 were cancelled by the other client, as the venue's
    // own record shows.
    EXPECT_EQ(answer->closed, dec("0"));
    venue.clear(other->id);
    // After clear the adapter has to find the bet among the cleared ones and still report all 4 as
    // closed.
    const StockOrderPtr cleared = await(stock->getOrderAsync(other->id, {}));
    EXPECT_EQ(cleared->status, StockOrderStatus::Cancelled);
    EXPECT_EQ(cleared->closed, dec("4"));
    // The second bet came and went in full, 998 - 4 + 4, so only the 2 matched on the first are
    // still out.
    EXPECT_EQ(venue.available(), dec("998"));
}

TEST_F(BetfairVenueTest, ALostAnswerStillPlacesTheBetAndAHeldOneComesLate)
{
    login();
    venue.faults().loseNext(u"placeOrders"_s);
    const StockOrderPtr lost = await(stock->placeOrderAsync(request("2.5", "5"), {}));
    // UNKNOWN leaves open whether the bet exists. Here it does, and the listing below is how the
    // adapter finds it.
    EXPECT_EQ(lost->errorCode, u"UNKNOWN"_s);
    EXPECT_EQ(venue.bets().size(), 1);
    const qsizetype before = venue.http().requests().size();
    // The hold is in real milliseconds, so it is measured with QElapsedTimer and not with the fake
    // clock.
    venue.faults().holdNext(u"listCurrentOrders"_s, 300);
    QElapsedTimer timer;
    timer.start();
    const QList<StockOrderPtr> open = await(stock->getOpenOrdersAsync({}));
    EXPECT_GE(timer.elapsed(), 300);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->id, venue.bets().first().betId);
    EXPECT_GT(venue.http().requests().size(), before);
}

TEST_F(BetfairVenueTest, ForgettingItsHistoryKeepsTheLiveBetsAndTheFunds)
{
    // A long run trims the venue now and then: the funds must still count what the
    // forgotten bets matched, and the bets still live must stay cancellable.
    login();
    const StockOrderPtr done = await(stock->placeOrderAsync(request("2.5", "5"), {}));
    const StockOrderPtr live = await(stock->placeOrderAsync(request("3.1", "4", u"1.201/102"_s), {}));
    venue.fill(done->id, dec("2"));
    await(stock->cancelOrderAsync(done->id, {}));
    // 1000 less the 2 matched on the first bet and the 4 still live on the second; the 3 cancelled
    // came back.
    ASSERT_EQ(venue.available(), dec("994"));

    venue.forgetHistory();
    ASSERT_EQ(venue.bets().size(), 1);
    EXPECT_EQ(venue.bets().first().betId, live->id);
    // The first bet is gone from the list, yet its 2 must still be missing from the funds; a sum
    // over the remaining bets alone would give 996.
    EXPECT_EQ(venue.available(), dec("994"));
    EXPECT_TRUE(venue.http().requests().isEmpty());
    EXPECT_TRUE(venue.placements().isEmpty());
    EXPECT_TRUE(venue.cancels().isEmpty());

    await(stock->cancelOrderAsync(live->id, {}));
    EXPECT_EQ(venue.bets().first().cancelled, dec("4"));
    EXPECT_EQ(venue.available(), dec("998"));
    const StockOrderPtr next = await(stock->placeOrderAsync(request("2.5", "2"), {}));
    // Ids must go on from where they were: one starting over after the trim could give a new bet
    // the id of an old one.
    EXPECT_NE(next->id, done->id);
    EXPECT_NE(next->id, live->id);
}

} // namespace
} // namespace vexlane
