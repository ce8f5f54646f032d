/*
 * Drives an engine executor through status changes, placement, cancel, close, reconcile and
 * factory restore, against an in-memory exchange, store, journal, notifier and clock. Tests either
 * use the fixture's kit, worker and executor or build a fresh kit for each table row when exact
 * ids, counts or lines matter. Answers are scripted on the fake exchange before the call under
 * test; the checks then compare the executor, the order, its stored row and the text written. For
 * calls in flight the order is fixed: hold the call, start it, settle, act, release, settle again.
 * A recurring rule is that size is never placed twice when an earlier placement may have
 * succeeded.
 */
#include <gtest/gtest.h>

#include "base/Logger.h"
#include "engine/executors/EngineExecutorFactory.h"
#include "engine/executors/ExecutorFixture.h"
#include "engine/storage/StorageMapping.h"
#include "engine/orders/EngineOrderStatusExtensions.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;

namespace {

using fakes::FakeCall;

// The answer has no exchange id. The code decides how it is read: an ordinary one such as INVALID
// is a definite refusal, while StockOrder::kUnknownError makes the outcome unknown and starts a
// search of the open orders.
StockOrderPtr refusal(const QString& code, const QString& text)
{
    auto answer = std::make_shared<StockOrder>();
    answer->status = StockOrderStatus::Failed;
    answer->errorCode = code;
    answer->error = text;
    return answer;
}

// Belongs to executor 3, the id the fixture's executor logs under, and claims nothing matched. A
// matched size seen after a reconcile therefore came from the exchange or from trades, not from
// this row. An empty bet id stands for a placement that was never answered.
StoredOrder openRow(qint64 id, const QString& betId)
{
    StoredOrder row;
    row.id = id;
    row.executorId = 3;
    row.betId = betId;
    row.status = EngineOrderStatus::Executable;
    row.price = dec("2.5");
    row.size = dec("10");
    row.sizeRemaining = dec("10");
    return row;
}

/// Resting at the exchange as `id`: 10 at 2.5, `matched` of it matched.
StockOrderPtr resting(const QString& id, const char* matched = "0")
{
    auto order = std::make_shared<StockOrder>();
    order->id = id;
    order->status = StockOrderStatus::Unmatched;
    order->size = dec("10");
    order->matched = dec(matched);
    // Keeps size equal to matched plus remaining: with 4 matched, 6 remain. A close of an order
    // with 5 matched can then be expected to record exactly 5 as cancelled.
    order->remaining = dec("10") - dec(matched);
    return order;
}

} // namespace

// Each case brings a new executor into a starting state and then asks for one change. An accepted
// change must leave one log message, one journal line, one save and a wake for the worker; a
// refused or repeated one must leave none of them.
TEST_F(ExecutorFixture, StatusChangesFollowTheFinalAndHaltRules)
{
    struct Case {
        const char* name;
        // Runs before the log capture and the baseline counts, so the traces of reaching the
        // starting state are not mistaken for those of the change under test.
        std::function<void(EngineExecutor&)> before;
        EngineExecutorStatus status;
        EngineExecutorStatus expected;
        bool changed;
    };
    // The status is captured by value because the returned function is stored in the table and
    // called long after this one has returned.
    const auto to = [](EngineExecutorStatus s) {
        return [s](EngineExecutor& x) {
            x.setStatus(s, EngineExecutorReason::None, u"[t]"_s, QString());
        };
    };
    // Cancelled is not final, so it can still become Completed. Completed and Closed accept
    // nothing further, and a halted executor keeps the status it had, here Active.
    const Case cases[] = {
        {"SameStatus", [](EngineExecutor&) {}, EngineExecutorStatus::Active,
         EngineExecutorStatus::Active, false},
        {"CancelledCanComplete", to(EngineExecutorStatus::Cancelled),
         EngineExecutorStatus::Completed, EngineExecutorStatus::Completed, true},
        {"CompletedAbsorbs", to(EngineExecutorStatus::Completed), EngineExecutorStatus::Failed,
         EngineExecutorStatus::Completed, false},
        {"ClosedAbsorbs", to(EngineExecutorStatus::Closed), EngineExecutorStatus::Active,
         EngineExecutorStatus::Closed, false},
        {"Halted", [](EngineExecutor& x) { x.halt(); }, EngineExecutorStatus::Failed,
         EngineExecutorStatus::Active, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<LimitExecutor> x = makeExecutor();
        c.before(*x);
        ScopedLogCapture logs(LogLevel::Info);
        // The kit is shared by all the cases, so its journal and saves keep growing. Only the
        // difference from these baselines says what the one change did.
        const qsizetype journal = kit.journal.lines.size();
        const size_t saves = kit.store.executorSaves.size();
        const qsizetype wakes = worker->processQueue().count();

        x->setStatus(c.status, EngineExecutorReason::ApiError, u"[x]"_s, u"why"_s);

        EXPECT_EQ(x->status(), c.expected);
        const bool changed = c.changed;
        EXPECT_EQ(logs->messages().size(), changed ? 1 : 0);
        EXPECT_EQ(kit.journal.lines.size(), journal + (changed ? 1 : 0));
        EXPECT_EQ(kit.store.executorSaves.size(), saves + (changed ? 1 : 0));
        if (changed) {
            // The line is built from origin, status, reason and text, in that order: for
            // CancelledCanComplete it reads "[x] Completed ApiError why".
            EXPECT_EQ(logs->messages().first(),
                      u"[x] "_s + enumNames(c.status).toString(c.status) + u" ApiError why"_s);
            // Compared with 1 and not with wakes + 1: reaching Cancelled was itself a change, and
            // a wake for the next one is not stacked on top of a pending wake.
            EXPECT_EQ(worker->processQueue().count(), 1);
        } else {
            EXPECT_EQ(worker->processQueue().count(), wakes);
        }
    }
    // The other executors were halted or ended on the same worker; that must not spill over to the
    // fixture's own executor.
    EXPECT_TRUE(executor->processingDenied() == false);
}

// Denial has three independent causes: a suspended market, a final status such as Failed, and a
// halt. A closed market and a Cancelled status do not deny it, so an executor can still finish its
// work there.
TEST_F(ExecutorFixture, ProcessingIsDeniedWhenHaltedFinalOrTheMarketIsSuspended)
{
    const auto withStatus = [](EngineMarketStatus status) {
        EnginePrice::Snapshot s;
        s.status = status;
        return std::make_shared<const EnginePrice::Snapshot>(s);
    };
    executor->priceView().setCurrent(withStatus(EngineMarketStatus::Closed));
    EXPECT_FALSE(executor->processingDenied());
    executor->priceView().setCurrent(withStatus(EngineMarketStatus::Suspended));
    EXPECT_TRUE(executor->processingDenied());
    // Reopened before the status checks; a market left suspended would deny processing by itself
    // and hide what the status does.
    executor->priceView().setCurrent(withStatus(EngineMarketStatus::Open));
    executor->setStatus(EngineExecutorStatus::Cancelled, EngineExecutorReason::Canceled, u"[t]"_s,
                        QString());
    EXPECT_FALSE(executor->processingDenied());
    executor->setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::ApiError, u"[t]"_s,
                        QString());
    EXPECT_TRUE(executor->processingDenied());
    // A new executor is needed, since the fixture's one is Failed by now and would be denied even
    // without the halt.
    const std::shared_ptr<LimitExecutor> halted = makeExecutor();
    halted->halt();
    EXPECT_TRUE(halted->processingDenied());
}

