// Own trades that settle on chain, against the loopback venue: a trade reported matched that
// fails is taken back once, with the order's figures as the venue has them after it; a trade
// being tried again is a fill from its first report, as the venue counts it, in the live
// channel, the catch-ups and the trade history alike, and is taken back once when it fails,
// however it was first heard of; a trade whose own report was lost, on an order told matched,
// takes that match back when it fails; a trade failed when first heard of raises nothing; the
// trade history leaves failed trades out.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/format/Format.h"
#include "common/TestSupport.h"
#include "fakes/venues/PolymarketVenue.h"
#include "polymarket/stock/PolymarketStock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::PolymarketVenue;
using test::await;
using test::dec;
using test::spinUntil;

class PolymarketTradeSettlementTest : public ::testing::Test {
protected:
    PolymarketTradeSettlementTest()
    {
        venue.open();
        start();
    }
    /// A new adapter, logged in: it has heard of nothing so far.
    void start()
    {
        if (stock)
            stock->dispose();
        stock = venue.adapter(&clock);
        QObject::connect(stock.get(), &IStock::orderUpdated,
                         [this](const StockOrderUpdate& u) { updates.append(u); });
        EXPECT_TRUE(await(stock->loginAsync({})));
    }
    /// Waits, moving the clock on, until the user channel subscribed again after a drop.
    bool rejoined()
    {
        return test::untilOnClock(
            clock, [&] { return !venue.isAnswering(); }, [&] { return venue.isUserSubscribed(); });
    }
    /// The ids and stakes of the trade history, stakes to the cent.
    QStringList history()
    {
        QStringList out;
        for (const StockTradePtr& t : await(stock->getTradeHistoryAsync(50, {})))
            out.append(t->id + u' ' + formatDecimal(t->size, u"0.00"));
        return out;
    }
    ~PolymarketTradeSettlementTest() override
    {
        stock->dispose();
        stock.reset();
        clock.settle();
    }

    void subscribe()
    {
        await(stock->subscribeMarketsAsync({PolymarketVenue::moneylineId()}, {}));
        ASSERT_TRUE(spinUntil([&] { return venue.isUserSubscribed(); }));
    }
    /// A back of 5 at 2.5: a buy of 12.5 shares at 0.40 that rests.
    QString place()
    {
        StockOrderRequest r;
        r.marketId = PolymarketVenue::moneylineId();
        r.runnerId = venue.markets()[0].tokens[0].id;
        r.price = dec("2.5");
        r.size = dec("5");
        const StockOrderPtr placed = await(stock->placeOrderAsync(r, {}));
        EXPECT_FALSE(placed->id.isEmpty()) << placed->error.toStdString();
        return placed->id;
    }
    /// Waits until the adapter told an update of `id` that leaves `left` (stake) working.
    bool heardLeft(const QString& id, const char* left)
    {
        return spinUntil([&] {
            return std::any_of(updates.cbegin(), updates.cend(), [&](const StockOrderUpdate& u) {
                return u.id == id && u.fills.isEmpty() && u.withdrawn.isEmpty() &&
                       u.remaining == dec(left);
            });
        });
    }
    /// Lets whatever the venue sent arrive.
    static void settleStream()
    {
        spinUntil([] { return false; }, 60);
    }

    QStringList fillIds() const
    {
        QStringList ids;
        for (const StockOrderUpdate& u : updates)
            for (const StockOrderTrade& f : u.fills)
                ids.append(f.id);
        return ids;
    }
    /// Waits for the one update that withdraws `trade` of order `id`, with the venue's
    /// figures after it: nothing matched, the whole stake of 5 resting (or, of an order
    /// `cancelled` meanwhile, nothing left).
    void expectOneWithdrawal(const QString& id, const QString& trade, bool cancelled = false)
    {
        ASSERT_TRUE(spinUntil([&] { return !withdrawals().isEmpty(); }));
        settleStream();
        ASSERT_EQ(withdrawals().size(), 1);
        const StockOrderUpdate back = withdrawals().first();
        EXPECT_EQ(back.id, id);
        EXPECT_EQ(back.withdrawn, QStringList{trade});
        EXPECT_TRUE(back.fills.isEmpty());
        EXPECT_EQ(back.status,
                  cancelled ? StockOrderStatus::Cancelled : StockOrderStatus::Unmatched);
        EXPECT_EQ(back.remaining, cancelled ? Decimal() : dec("5.00"));
        EXPECT_EQ(back.matched.value_or(Decimal()), Decimal());
    }
    QList<StockOrderUpdate> withdrawals() const
    {
        QList<StockOrderUpdate> out;
        for (const StockOrderUpdate& u : updates)
            if (!u.withdrawn.isEmpty())
                out.append(u);
        return out;
    }

