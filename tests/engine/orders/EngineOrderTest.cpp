#include <gtest/gtest.h>

#include "base/Logger.h"
#include "engine/executors/ExecutorFixture.h"
#include "engine/orders/EngineOrderApi.h"
#include "engine/orders/EngineOrderRef.h"
#include "engine/orders/EngineOrderStatusExtensions.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;

namespace {

using OrderFixture = ExecutorFixture;

StoredOrder storedOrder(qint64 id, const QString& betId, EngineOrderStatus status,
                        QList<StoredTrade> trades = {})
{
    StoredOrder row;
    row.id = id;
    row.executorId = 3;
    row.betId = betId;
    row.status = status;
    row.price = dec("2.5");
    row.size = dec("10");
    row.sizeRemaining = dec("10");
    row.placedAt = 1000;
    row.trades = std::move(trades);
    return row;
}

StockOrder exchangeCopy(const char* matched, std::optional<const char*> average,
                        StockOrderStatus status = StockOrderStatus::Matched)
{
    StockOrder c;
    c.id = u"B1"_s;
    c.status = status;
    c.matched = dec(matched);
    if (average)
        c.averagePrice = dec(*average);
    c.remaining = Decimal();
    return c;
}

} // namespace

TEST_F(OrderFixture, StreamUpdatesBookNewFillsOnceAndReportRealChanges)
{
    struct Case {
        const char* name;
        /// Applied before the update under test (none when empty).
        std::optional<StockOrderUpdate> before;
        StockOrderUpdate update;
        bool changed;
        EngineOrderStatus status;
        std::optional<Decimal> matched;
        size_t trades;
        bool journaled;
    };
    const Case cases[] = {
        {"RepeatedTradeId",
         update(u"B1"_s, {fill(u"t1"_s, "2")}, StockOrderStatus::PartiallyMatched, "8"),
         update(u"B1"_s, {fill(u"t1"_s, "2")}, StockOrderStatus::PartiallyMatched, "8"), false,
         EngineOrderStatus::Traded, dec("2"), 1, false},
        {"TwoFillsWithOneId",
         {},
         update(u"B1"_s, {fill(u"t1"_s, "2"), fill(u"t1"_s, "3")},
                StockOrderStatus::PartiallyMatched, "8"),
         true,
         EngineOrderStatus::Traded,
         dec("2"),
         1,
         true},
        {"ZeroAndNegativeSizes", update(u"B1"_s, {}, StockOrderStatus::Unmatched, "10"),
         update(u"B1"_s, {fill(u"t1"_s, "0"), fill(u"t2"_s, "-1")}, StockOrderStatus::Unmatched,
                "10"),
         false, EngineOrderStatus::Executable, std::nullopt, 0, false},
        {"ExecutableWithFillsIsTraded",
         {},
         update(u"B1"_s, {fill(u"t1"_s, "4")}, StockOrderStatus::Unmatched, "6"),
         true,
         EngineOrderStatus::Traded,
         dec("4"),
         1,
         true},
        {"RemainingSizeOnly",
         {},
         update(u"B1"_s, {}, StockOrderStatus::Unmatched, "7"),
         true,
         EngineOrderStatus::Executable,
         std::nullopt,
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineKit& k = kit;
        const std::shared_ptr<EngineOrder> order = created(working(u"B1"_s));
        if (c.before)
            order->update(*c.before);
        const qsizetype journal = k.journal.lines.size();
        const size_t saves = k.store.orderSaves.size();

        EXPECT_EQ(order->update(c.update), c.changed);

        EXPECT_EQ(order->status, c.status);
        EXPECT_EQ(order->sizeMatched, c.matched);
        EXPECT_EQ(order->trades().size(), c.trades);
        EXPECT_EQ(order->sizeRemaining, c.update.remaining);
        EXPECT_EQ(k.journal.lines.size() > journal, c.journaled);
        EXPECT_EQ(k.store.orderSaves.size() > saves, c.changed);
    }
}

TEST_F(OrderFixture, SkippedFillsLeaveTheirTradeIdsFree)
{
    const std::shared_ptr<EngineOrder> order = created(working(u"B1"_s));
    order->update(update(u"B1"_s, {fill(u"t1"_s, "0")}, StockOrderStatus::Unmatched, "10"));
    EXPECT_TRUE(order->seenTradeIds().isEmpty());

    EXPECT_TRUE(
        order->update(update(u"B1"_s, {fill(u"t1"_s, "2")}, StockOrderStatus::Unmatched, "8")));
    EXPECT_EQ(order->sizeMatched, dec("2"));
    EXPECT_EQ(kit.store.orders.at(order->id).trades.size(), 1);
}

TEST_F(OrderFixture, AnImmediateMatchIsBookedOnceWhenTheStreamReportsItAgain)
{
    StockOrder answer = working(u"B1"_s);
    answer.status = StockOrderStatus::PartiallyMatched;
    answer.matched = dec("5");
    answer.remaining = dec("5");
    const std::shared_ptr<EngineOrder> order = created(answer);

    ASSERT_EQ(order->trades().size(), 1u);
    EXPECT_EQ(order->trades()[0].tradeId, QString());
    EXPECT_EQ(order->trades()[0].size, dec("5"));
    EXPECT_EQ(order->trades()[0].price, dec("2.5"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("5"));

    // The same match as a trade event confirms the first fill: the fill is booked and the
    // size booked from the answer is taken back, so the matched size stays.
    order->update(update(u"B1"_s, {fill(u"t1"_s, "5")}, StockOrderStatus::PartiallyMatched, "5"));
    EXPECT_EQ(order->sizeMatched, dec("5"));
    ASSERT_EQ(order->trades().size(), 3u);
    EXPECT_EQ(order->trades()[1].tradeId, u"t1"_s);
    EXPECT_EQ(order->trades()[2].size, dec("-5"));
    EXPECT_EQ(order->provisionalSize(), Decimal());
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("5"));

    // A new match is booked in full: (5 x 2.5 + 3 x 2.4) / 8.
    order->update(
        update(u"B1"_s, {fill(u"t2"_s, "3", "2.4")}, StockOrderStatus::PartiallyMatched, "2"));
    EXPECT_EQ(order->sizeMatched, dec("8"));
    EXPECT_EQ(order->avgPriceMatched, dec("2.4625"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("8"));
    EXPECT_EQ(kit.store.orders.at(order->id).trades.size(), 4);

    // A trade event that matched before the answer was taken carries the immediate match:
    // it books only its excess. One that matched later is a new match booked in full, of
    // whatever size, however many trade events of the immediate match were missed. One that
    // does not say when it matched confirms what the venue's remaining size says it would
    // count twice; a match split in two is confirmed by both parts.
    struct Case {
        const char* name;
        const char* size;
        /// A second fill of the same update, or none.
        const char* second;
        /// Seconds after the answer that the fills matched; none: not said.
        std::optional<int> after;
        /// What the venue says remains of the order of 10.
        const char* remaining;
        const char* matched;
    };
    const Case cases[] = {
        {"matched before the answer, larger", "7", nullptr, -1, "3", "7"},
        {"its size, time not said", "5", nullptr, std::nullopt, "5", "5"},
        {"its size to the cent", "5.01", nullptr, std::nullopt, "5", "5.01"},
        {"later, another size", "3", nullptr, 60, "2", "8"},
        {"time not said, another size", "3", nullptr, std::nullopt, "2", "8"},
        {"later, its size", "5", nullptr, 60, "0", "10"},
        {"its size, time not said, on top of it", "5", nullptr, std::nullopt, "0", "10"},
        {"split in two, time not said", "2", "3", std::nullopt, "5", "5"},
        {"split in two, matched before the answer", "2", "3", -1, "5", "5"},
        {"split in two, later", "2", "3", 60, "0", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<EngineOrder> second = created(answer);
        QList<StockOrderTrade> trades{fill(u"t3"_s, c.size)};
        if (c.second)
            trades.append(fill(u"t4"_s, c.second));
        if (c.after)
            for (StockOrderTrade& trade : trades)
                trade.time = kit.clock.utcNow().addSecs(*c.after);
        second->update(update(u"B1"_s, trades, StockOrderStatus::PartiallyMatched, c.remaining));
        EXPECT_EQ(second->sizeMatched, dec(c.matched));
        // What the fills do not account for is the immediate match still to be confirmed.
        const Decimal filled = dec(c.size) + (c.second ? dec(c.second) : Decimal());
        EXPECT_EQ(second->provisionalSize(), dec(c.matched) - filled);
    }
}

TEST_F(OrderFixture, CreateAdoptsStoresAndJournalsTheOrder)
{
    const std::shared_ptr<EngineOrder> order = created(working(u"B1"_s));

    EXPECT_EQ(executor->currentOrder(), order);
    EXPECT_EQ(executor->ordersByBet().value(u"B1"_s), order);
    EXPECT_EQ(order->id, 1);
    EXPECT_EQ(order->executorId, 3);
    EXPECT_EQ(order->status, EngineOrderStatus::Executable);
    EXPECT_EQ(order->sizeRemaining, dec("10"));
    EXPECT_EQ(order->placedAt, kit.clock.utcNow().toMSecsSinceEpoch());
    EXPECT_EQ(kit.store.orders.at(1).betId, u"B1"_s);
    EXPECT_EQ(kit.journal.lines, QStringList{u"order 1 B1 Executable"_s});

    // Without a remaining size the answer's matched part is taken from the size.
    StockOrder partial = working(u"B2"_s);
    partial.remaining.reset();
    partial.matched = dec("4");
    const std::shared_ptr<EngineOrder> second = created(partial);
    EXPECT_EQ(second->sizeRemaining, dec("6"));
}

TEST_F(OrderFixture, RefusalsKeepTheirTextWithinAHundredCharacters)
{
    const QString longText(250, u'x');
    const std::shared_ptr<EngineOrder> order = EngineOrder::make(*executor);
    await(order->reject(longText, u"CODE"_s));

    EXPECT_EQ(order->error, longText.left(100));
    EXPECT_EQ(order->rejectCode, u"CODE"_s);
    EXPECT_EQ(order->status, EngineOrderStatus::Rejected);
    EXPECT_EQ(executor->orders().size(), 1u);
    EXPECT_EQ(executor->currentOrder(), nullptr);
    EXPECT_EQ(kit.store.orders.at(order->id).error, longText.left(100));

    EXPECT_EQ(EngineOrder::clip(std::nullopt), std::nullopt);
    EXPECT_EQ(EngineOrder::clip(u"short"_s), u"short"_s);

    // A refused cancel keeps its text and leaves the status.
    const std::shared_ptr<EngineOrder> live = created(working(u"B1"_s));
    live->rejectCancel(u"too late"_s);
    EXPECT_EQ(live->error, u"too late"_s);
    EXPECT_EQ(live->status, EngineOrderStatus::Executable);
    EXPECT_EQ(kit.store.orders.at(live->id).error, u"too late"_s);
    EXPECT_EQ(kit.journal.lines.last(), u"order 2 B1 CancelRejected"_s);
}

TEST_F(OrderFixture, ReconcileBooksWhatWasMatchedWhileDown)
{
    struct Case {
        const char* name;
        StockOrder copy;
        std::optional<Decimal> matched;
        /// The trade booked for the missing fills, if any.
        std::optional<Decimal> missingPrice;
    };
    const Case cases[] = {
        // (10 x 2.0 - 4 x 2.5) / 6
        {"WithAverage", exchangeCopy("10", "2.0"), dec("10"),
         dec("1.6666666666666666666666666667")},
        // Booked at the order's own price: unbooked, the next update (which counts what is
        // booked) would lose the 6.
        {"WithoutAverage", exchangeCopy("10", std::nullopt), dec("10"), dec("2.5")},
        // The trade failed while down: the fill counts no more (a take-back of its trade id).
        {"NothingMatched", exchangeCopy("0", std::nullopt, StockOrderStatus::Unmatched),
         std::nullopt, std::nullopt},
        // (5 x 1.5 - 4 x 2.5) / 1 is not a price: the exchange's average stands in.
        {"NoSensiblePrice", exchangeCopy("5", "1.5"), dec("5"), dec("1.5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture logs(LogLevel::Info);
        const StoredOrder row =
            storedOrder(kit.store.orders.size() + 1, u"B1"_s, EngineOrderStatus::Traded,
                        {StoredTrade{7, 0, u"t1"_s, 500, dec("2.5"), dec("4")}});
        kit.store.orders[row.id] = row;
        const std::shared_ptr<EngineOrder> order = EngineOrder::restore(*executor, row);
        const size_t trades = order->trades().size();

        order->reconcile(c.copy);

        EXPECT_EQ(order->sizeMatched, c.matched);
        EXPECT_EQ(order->status, EngineOrderStatusMapping::toStatus(c.copy.status));
        EXPECT_EQ(order->sizeRemaining, Decimal());
        EXPECT_EQ(kit.journal.lines.last(), QStringLiteral("reconciled %1 B1").arg(row.id));
        if (c.missingPrice) {
            ASSERT_EQ(order->trades().size(), trades + 1);
            EXPECT_EQ(order->trades().back().price, *c.missingPrice);
            EXPECT_EQ(order->trades().back().tradeId, QString());
            EXPECT_EQ(kit.store.orders.at(row.id).trades.size(), 2);
        } else if (!c.matched) {
            ASSERT_EQ(order->trades().size(), trades + 1);
            EXPECT_EQ(order->trades().back().size, dec("-4"));
            EXPECT_EQ(order->trades().back().price, dec("2.5"));
            EXPECT_EQ(order->trades().back().tradeId, u"t1"_s);
            EXPECT_EQ(kit.store.orders.at(row.id).trades.size(), 2);
        } else {
            EXPECT_EQ(order->trades().size(), trades);
        }
        // A later update without fills keeps what the exchange said was matched.
        if (c.matched) {
            StockOrderUpdate later;
            later.id = u"B1"_s;
            later.status = c.copy.status;
            later.remaining = Decimal();
            order->update(later);
            EXPECT_EQ(order->sizeMatched, c.matched);
        }
        if (std::string(c.name) == "WithAverage") {
            EXPECT_EQ(order->trades().back().size, dec("6"));
            EXPECT_TRUE(logs->messages().contains(
                u"[5][17][3][Reconcile] bet B1: +6 matched while down"_s));
            EXPECT_TRUE(
                logs->messages().contains(u"[5][17][3][Reconcile] bet B1 Completed matched=10"_s));
        }
    }
}

TEST_F(OrderFixture, RestoreRebuildsFillsWithoutBookingThem)
{
    const StoredOrder row = storedOrder(4, u"B9"_s, EngineOrderStatus::Traded,
                                        {StoredTrade{9, 4, u"t2"_s, 600, dec("2.4"), dec("1")},
                                         StoredTrade{8, 4, u"t1"_s, 500, dec("2.5"), dec("2")},
                                         StoredTrade{10, 4, QString(), 700, dec("2.5"), dec("1")}});
    const std::shared_ptr<EngineOrder> order = EngineOrder::restore(*executor, row);

    ASSERT_EQ(order->trades().size(), 3u);
    EXPECT_EQ(order->trades()[0].tradeId, u"t1"_s);
    EXPECT_EQ(order->trades()[1].tradeId, u"t2"_s);
    EXPECT_EQ(order->seenTradeIds(), (QSet<QString>{u"t1"_s, u"t2"_s}));
    EXPECT_EQ(order->id, 4);
    EXPECT_EQ(order->status, EngineOrderStatus::Traded);
    EXPECT_EQ(executor->ordersByBet().value(u"B9"_s), order);
    EXPECT_TRUE(executor->orders().empty());
    EXPECT_EQ(executor->fill().totals(), EngineExecutorFill::Progress{});
    EXPECT_TRUE(kit.store.orderSaves.empty());
    EXPECT_TRUE(kit.journal.lines.isEmpty());
    // A fill already stored is not booked again when the stream repeats it.
    order->update(update(u"B9"_s, {fill(u"t1"_s, "2")}, StockOrderStatus::PartiallyMatched, "6"));
    EXPECT_EQ(order->trades().size(), 3u);
    EXPECT_EQ(order->sizeMatched, dec("4"));
}

TEST(EngineOrderStatusTest, ExchangeStatusesMapAndUnknownOnesFail)
{
    const std::pair<StockOrderStatus, EngineOrderStatus> table[] = {
        {StockOrderStatus::Pending, EngineOrderStatus::Pending},
        {StockOrderStatus::Unmatched, EngineOrderStatus::Executable},
        {StockOrderStatus::PartiallyMatched, EngineOrderStatus::Traded},
        {StockOrderStatus::Matched, EngineOrderStatus::Completed},
        {StockOrderStatus::Cancelled, EngineOrderStatus::Cancelled},
        {StockOrderStatus::Failed, EngineOrderStatus::Rejected},
        {StockOrderStatus::Won, EngineOrderStatus::Completed},
        {StockOrderStatus::Lost, EngineOrderStatus::Completed},
        {StockOrderStatus::Voided, EngineOrderStatus::Voided},
    };
    for (const auto& [stock, engine] : table)
        EXPECT_EQ(EngineOrderStatusMapping::toStatus(stock), engine) << qint32(stock);
    try {
        EngineOrderStatusMapping::toStatus(StockOrderStatus(9));
        FAIL() << "mapped";
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_TRUE(e.message().contains(u"(Parameter 'status')"_s)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"Actual value was 9."_s));
    }

    using X = EngineOrderStatusExtensions;
    for (EngineOrderStatus s : {EngineOrderStatus::Accepted, EngineOrderStatus::CancelRejected,
                                EngineOrderStatus::Executable, EngineOrderStatus::Traded})
        EXPECT_TRUE(X::isLive(s) && !X::isFinished(s)) << int(s);
    for (EngineOrderStatus s : {EngineOrderStatus::Rejected, EngineOrderStatus::Cancelled,
                                EngineOrderStatus::Lapsed, EngineOrderStatus::Voided})
        EXPECT_TRUE(X::isFinished(s) && !X::isLive(s)) << int(s);
    for (EngineOrderStatus s : {EngineOrderStatus::Completed, EngineOrderStatus::Pending,
                                EngineOrderStatus::Placing, EngineOrderStatus::Canceling})
        EXPECT_FALSE(X::isLive(s) || X::isFinished(s)) << int(s);

    EXPECT_EQ(EngineOrderRef::encode(17, 5), u"3-17-5"_s);
    EXPECT_EQ(EngineOrderRef::encode(0, 0), u"3-0-0"_s);
}

TEST_F(OrderFixture, TheGatewaySendsTheExecutorsOrderAndReadsBetsBack)
{
    const std::shared_ptr<EngineOrder> order = EngineOrder::make(*executor);
    order->price = dec("2.5");
    order->size = dec("4");
    executor->keepInPlay = true;
    const EngineOrderApi& api = executor->context().orderApi;

    const StockOrderPtr answer = await(api.placeAsync(*order, CancellationToken::none()));
    ASSERT_EQ(kit.stock->placedRequests.size(), 1);
    const StockOrderRequest& sent = kit.stock->placedRequests[0];
    EXPECT_EQ(sent.marketId, u"M1"_s);
    EXPECT_EQ(sent.runnerId, u"R1"_s);
    EXPECT_EQ(sent.reference, u"3-17-5"_s);
    EXPECT_EQ(sent.side, StockSide::Back);
    EXPECT_TRUE(sent.keepInPlay);
    EXPECT_FALSE(sent.cancelUnmatched);
    EXPECT_EQ(sent.price, dec("2.5"));
    EXPECT_EQ(sent.size, dec("4"));

    EXPECT_TRUE(await(api.currentOrdersAsync({}, CancellationToken::none())).isEmpty());
    EXPECT_EQ(kit.stock->calls(fakes::FakeCall::Order), 0);
    const QHash<QString, StockOrderPtr> found =
        await(api.currentOrdersAsync({answer->id, u"gone"_s}, CancellationToken::none()));
    EXPECT_EQ(found.keys(), QStringList{answer->id});
    // A read that fails, or gives nothing back, is no answer: never "no such order".
    kit.stock->failWith(fakes::FakeCall::Order, u"read broke"_s);
    EXPECT_THROW(await(api.currentOrdersAsync({answer->id}, CancellationToken::none())),
                 InvalidOperationException);
    kit.stock->clearFailure(fakes::FakeCall::Order);
    kit.stock->orderAnswer = [](const QString&) { return StockOrderPtr(); };
    EXPECT_THROW(await(api.currentOrdersAsync({u"gone"_s}, CancellationToken::none())),
                 InvalidOperationException);
    EXPECT_THROW(await(api.readAsync(answer->id, CancellationToken::none())),
                 InvalidOperationException);
}

TEST_F(OrderFixture, AFillThatConfirmedTheImmediateMatchIsNotBookedAgainAfterARestart)
{
    struct Case {
        const char* name;
        /// The stream reports the trade before the restart.
        bool confirmedBefore;
    };
    for (const Case& c :
         {Case{"ConfirmedBeforeTheRestart", true}, Case{"ReportedOnlyAfterTheRestart", false}}) {
        SCOPED_TRACE(c.name);
        EngineKit& k = kit;
        StockOrder answer = working(u"B1"_s);
        answer.status = StockOrderStatus::PartiallyMatched;
        answer.matched = dec("5");
        answer.remaining = dec("5");
        const std::shared_ptr<EngineOrder> order = created(answer);
        const StockOrderUpdate replay =
            update(u"B1"_s, {fill(u"t1"_s, "5", "2.4")}, StockOrderStatus::PartiallyMatched, "5");
        if (c.confirmedBefore)
            order->update(replay);

        // Two restarts, each replaying the trade (as the venue's catch-up does).
        for (int restart = 0; restart < 2; ++restart) {
            SCOPED_TRACE(restart);
            const std::shared_ptr<LimitExecutor> x = makeExecutor();
            const std::shared_ptr<EngineOrder> restored =
                EngineOrder::restore(*x, k.store.orders.at(order->id));
            x->adopt(restored);
            x->fill().setTotals(EngineExecutorFill::Progress{x->ledgerAvgPrice(), x->ledgerSize()});
            EXPECT_EQ(x->ledgerSize(), dec("5"));

            restored->update(replay);

            EXPECT_EQ(restored->sizeMatched, dec("5"));
            EXPECT_EQ(x->fill().totals().sizeMatched, dec("5"));
            EXPECT_EQ(restored->status, EngineOrderStatus::Traded);
            EXPECT_EQ(restored->provisionalSize(), Decimal());
            // The confirmed part is priced as the fill was.
            EXPECT_EQ(restored->avgPriceMatched, dec("2.4"));
        }
        // A new fill still adds in full.
        const std::shared_ptr<LimitExecutor> x = makeExecutor();
        const std::shared_ptr<EngineOrder> restored =
            EngineOrder::restore(*x, k.store.orders.at(order->id));
        restored->update(
            update(u"B1"_s, {fill(u"t2"_s, "3")}, StockOrderStatus::PartiallyMatched, "2"));
        EXPECT_EQ(restored->sizeMatched, dec("8"));
    }
}

TEST_F(OrderFixture, AWithdrawalTakesBackItsFillAndWhatFiguresBookedBeyondTheVenuesMatch)
{
    struct Case {
        const char* name;
        /// What the placement's answer matched (booked from figures), or none.
        const char* answered;
        /// The fill later withdrawn, and the venue's matched size after it.
        const char* filled;
        const char* venueMatched;
        const char* booked; ///< what stands booked after the withdrawal
    };
    const Case cases[] = {
        {"a fill alone", nullptr, "4", "0", "0"},
        {"a fill that confirmed the answer's match", "4", "4", "0", "0"},
        {"a fill that confirmed part of the answer's match", "6", "4", "2", "2"},
        {"the answer's match never confirmed by a fill, taken back", "4", nullptr, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StockOrder answer = working(u"B1"_s);
        if (c.answered) {
            answer.status = StockOrderStatus::PartiallyMatched;
            answer.matched = dec(c.answered);
            answer.remaining = dec("10") - dec(c.answered);
        }
        const std::shared_ptr<EngineOrder> order = created(answer);
        const Decimal before = executor->fill().totals().sizeMatched.value_or(Decimal());
        const Decimal answered = c.answered ? dec(c.answered) : Decimal();
        if (c.filled)
            order->update(update(u"B1"_s, {fill(u"t1"_s, c.filled)},
                                 StockOrderStatus::PartiallyMatched, "6"));
        StockOrderUpdate back = update(u"B1"_s, {}, StockOrderStatus::PartiallyMatched, "8");
        back.withdrawn = {u"t1"_s};
        back.matched = dec(c.venueMatched);
        EXPECT_TRUE(order->update(back));
        Decimal booked;
        for (const EngineTrade& t : order->trades())
            booked += t.size;
        EXPECT_EQ(booked, dec(c.booked));
        EXPECT_EQ(order->sizeMatched.value_or(Decimal()), dec(c.booked));
        EXPECT_EQ(executor->fill().totals().sizeMatched.value_or(Decimal()) - before + answered,
                  dec(c.booked));
        // Told again, or its fill told again: nothing changes.
        EXPECT_FALSE(order->update(back));
        order->update(
            update(u"B1"_s, {fill(u"t1"_s, "4")}, StockOrderStatus::PartiallyMatched, "8"));
        EXPECT_EQ(order->sizeMatched.value_or(Decimal()), dec(c.booked));
    }
}

TEST_F(OrderFixture, FiguresStreamedAheadOfTheirFillsAreBookedOnceAndConfirmedByThem)
{
    const std::shared_ptr<EngineOrder> order = created(working(u"B1"_s));
    // The venue's figures come first (matched 4), then the fill, whenever it matched.
    StockOrderUpdate figures = update(u"B1"_s, {}, StockOrderStatus::PartiallyMatched, "6");
    figures.matched = dec("4");
    EXPECT_TRUE(order->update(figures));
    EXPECT_EQ(order->sizeMatched, dec("4"));
    EXPECT_EQ(order->provisionalSize(), dec("4"));
    EXPECT_FALSE(order->update(figures));
    StockOrderTrade t1 = fill(u"t1"_s, "4", "2.4");
    t1.time = kit.clock.utcNow().addSecs(-3600);
    order->update(update(u"B1"_s, {t1}, StockOrderStatus::PartiallyMatched, "6"));
    EXPECT_EQ(order->sizeMatched, dec("4"));
    EXPECT_EQ(order->avgPriceMatched, dec("2.4"));
    EXPECT_EQ(order->provisionalSize(), Decimal());
    // Figures that say less than the fills booked: the venue no longer counts part of the
    // fill (a retried trade that failed), and it counts no more here either, once.
    figures.matched = dec("2");
    figures.remaining = dec("8");
    EXPECT_TRUE(order->update(figures));
    EXPECT_EQ(order->sizeMatched, dec("2"));
    EXPECT_EQ(order->avgPriceMatched, dec("2.4"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("2"));
    EXPECT_EQ(order->trades().back().tradeId, u"t1"_s);
    EXPECT_EQ(order->trades().back().size, dec("-2"));
    EXPECT_FALSE(order->update(figures));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("2"));
}

TEST_F(OrderFixture, FillsAtBetterOddsCountAsTheVenueCountsThemAgainstItsFigures)
{
    // Where a stake buys shares, a fill at better odds than its order buys more of them:
    // 8 at 3.125 is the 25 shares that 10 at 2.5 asked for, and the venue counts the order
    // matched in full. Nothing is booked beyond the fills, and the order completes.
    kit.stock->stakesBuyShares = true;
    struct Case {
        const char* name;
        /// Whether the placement's answer already said it matched in full.
        bool answered;
    };
    for (const Case c : {Case{"figures after the fill", false}, Case{"answer, then fill", true}}) {
        SCOPED_TRACE(c.name);
        StockOrder answer = working(u"B1"_s);
        if (c.answered) {
            answer.status = StockOrderStatus::Matched;
            answer.matched = dec("10");
            answer.remaining = Decimal();
        }
        const std::shared_ptr<EngineOrder> order = created(answer);
        StockOrderUpdate done =
            update(u"B1"_s, {fill(u"t1"_s, "8", "3.125")}, StockOrderStatus::Matched, "0");
        done.matched = dec("10");
        order->update(done);
        EXPECT_EQ(order->status, EngineOrderStatus::Completed);
        EXPECT_EQ(order->sizeMatched, dec("8"));
        EXPECT_EQ(order->avgPriceMatched, dec("3.125"));
        EXPECT_EQ(order->provisionalSize(), Decimal());
        // The same figures again book nothing.
        EXPECT_FALSE(order->update(done));
    }
}

TEST_F(OrderFixture, AWithdrawalWithoutFiguresThatTakesNothingBackLeavesTheOrderAsItWas)
{
    struct Case {
        const char* name;
        /// The withdrawn trade id: one taken back before, or one never booked.
        const char* withdrawn;
    };
    const Case cases[] = {
        {"told again", "t1"},
        {"a fill never booked", "t9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<EngineOrder> order = created(working(u"B1"_s));
        order->update(update(u"B1"_s, {fill(u"t1"_s, "4")}, StockOrderStatus::PartiallyMatched,
                             "6"));
        StockOrderUpdate back = update(u"B1"_s, {}, StockOrderStatus::Unmatched, "10");
        back.withdrawn = {u"t1"_s};
        back.matched = Decimal();
        order->update(back);
        order->update(update(u"B1"_s, {fill(u"t2"_s, "10")}, StockOrderStatus::Matched, "0"));
        ASSERT_EQ(order->status, EngineOrderStatus::Completed);
        // The venue's figures after it could not be read: status Pending, matched absent.
        StockOrderUpdate unread = update(u"B1"_s, {}, StockOrderStatus::Pending, "0");
        unread.withdrawn = {QString::fromLatin1(c.withdrawn)};
        EXPECT_FALSE(order->update(unread));
        EXPECT_EQ(order->status, EngineOrderStatus::Completed);
        EXPECT_EQ(order->sizeRemaining, dec("0"));
        EXPECT_EQ(order->sizeMatched, dec("10"));
    }
}

TEST_F(OrderFixture, AWithdrawalWithoutFiguresReopensOnlyAnOrderThatStillTakesIt)
{
    // A fill of 4 is taken back and the venue's figures after it could not be read: an order
    // that matched in full works again for the 4; one cancelled since stays cancelled, with
    // nothing of it working.
    struct Case {
        const char* name;
        StockOrderUpdate ended;
        EngineOrderStatus status;
        const char* remaining;
    };
    StockOrderUpdate matched =
        update(u"B1"_s, {fill(u"t2"_s, "6")}, StockOrderStatus::Matched, "0");
    StockOrderUpdate cancelled = update(u"B1"_s, {}, StockOrderStatus::Cancelled, "0");
    const Case cases[] = {
        {"matched in full since", matched, EngineOrderStatus::Traded, "4"},
        {"cancelled by the trader since", cancelled, EngineOrderStatus::Cancelled, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<EngineOrder> order = created(working(u"B1"_s));
        order->update(update(u"B1"_s, {fill(u"t1"_s, "4")}, StockOrderStatus::PartiallyMatched,
                             "6"));
        order->update(c.ended);
        StockOrderUpdate unread = update(u"B1"_s, {}, StockOrderStatus::Pending, "0");
        unread.withdrawn = {u"t1"_s};
        EXPECT_TRUE(order->update(unread));
        EXPECT_EQ(order->status, c.status);
        EXPECT_EQ(order->sizeRemaining, dec(c.remaining));
        const StoredOrder& row = kit.store.orders.at(order->id);
        EXPECT_EQ(row.status, c.status);
        EXPECT_EQ(row.sizeRemaining, dec(c.remaining));
    }
}

TEST_F(OrderFixture, AnOrderTheVenueHoldsOnItsGridIsCountedInItsTermsAgainstItsFigures)
{
    // Asked at 2.5, held by the venue on its grid at 2.564103 (0.39 a share): a fill of 10
    // shares is a stake of 3.9, and the venue's figures count 3.9 of the order. In the asked
    // price's terms the fill would count 4.0, and the alignment would take 0.1 back.
    kit.stock->stakesBuyShares = true;
    StockOrder answer = working(u"B1"_s);
    answer.price = dec("2.564103");
    const std::shared_ptr<EngineOrder> order = created(answer);
    StockOrderUpdate u = update(u"B1"_s, {fill(u"t1"_s, "3.9", "2.564103")},
                                StockOrderStatus::PartiallyMatched, "6.1");
    u.price = answer.price;
    u.matched = dec("3.9");
    EXPECT_TRUE(order->update(u));
    EXPECT_EQ(order->sizeMatched, dec("3.9"));
    EXPECT_EQ(order->trades().size(), 1u);

    // A read of the venue's copy says the same: nothing taken back, nothing added.
    StockOrder copy = answer;
    copy.status = StockOrderStatus::PartiallyMatched;
    copy.matched = dec("3.9");
    copy.remaining = dec("6.1");
    EXPECT_FALSE(order->learn(copy));
    EXPECT_EQ(order->trades().size(), 1u);
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("3.9"));
}

TEST_F(OrderFixture, FiguresBookedAheadOfAFillOffTheAskedPriceLeaveTheFillWhole)
{
    // Asked at 2.5, held at 2.564103 (0.39 a share). A read and then the stream tell 3.9
    // matched before the fill of 3.9 comes: what they booked at the asked price is taken back
    // for the fill, and nothing of the fill itself, not even what the conversions leave over.
    kit.stock->stakesBuyShares = true;
    StockOrder answer = working(u"B1"_s);
    answer.price = dec("2.564103");
    const std::shared_ptr<EngineOrder> order = created(answer);
    StockOrder copy = answer;
    copy.status = StockOrderStatus::PartiallyMatched;
    copy.matched = dec("3.9");
    copy.remaining = dec("6.1");
    order->learn(copy);
    StockOrderUpdate told = update(u"B1"_s, {}, StockOrderStatus::PartiallyMatched, "6.1");
    told.price = answer.price;
    told.matched = dec("3.9");
    order->update(told);
    StockOrderUpdate filled = update(u"B1"_s, {fill(u"t1"_s, "3.9", "2.564103")},
                                     StockOrderStatus::PartiallyMatched, "6.1");
    filled.price = answer.price;
    filled.matched = dec("3.9");
    order->update(filled);
    order->learn(copy);

    EXPECT_EQ(order->provisionalSize(), Decimal());
    Decimal ofTheFill;
    for (const EngineTrade& t : order->trades())
        if (t.tradeId == u"t1"_s)
            ofTheFill += t.size;
    EXPECT_EQ(ofTheFill, dec("3.9"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("3.9"));
}