// The average is weighted by size: 2 at 3.0 and 6 at 2.0 give (6 + 12) / 8 = 2.25, where a plain
// mean of the prices would give 2.5. In EngineTrade the last two values are size, then price.
TEST_F(ExecutorFixture, FillTotalsAndLedgerAverageTheTrades)
{
    EngineExecutorFill fill;
    // Before the first trade both totals are absent rather than zero, which is why they print as
    // blanks.
    EXPECT_EQ(fill.totals().toString(), u"Progress { AvgPriceMatched = , SizeMatched =  }"_s);
    fill.apply(EngineTrade{0, 1, u"a"_s, 0, dec("2"), dec("3.0")});
    fill.apply(EngineTrade{0, 1, u"b"_s, 0, dec("6"), dec("2.0")});
    EXPECT_EQ(fill.totals().sizeMatched, dec("8"));
    EXPECT_EQ(fill.totals().avgPriceMatched, dec("2.25"));
    EXPECT_EQ(fill.totals().toString(), u"Progress { AvgPriceMatched = 2.25, SizeMatched = 8 }"_s);
    // Decimals compare by value, so trailing zeros make no difference between 2.250 and 2.25.
    EXPECT_EQ(fill.totals(), (EngineExecutorFill::Progress{dec("2.250"), dec("8.0")}));

    // The same fills booked on two orders give the same ledger.
    EXPECT_EQ(executor->ledgerSize(), std::nullopt);
    EXPECT_EQ(executor->ledgerAvgPrice(), std::nullopt);
    // The two trades go to different orders of one executor, so the ledger has to add up across
    // orders: 2 from B1 and 6 from B2 make 8.
    const std::shared_ptr<EngineOrder> first = created(working(u"B1"_s));
    first->book(EngineTrade{0, first->id, u"a"_s, 0, dec("2"), dec("3.0")});
    const std::shared_ptr<EngineOrder> second = created(working(u"B2"_s));
    second->book(EngineTrade{0, second->id, u"b"_s, 0, dec("6"), dec("2.0")});
    EXPECT_EQ(executor->ledgerSize(), dec("8"));
    EXPECT_EQ(executor->ledgerAvgPrice(), dec("2.25"));
    // Booking on an order also feeds the executor's running fill; nothing here calls apply on it.
    // The fill and the ledger must agree, and the stored form takes the same matched size.
    EXPECT_EQ(executor->fill().totals(), fill.totals());
    EXPECT_EQ(StorageMapping::toStored(*executor).sizeMatched, dec("8"));
}

