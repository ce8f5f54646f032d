// The BetDEX venue against the real adapter: the session it demands, a market read and
// streamed (snapshot, update, a new snapshot after a drop), orders checked and echoed, fills
// and cancels that move the wallet, and a lost answer that still placed the order.
#include <gtest/gtest.h>

#include "base/Error.h"
#include "base/Logger.h"
#include "common/TestSupport.h"
#include "fakes/venues/BetDexVenue.h"
#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using betdex::BetDexStock;
using fakes::BetDexVenue;
using test::await;
using test::dec;
using test::spinUntil;

// Runs the real BetDexStock adapter against a fake venue and checks each step from both ends: what
// the adapter returns or emits, and what the venue recorded. The fixture opens the venue before it
// builds the adapter from the venue's options; a test then logs in before it reads, subscribes or
// trades. Order events gather in updates, which tests poll with spinUntil because the streamed
// echo arrives apart from the awaited answer. The adapter gets the fake clock, which the drop test
// advances to bring on the reconnect.
class BetDexVenueTest : public ::testing::Test {
protected:
    BetDexVenueTest()
    {
        venue.open();
        stock = std::make_shared<StockAdapter<BetDexStock>>(venue.stockOptions(&clock));
        stock->setSandbox(false);
        // Members die in reverse order, updates before stock, so the destructor body has to let
        // the adapter go first or a late signal could reach a dead list.
        QObject::connect(stock.get(), &IStock::orderUpdated,
                         [this](const StockOrderUpdate& u) { updates.append(u); });
    }
    ~BetDexVenueTest() override
    {
        // The adapter goes while the venue and the clock it was given still exist; the clock is
        // settled last.
        stock->dispose();
        stock.reset();
        clock.settle();
    }

    bool login(const QString& key = QString::fromLatin1(BetDexVenue::kApiKey))
    {
        stock->setCredentials(QString::fromLatin1(BetDexVenue::kAppId), key,
                              QString::fromLatin1(BetDexVenue::kWalletId));
        return await(stock->loginAsync({}));
    }

    StockOrderRequest request(const char* price, const char* stake,
                              const QString& outcome = u"out-1"_s)
    {
        StockOrderRequest r;
        r.marketId = u"mkt-1"_s;
        r.runnerId = outcome;
        r.side = StockSide::Back;
        r.price = dec(price);
        r.size = dec(stake);
        return r;
    }

    ScopedLogCapture logs{LogLevel::Warn};
    FakeClock clock{QDateTime::currentDateTimeUtc()};
    BetDexVenue venue;
    std::shared_ptr<BetDexStock> stock;
    QList<StockOrderUpdate> updates;
};

TEST_F(BetDexVenueTest, AWrongKeyGetsNoSessionAndNothingAnswersWithoutOne)
{
    EXPECT_FALSE(login(u"wrong"_s));
    EXPECT_EQ(await(stock->getMarketAsync(u"mkt-1"_s, {})), nullptr);
    // A count of one shows that the read reached the venue and was refused there, not stopped in
    // the adapter.
    EXPECT_EQ(venue.refusedForSession(), 1);
    stock->dispose();
    // The second half starts from a fresh adapter on the same venue. It has no orderUpdated
    // connection, so updates stays empty here.
    stock = std::make_shared<StockAdapter<BetDexStock>>(venue.stockOptions(&clock));
    stock->setSandbox(false);
    EXPECT_TRUE(login());
    EXPECT_NE(await(stock->getMarketAsync(u"mkt-1"_s, {})), nullptr);
}

TEST_F(BetDexVenueTest, TheMarketStreamsASnapshotThenUpdatesAndANewSnapshotAfterADrop)
{
    ASSERT_TRUE(login());
    const StockMarketPtr market = await(stock->getMarketAsync(u"mkt-1"_s, {}));
    ASSERT_NE(market, nullptr);
    ASSERT_EQ(market->runners().size(), 3);
    EXPECT_EQ(market->runners()[0]->title, u"Arsenal"_s);
    EXPECT_EQ(market->eventName, QString::fromLatin1(BetDexVenue::kEventName));
    int prices = 0;
    QObject::connect(stock.get(), &IStock::priceUpdated, market.get(),
                     [&](const StockPriceUpdate& u) {
                         ++prices;
                         market->apply(u);
                     });
    await(stock->subscribeMarketsAsync({u"mkt-1"_s}, {}));
    // A reference into the market's live book, so the spins below see later updates; it is valid
    // as long as the market is.
    const StockBook& arsenal = market->runner(u"out-1"_s)->book;
    ASSERT_TRUE(spinUntil([&] { return !arsenal.isEmpty(); }));
    // Backers' money ("For") is the back side of the book, the layers' the other.
    EXPECT_EQ(arsenal.size(0, dec("2.14")), dec("30"));
    EXPECT_EQ(arsenal.size(1, dec("2.1")), dec("40"));

    // Size zero removes the 2.14 level. It is sent before the 2.12 change, so waiting for the
    // later one is enough before checking the earlier one.
    venue.setOffer(u"mkt-1"_s, u"out-1"_s, true, dec("2.14"), dec("0"));
    venue.setOffer(u"mkt-1"_s, u"out-1"_s, false, dec("2.12"), dec("7"));
    ASSERT_TRUE(spinUntil([&] { return arsenal.size(1, dec("2.12")) == dec("7"); }));
    EXPECT_EQ(arsenal.size(0, dec("2.14")), Decimal());

    const int connections = venue.stream().connectionCount();
    venue.dropStream();
    // Changed without a stream message, so 13 at 2.18 can only come from the snapshot of a new
    // connection.
    venue.setOfferQuietly(u"mkt-1"_s, u"out-1"_s, true, dec("2.18"), dec("13"));
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(1000);
        return arsenal.size(0, dec("2.18")) == dec("13");
    }, 20'000));
    EXPECT_GT(venue.stream().connectionCount(), connections);
}

