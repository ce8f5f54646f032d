/*
 * Runs limit tasks from start to end through a host with real workers, a fake exchange, an
 * in-memory store and a clock moved by hand. A test starts a task, settles the queued work, makes
 * the exchange fill, hold or fail calls, and compares what was sent with what was stored. Dropping
 * the host plays the end of a process: the store and the exchange live on in the kit, and
 * restoreAsync on the next host must take up what they hold. The recurring rules are that a
 * restored order is not placed again and that it is not stored as closed before the exchange's
 * answer allows it.
 */
#include <gtest/gtest.h>

#include "base/Logger.h"
#include "common/TestSupport.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/executors/ExecutorFixture.h"
#include "engine/kit/EngineKit.h"
#include "engine/markets/InstrumentManager.h"
#include "engine/markets/MarketFeed.h"
#include "engine/markets/MarketStatePoller.h"
#include "engine/orders/EngineOrder.h"
#include "engine/workers/EngineWorker.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;

namespace {

using fakes::FakeCall;

/// A host running real limit workers over market M1 with runner R1.
struct LimitFlowFixture : ::testing::Test {
    // Holds the store, journal, clock and fake exchange, which outlast dropHost; this lets a test
    // restore from rows that an earlier host wrote.
    EngineKit kit;
    // Kept so that a test can change the market's state in place, as when it closes the market
    // before a restore.
    StockMarketPtr market;

    void SetUp() override
    {
        // Set before host() is first called; the tests that make their own kit keep the same
        // order.
        kit.limitWorkers = true;
        market = kit.addMarket(u"M1"_s, {u"R1"_s});
    }

    // Waits for the start itself; callers then settle the kit before they look at the exchange, so
    // that queued work such as the placement has run.
    std::shared_ptr<EngineTask> start()
    {
        return await(kit.host().startAsync(EngineKit::setting(), CancellationToken::none()));
    }
    // Null for no task and also for several, so a non-null result proves that the host lists
    // exactly one. The cast is needed because host() cannot be called on a const kit.
    std::shared_ptr<EngineTask> only() const
    {
        const QList<std::shared_ptr<EngineTask>> tasks = const_cast<EngineKit&>(kit).host().tasks();
        return tasks.size() == 1 ? tasks.first() : nullptr;
    }
    // The result of find() is dereferenced unchecked, so the task must already have its worker for
    // M1.
    static std::shared_ptr<EngineWorker> workerOf(const EngineTask& task)
    {
        return *task.workers().find(u"M1"_s);
    }
    static std::shared_ptr<EngineExecutor> executorOf(const EngineTask& task)
    {
        return *workerOf(task)->executors().find(EngineExecutorRole::Enter);
    }
    /// The worker of `task` fails with its order working, so that its close sends a cancel,
    /// and the task is stopped meanwhile: the host no longer lists it.
    static void stopWhileClosing(EngineKit& k, EngineTask& task)
    {
        // The order of steps makes the case: the executor fails and the queue settles first, so
        // the worker's close has already sent its cancel when the task is stopped.
        executorOf(task)->setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception,
                                    u"[test]"_s, u"gave up"_s);
        k.settle();
        // A failed ASSERT leaves only this helper, not the calling test, and it compiles only in a
        // function returning void.
        ASSERT_EQ(k.stock->calls(FakeCall::Cancel), 1);
        task.setStatus(EngineTaskStatus::Cancelled, EngineTaskStopReason::UserStopped);
        ASSERT_TRUE(k.host().tasks().isEmpty());
    }
    // The size is that of this one trade, at 0.45, while remaining is what the whole order has
    // left: for an order of 10, a first trade passes 4 and 6, the second 6 and 0.
    void fill(const QString& betId, const QString& tradeId, const char* size,
              StockOrderStatus status, const char* remaining)
    {
        StockOrderUpdate u = ExecutorFixture::update(
            betId, {ExecutorFixture::fill(tradeId, size, "0.45")}, status, remaining);
        kit.stock->emitOrder(u);
        kit.settle();
    }
};

} // namespace