// Three outcomes are told apart. An accepted order becomes current and Executable, a refused one
// is Rejected, and one whose answer was lost stays Pending because the exchange may hold it. Both
// failures end the executor as Failed, with PlaceError for a refusal and Exception for a lost
// answer.
TEST_F(ExecutorFixture, PlacementAnswersBecomeOrdersAndStatuses)
{
    struct Case {
        const char* name;
        // Changes the fake exchange before the placement. Left empty, the fake accepts and hands
        // out the id fake-order-1.
        std::function<void(fakes::FakeStock&)> script;
        bool placed;
        EngineExecutorStatus status;
        EngineExecutorReason reason;
        // The error kept on the order: the text if there is one, else the code, else nothing. The
        // notice falls back one step further, to the word "rejected", hence "rejected rejected"
        // when the answer has neither.
        std::optional<QString> orderError;
        QString notice;
        // True only where the request may have reached the exchange without a readable answer. It
        // selects the warning in the log and the checks for an order that may stand.
        bool unknownOutcome;
    };
    const Case cases[] = {
        {"Accepted", [](fakes::FakeStock&) {}, true, EngineExecutorStatus::Active,
         EngineExecutorReason::None, std::nullopt, u"placed fake-order-1"_s, false},
        {"RefusedWithText",
         [](fakes::FakeStock& s) {
             s.placeAnswer = [](const StockOrderRequest&) {
                 return refusal(u"INVALID"_s, u"price out of range"_s);
             };
         },
         false, EngineExecutorStatus::Failed, EngineExecutorReason::PlaceError,
         u"price out of range"_s, u"rejected price out of range"_s, false},
        {"EmptyIdWithCodeOnly",
         [](fakes::FakeStock& s) {
             s.placeAnswer = [](const StockOrderRequest&) {
                 return refusal(u"NO_FUNDS"_s, QString());
             };
         },
         false, EngineExecutorStatus::Failed, EngineExecutorReason::PlaceError, u"NO_FUNDS"_s,
         u"rejected NO_FUNDS"_s, false},
        {"EmptyIdWithoutTextOrCode",
         [](fakes::FakeStock& s) {
             s.placeAnswer = [](const StockOrderRequest&) {
                 // An answer with no id, no code and no text still counts as a refusal: without an
                 // id there is no order to follow.
                 return std::make_shared<StockOrder>();
             };
         },
         false, EngineExecutorStatus::Failed, EngineExecutorReason::PlaceError, std::nullopt,
         u"rejected rejected"_s, false},
        {"TransportFailure",
         [](fakes::FakeStock& s) { s.failWith(FakeCall::Place, u"link down"_s); }, false,
         EngineExecutorStatus::Failed, EngineExecutorReason::Exception, std::nullopt,
         u"rejected link down"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A kit of its own for each case, because the checks name exact values such as row id 0 in
        // the journal, fake-order-1 and a single notifier line.
        EngineKit k;
        const std::shared_ptr<LimitTask> t = k.task(5);
        const std::shared_ptr<ProbeWorker> w = k.worker(*t, 17);
        auto x = std::make_shared<LimitExecutor>(*w);
        // Set by hand since this executor is not registered with the store. Together with task 5
        // and worker 17 it gives the log prefix [5][17][3].
        x->setId(3);
        c.script(*k.stock);
        ScopedLogCapture logs(LogLevel::Info);
        const std::shared_ptr<EngineOrder> order = EngineOrder::make(*x);
        order->price = dec("2.5");
        order->size = dec("10");

        EXPECT_EQ(await(x->placeAsync(order, CancellationToken::none())), c.placed);

        EXPECT_EQ(x->status(), c.status);
        EXPECT_EQ(x->reason(), c.reason);
        EXPECT_EQ(k.notifier.lines, QStringList{c.notice});
        // The line is written before the order has a row or a bet id, so it shows id 0 and a gap
        // where the bet id would stand.
        EXPECT_EQ(k.journal.linesOf(u"order "_s).first(), u"order 0  Placing"_s);
        EXPECT_EQ(logs->contains(u"[5][17][3][PlaceAsync] placement outcome unknown: check the "
                                 u"exchange for an open order"_s),
                  c.unknownOutcome);
        if (c.placed) {
            EXPECT_EQ(x->currentOrder(), order);
            EXPECT_EQ(order->status, EngineOrderStatus::Executable);
            EXPECT_TRUE(logs->contains(
                u"[5][17][3][PlaceAsync] Executable bet=fake-order-1 price= matched=0"_s));
            // An accepted placement wakes the executor itself, so that its next pass can follow
            // the new order.
            EXPECT_EQ(x->processQueue().count(), 1);
        } else if (!c.unknownOutcome) {
            // A refused order stays in the list as history but is no longer current, so nothing
            // later tries to follow or cancel it.
            EXPECT_EQ(x->currentOrder(), nullptr);
            ASSERT_EQ(x->orders().size(), 1u);
            EXPECT_EQ(order->status, EngineOrderStatus::Rejected);
            EXPECT_EQ(order->error, c.orderError);
            EXPECT_EQ(k.store.orders.at(order->id).status, EngineOrderStatus::Rejected);
            EXPECT_TRUE(logs->contains(u"[5][17][3][PlaceAsync] Failed PlaceError "_s +
                                       c.orderError.value_or(QString())));
        } else {
            // Its row, written before it was sent, keeps it as an order that may stand.
            ASSERT_EQ(x->orders().size(), 1u);
            EXPECT_EQ(x->currentOrder(), order);
            EXPECT_EQ(k.store.orders.at(order->id).status, EngineOrderStatus::Pending);
            EXPECT_EQ(k.store.orders.at(order->id).betId, QString());
            EXPECT_TRUE(logs->contains(u"[5][17][3][PlaceAsync] Failed Exception link down"_s));
        }
    }
}

// Placing needs an order without a bet id, cancelling one with a bet id. Both calls check this
// before they reach the exchange, and the exception names the order by what it has: its bet id in
// the first case, its row id in the second.
TEST_F(ExecutorFixture, APlacementWithABetIdOrACancelWithoutOneIsRefusedAtOnce)
{
    const std::shared_ptr<EngineOrder> order = created(working(u"B1"_s));
    try {
        await(executor->placeAsync(order, CancellationToken::none()));
        FAIL() << "placed";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"[5][17][3][PlaceAsync] bet=B1 is already on the exchange"_s);
    }
    const std::shared_ptr<EngineOrder> fresh = EngineOrder::make(*executor);
    // Gives the unsent order an id for the message to name; it still has no bet id, which is what
    // makes the cancel invalid.
    fresh->id = 8;
    try {
        await(executor->cancelAsync(fresh, CancellationToken::none()));
        FAIL() << "cancelled";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"[5][17][3][CancelAsync] order 8 is not on the exchange"_s);
    }
    EXPECT_TRUE(kit.stock->placedRequests.isEmpty());
    EXPECT_TRUE(kit.stock->cancelledOrderIds.isEmpty());
}

// Once a placement has been sent, cancelling its token must not end the wait: the answer carries
// the bet id, and without it the executor could neither follow nor cancel the order.
TEST_F(ExecutorFixture, APlacementInFlightIsNeitherCancelledNorSentTwice)
{
    kit.stock->hold(FakeCall::Place);
    CancellationSource stop;
    const std::shared_ptr<EngineOrder> order = EngineOrder::make(*executor);
    order->price = dec("2.5");
    order->size = dec("10");
    QCoro::Task<bool> call = executor->placeAsync(order, stop.token());
    // Wraps the bool task as the void task that Running takes. The inner task is passed as a
    // parameter, not captured, because parameters live in the coroutine frame while captures die
    // with the temporary lambda.
    Running place(
        [](QCoro::Task<bool> c) -> QCoro::Task<void> { co_await std::move(c); }(std::move(call)));
    kit.settle();
    // The token is cancelled while the exchange still holds the request. The call must remain
    // unfinished until the release below delivers the answer.
    stop.cancel();
    kit.settle();
    ASSERT_FALSE(place.done());

    kit.stock->release(FakeCall::Place);
    kit.settle();

    ASSERT_TRUE(place.done());
    EXPECT_EQ(executor->currentOrder(), order);
    EXPECT_EQ(order->betId(), u"fake-order-1"_s);
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);

    // An outcome that stays unknown ends the executor for good, even after a halt: a
    // restart must not place the size a second time.
    const std::shared_ptr<LimitExecutor> other = makeExecutor();
    kit.stock->hold(FakeCall::Place);
    // Combined with the hold, this lets the test halt the executor while the request is out,
    // before the failure is delivered.
    kit.stock->failWith(FakeCall::Place, u"timed out"_s);
    const std::shared_ptr<EngineOrder> second = EngineOrder::make(*other);
    Running lost(
        [](std::shared_ptr<LimitExecutor> x, std::shared_ptr<EngineOrder> o) -> QCoro::Task<void> {
            QCoro::Task<bool> c = x->placeAsync(o, CancellationToken::none());
            co_await std::move(c);
        }(other, second));
    kit.settle();
    // A halted executor refuses an ordinary change to Failed, as the Halted case above shows. The
    // failure after an unknown placement has to get through all the same.
    other->halt();
    kit.stock->release(FakeCall::Place);
    kit.settle();
    ASSERT_TRUE(lost.done());
    EXPECT_EQ(other->status(), EngineExecutorStatus::Failed);
    EXPECT_EQ(other->reason(), EngineExecutorReason::Exception);
    // One request for each of the two executors: neither the cancelled token nor the lost answer
    // led to a second one.
    EXPECT_EQ(kit.stock->placedRequests.size(), 2);
}