    FakeClock clock{QDateTime::currentDateTimeUtc()};
    PolymarketVenue venue;
    std::shared_ptr<PolymarketStock> stock;
    QList<StockOrderUpdate> updates;
};

TEST_F(PolymarketTradeSettlementTest, AMatchedTradeThatFailsIsTakenBackOnceWithTheVenuesFigures)
{
    ASSERT_NO_FATAL_FAILURE(subscribe());
    const QString id = place();
    // 5 of the 12.5 shares match: a stake of 2 at 2.5, 3 left.
    venue.fill(id, dec("5"));
    ASSERT_TRUE(spinUntil([&] { return fillIds() == QStringList{u"trade-1"_s}; }));
    const StockOrderUpdate filled =
        *std::find_if(updates.cbegin(), updates.cend(),
                      [](const StockOrderUpdate& u) { return !u.fills.isEmpty(); });
    EXPECT_EQ(filled.fills[0].size, dec("2.00"));

    venue.failTrade(u"trade-1"_s);
    ASSERT_TRUE(spinUntil([&] { return !withdrawals().isEmpty(); }));
    // The venue holds nothing matched and the whole stake resting, and the wallet no share.
    ASSERT_NE(venue.order(id), nullptr);
    EXPECT_EQ(venue.order(id)->matched, Decimal());
    EXPECT_EQ(venue.order(id)->open(), dec("12.5"));
    for (const PolymarketVenue::Holding& h : venue.holdings())
        EXPECT_EQ(h.shares, Decimal()) << h.tokenId.toStdString();
    const StockOrderUpdate back = withdrawals().first();
    EXPECT_EQ(back.id, id);
    EXPECT_EQ(back.runnerId, filled.runnerId);
    EXPECT_EQ(back.withdrawn, QStringList{u"trade-1"_s});
    EXPECT_TRUE(back.fills.isEmpty());
    EXPECT_EQ(back.status, StockOrderStatus::Unmatched);
    EXPECT_EQ(back.matched, Decimal());
    EXPECT_EQ(back.remaining, dec("5.00"));
    EXPECT_EQ(back.size, dec("5.00"));

    // Told again (live, and by the catch-up after a subscription): nothing more.
    venue.advanceTrade(u"trade-1"_s, u"FAILED"_s);
    await(stock->reconcileOwnStateAsync());
    settleStream();
    EXPECT_EQ(withdrawals().size(), 1);
    EXPECT_EQ(fillIds(), QStringList{u"trade-1"_s});
    // The history lists no failed trade.
    EXPECT_TRUE(await(stock->getTradeHistoryAsync(50, {})).isEmpty());

    // A real match of the whole order afterwards is one fill of all of it.
    venue.fill(id, dec("12.5"));
    ASSERT_TRUE(spinUntil([&] { return fillIds().size() == 2; }));
    settleStream();
    EXPECT_EQ(fillIds(), (QStringList{u"trade-1"_s, u"trade-2"_s}));
    EXPECT_EQ(updates.constLast().withdrawn, QStringList());
    const QList<StockTradePtr> history = await(stock->getTradeHistoryAsync(50, {}));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0]->id, u"trade-2"_s);
    EXPECT_EQ(history[0]->size, dec("5.00"));
}