// The plain course: one order of 10 is filled by two trades, and the end of the order must end
// executor, worker and task without a second placement or a cancel.
TEST_F(LimitFlowFixture, ALimitTaskPlacesOnceAndEndsWithItsFills)
{
    const std::shared_ptr<EngineTask> task = start();
    kit.settle();

    ASSERT_EQ(kit.stock->placedRequests.size(), 1);
    EXPECT_EQ(kit.stock->placedRequests[0].reference, u"3-1-1"_s);
    EXPECT_EQ(kit.notifier.lines, QStringList{u"placed fake-order-1"_s});
    const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
    EXPECT_EQ(executor->currentOrder()->status, EngineOrderStatus::Executable);

    fill(u"fake-order-1"_s, u"t1"_s, "4", StockOrderStatus::PartiallyMatched, "6");
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
    EXPECT_EQ(task->status(), EngineTaskStatus::Active);

    // 4 + 6 = 10 leaves nothing open, so all three levels must be Completed after this one update.
    fill(u"fake-order-1"_s, u"t2"_s, "6", StockOrderStatus::Matched, "0");
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
    EXPECT_EQ(workerOf(*task)->status(), EngineWorkerStatus::Completed);
    EXPECT_EQ(task->status(), EngineTaskStatus::Completed);
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
    EXPECT_TRUE(kit.stock->cancelledOrderIds.isEmpty());
    // The executor's row holds the sum of both trades, while the order's row keeps the two apart.
    EXPECT_EQ(kit.store.executors.at(1).sizeMatched, dec("10"));
    EXPECT_EQ(kit.store.orders.at(1).trades.size(), 2);
    EXPECT_TRUE(kit.activity.isIdle());
}

// Part of the order fills while no engine runs, so no trade update tells of it; the restored
// engine has to learn the 4 from reading the order.
TEST_F(LimitFlowFixture, ARestoreReconcilesTheOrderAndFollowsIt)
{
    start();
    kit.settle();
    ASSERT_EQ(kit.stock->placedRequests.size(), 1);
    // The host goes without ending the task, so the row stays active for the next host to find.
    kit.dropHost();
    EXPECT_TRUE(kit.store.tasks.at(1).isActive);

    // Matched 4 while the engine was down; the venue gives no average.
    const StockOrderPtr resting = kit.stock->openOrders.first();
    // This is the object in the fake's own list, so changing it here changes what the restore
    // reads.
    resting->status = StockOrderStatus::PartiallyMatched;
    resting->matched = dec("4");
    resting->remaining = dec("6");
    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();

    const std::shared_ptr<EngineTask> task = only();
    ASSERT_NE(task, nullptr);
    const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
    ASSERT_NE(executor->currentOrder(), nullptr);
    // The 4 comes from the read alone; with 6 still open the order is Traded, not Completed.
    EXPECT_EQ(executor->currentOrder()->sizeMatched, dec("4"));
    EXPECT_EQ(executor->currentOrder()->status, EngineOrderStatus::Traded);
    EXPECT_EQ(kit.journal.linesOf(u"reconciled "_s), QStringList{u"reconciled 1 fake-order-1"_s});
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);

    // This trade covers the whole 10, including the 4 already known from the read; the order must
    // still end as completed.
    fill(u"fake-order-1"_s, u"t1"_s, "10", StockOrderStatus::Matched, "0");
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
    EXPECT_EQ(task->status(), EngineTaskStatus::Completed);
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
}

// The stop has to wait for the answer of a placement already sent. If it ended earlier, the bet id
// would not be stored and the next start would lack the id by which it takes the order up.
TEST_F(LimitFlowFixture, AnEngineStopWaitsForAPlacementInFlightAndNothingIsPlacedTwice)
{
    // Held before the task starts, so the request goes out but its answer stays away until the
    // release.
    kit.stock->hold(FakeCall::Place);
    start();
    kit.settle();
    ASSERT_EQ(kit.stock->heldCount(FakeCall::Place), 1);

    // Running lets the stop go on beside the test; awaiting it here would block, since its end
    // depends on the release below.
    Running stop(kit.host().disposeAsync());
    kit.settle();
    EXPECT_FALSE(stop.done());

    kit.stock->release(FakeCall::Place);
    kit.settle();
    ASSERT_TRUE(stop.done());
    EXPECT_EQ(stop.error(), nullptr);
    // The late answer has reached the store, and the executor stays Active although the engine
    // stopped, so the restore continues with the same order.
    ASSERT_EQ(kit.store.orders.size(), 1u);
    EXPECT_EQ(kit.store.orders.at(1).betId, u"fake-order-1"_s);
    EXPECT_EQ(kit.store.executors.at(1).status, EngineExecutorStatus::Active);
    kit.dropHost();

    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
    const std::shared_ptr<EngineTask> task = only();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(executorOf(*task)->currentOrder()->betId(), u"fake-order-1"_s);
}