// What decides is the order, not the executor's status: a cancel is sent when the order still
// works and has size left. The three closes cover no size left, 5 left, and an order that has
// already ended.
TEST_F(ExecutorFixture, ClosingCancelsOnlyAWorkingOrderWithSizeLeft)
{
    // Live but nothing left to cancel.
    const std::shared_ptr<EngineOrder> done = created(working(u"B0"_s, "0"), "0");
    await(executor->closeAsync(CancellationToken::none()));
    EXPECT_TRUE(kit.stock->cancelledOrderIds.isEmpty());

    // A cancelled executor still cancels its working order of 5 and stays Cancelled.
    kit.stock->openOrders.append(resting(u"B1"_s, "5"));
    const std::shared_ptr<EngineOrder> order = created(*resting(u"B1"_s, "5"));
    executor->setStatus(EngineExecutorStatus::Cancelled, EngineExecutorReason::Canceled, u"[t]"_s,
                        QString());
    // Taken after the setup so that the close can be held to exactly one further save, the one
    // that records the cancelled size.
    const size_t saves = kit.store.orderSaves.size();
    await(executor->closeAsync(CancellationToken::none()));
    EXPECT_EQ(kit.stock->cancelledOrderIds, QStringList{u"B1"_s});
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Cancelled);
    // Of the 10, 5 were matched and stay matched; only the other 5 count as cancelled, both on the
    // order and in its row.
    EXPECT_EQ(order->sizeCancelled, dec("5"));
    EXPECT_EQ(kit.store.orderSaves.size(), saves + 1);
    EXPECT_EQ(kit.store.orders.at(order->id).sizeCancelled, dec("5"));
    // The row id is 2 because B0 above took the first one.
    EXPECT_EQ(kit.journal.lines.last(), u"order 2 B1 Canceling"_s);

    // An order that no longer works is not cancelled again, whatever the status.
    order->status = EngineOrderStatus::Cancelled;
    executor->setStatus(EngineExecutorStatus::Completed, EngineExecutorReason::Completed, u"[t]"_s,
                        QString());
    await(executor->closeAsync(CancellationToken::none()));
    EXPECT_EQ(kit.stock->cancelledOrderIds.size(), 1);
}

namespace {

/// An exchange that refuses every cancel.
class RefusingStock : public fakes::FakeStock {
public:
    QCoro::Task<StockOrderPtr> cancelOrderAsync(QString orderId, CancellationToken) override
    {
        // The refusal is returned as an answer with an id and a code, not thrown, so the caller
        // learns for certain that the cancel was turned down and need not read the order back.
        auto answer = std::make_shared<StockOrder>();
        answer->id = orderId;
        answer->status = StockOrderStatus::Failed;
        answer->errorCode = u"CANCEL"_s;
        answer->error = u"matched already"_s;
        co_return answer;
    }
};

/// Executor 3 of worker 17 of task 5 on `stock`, its order B1 of 10 working.
struct WorkingOrderKit {
    // The steps depend on each other: the exchange is logged in and put into the kit before the
    // task and worker are built from it, and the order is created last, on an executor that
    // already has its id.
    explicit WorkingOrderKit(std::shared_ptr<fakes::FakeStock> venue) : stock(std::move(venue))
    {
        EXPECT_TRUE(await(stock->loginAsync(CancellationToken::none())));
        k.stock = stock;
        t = k.task(5);
        w = k.worker(*t, 17);
        x = std::make_shared<LimitExecutor>(*w);
        x->setId(3);
        live = EngineOrder::make(*x);
        live->size = dec("10");
        await(live->create(ExecutorFixture::working(u"B1"_s)));
    }

    // Members are destroyed in reverse order, so the order goes before the executor, the executor
    // before the worker it was built on, the worker before its task, and the kit last.
    EngineKit k;
    std::shared_ptr<fakes::FakeStock> stock;
    std::shared_ptr<LimitTask> t;
    std::shared_ptr<ProbeWorker> w;
    std::shared_ptr<LimitExecutor> x;
    std::shared_ptr<EngineOrder> live;
};

} // namespace

// A refused cancel is no failure of the executor: the call returns false, the exchange's text is
// kept on the order, and the executor stays Active, free to go on following it.
TEST(EngineExecutorCancelTest, ARefusedCancelIsKeptOnTheOrder)
{
    ScopedLogCapture logs(LogLevel::Info);
    WorkingOrderKit kit(std::make_shared<StockAdapter<RefusingStock>>());
    EngineKit& k = kit.k;
    const std::shared_ptr<LimitExecutor>& x = kit.x;
    const std::shared_ptr<EngineOrder>& live = kit.live;

    EXPECT_FALSE(await(x->cancelAsync(live, CancellationToken::none())));
    EXPECT_EQ(live->error, u"matched already"_s);
    EXPECT_EQ(x->status(), EngineExecutorStatus::Active);
    EXPECT_EQ(k.journal.lines.last(), u"order 1 B1 CancelRejected"_s);
    EXPECT_TRUE(logs->contains(u"[5][17][3][CancelAsync] bet=B1 cancel failed: matched already"_s));
}