TEST_F(PolymarketTradeSettlementTest, AWithdrawalWhoseOrderCannotBeReadIsStillToldOnce)
{
    ASSERT_NO_FATAL_FAILURE(subscribe());
    const QString id = place();
    venue.fill(id, dec("5"));
    ASSERT_TRUE(spinUntil([&] { return fillIds().size() == 1; }));
    venue.faults().failNext(u"readOrder"_s);
    venue.failTrade(venue.tradeIds().constLast());
    ASSERT_TRUE(spinUntil([&] { return !withdrawals().isEmpty(); }));
    settleStream();
    ASSERT_EQ(withdrawals().size(), 1);
    // Not read, the order is told as last known with the 5 shares taken back open again:
    // all of it rests, as at the venue.
    const StockOrderUpdate back = withdrawals().first();
    EXPECT_EQ(back.withdrawn, venue.tradeIds());
    EXPECT_EQ(back.status, StockOrderStatus::Unmatched);
    EXPECT_EQ(back.remaining, dec("5.00"));
    EXPECT_EQ(back.matched, Decimal());
    EXPECT_TRUE(back.fills.isEmpty());
    ASSERT_NE(venue.order(id), nullptr);
    EXPECT_EQ(venue.order(id)->matched, Decimal());
    EXPECT_EQ((venue.order(id)->open() * venue.order(id)->price).round(2), back.remaining);
}

TEST_F(PolymarketTradeSettlementTest, ATradeBeingTriedAgainIsAFillFromItsFirstReportUntilItFails)
{
    struct Case {
        const char* name;
        bool retryFirst;   ///< the trade is first reported retrying
        QStringList steps; ///< the settlement steps that follow, in order
    };
    const Case cases[] = {
        {"retrying, then confirmed", true, {u"CONFIRMED"_s, u"MINED"_s}},
        {"retrying, then mined, then confirmed", true, {u"RETRYING"_s, u"MINED"_s, u"CONFIRMED"_s}},
        {"matched, retrying, then confirmed", false, {u"RETRYING"_s, u"CONFIRMED"_s}},
        {"retrying, then failed", true, {u"FAILED"_s}},
        {"matched, retrying, then failed", false, {u"RETRYING"_s, u"FAILED"_s}},
    };
    ASSERT_NO_FATAL_FAILURE(subscribe());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updates.clear();
        const QString id = place();
        if (c.retryFirst)
            venue.faults().retryNextTrade();
        venue.fill(id, dec("5"));
        // The order's update comes first, then its trade.
        ASSERT_TRUE(heardLeft(id, "3.00"));
        settleStream();
        const QString trade = venue.tradeIds().constLast();
        // The venue counts the match while it retries it: the fill, the order's figures and
        // the history agree on 2 of the 5 matched.
        EXPECT_EQ(fillIds(), QStringList{trade});
        EXPECT_EQ(await(stock->getOrderAsync(id, {}))->matched, dec("2.00"));
        EXPECT_TRUE(history().contains(trade + u" 2.00"_s));
        for (const QString& step : c.steps) {
            if (step == u"FAILED"_s)
                venue.failTrade(trade);
            else
                venue.advanceTrade(trade, step);
            settleStream();
            EXPECT_EQ(fillIds(), QStringList{trade}) << "after " << step.toStdString();
        }
        if (c.steps.constLast() != u"FAILED"_s) {
            EXPECT_TRUE(withdrawals().isEmpty());
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(expectOneWithdrawal(id, trade));
        EXPECT_FALSE(history().contains(trade + u" 2.00"_s));
    }
}