// A failed read says nothing about the order, so the task must stay active through three starts:
// the first gets no answer, the second gets one on its retry, the third straight away.
TEST_F(LimitFlowFixture, ARestoreWhoseOrderReadFailsKeepsTheTaskAndTriesAgain)
{
    start();
    kit.settle();
    kit.dropHost();
    // The failure lasts until clearFailure, so the retry within this start fails as well.
    kit.stock->failWith(FakeCall::Order, u"read broke"_s);
    ScopedLogCapture logs(LogLevel::Info);

    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();

    EXPECT_TRUE(logs->contains(u"[Engine] Worker 1 of task 1: the exchange could not be read"_s));
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(only()->status(), EngineTaskStatus::Active);
    // A read that fails again is asked again later, the order not given up on.
    kit.clock.advance(1'000);
    kit.settle();
    // The retry at 1000 ms has failed too, and the next one is announced for 2000 ms, so the waits
    // grow.
    EXPECT_TRUE(logs->contains(u"again in 2000 ms"_s));
    EXPECT_EQ(executorOf(*only())->status(), EngineExecutorStatus::Active);
    // Dropped while the order is still unread: the rows of task, worker and executor must stay
    // active, or the next start would have nothing to follow.
    kit.dropHost();
    EXPECT_TRUE(kit.store.tasks.at(1).isActive);
    EXPECT_EQ(kit.store.tasks.at(1).status, EngineTaskStatus::Active);
    EXPECT_TRUE(kit.store.workers.at(1).isActive);
    EXPECT_EQ(kit.store.executors.at(1).status, EngineExecutorStatus::Active);
    EXPECT_TRUE(kit.stock->cancelledOrderIds.isEmpty());
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);

    // Within one start, once the exchange can be read, the order is taken up.
    kit.stock->failWith(FakeCall::Order, u"read broke"_s);
    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    // Cleared only after the first read has failed, so it is the retry that finds the order. The
    // new host waits 1000 ms again and does not carry on from the earlier 2000 ms.
    kit.stock->clearFailure(FakeCall::Order);
    kit.clock.advance(1'000);
    kit.settle();
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(executorOf(*only())->currentOrder()->betId(), u"fake-order-1"_s);
    kit.dropHost();

    // The next start, with the exchange readable, takes the order up.
    kit.stock->clearFailure(FakeCall::Order);
    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    const std::shared_ptr<EngineTask> task = only();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(executorOf(*task)->currentOrder()->betId(), u"fake-order-1"_s);
    EXPECT_EQ(executorOf(*task)->status(), EngineExecutorStatus::Active);
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
}

// Two tasks share market M1. The first ends while the second has started but has no stored worker
// yet, so the market's data must not be let go along with the first.
TEST_F(LimitFlowFixture, ATaskOpeningWhileTheLastOtherTaskOfItsMarketEndsStillGetsItsData)
{
    const std::shared_ptr<EngineTask> first = start();
    kit.settle();
    ASSERT_EQ(kit.stock->placedRequests.size(), 1);

    // The second task's worker is being stored when the first task's order fills.
    kit.store.hold(MemoryEngineStore::Op::AddWorker);
    std::shared_ptr<EngineTask> second;
    // Host and result are parameters and not captures: references passed as parameters are kept in
    // the coroutine's frame, while captures would live in the lambda object.
    auto run = [](EngineHost& host, std::shared_ptr<EngineTask>& out) -> QCoro::Task<void> {
        out = co_await host.startAsync(EngineKit::setting(), CancellationToken::none());
    };
    // Started without being awaited, since it cannot end while the store holds AddWorker.
    Running starting(run(kit.host(), second));
    kit.settle();
    ASSERT_EQ(kit.store.heldCount(MemoryEngineStore::Op::AddWorker), 1);
    fill(u"fake-order-1"_s, u"t1"_s, "10", StockOrderStatus::Matched, "0");
    ASSERT_EQ(first->status(), EngineTaskStatus::Completed);

    kit.store.release(MemoryEngineStore::Op::AddWorker);
    kit.settle();
    ASSERT_TRUE(starting.done());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(kit.stock->placedRequests.size(), 2);
    EXPECT_NE(kit.host().instruments().find(u"M1"_s), nullptr);
    // One reference is the second task's alone: 0 would mean the data was let go too early, 2 that
    // the first task's share was kept.
    EXPECT_EQ(kit.host().feed().poller().refs(u"M1"_s), 1);

    // The count does not prove that data flows, so a price is sent through and must arrive at the
    // second worker.
    StockPriceUpdate price;
    price.marketId = u"M1"_s;
    price.levels = {StockPriceLevel{u"R1"_s, 0, dec("0.44"), dec("30")}};
    kit.stock->emitPrice(price);
    kit.settle();
    EXPECT_EQ(workerOf(*second)->price().backPrice(), dec("0.44"));

    fill(u"fake-order-2"_s, u"t2"_s, "4", StockOrderStatus::PartiallyMatched, "6");
    EXPECT_EQ(executorOf(*second)->currentOrder()->sizeMatched, dec("4"));
    EXPECT_EQ(second->status(), EngineTaskStatus::Active);
}

// Each stored state is made by editing the rows after a normal run; the next start must then
// settle the order by what the exchange shows of it.
TEST_F(LimitFlowFixture, AFinishedWorkersOrderStillWorkingIsCancelledAtTheNextStart)
{
    // The close of the worker gave up on its cancel: the worker and its task are stored
    // finished while their order may still rest at the exchange.
    enum class Venue { Resting, CancelFailsOnce, Gone, Matched };
    // cancelSent tells whether the restore may send a cancel at all; an order that is gone or
    // fully matched has to be settled by reading alone. stored is the state its row must end in.
    struct Case {
        const char* name;
        Venue venue;
        bool cancelSent;
        EngineOrderStatus stored;
    };
    const Case cases[] = {
        {"resting: cancelled", Venue::Resting, true, EngineOrderStatus::Cancelled},
        {"cancel failing: tried again", Venue::CancelFailsOnce, true, EngineOrderStatus::Cancelled},
        {"gone from the venue: closed", Venue::Gone, false, EngineOrderStatus::Cancelled},
        {"matched meanwhile: completed", Venue::Matched, false, EngineOrderStatus::Completed},
    };
    // The same when only the executor was stored finished: the program ended before its
    // worker finished, or the worker's close had not got through.
    std::vector<std::pair<Case, bool>> runs;
    // Four cases times two worker states give eight runs.
    for (const bool workerActive : {false, true})
        for (const Case& c : cases)
            runs.emplace_back(c, workerActive);
    for (const auto& [c, workerActive] : runs) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(workerActive ? "worker still active" : "worker finished");
        // Each run has its own kit, as rows, call counts and the clock would otherwise carry over
        // from the run before.
        EngineKit fresh;
        fresh.limitWorkers = true;
        fresh.addMarket(u"M1"_s, {u"R1"_s});
        await(fresh.host().startAsync(EngineKit::setting(), CancellationToken::none()));
        fresh.settle();
        ASSERT_EQ(fresh.stock->openOrders.size(), 1);
        // The host goes before the rows are edited, so it cannot write over them.
        fresh.dropHost();
        if (!workerActive) {
            fresh.store.tasks.at(1).isActive = false;
            fresh.store.tasks.at(1).status = EngineTaskStatus::Failed;
            fresh.store.workers.at(1).isActive = false;
            fresh.store.workers.at(1).status = EngineWorkerStatus::Failed;
        }
        // Failed in each run: the executor is finished while its order's row is still Executable,
        // which is the contradiction the restore has to resolve.
        fresh.store.executors.at(1).status = EngineExecutorStatus::Failed;
        ASSERT_EQ(fresh.store.orders.at(1).status, EngineOrderStatus::Executable);
        const StockOrderPtr resting = fresh.stock->openOrders.first();
        if (c.venue == Venue::Gone)
            fresh.stock->openOrders.clear();
        // The order stays in the list but reports 10 of 10 matched and 0 left, so there is nothing
        // to cancel.
        if (c.venue == Venue::Matched) {
            resting->status = StockOrderStatus::Matched;
            resting->matched = dec("10");
            resting->averagePrice = dec("0.45");
            resting->remaining = dec("0");
        }
        if (c.venue == Venue::CancelFailsOnce)
            fresh.stock->failWith(FakeCall::Cancel, u"cancel broke"_s);
        // Drops the lines of the first host, so that the journal checks below see only what the
        // restore writes.
        fresh.journal.lines.clear();
        ScopedLogCapture logs(LogLevel::Info);

        // Not awaited, because in the failing case the restore ends only after the clock has been
        // moved further down.
        Running restore(fresh.host().restoreAsync(CancellationToken::none()));
        fresh.settle();
        if (c.venue == Venue::CancelFailsOnce) {
            EXPECT_FALSE(restore.done());
            EXPECT_EQ(fresh.journal.linesOf(u"order "_s),
                      (QStringList{u"order 1 fake-order-1 Canceling"_s,
                                   u"order 1 fake-order-1 CancelRejected"_s}));
            EXPECT_TRUE(logs->contains(u"cancel tried 1 times: again in 1000 ms"_s));
            fresh.stock->clearFailure(FakeCall::Cancel);
            fresh.clock.advance(1'000);
            fresh.settle();
        }
        ASSERT_TRUE(restore.done());
        EXPECT_EQ(restore.error(), nullptr);

        // The list counts tries, including the failed one: a cancel that fails once gives 2, one
        // that goes through gives 1.
        EXPECT_EQ(fresh.stock->cancelledOrderIds.size(),
                  c.cancelSent ? (c.venue == Venue::CancelFailsOnce ? 2 : 1) : 0);
        // A cancel that succeeds adds no further order line, so the last one is still Canceling
        // while the row already says Cancelled.
        if (c.cancelSent)
            EXPECT_EQ(fresh.journal.linesOf(u"order "_s).last(),
                      u"order 1 fake-order-1 Canceling"_s);
        else
            EXPECT_TRUE(fresh.journal.linesOf(u"order "_s).isEmpty());
        EXPECT_EQ(fresh.store.orders.at(1).status, c.stored);
        EXPECT_EQ(fresh.store.orders.at(1).sizeRemaining, dec("0"));
        // A close the exchange never confirmed is told apart from a cancel it took.
        EXPECT_EQ(fresh.store.orders.at(1).error == u"no longer at the exchange"_s,
                  c.venue == Venue::Gone);
        EXPECT_TRUE(fresh.host().tasks().isEmpty());
        EXPECT_EQ(fresh.stock->placedRequests.size(), 1);
        // This also holds for the runs that left the worker active: the restore itself has to
        // finish it.
        EXPECT_FALSE(fresh.store.workers.at(1).isActive);
        fresh.dropHost();

        // Settled: the next start sends nothing.
        const qsizetype sent = fresh.stock->cancelledOrderIds.size();
        await(fresh.host().restoreAsync(CancellationToken::none()));
        fresh.settle();
        EXPECT_EQ(fresh.stock->cancelledOrderIds.size(), sent);
    }
}

namespace {

/// Advances the clock a second at a time until `running` ends (the retries of a closing
/// cancel wait on it); at most `seconds`.
void runOut(EngineKit& kit, const Running& running, int seconds = 120)
{
    // Lets the work reach its first wait before the clock moves.
    kit.settle();
    // The clock moves in single seconds with a settle after each, because a failed try sets up its
    // next wait only once its queued work has run. After the last second the loop just ends, and
    // the caller's check of done() reports a restore that hangs.
    for (int s = 0; s < seconds && !running.done(); ++s) {
        kit.clock.advance(1'000);
        kit.settle();
    }
}

} // namespace

// The first restore gets no answer from the exchange and must leave the order's row open; the
// second gets its cancel through, and only then may the row be closed.
TEST_F(LimitFlowFixture, AKilledTasksOrderIsClosedOnlyOnWhatTheVenueSays)
{
    // Killed while its order worked, after the executor had finished; the next start finds
    // the network down (no read, no cancel gets through), the one after it up.
    enum class Unread { Throws, GivesNothing };
    struct Case {
        const char* name;
        // Two ways to learn nothing: the read throws, or it returns a null order. The null must
        // not be taken to mean that the order is gone.
        Unread unread;
        bool workerActive;
    };
    const Case cases[] = {
        {"read fails, worker finished", Unread::Throws, false},
        {"read fails, worker still active", Unread::Throws, true},
        {"read gives nothing back, worker finished", Unread::GivesNothing, false},
        {"read gives nothing back, worker still active", Unread::GivesNothing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineKit fresh;
        fresh.limitWorkers = true;
        fresh.addMarket(u"M1"_s, {u"R1"_s});
        await(fresh.host().startAsync(EngineKit::setting(), CancellationToken::none()));
        fresh.settle();
        ASSERT_EQ(fresh.stock->openOrders.size(), 1);
        fresh.dropHost();
        if (!c.workerActive) {
            fresh.store.tasks.at(1).isActive = false;
            fresh.store.workers.at(1).isActive = false;
        }
        fresh.store.executors.at(1).status = EngineExecutorStatus::Failed;

        if (c.unread == Unread::Throws)
            fresh.stock->failWith(FakeCall::Order, u"network down"_s);
        else
            fresh.stock->orderAnswer = [](const QString&) { return StockOrderPtr(); };
        // Cancels fail as well until the failure is cleared, so tries are counted but none takes
        // effect.
        fresh.stock->failWith(FakeCall::Cancel, u"network down"_s);
        Running down(fresh.host().restoreAsync(CancellationToken::none()));
        runOut(fresh, down);
        ASSERT_TRUE(down.done());
        EXPECT_EQ(down.error(), nullptr);

        // Not read, so not gone: still the executor's, its closing cancel tried in full (and
        // again by the close of a worker that was still active).
        const qsizetype sent = fresh.stock->cancelledOrderIds.size();
        // A lower bound, because the number of tries depends on whether the worker was still
        // active.
        EXPECT_GE(sent, 5);
        EXPECT_EQ(fresh.stock->cancelledOrderIds, QStringList(sent, u"fake-order-1"_s));
        // Status, remaining size and error text must all be those of an order still working, with
        // its whole 10 open.
        EXPECT_EQ(fresh.store.orders.at(1).status, EngineOrderStatus::Executable);
        EXPECT_EQ(fresh.store.orders.at(1).sizeRemaining, dec("10"));
        EXPECT_NE(fresh.store.orders.at(1).error, u"no longer at the exchange"_s);
        EXPECT_EQ(fresh.stock->openOrders.size(), 1);
        fresh.dropHost();

        fresh.stock->clearFailure(FakeCall::Order);
        fresh.stock->orderAnswer = nullptr;
        fresh.stock->clearFailure(FakeCall::Cancel);
        Running up(fresh.host().restoreAsync(CancellationToken::none()));
        runOut(fresh, up);
        ASSERT_TRUE(up.done());
        // With the exchange back, a single cancel is enough, so the total grows by exactly 1.
        EXPECT_EQ(fresh.stock->cancelledOrderIds.size(), sent + 1);
        EXPECT_TRUE(fresh.stock->openOrders.isEmpty());
        EXPECT_EQ(fresh.store.orders.at(1).status, EngineOrderStatus::Cancelled);
        EXPECT_EQ(fresh.store.orders.at(1).sizeRemaining, dec("0"));
        // Nothing was matched, so the whole size moves over: remaining goes from 10 to 0 and
        // cancelled becomes 10.
        EXPECT_EQ(fresh.store.orders.at(1).sizeCancelled, dec("10"));
        EXPECT_EQ(fresh.stock->placedRequests.size(), 1);
        fresh.dropHost();

        // Settled: the next start neither reads nor sends.
        const int reads = fresh.stock->calls(FakeCall::Order);
        // Reads are counted too, so even a mere look at the settled order would show up.
        await(fresh.host().restoreAsync(CancellationToken::none()));
        fresh.settle();
        EXPECT_EQ(fresh.stock->calls(FakeCall::Order), reads);
        EXPECT_EQ(fresh.stock->cancelledOrderIds.size(), sent + 1);
    }
}

// The row has two ids: V1, stored before the send, and the bet id, still empty. The next start has
// only V1 to search by, and must tell apart an order that rests, one that was at least partly
// filled and one that never arrived.
TEST_F(LimitFlowFixture, APlacementWhoseAnswerWasLostIsLookedForAgainAtTheNextStart)
{
    // The venue signs the order (its id V1 is stored before the send), the answer is lost
    // and the first read of V1 says "no such order": the executor fails, its row keeps no
    // bet id. What the venue shows at the next start decides.
    enum class Venue { ListsIt, HasAFillOfIt, NeverHadIt };
    struct Case {
        const char* name;
        Venue venue;
    };
    const Case cases[] = {
        {"listed at the next start: adopted and cancelled", Venue::ListsIt},
        {"a fill of it but not listed: looked for again", Venue::HasAFillOfIt},
        {"neither listed nor filled: never placed", Venue::NeverHadIt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineKit fresh;
        fresh.limitWorkers = true;
        fresh.addMarket(u"M1"_s, {u"R1"_s});
        fresh.stock->venueOrderId = u"V1"_s;
        // The answer carries the unknown-error code and not a definite refusal, so the engine
        // reads V1 to find out whether the order arrived.
        fresh.stock->placeAnswer = [](const StockOrderRequest&) {
            return std::make_shared<StockOrder>(
                StockOrder::refused(StockOrder::kUnknownError, u"answer lost"_s));
        };
        await(fresh.host().startAsync(EngineKit::setting(), CancellationToken::none()));
        fresh.settle();
        ASSERT_EQ(fresh.stock->calls(FakeCall::Order), 1);
        ASSERT_EQ(fresh.store.executors.at(1).status, EngineExecutorStatus::Failed);
        ASSERT_FALSE(fresh.store.workers.at(1).isActive);
        ASSERT_EQ(fresh.store.orders.at(1).betId, QString());
        ASSERT_EQ(fresh.store.orders.at(1).venueOrderId, u"V1"_s);
        fresh.dropHost();
        fresh.stock->placeAnswer = nullptr;

        // The order turns up late under the id V1, unmatched with all 10 open, so the restore can
        // adopt it and cancel the full size.
        if (c.venue == Venue::ListsIt) {
            auto o = std::make_shared<StockOrder>();
            o->id = u"V1"_s;
            o->marketId = u"M1"_s;
            o->runnerId = u"R1"_s;
            o->price = dec("0.45");
            o->size = dec("10");
            o->status = StockOrderStatus::Unmatched;
            o->matched = Decimal();
            o->remaining = dec("10");
            fresh.stock->openOrders.append(o);
        }
        // A trade of 3 names V1 as its order although no such order is listed: it proves the
        // placement but leaves the fate of the other 7 open.
        if (c.venue == Venue::HasAFillOfIt) {
            auto t = std::make_shared<StockTrade>();
            t->id = u"T1"_s;
            t->orderId = u"V1"_s;
            t->marketId = u"M1"_s;
            t->runnerId = u"R1"_s;
            t->price = dec("0.45");
            t->size = dec("3");
            t->time = fresh.clock.utcNow();
            fresh.stock->trades.append(t);
        }
        await(fresh.host().restoreAsync(CancellationToken::none()));
        fresh.settle();
        const StoredOrder& row = fresh.store.orders.at(1);
        switch (c.venue) {
        case Venue::ListsIt:
            EXPECT_EQ(fresh.stock->cancelledOrderIds, QStringList{u"V1"_s});
            EXPECT_TRUE(fresh.stock->openOrders.isEmpty());
            EXPECT_EQ(row.betId, u"V1"_s);
            EXPECT_EQ(row.status, EngineOrderStatus::Cancelled);
            EXPECT_EQ(row.sizeCancelled, dec("10"));
            break;
        case Venue::HasAFillOfIt:
            EXPECT_TRUE(fresh.stock->cancelledOrderIds.isEmpty());
            EXPECT_EQ(row.betId, QString());
            // Pending keeps the question open: with a fill known, the order can be called neither
            // rejected nor cancelled.
            EXPECT_EQ(row.status, EngineOrderStatus::Pending);
            break;
        case Venue::NeverHadIt:
            EXPECT_TRUE(fresh.stock->cancelledOrderIds.isEmpty());
            // Neither the orders nor the trades know V1, so the row is closed and the search ends.
            EXPECT_EQ(row.status, EngineOrderStatus::Rejected);
            EXPECT_EQ(row.error, u"never placed at the exchange"_s);
            break;
        }
        EXPECT_EQ(fresh.stock->placedRequests.size(), 1);
        fresh.dropHost();

        // Only an order still unaccounted for is looked for again.
        const int reads = fresh.stock->calls(FakeCall::Order);
        await(fresh.host().restoreAsync(CancellationToken::none()));
        fresh.settle();
        // Compares two yes-or-no answers: the read count must grow in the fill case and stay the
        // same in the other two.
        EXPECT_EQ(fresh.stock->calls(FakeCall::Order) > reads, c.venue == Venue::HasAFillOfIt);
        EXPECT_EQ(fresh.stock->placedRequests.size(), 1);
        fresh.dropHost();
    }
}

// A stopping engine gives the cancel already sent its full time to be answered, but starts no
// further try.
TEST_F(LimitFlowFixture, AnEngineStopDuringAHangingClosingCancelWaitsForThatCancelOnly)
{
    const std::shared_ptr<EngineTask> task = start();
    kit.settle();
    ASSERT_EQ(kit.stock->openOrders.size(), 1);
    // The network goes down as the task ends with its order working: the worker's close
    // sends a cancel that is never answered.
    kit.stock->hold(FakeCall::Cancel);
    executorOf(*task)->setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception,
                                 u"[test]"_s, u"gave up"_s);
    kit.settle();
    ASSERT_EQ(kit.stock->heldCount(FakeCall::Cancel), 1);
    ScopedLogCapture logs(LogLevel::Info);

    Running stop(kit.host().disposeAsync());
    kit.settle();
    // 9,999 ms is one short of the limit and the next 1 ms reaches 10,000, so the time-out is
    // fixed from both sides.
    kit.clock.advance(9'999);
    kit.settle();
    EXPECT_FALSE(stop.done());
    kit.clock.advance(1);
    kit.settle();

    ASSERT_TRUE(stop.done());
    EXPECT_EQ(stop.error(), nullptr);
    // A single entry shows that the time-out was not followed by another cancel.
    EXPECT_EQ(kit.stock->cancelledOrderIds, QStringList{u"fake-order-1"_s});
    EXPECT_TRUE(logs->contains(u"bet=fake-order-1 may still be working at the exchange"_s));
    // Left for the next start to settle.
    EXPECT_EQ(kit.store.orders.at(1).status, EngineOrderStatus::Executable);
}

// The task is no longer listed when the engine stops, so the host has to keep track of its close
// apart from tasks().
TEST_F(LimitFlowFixture, ATaskEndedWhileItsOrderIsClosingIsFollowedToTheEnginesStop)
{
    struct Case {
        const char* name;
        bool hangs;
        // How far the clock must move before the stop ends. 0 means no move at all: a cancel that
        // failed leaves no call in flight, and the stop does not sit out the wait for the next
        // try.
        qint64 stopsAfterMs;
    };
    const Case cases[] = {
        {"the cancel hangs: its own time-out", true, 10'000},
        {"the network is down: at once", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineKit fresh;
        fresh.limitWorkers = true;
        fresh.addMarket(u"M1"_s, {u"R1"_s});
        const std::shared_ptr<EngineTask> task =
            await(fresh.host().startAsync(EngineKit::setting(), CancellationToken::none()));
        fresh.settle();
        ASSERT_EQ(fresh.stock->openOrders.size(), 1);
        // A held cancel stays unanswered, a failing one is answered with an error; this difference
        // decides how long the stop waits.
        if (c.hangs)
            fresh.stock->hold(FakeCall::Cancel);
        else
            fresh.stock->failWith(FakeCall::Cancel, u"network down"_s);
        stopWhileClosing(fresh, *task);
        ScopedLogCapture logs(LogLevel::Info);

        Running stop(fresh.host().disposeAsync());
        fresh.settle();
        if (c.stopsAfterMs > 0) {
            fresh.clock.advance(c.stopsAfterMs - 1);
            fresh.settle();
            EXPECT_FALSE(stop.done());
            fresh.clock.advance(1);
            fresh.settle();
        }
        ASSERT_TRUE(stop.done());
        EXPECT_EQ(stop.error(), nullptr);
        EXPECT_TRUE(logs->contains(u"bet=fake-order-1 may still be working at the exchange"_s));

        // With the host gone, nothing of the close goes on.
        fresh.dropHost();
        // Cancels would no longer fail, and 120 seconds is well past the first retry at 1000 ms,
        // so a timer that outlived the host would raise the count above 1.
        fresh.stock->clearFailure(FakeCall::Cancel);
        fresh.clock.advance(120'000);
        fresh.settle();
        EXPECT_EQ(fresh.stock->calls(FakeCall::Cancel), 1);
        EXPECT_EQ(fresh.stock->openOrders.size(), 1);
        // Left for the next start to settle.
        EXPECT_EQ(fresh.store.orders.at(1).status, EngineOrderStatus::Executable);
    }
}

// The close of a stopped task is tried again and succeeds while the host runs on, so its outcome
// must reach the store although the task is no longer listed.
TEST_F(LimitFlowFixture, AnEndedTasksCloseThatGetsThroughStoresItsOrderCancelled)
{
    std::shared_ptr<EngineTask> task = start();
    kit.settle();
    ASSERT_EQ(kit.stock->openOrders.size(), 1);
    kit.stock->failWith(FakeCall::Cancel, u"network down"_s);
    stopWhileClosing(kit, *task);
    // Nobody but the host holds the task now.
    const std::weak_ptr<EngineTask> stopped = task;
    task.reset();
    // The task must still be alive here, because its close has yet to be tried again.
    ASSERT_FALSE(stopped.expired());
    ScopedLogCapture logs(LogLevel::Info);

    // The network is back for the next try.
    kit.stock->clearFailure(FakeCall::Cancel);
    // The retry falls due 1000 ms after the failed try and brings the number of cancels to 2.
    kit.clock.advance(1'000);
    kit.settle();

    EXPECT_EQ(kit.stock->calls(FakeCall::Cancel), 2);
    EXPECT_TRUE(kit.stock->openOrders.isEmpty());
    EXPECT_EQ(kit.store.orders.at(1).status, EngineOrderStatus::Cancelled);
    EXPECT_EQ(kit.store.orders.at(1).sizeCancelled, dec("10"));
    EXPECT_FALSE(logs->contains(u"may still be working"_s));
    // Its market and the task are let go once the close is done.
    EXPECT_EQ(kit.host().feed().poller().refs(u"M1"_s), 0);
    // The instrument must go along with the last reference to its market, and the task after it;
    // one left behind would show that the finished close still holds on to something.
    EXPECT_EQ(kit.host().instruments().find(u"M1"_s), nullptr);
    EXPECT_TRUE(stopped.expired());

    // With the close over, the stop has nothing to wait for and sends no third cancel.
    Running stop(kit.host().disposeAsync());
    kit.settle();
    ASSERT_TRUE(stop.done());
    EXPECT_EQ(stop.error(), nullptr);
    EXPECT_EQ(kit.stock->calls(FakeCall::Cancel), 2);
}

// At a restore both the failing worker and the start's own handling of leftover orders could close
// this order; only one of them may act.
TEST_F(LimitFlowFixture, ATaskEndedAtItsRestoreHasItsOrderClosedOnceUntilTheEnginesStop)
{
    start();
    kit.settle();
    ASSERT_EQ(kit.stock->openOrders.size(), 1);
    kit.dropHost();
    // The market closed while the engine was down, its order still resting, and the network
    // is down: the restored worker fails and its close tries to cancel the order.
    market->state = StockMarketState::Closed;
    kit.stock->failWith(FakeCall::Cancel, u"network down"_s);
    ScopedLogCapture logs(LogLevel::Info);

    // The clock stands still here, so the restore must end although the failed cancel is still
    // waiting for its next try.
    Running restore(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    // The start does not close the same order a second time, nor wait for that close.
    ASSERT_TRUE(restore.done());
    EXPECT_EQ(restore.error(), nullptr);
    EXPECT_EQ(kit.stock->calls(FakeCall::Cancel), 1);
    EXPECT_TRUE(kit.host().tasks().isEmpty());
    EXPECT_EQ(kit.store.tasks.at(1).status, EngineTaskStatus::Failed);

    // No time passes here either, as the failed cancel has been answered and the stop need not
    // wait for another.
    Running stop(kit.host().disposeAsync());
    kit.settle();
    ASSERT_TRUE(stop.done());
    EXPECT_EQ(stop.error(), nullptr);
    EXPECT_TRUE(logs->contains(u"bet=fake-order-1 may still be working at the exchange"_s));
    kit.dropHost();
    // Two minutes without a host must bring no further cancel, and the row stays Executable for a
    // later start to settle.
    kit.clock.advance(120'000);
    kit.settle();
    EXPECT_EQ(kit.stock->calls(FakeCall::Cancel), 1);
    EXPECT_EQ(kit.store.orders.at(1).status, EngineOrderStatus::Executable);
}