TEST_F(BetDexVenueTest, OrdersAreCheckedEchoedFilledAndCancelled)
{
    ASSERT_TRUE(login());
    await(stock->subscribeMarketsAsync({u"mkt-1"_s}, {}));
    struct Refusal {
        const char* name;
        const char* price;
        QString outcome;
    };
    // Each row breaks one rule only: 2.1 on out-1 is accepted further down.
    const Refusal refusals[] = {
        {"OffTheLadder", "2.13", u"out-1"_s},
        {"NotAnOutcomeOfTheMarket", "2.1", u"out-4"_s},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const StockOrderPtr refused =
            await(stock->placeOrderAsync(request(r.price, "5", r.outcome), {}));
        EXPECT_EQ(refused->status, StockOrderStatus::Failed);
        EXPECT_FALSE(refused->errorCode.isEmpty());
        // UNKNOWN is kept for a lost answer, where the order may exist; a refusal must not look
        // like one.
        EXPECT_NE(refused->errorCode, u"UNKNOWN"_s);
    }
    EXPECT_TRUE(venue.orders().isEmpty());

    const StockOrderPtr placed = await(stock->placeOrderAsync(request("2.1", "5"), {}));
    ASSERT_EQ(venue.orders().size(), 1);
    const BetDexVenue::Order& order = venue.orders().first();
    EXPECT_EQ(placed->id, order.id);
    EXPECT_EQ(order.side, u"For"_s);
    EXPECT_EQ(order.price, dec("2.1"));
    EXPECT_EQ(order.stake, dec("5"));
    // The whole stake is held at once: 1000 less 5.
    EXPECT_EQ(venue.available(), dec("995"));
    ASSERT_TRUE(spinUntil([&] { return !updates.isEmpty(); }));
    EXPECT_EQ(updates.last().id, placed->id);

    venue.fill(placed->id, dec("2"));
    // last() needs a non-empty list, which the spin before the fill has made sure of.
    ASSERT_TRUE(spinUntil([&] { return !updates.last().fills.isEmpty(); }));
    EXPECT_EQ(updates.last().fills.first().size, dec("2"));
    EXPECT_EQ(updates.last().remaining, dec("3"));
    EXPECT_EQ(updates.last().status, StockOrderStatus::PartiallyMatched);

    await(stock->cancelOrderAsync(placed->id, {}));
    EXPECT_EQ(venue.cancels(), QStringList{placed->id});
    EXPECT_EQ(venue.orders().first().voided, dec("3"));
    // The unmatched 3 come back, 995 + 3; the matched 2 stay spent.
    EXPECT_EQ(venue.available(), dec("998"));
    const QList<StockBalance> balances = await(stock->getBalancesAsync({}));
    ASSERT_EQ(balances.size(), 1);
    EXPECT_EQ(balances.first().available, dec("998"));
}

TEST_F(BetDexVenueTest, ALostAnswerStillPlacedTheOrder)
{
    ASSERT_TRUE(login());
    venue.faults().loseNext(u"orders"_s);
    const StockOrderPtr lost = await(stock->placeOrderAsync(request("2.1", "5"), {}));
    EXPECT_EQ(lost->errorCode, u"UNKNOWN"_s);
    ASSERT_EQ(venue.orders().size(), 1);
    // UNKNOWN is not a refusal: the venue did take the order, and the open orders are where the
    // caller finds it.
    const QList<StockOrderPtr> open = await(stock->getOpenOrdersAsync({}));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->id, venue.orders().first().id);
}

} // namespace
} // namespace vexlane