TEST(EngineExecutorCancelTest, ACancelIsJournalledAsItsAnswerReads)
{
    // A refusal is a rejected cancel; a lost answer is unconfirmed, never rejected, and the
    // order is read back for what became of it.
    const auto refusal = [](QString code, QString text) {
        return [code, text](const QString&) {
            return std::make_shared<StockOrder>(StockOrder::refused(code, text));
        };
    };
    // The code of the answer draws the line. CANCEL and kRefusedError are definite, so no read
    // follows. With kUnknownError or a null answer the order is read, and what that read shows
    // decides the result.
    const struct {
        const char* name;
        std::function<StockOrderPtr(const QString&)> answer;
        StockOrderStatus venueShows; // what a read of the order tells
        // What cancelAsync returns. After a lost answer it is true only if the read shows the
        // order as Cancelled; an order still Unmatched gives false.
        bool took;
        bool readBack;
        const char* journalled;
    } cases[] = {
        {"refused with the venue's code", refusal(u"CANCEL"_s, u"matched already"_s),
         StockOrderStatus::Unmatched, false, false, "CancelRejected"},
        {"refused without a code of the venue's", refusal(StockOrder::kRefusedError, u"bad"_s),
         StockOrderStatus::Unmatched, false, false, "CancelRejected"},
        {"its answer lost, the order still working",
         refusal(StockOrder::kUnknownError, u"HTTP 502"_s), StockOrderStatus::Unmatched, false,
         true, "CancelUnconfirmed"},
        {"its answer lost, the order cancelled", refusal(StockOrder::kUnknownError, u"HTTP 502"_s),
         StockOrderStatus::Cancelled, true, true, "CancelUnconfirmed"},
        {"no answer at all", [](const QString&) { return StockOrderPtr(); },
         StockOrderStatus::Cancelled, true, true, "CancelUnconfirmed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingOrderKit kit(std::make_shared<StockAdapter<fakes::FakeStock>>());
        const std::shared_ptr<fakes::FakeStock>& stock = kit.stock;
        const std::shared_ptr<EngineOrder>& live = kit.live;
        stock->cancelAnswer = c.answer;
        stock->orderAnswer = [&c](const QString& id) {
            auto order = std::make_shared<StockOrder>(ExecutorFixture::working(id));
            // The read starts from a working order and takes the case's status. An ended order
            // must have nothing remaining, which is how the full 10 comes to be recorded as
            // cancelled below.
            order->status = c.venueShows;
            if (!isResting(c.venueShows))
                order->remaining = Decimal();
            return order;
        };

        EXPECT_EQ(await(kit.x->cancelAsync(live, CancellationToken::none())), c.took);
        // A lost answer leads to a read, not to a second cancel within the same call.
        EXPECT_EQ(stock->calls(FakeCall::Cancel), 1);
        EXPECT_EQ(stock->calls(FakeCall::Order) > 0, c.readBack);
        const QString journalled = QString::fromLatin1(c.journalled);
        const QStringList& lines = kit.k.journal.lines;
        EXPECT_EQ(lines.filter(journalled).size(), 1) << lines.join(u'\n').toStdString();
        // Looks for the opposite word, so that a cancel journalled both as rejected and as
        // unconfirmed would fail even though the count above is right.
        EXPECT_EQ(lines.filter(journalled == u"CancelRejected"_s ? u"CancelUnconfirmed"_s
                                                                          : u"CancelRejected"_s)
                      .size(),
                  0);
        EXPECT_EQ(live->status,
                  c.took ? EngineOrderStatus::Cancelled : EngineOrderStatus::Executable);
        // Read back as ended: its row holds what was cancelled of it.
        EXPECT_EQ(kit.k.store.orders.at(live->id).sizeCancelled,
                  c.took ? std::optional<Decimal>(dec("10")) : std::nullopt);
    }
}

// Time is moved by hand. Five tries of 10 s with pauses of 1, 2, 4 and 8 s between them make 50 +
// 15 = 65 s until the close gives up and lets go of the gate.
TEST_F(ExecutorFixture, ACloseWhoseCancelHangsIsTriedAgainAndAbandonedAfterFiveTries)
{
    kit.stock->openOrders.append(resting(u"B1"_s));
    created(*resting(u"B1"_s));
    kit.stock->hold(FakeCall::Cancel);
    ScopedLogCapture logs(LogLevel::Info);
    Running close(executor->closeAsync(CancellationToken::none()));
    kit.settle();
    // One millisecond short of the limit: the first try must still be waiting. The single
    // millisecond added next completes the 10,000.
    kit.clock.advance(9'999);
    EXPECT_FALSE(close.done());

    // Each try is given up after ten seconds; the next one follows after 1, 2, 4, 8 s.
    kit.clock.advance(1);
    kit.settle();
    EXPECT_FALSE(close.done());
    // The executor is Cancelled from the first try on, although the exchange has not confirmed
    // anything; the later tries concern only the order.
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Cancelled);
    EXPECT_TRUE(logs->contains(u"[5][17][3][CancelAsync] bet=B1 cancel not answered in time"_s));
    for (const qint64 wait : {1'000, 2'000, 4'000, 8'000}) {
        // The first advance ends the pause and sends the next cancel, the second runs that cancel
        // into its time limit. Settling in between lets the coroutine set its next timer before
        // the clock moves again.
        kit.clock.advance(wait);
        kit.settle();
        kit.clock.advance(10'000);
        kit.settle();
    }

    EXPECT_TRUE(close.done());
    EXPECT_EQ(kit.stock->calls(FakeCall::Cancel), 5);
    // Sent, and never answered: unconfirmed, never refused.
    EXPECT_EQ(kit.journal.lines.filter(u"CancelUnconfirmed"_s).size(), 5);
    EXPECT_EQ(kit.journal.lines.filter(u"CancelRejected"_s).size(), 0);
    EXPECT_TRUE(logs->contains(u"[5][17][3][CloseAsync] bet=B1 may still be working"_s));
    // A gate left locked after the last try would block whatever needs it next.
    EXPECT_FALSE(executor->gate().isLocked());
}

// Rows are checked in id order. B1 is found and updated, B2 is missing and ends the run as
// BetNotFound, and B3 is left unchecked even though the exchange has it.
TEST_F(ExecutorFixture, ReconcileStopsAtTheFirstBetTheExchangeLacks)
{
    for (qint64 id : {1, 2, 3})
        kit.store.orders[id] = openRow(id, u"B"_s + QString::number(id));
    // A rejected order never got a bet id. It is loaded with the others but must not be taken for
    // an unanswered placement and searched for.
    kit.store.orders[4] = openRow(4, QString());
    kit.store.orders[4].status = EngineOrderStatus::Rejected;
    kit.stock->openOrders = {resting(u"B1"_s, "4"), resting(u"B3"_s, "6")};

    await(executor->reconcileAsync(CancellationToken::none()));

    ASSERT_EQ(executor->orders().size(), 4u);
    // B1 and B3 are the orders still live after the run, and the later one is current. B2 has been
    // stored as gone and order 4 was rejected.
    EXPECT_EQ(executor->currentOrder(), executor->orders()[2]);
    EXPECT_EQ(kit.journal.linesOf(u"reconciled "_s), QStringList{u"reconciled 1 B1"_s});
    EXPECT_EQ(executor->orders()[0]->sizeMatched, dec("4"));
    // Still the stored 10, although the exchange shows 6 matched and so 4 remaining: proof that
    // the run stopped before it reached B3.
    EXPECT_EQ(executor->orders()[2]->sizeRemaining, dec("10"));
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Failed);
    EXPECT_EQ(executor->reason(), EngineExecutorReason::BetNotFound);
    // The exchange said it has no such order: stored gone, so that the close that follows
    // sends no cancel for it.
    EXPECT_EQ(kit.store.orders.at(2).status, EngineOrderStatus::Cancelled);
    EXPECT_EQ(kit.store.orders.at(2).sizeRemaining, dec("0"));
    EXPECT_EQ(kit.store.orders.at(2).error, u"no longer at the exchange"_s);
    EXPECT_EQ(kit.store.orders.at(3).status, EngineOrderStatus::Executable);
    EXPECT_EQ(kit.store.executorSaves.back().status, EngineExecutorStatus::Failed);
    EXPECT_FALSE(executor->gate().isLocked());
}

// Three separate starts: no rows at all, where nothing is saved; only ended orders, where the fill
// is rebuilt without asking the exchange; and a live order whose read fails.
TEST_F(ExecutorFixture, ReconcileWithNothingStoredOrNothingOpen)
{
    await(executor->reconcileAsync(CancellationToken::none()));
    EXPECT_TRUE(kit.store.executorSaves.empty());
    EXPECT_TRUE(executor->orders().empty());

    // Only finished orders: their fills make the totals and the row is saved.
    StoredOrder row = openRow(1, u"B1"_s);
    row.status = EngineOrderStatus::Cancelled;
    // StoredTrade takes price before size, the reverse of EngineTrade: this is 3 at 2.0, as the
    // totals below confirm.
    row.trades = {StoredTrade{1, 1, u"t1"_s, 0, dec("2.0"), dec("3")}};
    kit.store.orders[1] = row;
    await(executor->reconcileAsync(CancellationToken::none()));
    EXPECT_EQ(executor->fill().totals(), (EngineExecutorFill::Progress{dec("2.0"), dec("3")}));
    EXPECT_EQ(kit.store.executorSaves.size(), 1u);
    EXPECT_EQ(kit.stock->calls(FakeCall::Order), 0);

    // A failed read of the exchange is a failed restore: thrown, the executor and its rows
    // left as they were, the gate free.
    const std::shared_ptr<LimitExecutor> other = makeExecutor();
    other->setId(4);
    kit.store.orders[2] = openRow(2, u"B2"_s);
    // openRow assigns its rows to executor 3, so the row is moved to this executor; otherwise
    // there would be no live order to read and nothing would fail.
    kit.store.orders[2].executorId = 4;
    kit.stock->failWith(FakeCall::Order, u"read broke"_s);
    const size_t saves = kit.store.executorSaves.size();
    EXPECT_THROW(await(other->reconcileAsync(CancellationToken::none())),
                 InvalidOperationException);
    EXPECT_EQ(other->status(), EngineExecutorStatus::Active);
    EXPECT_EQ(kit.store.executorSaves.size(), saves);
    EXPECT_FALSE(other->gate().isLocked());
}

// Restoring rebuilds an executor from its row and gives it its role on the worker, while
// registering takes a new one, stores it and starts it. The steps share one worker, so the order
// in which the roles are filled matters.
TEST_F(ExecutorFixture, TheFactoryBuildsRestoresAndRegistersLimitExecutors)
{
    StoredExecutor row;
    row.id = 9;
    row.workerId = 17;
    row.marketId = u"M1"_s;
    row.runnerId = u"R1"_s;
    row.type = EngineExecutorType::Limit;
    row.role = EngineExecutorRole::Enter;
    row.setting = u"{}"_s;
    row.keepInPlay = true;
    row.side = StockSide::Lay;
    row.price = dec("3.5");
    row.size = dec("20");
    row.avgPriceMatched = dec("3.5");
    row.sizeMatched = dec("4");
    row.status = EngineExecutorStatus::Cancelled;
    row.reason = EngineExecutorReason::Canceled;
    row.createdAt = 1234;

    // The shared pointer is kept for the whole test because the reference taken from it would not
    // keep the factory alive by itself.
    const std::shared_ptr<EngineExecutorFactory> held = worker->context().executors;
    EngineExecutorFactory& factory = *held;
    const std::shared_ptr<EngineExecutor> x = factory.restore(*worker, row);
    EXPECT_EQ(*worker->executors().find(EngineExecutorRole::Enter), x);
    EXPECT_EQ(x->reference, u"3-17-5"_s);
    EXPECT_EQ(x->status(), EngineExecutorStatus::Cancelled);
    // Compares the whole row, so a field lost on the way in or out fails here. For a newly stored
    // field to be covered, the row above must give it a value that differs from its default.
    EXPECT_EQ(StorageMapping::toStored(*x), row);
    // The Cancelled status is put back without a journal line, unlike a change made through
    // setStatus: a restore is not an event.
    EXPECT_TRUE(kit.journal.lines.isEmpty());

    // Only the type changes; the rest of the row has just been restored successfully, so the
    // exception can come from nothing else.
    row.type = EngineExecutorType::PingPong;
    try {
        EngineExecutorFactory::build(*worker, row);
        FAIL() << "built";
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_TRUE(e.message().startsWith(u"Unsupported executor type (Parameter 'row')"_s));
    }

    // A setting that does not read fails the executor and leaves the worker's role alone.
    row.type = EngineExecutorType::Limit;
    row.role = EngineExecutorRole::Exit;
    // An array that is never closed, so parsing it must fail. The Exit role is used because it is
    // still empty, which lets the check below show that the failed restore did not claim it.
    row.setting = u"[1,"_s;
    EXPECT_ANY_THROW(factory.restore(*worker, row));
    EXPECT_EQ(worker->executors().find(EngineExecutorRole::Exit), nullptr);
    // A blank one keeps the fresh setting.
    row.setting = u"  "_s;
    EXPECT_NO_THROW(factory.restore(*worker, row));

    // Registering gives the role, a row and a start.
    const std::shared_ptr<LimitExecutor> fresh = makeExecutor();
    const std::shared_ptr<EngineExecutor> registered =
        await(factory.registerAsync(EngineExecutorRole::Enter, fresh, CancellationToken::none()));
    EXPECT_EQ(registered, fresh);
    // The id is assigned on registering and matches the key of the new row. The restores above did
    // not use one up, as they work from rows that already exist.
    EXPECT_EQ(fresh->id(), 1);
    EXPECT_EQ(kit.store.executors.at(1).role, EngineExecutorRole::Enter);
    EXPECT_EQ(kit.store.executors.at(1).type, EngineExecutorType::Limit);
    EXPECT_EQ(kit.store.executors.at(1).setting, u"{}"_s);
    kit.settle();
    EXPECT_EQ(kit.stock->placedRequests.size(), 0); // started, but nothing woke it yet
    fresh->wake();
    kit.settle();
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
}

// A final status stops processing but not the clean-up at the exchange. Traded, Executable and
// CancelRejected orders can still match there and are cancelled; Cancelled, Completed and Pending
// ones are left alone, and the executor's status never changes.
TEST_F(ExecutorFixture, AFinishedExecutorStillCancelsItsWorkingOrder)
{
    struct Case {
        const char* name;
        EngineExecutorStatus status;
        EngineOrderStatus order;
        int cancels;
    };
    const Case cases[] = {
        {"FailedWorking", EngineExecutorStatus::Failed, EngineOrderStatus::Traded, 1},
        {"CompletedWorking", EngineExecutorStatus::Completed, EngineOrderStatus::Executable, 1},
        {"ClosedWorking", EngineExecutorStatus::Closed, EngineOrderStatus::CancelRejected, 1},
        {"FailedCancelled", EngineExecutorStatus::Failed, EngineOrderStatus::Cancelled, 0},
        {"FailedCompleted", EngineExecutorStatus::Failed, EngineOrderStatus::Completed, 0},
        {"FailedUnanswered", EngineExecutorStatus::Failed, EngineOrderStatus::Pending, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecutorSetup one;
        EngineKit& k = one.kit;
        const std::shared_ptr<LimitExecutor>& x = one.executor;
        k.stock->openOrders.append(resting(u"B1"_s, "5"));
        const std::shared_ptr<EngineOrder> order = EngineOrder::make(*x);
        order->size = dec("10");
        await(order->create(*resting(u"B1"_s, "5")));
        // Forced after create, which gave the order a bet id and a status of its own. Even the
        // Pending case therefore has the id B1, and it is the status alone that keeps the cancel
        // from being sent.
        order->status = c.order;
        // Sets the final status directly, as a restore does, without the journal line and save
        // that setStatus would add.
        x->restoreStatus(c.status, EngineExecutorReason::Exception);

        await(x->closeAsync(CancellationToken::none()));

        EXPECT_EQ(k.stock->cancelledOrderIds.size(), c.cancels);
        EXPECT_EQ(x->status(), c.status);
        if (c.cancels == 1) {
            EXPECT_EQ(k.stock->cancelledOrderIds.first(), u"B1"_s);
            // 10 less the 5 already matched.
            EXPECT_EQ(k.store.orders.at(order->id).sizeCancelled, dec("5"));
        }
    }
}

// The row has to exist before the request leaves: if the process stopped in between, a Pending row
// without a bet id is the only trace from which a reconcile could look for the order.
TEST_F(ExecutorFixture, AnOrderIsStoredBeforeItIsSent)
{
    kit.stock->hold(FakeCall::Place);
    const std::shared_ptr<EngineOrder> order = EngineOrder::make(*executor);
    order->price = dec("2.5");
    order->size = dec("10");
    Running place(
        [](std::shared_ptr<LimitExecutor> x, std::shared_ptr<EngineOrder> o) -> QCoro::Task<void> {
            QCoro::Task<bool> c = x->placeAsync(o, CancellationToken::none());
            co_await std::move(c);
        }(executor, order));
    kit.settle();
    // Shows that the request has reached the exchange and is waiting there, so the row checked
    // next is what is stored during the flight.
    ASSERT_EQ(kit.stock->heldCount(FakeCall::Place), 1);
    ASSERT_EQ(kit.store.orders.size(), 1u);
    EXPECT_EQ(kit.store.orders.at(1).status, EngineOrderStatus::Pending);
    EXPECT_EQ(kit.store.orders.at(1).betId, QString());
    EXPECT_EQ(kit.store.orders.at(1).size, dec("10"));

    kit.stock->release(FakeCall::Place);
    kit.settle();
    ASSERT_TRUE(place.done());
    // The answer updates the same row. A second row would make one order at the exchange look like
    // two after a restart.
    EXPECT_EQ(kit.store.orders.size(), 1u);
    EXPECT_EQ(kit.store.orders.at(1).betId, u"fake-order-1"_s);
    EXPECT_EQ(kit.store.orders.at(1).status, EngineOrderStatus::Executable);
    EXPECT_EQ(executor->orders().size(), 1u);

    // An order that cannot be recorded is not sent.
    const std::shared_ptr<LimitExecutor> other = makeExecutor();
    kit.store.fail(MemoryEngineStore::Op::AddOrder);
    ScopedLogCapture logs(LogLevel::Info);
    const std::shared_ptr<EngineOrder> unrecorded = EngineOrder::make(*other);
    EXPECT_FALSE(await(other->placeAsync(unrecorded, CancellationToken::none())));
    // Still the one request from the first half of the test; the unrecorded order added none.
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
    EXPECT_EQ(other->status(), EngineExecutorStatus::Failed);
    EXPECT_EQ(other->reason(), EngineExecutorReason::Exception);
    EXPECT_TRUE(other->orders().empty());
    // Nothing was sent, so the outcome is known. The warning would send someone to look for an
    // order that cannot be there.
    EXPECT_FALSE(logs->messages().join(u'\n').contains(u"placement outcome unknown"_s));
}

// After a lost answer the open orders are read once. A match is adopted as if it had been
// answered, no match fails the executor, and a failed read leaves it Active to look again. In each
// case a single request is sent and the order is never marked Rejected.
TEST_F(ExecutorFixture, AnUnknownPlacementOutcomeIsLookedForAmongTheOpenOrders)
{
    /// The open order that the placement of 10 back at 2.5 on M1/R1 became; with
    /// `reference`, the venue keeps that reference with it.
    const auto standing = [](const QString& id, const char* price,
                             std::optional<QString> reference = std::nullopt) {
        auto o = std::make_shared<StockOrder>();
        o->id = id;
        // Left at nullopt, the order is recognised by its terms alone. Once a reference is present
        // it decides instead: in AnotherReferenceNotAdopted the price of 2.5 fits, but 3-18-6 does
        // not, so the order is not taken.
        o->reference = std::move(reference);
        o->marketId = u"M1"_s;
        o->runnerId = u"R1"_s;
        o->side = StockSide::Back;
        o->price = dec(price);
        // Written with trailing zeros to show that the size is compared as a number: 10.00 must
        // match the 10 that was requested.
        o->size = dec("10.00");
        // The adopted order is already partly matched, so it must come out as Traded with 2
        // matched, not as a fresh Executable one.
        o->status = StockOrderStatus::PartiallyMatched;
        o->matched = dec("2");
        o->remaining = dec("8");
        return o;
    };
    // An answer did arrive here, but its code says that the outcome is unknown. It must lead to
    // the same search as a call that fails in transport.
    const auto lost = [](fakes::FakeStock& s) {
        s.placeAnswer = [](const StockOrderRequest&) {
            return refusal(StockOrder::kUnknownError, u"answer lost"_s);
        };
    };
    struct Case {
        const char* name;
        std::function<void(fakes::FakeStock&)> script;
        QList<StockOrderPtr> open;
        bool adopted;
        // Empty when nothing may be announced yet because the open orders could not be read. The
        // checks below also use this to tell that case from a definite miss.
        QString notice;
    };
    const Case cases[] = {
        {"UnknownAnswerAdopted",
         lost,
         {standing(u"X1"_s, "3"), standing(u"X9"_s, "2.5")},
         true,
         u"placed X9"_s},
        {"UnknownAnswerWithoutMatch",
         lost,
         {standing(u"X1"_s, "3")},
         false,
         u"rejected answer lost"_s},
        {"TransportFailureAdopted",
         [](fakes::FakeStock& s) { s.failWith(FakeCall::Place, u"timed out"_s); },
         {standing(u"X9"_s, "2.5")},
         true,
         u"placed X9"_s},
        // Where the venue keeps references, only the executor's own ("3-17-5") is it:
        // another task's order and one placed by hand at the same terms are not.
        {"OnlyTheOwnReferenceAdopted",
         lost,
         {standing(u"X1"_s, "2.5", u"3-18-6"_s), standing(u"X2"_s, "2.5", QString()),
          standing(u"X9"_s, "2.5", u"3-17-5"_s)},
         true,
         u"placed X9"_s},
        {"AnotherReferenceNotAdopted",
         lost,
         {standing(u"X1"_s, "2.5", u"3-18-6"_s)},
         false,
         u"rejected answer lost"_s},
        {"OpenOrdersUnreadable",
         [lost](fakes::FakeStock& s) {
             lost(s);
             s.failWith(FakeCall::OpenOrders, u"read broke"_s);
         },
         {standing(u"X9"_s, "2.5")},
         false,
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecutorSetup one;
        EngineKit& k = one.kit;
        const std::shared_ptr<LimitExecutor>& x = one.executor;
        c.script(*k.stock);
        k.stock->openOrders = c.open;
        ScopedLogCapture logs(LogLevel::Info);
        const std::shared_ptr<EngineOrder> order = EngineOrder::make(*x);
        order->price = dec("2.5");
        order->size = dec("10");

        EXPECT_EQ(await(x->placeAsync(order, CancellationToken::none())), c.adopted);

        EXPECT_TRUE(logs->contains(u"[5][17][3][PlaceAsync] placement outcome unknown: check the "
                                   u"exchange for an open order"_s));
        EXPECT_EQ(k.notifier.lines, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        // The order stays current even without a match, since it may yet turn up at the exchange;
        // a refused order would have been dropped from that place.
        EXPECT_EQ(x->currentOrder(), order);
        EXPECT_EQ(x->orders().size(), 1u);
        EXPECT_NE(order->status, EngineOrderStatus::Rejected);
        EXPECT_EQ(k.stock->placedRequests.size(), 1);
        if (c.adopted) {
            EXPECT_EQ(order->betId(), u"X9"_s);
            EXPECT_EQ(order->status, EngineOrderStatus::Traded);
            EXPECT_EQ(order->sizeMatched, dec("2"));
            EXPECT_EQ(x->status(), EngineExecutorStatus::Active);
            EXPECT_EQ(k.store.orders.at(order->id).betId, u"X9"_s);
        } else if (c.notice.isEmpty()) {
            // A read that failed is no answer: the order is looked for again later, and
            // nothing is placed meanwhile.
            EXPECT_EQ(order->betId(), QString());
            EXPECT_EQ(x->status(), EngineExecutorStatus::Active);
            EXPECT_TRUE(logs->contains(u"is looked for again"_s));
            // Only a started executor makes the later attempt by itself. The failure is cleared
            // before the clock moves, so the search after one second can read the open orders and
            // find X9.
            x->start();
            k.stock->clearFailure(FakeCall::OpenOrders);
            k.clock.advance(1'000);
            k.settle();
            EXPECT_EQ(order->betId(), u"X9"_s);
            EXPECT_EQ(x->status(), EngineExecutorStatus::Active);
            EXPECT_EQ(k.stock->placedRequests.size(), 1);
        } else {
            EXPECT_EQ(order->betId(), QString());
            // The search found nothing, but that does not prove that nothing was placed. The order
            // stays Pending on both sides, and the failed executor cannot place the size again.
            EXPECT_EQ(order->status, EngineOrderStatus::Pending);
            EXPECT_EQ(x->status(), EngineExecutorStatus::Failed);
            EXPECT_EQ(x->reason(), EngineExecutorReason::Exception);
            EXPECT_EQ(k.store.orders.at(order->id).status, EngineOrderStatus::Pending);
        }
    }
}

// The same search after a restart, from a Pending row without a bet id. A match is adopted, a miss
// fails the executor, and a failed read throws and leaves the executor and the row unchanged so
// that the reconcile can be repeated.
TEST_F(ExecutorFixture, ReconcileAdoptsAnUnansweredOrderOrFailsWithoutIt)
{
    struct Case {
        const char* name;
        bool standing;
        bool unreadable;
    };
    // The unreadable case also has the order standing, so its result comes from the failed read
    // and not from a missing order.
    const Case cases[] = {
        {"Standing", true, false}, {"Missing", false, false}, {"Unreadable", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecutorSetup one;
        EngineKit& k = one.kit;
        const std::shared_ptr<LimitExecutor>& x = one.executor;
        k.store.orders[1] = openRow(1, QString());
        k.store.orders[1].status = EngineOrderStatus::Pending;
        if (c.standing) {
            StockOrderPtr o = resting(u"X9"_s);
            // The search compares market, runner and price, which resting() leaves unset, so they
            // are filled in with the terms of the stored order.
            o->marketId = u"M1"_s;
            o->runnerId = u"R1"_s;
            o->price = dec("2.5");
            k.stock->openOrders.append(o);
        }
        if (c.unreadable)
            k.stock->failWith(FakeCall::OpenOrders, u"read broke"_s);
        ScopedLogCapture logs(LogLevel::Info);

        if (c.unreadable) {
            EXPECT_THROW(await(x->reconcileAsync(CancellationToken::none())),
                         InvalidOperationException);
            EXPECT_EQ(x->status(), EngineExecutorStatus::Active);
            EXPECT_EQ(k.store.orders.at(1).betId, QString());
            continue;
        }
        await(x->reconcileAsync(CancellationToken::none()));

        ASSERT_NE(x->currentOrder(), nullptr);
        EXPECT_EQ(k.stock->placedRequests.size(), 0);
        // Here the warning is logged only if the search finds nothing. A placement logs it before
        // searching, and so even when the order is then adopted.
        EXPECT_EQ(logs->contains(u"[5][17][3][ReconcileAsync] placement outcome unknown: check "
                                 u"the exchange for an open order"_s),
                  !c.standing);
        if (c.standing) {
            EXPECT_EQ(x->currentOrder()->betId(), u"X9"_s);
            EXPECT_EQ(x->currentOrder()->status, EngineOrderStatus::Executable);
            EXPECT_EQ(k.store.orders.at(1).betId, u"X9"_s);
            EXPECT_EQ(x->status(), EngineExecutorStatus::Active);
            // Nothing is placed: the adopted order is followed.
            await(x->processAsync(CancellationToken::none()));
            EXPECT_EQ(k.stock->placedRequests.size(), 0);
        } else {
            EXPECT_EQ(x->status(), EngineExecutorStatus::Failed);
            EXPECT_EQ(x->reason(), EngineExecutorReason::Exception);
            // The row keeps saying that the order may stand; storing it as Rejected would lose the
            // only hint of a possible open order.
            EXPECT_EQ(k.store.orders.at(1).status, EngineOrderStatus::Pending);
        }
    }
}