TEST_F(PolymarketTradeSettlementTest, ARetriedTradeThatFailsIsTakenBackOnceHoweverItWasFirstHeard)
{
    enum class Heard { Live, ByARejoin, AtStartUp };
    struct Case {
        const char* name;
        Heard heard;        ///< how the adapter first hears of the retried trade
        bool failWhileDown; ///< the trade fails while the user channel is down
    };
    const Case cases[] = {
        {"first heard live", Heard::Live, false},
        {"first heard by a rejoin", Heard::ByARejoin, false},
        {"first heard at start-up", Heard::AtStartUp, false},
        {"heard live, its failure by a rejoin", Heard::Live, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start());
        if (c.heard != Heard::AtStartUp) {
            ASSERT_NO_FATAL_FAILURE(subscribe());
        }
        updates.clear();
        const QString id = place();
        if (c.heard == Heard::ByARejoin)
            venue.dropUserChannel();
        venue.faults().retryNextTrade();
        venue.fill(id, dec("5"));
        const QString trade = venue.tradeIds().constLast();
        if (c.heard == Heard::ByARejoin) {
            ASSERT_TRUE(rejoined());
        }
        if (c.heard == Heard::AtStartUp) {
            ASSERT_NO_FATAL_FAILURE(subscribe());
        }
        ASSERT_TRUE(spinUntil([&] { return fillIds() == QStringList{trade}; }))
            << fillIds().join(u' ').toStdString();
        ASSERT_TRUE(heardLeft(id, "3.00"));
        EXPECT_TRUE(history().contains(trade + u" 2.00"_s));
        EXPECT_TRUE(withdrawals().isEmpty());

        if (c.failWhileDown)
            venue.dropUserChannel();
        venue.failTrade(trade);
        if (c.failWhileDown) {
            ASSERT_TRUE(rejoined());
        }
        ASSERT_NO_FATAL_FAILURE(expectOneWithdrawal(id, trade));
        EXPECT_FALSE(history().contains(trade + u" 2.00"_s));
        // Told again, live and by a catch-up: nothing more.
        venue.advanceTrade(trade, u"FAILED"_s);
        await(stock->reconcileOwnStateAsync());
        settleStream();
        EXPECT_EQ(withdrawals().size(), 1);
        EXPECT_EQ(fillIds(), QStringList{trade});
        venue.end(id, fakes::VenueEnd::OtherClient);
    }
}

TEST_F(PolymarketTradeSettlementTest, ATradeAHistoryReadListedDuringItsRetryIsTakenBackWhenItFails)
{
    // The user channel is not listened to: only the history reads tell.
    const QString id = place();
    venue.faults().retryNextTrade();
    venue.fill(id, dec("5"));
    const QString trade = venue.tradeIds().constLast();
    EXPECT_EQ(history(), QStringList{trade + u" 2.00"_s});
    EXPECT_EQ(await(stock->getOrderAsync(id, {}))->matched, dec("2.00"));
    EXPECT_TRUE(updates.isEmpty());

    // The next read finds it failed: what a window showed of it is taken back, once, with
    // the order's figures as the venue has them.
    venue.failTrade(trade);
    EXPECT_EQ(history(), QStringList());
    ASSERT_NO_FATAL_FAILURE(expectOneWithdrawal(id, trade));
    EXPECT_TRUE(fillIds().isEmpty());

    // Read again, caught up after a subscription, told live: nothing more.
    EXPECT_EQ(history(), QStringList());
    ASSERT_NO_FATAL_FAILURE(subscribe());
    ASSERT_TRUE(heardLeft(id, "5.00"));
    venue.advanceTrade(trade, u"FAILED"_s);
    settleStream();
    EXPECT_EQ(withdrawals().size(), 1);
    EXPECT_TRUE(fillIds().isEmpty());

    // A second trade listed while retried and then heard live is raised once, as it is
    // confirmed.
    venue.faults().retryNextTrade();
    venue.fill(id, dec("5"));
    const QString second = venue.tradeIds().constLast();
    ASSERT_TRUE(spinUntil([&] { return fillIds() == QStringList{second}; }));
    EXPECT_EQ(history(), QStringList{second + u" 2.00"_s});
    venue.advanceTrade(second, u"CONFIRMED"_s);
    settleStream();
    EXPECT_EQ(fillIds(), QStringList{second});
    EXPECT_EQ(withdrawals().size(), 1);
}

TEST_F(PolymarketTradeSettlementTest, AFailedTradeWhoseReportWasLostIsTakenBackFromItsOrder)
{
    enum class Told { MatchedInFull, CancelledAfterAPart, RestingWithAPart };
    enum class Failure { Live, ByARejoin, ByAHistoryRead };
    struct Case {
        const char* name;
        Told told;       ///< what the order's messages said after the match
        Failure failure; ///< how the adapter hears that the trade failed
    };
    const Case cases[] = {
        {"matched in full, failed live", Told::MatchedInFull, Failure::Live},
        {"matched in full, failed while the channel was down", Told::MatchedInFull,
         Failure::ByARejoin},
        {"matched in full, failed as a history read finds", Told::MatchedInFull,
         Failure::ByAHistoryRead},
        {"cancelled after a part matched, failed live", Told::CancelledAfterAPart, Failure::Live},
        {"resting with a part matched, failed while the channel was down", Told::RestingWithAPart,
         Failure::ByARejoin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(subscribe());
        updates.clear();
        const QString id = place();
        // The order's update counts the match; the trade's own report is lost.
        venue.faults().loseNextTradeReport();
        venue.fill(id, dec(c.told == Told::MatchedInFull ? "12.5" : "5"));
        const QString trade = venue.tradeIds().constLast();
        if (c.told == Told::CancelledAfterAPart)
            venue.end(id, fakes::VenueEnd::OtherClient);
        const StockOrderStatus told = c.told == Told::MatchedInFull ? StockOrderStatus::Matched
                                      : c.told == Told::CancelledAfterAPart
                                          ? StockOrderStatus::Cancelled
                                          : StockOrderStatus::PartiallyMatched;
        ASSERT_TRUE(spinUntil([&] {
            return std::any_of(updates.cbegin(), updates.cend(), [&](const StockOrderUpdate& u) {
                return u.id == id && u.status == told && u.matched.value_or(Decimal()).sign() > 0;
            });
        }));
        settleStream();
        EXPECT_TRUE(fillIds().isEmpty());

        if (c.failure != Failure::Live)
            venue.dropUserChannel();
        venue.failTrade(trade);
        if (c.failure == Failure::ByAHistoryRead) {
            EXPECT_EQ(history(), QStringList());
        }
        if (c.failure != Failure::Live) {
            ASSERT_TRUE(rejoined());
        }
        // One update takes the match back, with the venue's figures.
        ASSERT_NO_FATAL_FAILURE(
            expectOneWithdrawal(id, trade, c.told == Told::CancelledAfterAPart));
        EXPECT_TRUE(withdrawals().first().matched.has_value());
        EXPECT_EQ(venue.order(id)->matched, Decimal());

        // Told again, live and by a catch-up: nothing more.
        venue.advanceTrade(trade, u"FAILED"_s);
        await(stock->reconcileOwnStateAsync());
        settleStream();
        EXPECT_EQ(withdrawals().size(), 1);
        EXPECT_TRUE(fillIds().isEmpty());
        venue.end(id, fakes::VenueEnd::OtherClient);
    }
}

TEST_F(PolymarketTradeSettlementTest, AFailedTradeOfAnOrderAnsweredMatchedAsPlacedIsTakenBack)
{
    // The user channel is not listened to: the placement's answer alone told the match.
    venue.matchNextPlacement();
    const QString id = place();
    ASSERT_EQ(venue.order(id)->matched, dec("12.5"));
    const QString trade = venue.tradeIds().constLast();
    venue.failTrade(trade);
    // The history read that finds it failed has the order read again.
    EXPECT_EQ(history(), QStringList());
    ASSERT_NO_FATAL_FAILURE(expectOneWithdrawal(id, trade));
    EXPECT_TRUE(fillIds().isEmpty());
    EXPECT_EQ(history(), QStringList());
    settleStream();
    EXPECT_EQ(withdrawals().size(), 1);
}

TEST_F(PolymarketTradeSettlementTest, ATradeFailedWhenFirstHeardOfRaisesNothing)
{
    // The order matches and its trade fails before the user channel listens: the catch-up
    // after the subscription reads the trade failed and the order resting in full.
    const QString id = place();
    venue.fill(id, dec("5"));
    venue.failTrade(venue.tradeIds().constLast());
    ASSERT_NO_FATAL_FAILURE(subscribe());
    ASSERT_TRUE(heardLeft(id, "5.00"));
    settleStream();
    EXPECT_EQ(fillIds(), QStringList());
    EXPECT_TRUE(withdrawals().isEmpty());
    EXPECT_TRUE(await(stock->getTradeHistoryAsync(50, {})).isEmpty());
    // Heard live after that, still nothing.
    venue.advanceTrade(venue.tradeIds().constLast(), u"FAILED"_s);
    settleStream();
    EXPECT_EQ(fillIds(), QStringList());
    EXPECT_TRUE(withdrawals().isEmpty());
}

} // namespace
} // namespace vexlane
