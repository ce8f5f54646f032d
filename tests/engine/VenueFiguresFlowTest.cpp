// A limit task whose booked fills must end as the venue holds them: a fill the venue takes
// back counts no more (and a real match after it completes the order at its size), and a
// fill that reached no one (streamed between a restart's reads and the worker's listening)
// is booked once the venue's figures show it.
#include <functional>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/executors/ExecutorFixture.h"
#include "engine/journal/EngineJournalHistory.h"
#include "engine/kit/EngineKit.h"
#include "engine/orders/EngineOrder.h"
#include "engine/workers/EngineWorker.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;

namespace {

/// A host running a real limit worker (back 10 at 0.45) over market M1 with runner R1.
struct VenueFiguresFixture : ::testing::Test {
    EngineKit kit;

    void SetUp() override
    {
        kit.limitWorkers = true;
        kit.addMarket(u"M1"_s, {u"R1"_s});
    }
    std::shared_ptr<EngineTask> start()
    {
        const std::shared_ptr<EngineTask> task =
            await(kit.host().startAsync(EngineKit::setting(), CancellationToken::none()));
        kit.settle();
        return task;
    }
    std::shared_ptr<EngineTask> only()
    {
        const QList<std::shared_ptr<EngineTask>> tasks = kit.host().tasks();
        return tasks.size() == 1 ? tasks.first() : nullptr;
    }
    static std::shared_ptr<EngineExecutor> executorOf(const EngineTask& task)
    {
        return *(*task.workers().find(u"M1"_s))->executors().find(EngineExecutorRole::Enter);
    }
    void send(StockOrderUpdate update)
    {
        kit.stock->emitOrder(update);
        kit.settle();
    }
    static StockOrderUpdate filled(const char* tradeId, const char* size, StockOrderStatus status,
                                   const char* remaining)
    {
        return ExecutorFixture::update(
            u"fake-order-1"_s, {ExecutorFixture::fill(QString::fromLatin1(tradeId), size, "0.45")},
            status, remaining);
    }
    /// The venue's update that takes `tradeId` back, with its figures after it.
    static StockOrderUpdate withdrawal(const char* tradeId, StockOrderStatus status,
                                       const char* remaining, std::optional<Decimal> matched)
    {
        StockOrderUpdate u = ExecutorFixture::update(u"fake-order-1"_s, {}, status, remaining);
        u.withdrawn = {QString::fromLatin1(tradeId)};
        u.matched = matched;
        return u;
    }
    /// The net size of the order's stored trades.
    Decimal storedBooked() const
    {
        Decimal sum;
        for (const StoredTrade& t : kit.store.orders.at(1).trades)
            sum += t.size;
        return sum;
    }
};

} // namespace

TEST_F(VenueFiguresFixture, AFillTheVenueWithdrawsCountsNoMoreAndARealMatchCompletesAtTheSize)
{
    const std::shared_ptr<EngineTask> task = start();
    const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
    send(filled("t1", "4", StockOrderStatus::PartiallyMatched, "6"));
    ASSERT_EQ(executor->fill().totals().sizeMatched, dec("4"));

    // The trade failed at the venue: nothing matched, the whole order rests again.
    send(withdrawal("t1", StockOrderStatus::Unmatched, "10", Decimal()));
    const std::shared_ptr<EngineOrder> order = executor->currentOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->sizeMatched, std::nullopt);
    EXPECT_EQ(order->sizeRemaining, dec("10"));
    EXPECT_EQ(order->status, EngineOrderStatus::Executable);
    EXPECT_EQ(executor->fill().totals().sizeMatched, Decimal());
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
    EXPECT_EQ(storedBooked(), Decimal());
    EXPECT_EQ(kit.store.executors.at(1).sizeMatched, Decimal());

    // Told again, or its fill told again: nothing changes.
    send(withdrawal("t1", StockOrderStatus::Unmatched, "10", Decimal()));
    send(filled("t1", "4", StockOrderStatus::Unmatched, "10"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, Decimal());

    // A real match of all 10: 10 of 10, not 14.
    send(filled("t2", "10", StockOrderStatus::Matched, "0"));
    EXPECT_EQ(order->sizeMatched, dec("10"));
    EXPECT_EQ(order->avgPriceMatched, dec("0.45"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("10"));
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
    EXPECT_EQ(task->status(), EngineTaskStatus::Completed);
    EXPECT_EQ(kit.store.executors.at(1).sizeMatched, dec("10"));
    EXPECT_EQ(kit.store.orders.at(1).sizeMatched, dec("10"));
    EXPECT_EQ(storedBooked(), dec("10"));
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
}

TEST_F(VenueFiguresFixture, AWithdrawalIsKeptAcrossARestart)
{
    start();
    send(filled("t1", "4", StockOrderStatus::PartiallyMatched, "6"));
    send(withdrawal("t1", StockOrderStatus::Unmatched, "10", Decimal()));
    kit.dropHost();
    // The venue holds the order resting in full, as before the restart.
    const StockOrderPtr resting = kit.stock->openOrders.first();
    resting->status = StockOrderStatus::Unmatched;
    resting->matched = Decimal();
    resting->remaining = dec("10");
    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();

    const std::shared_ptr<EngineTask> task = only();
    ASSERT_NE(task, nullptr);
    const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
    EXPECT_EQ(executor->fill().totals().sizeMatched, std::nullopt);
    ASSERT_NE(executor->currentOrder(), nullptr);
    EXPECT_EQ(executor->currentOrder()->status, EngineOrderStatus::Executable);
    // The fill taken back is never booked again, whoever tells it.
    send(filled("t1", "4", StockOrderStatus::PartiallyMatched, "6"));
    EXPECT_EQ(executor->fill().totals().sizeMatched.value_or(Decimal()), Decimal());
}

TEST_F(VenueFiguresFixture, AWithdrawalWhoseFiguresAreNotKnownKeepsTheOrderWorking)
{
    const std::shared_ptr<EngineTask> task = start();
    const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
    send(filled("t1", "4", StockOrderStatus::PartiallyMatched, "6"));
    // Taken back, and the venue's figures after it could not be read: what it took back
    // works again until the order's next update.
    send(withdrawal("t1", StockOrderStatus::Pending, "6", std::nullopt));
    const std::shared_ptr<EngineOrder> order = executor->currentOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->status, EngineOrderStatus::Executable);
    EXPECT_EQ(order->sizeRemaining, dec("10"));
    EXPECT_EQ(order->sizeMatched, std::nullopt);
    EXPECT_EQ(executor->fill().totals().sizeMatched, Decimal());
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
}

TEST_F(VenueFiguresFixture, AWithdrawalToldWhileARestartRebuildsTheOrdersIsApplied)
{
    start();
    send(filled("t1", "4", StockOrderStatus::PartiallyMatched, "6"));
    kit.dropHost();
    // The restore waits for the market while the trade fails at the venue: the task is
    // tracked, its worker restored and not listening, its orders not rebuilt yet.
    const StockOrderPtr resting = kit.stock->openOrders.first();
    resting->status = StockOrderStatus::Unmatched;
    resting->matched = Decimal();
    resting->remaining = dec("10");
    kit.stock->hold(fakes::FakeCall::Market);
    Running restore(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    ASSERT_EQ(kit.stock->heldCount(fakes::FakeCall::Market), 1);
    send(withdrawal("t1", StockOrderStatus::Unmatched, "10", Decimal()));
    kit.stock->release(fakes::FakeCall::Market);
    kit.settle();
    ASSERT_TRUE(restore.done());

    const std::shared_ptr<EngineTask> task = only();
    ASSERT_NE(task, nullptr);
    const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
    ASSERT_NE(executor->currentOrder(), nullptr);
    EXPECT_EQ(executor->currentOrder()->status, EngineOrderStatus::Executable);
    EXPECT_EQ(executor->fill().totals().sizeMatched.value_or(Decimal()), Decimal());
    EXPECT_EQ(storedBooked(), Decimal());
    // The fill taken back is never booked again.
    send(filled("t1", "4", StockOrderStatus::PartiallyMatched, "6"));
    EXPECT_EQ(executor->fill().totals().sizeMatched.value_or(Decimal()), Decimal());
}

namespace {

/// After a restart, 4 of the order match once the restart had read it and before the
/// worker listens: no update of it reaches the engine. Then the other 6 match and the venue
/// holds all 10 matched, at 0.45. With `figuresFirst` its stream tells the order's figures
/// before that last fill; otherwise the fill comes alone and the engine reads the order.
void finishAfterAMissedFill(VenueFiguresFixture& f, bool figuresFirst)
{
    f.start();
    f.kit.dropHost();
    await(f.kit.host().restoreAsync(CancellationToken::none()));
    f.kit.settle();
    const std::shared_ptr<EngineTask> task = f.only();
    ASSERT_NE(task, nullptr);
    const std::shared_ptr<EngineExecutor> executor = VenueFiguresFixture::executorOf(*task);

    const StockOrderPtr venueOrder = f.kit.stock->openOrders.first();
    venueOrder->status = StockOrderStatus::Matched;
    venueOrder->matched = dec("10");
    venueOrder->remaining = Decimal();
    venueOrder->averagePrice = dec("0.45");
    if (figuresFirst) {
        StockOrderUpdate figures =
            ExecutorFixture::update(u"fake-order-1"_s, {}, StockOrderStatus::Matched, "0");
        figures.matched = dec("10");
        f.send(figures);
    }
    f.send(VenueFiguresFixture::filled("t2", "6", StockOrderStatus::Matched, "0"));

    const std::shared_ptr<EngineOrder> order = executor->currentOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->sizeMatched, dec("10"));
    EXPECT_EQ(order->avgPriceMatched, dec("0.45"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("10"));
    EXPECT_EQ(executor->fill().totals().avgPriceMatched, dec("0.45"));
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
    EXPECT_EQ(task->status(), EngineTaskStatus::Completed);
    EXPECT_EQ(f.kit.store.executors.at(1).sizeMatched, dec("10"));
    EXPECT_EQ(f.kit.store.executors.at(1).avgPriceMatched, dec("0.45"));
    EXPECT_EQ(f.kit.store.orders.at(1).sizeMatched, dec("10"));
    EXPECT_EQ(f.storedBooked(), dec("10"));
    // Told again (a catch-up of the stream): nothing more is booked.
    f.send(VenueFiguresFixture::filled("t2", "6", StockOrderStatus::Matched, "0"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("10"));
    EXPECT_EQ(f.kit.stock->placedRequests.size(), 1);
}

} // namespace

TEST_F(VenueFiguresFixture, AFillMissedAfterARestartIsBookedFromTheReadThatConfirmsTheEnd)
{
    finishAfterAMissedFill(*this, false);
}

TEST_F(VenueFiguresFixture, AFillMissedAfterARestartIsBookedFromTheFiguresTheVenueStreams)
{
    finishAfterAMissedFill(*this, true);
}

TEST_F(VenueFiguresFixture, AFillBetweenARestartsReadAndTheListeningIsBookedOnceTheWorkerListens)
{
    start();
    kit.dropHost();
    // The restore reads the order unmatched; 4 match before the worker listens, and only a
    // read tells them.
    const StockOrderPtr resting = kit.stock->openOrders.first();
    int reads = 0;
    kit.stock->orderAnswer = [&](const QString&) {
        auto copy = std::make_shared<StockOrder>(*resting);
        if (++reads > 1) {
            copy->status = StockOrderStatus::PartiallyMatched;
            copy->matched = dec("4");
            copy->remaining = dec("6");
            copy->averagePrice = dec("0.45");
        }
        return copy;
    };
    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    const std::shared_ptr<EngineTask> task = only();
    ASSERT_NE(task, nullptr);
    const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
    const std::shared_ptr<EngineOrder> order = executor->currentOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(order->sizeMatched, dec("4"));
    EXPECT_EQ(order->status, EngineOrderStatus::Traded);
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("4"));
    EXPECT_EQ(kit.store.executors.at(1).sizeMatched, dec("4"));

    // The rest matches; the missed fill is told late (a catch-up of the stream): 10 of 10.
    send(filled("t2", "6", StockOrderStatus::Matched, "0"));
    send(filled("t1", "4", StockOrderStatus::Matched, "0"));
    EXPECT_EQ(order->sizeMatched, dec("10"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("10"));
    EXPECT_EQ(executor->fill().totals().avgPriceMatched, dec("0.45"));
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
    EXPECT_EQ(kit.store.executors.at(1).sizeMatched, dec("10"));
    EXPECT_EQ(storedBooked(), dec("10"));
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
}

namespace {

/// The task's order of 10 matches in full and the task completes; then the trade fails at
/// the venue, which holds the order resting in full again and tells the withdrawal;
/// `meanwhile` runs between the two.
std::shared_ptr<EngineTask> completeThenWithdraw(VenueFiguresFixture& f,
                                                 const std::function<void()>& meanwhile = {})
{
    const std::shared_ptr<EngineTask> task = f.start();
    f.send(VenueFiguresFixture::filled("t1", "10", StockOrderStatus::Matched, "0"));
    if (meanwhile)
        meanwhile();
    EXPECT_EQ(task->status(), EngineTaskStatus::Completed);
    EXPECT_EQ(f.only(), nullptr);
    const StockOrderPtr venueOrder = f.kit.stock->openOrders.first();
    venueOrder->status = StockOrderStatus::Unmatched;
    venueOrder->matched = Decimal();
    venueOrder->remaining = dec("10");
    f.send(VenueFiguresFixture::withdrawal("t1", StockOrderStatus::Unmatched, "10", Decimal()));
    return task;
}

/// The reopened task follows the order resting again, with nothing booked, and the rows
/// say so: a restart restores it.
void expectWorkingAgain(VenueFiguresFixture& f, const std::shared_ptr<EngineTask>& task)
{
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->status(), EngineTaskStatus::Active);
    const std::shared_ptr<EngineExecutor> executor = VenueFiguresFixture::executorOf(*task);
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
    const std::shared_ptr<EngineOrder> order = executor->currentOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->betId(), u"fake-order-1"_s);
    EXPECT_EQ(order->status, EngineOrderStatus::Executable);
    EXPECT_EQ(order->sizeRemaining, dec("10"));
    EXPECT_EQ(executor->fill().totals().sizeMatched.value_or(Decimal()), Decimal());
    EXPECT_TRUE(f.kit.store.tasks.at(task->id).isActive);
    EXPECT_EQ(f.kit.store.tasks.at(task->id).status, EngineTaskStatus::Active);
    EXPECT_TRUE(f.kit.store.workers.at(1).isActive);
    EXPECT_EQ(f.kit.store.executors.at(1).status, EngineExecutorStatus::Active);
    EXPECT_EQ(f.kit.store.executors.at(1).sizeMatched.value_or(Decimal()), Decimal());
    EXPECT_EQ(f.storedBooked(), Decimal());
}

/// The venue matches the 10 for real: the task completes with 10 booked and nothing more
/// was ever placed.
void expectCompletedForReal(VenueFiguresFixture& f, const std::shared_ptr<EngineTask>& task)
{
    const std::shared_ptr<EngineExecutor> executor = VenueFiguresFixture::executorOf(*task);
    const StockOrderPtr venueOrder = f.kit.stock->openOrders.first();
    venueOrder->status = StockOrderStatus::Matched;
    venueOrder->matched = dec("10");
    venueOrder->remaining = Decimal();
    venueOrder->averagePrice = dec("0.45");
    f.send(VenueFiguresFixture::filled("t2", "10", StockOrderStatus::Matched, "0"));
    EXPECT_EQ(executor->currentOrder()->sizeMatched, dec("10"));
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("10"));
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
    EXPECT_EQ(task->status(), EngineTaskStatus::Completed);
    EXPECT_EQ(f.only(), nullptr);
    EXPECT_FALSE(f.kit.store.tasks.at(task->id).isActive);
    EXPECT_EQ(f.kit.store.tasks.at(task->id).status, EngineTaskStatus::Completed);
    EXPECT_EQ(f.kit.store.executors.at(1).sizeMatched, dec("10"));
    EXPECT_EQ(f.kit.store.orders.at(1).sizeMatched, dec("10"));
    EXPECT_EQ(f.storedBooked(), dec("10"));
    EXPECT_EQ(f.kit.stock->placedRequests.size(), 1);
    EXPECT_TRUE(f.kit.stock->cancelledOrderIds.isEmpty());
}

} // namespace

TEST_F(VenueFiguresFixture, AFillTakenBackAfterTheTaskCompletedSetsItWorkingUntilTheVenueHoldsIt)
{
    const std::shared_ptr<EngineTask> ended = completeThenWithdraw(*this);
    const std::shared_ptr<EngineTask> task = only();
    expectWorkingAgain(*this, task);
    EXPECT_EQ(task->id, ended->id);
    // Journalled: the executor completed, then worked again.
    const QStringList executorLines = kit.journal.linesOf(u"executor "_s);
    ASSERT_GE(executorLines.size(), 2);
    EXPECT_EQ(executorLines.at(executorLines.size() - 2), u"executor 1 Completed"_s);
    EXPECT_EQ(executorLines.last(), u"executor 1 Active"_s);

    // Told again: nothing changes, and no second task follows the order.
    send(withdrawal("t1", StockOrderStatus::Unmatched, "10", Decimal()));
    EXPECT_EQ(only(), task);
    expectCompletedForReal(*this, task);

    // The real match is final no more than the first: taken back, the task works again.
    const StockOrderPtr venueOrder = kit.stock->openOrders.first();
    venueOrder->status = StockOrderStatus::Unmatched;
    venueOrder->matched = Decimal();
    venueOrder->remaining = dec("10");
    send(withdrawal("t2", StockOrderStatus::Unmatched, "10", Decimal()));
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(executorOf(*only())->fill().totals().sizeMatched.value_or(Decimal()), Decimal());
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
}

TEST_F(VenueFiguresFixture, AReopenUnderWayWhenTheEngineStopsIsResumedAtTheNextStart)
{
    // The reopen waits for the price ladder, a read no stop ends, while the host goes.
    completeThenWithdraw(*this, [this] { kit.stock->hold(fakes::FakeCall::Ladder); });
    ASSERT_EQ(kit.stock->heldCount(fakes::FakeCall::Ladder), 1);
    kit.dropHost();
    kit.stock->release(fakes::FakeCall::Ladder);
    kit.settle();

    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    const std::shared_ptr<EngineTask> task = only();
    expectWorkingAgain(*this, task);
    expectCompletedForReal(*this, task);
}

TEST_F(VenueFiguresFixture, AReopenThatCannotReadTheVenueTakesTheOrderUpOnceItCan)
{
    completeThenWithdraw(*this,
                         [this] { kit.stock->failWith(fakes::FakeCall::Order, u"read broke"_s); });
    // Taken back already, and stored working: the order is read again after a wait.
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(kit.store.tasks.at(1).status, EngineTaskStatus::Active);
    EXPECT_EQ(storedBooked(), Decimal());
    kit.stock->clearFailure(fakes::FakeCall::Order);
    kit.clock.advance(1'000);
    kit.settle();
    const std::shared_ptr<EngineTask> task = only();
    expectWorkingAgain(*this, task);
    expectCompletedForReal(*this, task);
}

namespace {

/// A kit of its own for one case of a table.
struct VenueCase final : VenueFiguresFixture {
    VenueCase() { SetUp(); }
    void TestBody() override {}
};

/// The venue holds the task's order resting in full, nothing matched (its trade failed).
void restInFull(VenueFiguresFixture& f)
{
    const StockOrderPtr venueOrder = f.kit.stock->openOrders.first();
    venueOrder->status = StockOrderStatus::Unmatched;
    venueOrder->matched = Decimal();
    venueOrder->remaining = dec("10");
    venueOrder->averagePrice.reset();
}

/// Starts the task, whose order of 10 the venue then matches in full (trade t1).
std::shared_ptr<EngineTask> startAndMatchInFull(VenueFiguresFixture& f)
{
    const std::shared_ptr<EngineTask> task = f.start();
    const StockOrderPtr venueOrder = f.kit.stock->openOrders.first();
    venueOrder->status = StockOrderStatus::Matched;
    venueOrder->matched = dec("10");
    venueOrder->remaining = Decimal();
    venueOrder->averagePrice = dec("0.45");
    f.send(VenueFiguresFixture::filled("t1", "10", StockOrderStatus::Matched, "0"));
    return task;
}

/// The task's order of 10 matches in full; as the journal says `moment`, the venue takes the
/// match back, the withdrawal already on its way to the executor, whose gate the completing
/// pass holds (its order works again before the worker's close looks at it). `heard` sees
/// every line first. False where `moment` never came.
bool takeBackAt(VenueFiguresFixture& f, const std::shared_ptr<EngineTask>& task,
                const QString& moment, const std::function<void(const QString&)>& heard = {})
{
    bool told = false;
    f.kit.journal.heard = [&](const QString& line) {
        if (heard)
            heard(line);
        if (told || line != moment)
            return;
        told = true;
        restInFull(f);
        const StockOrderUpdate back =
            VenueFiguresFixture::withdrawal("t1", StockOrderStatus::Unmatched, "10", Decimal());
        VenueFiguresFixture::executorOf(*task)->postOrder(back);
        f.kit.stock->emitOrder(back);
    };
    f.send(VenueFiguresFixture::filled("t1", "10", StockOrderStatus::Matched, "0"));
    f.kit.journal.heard = nullptr;
    return told;
}

/// The task completes and the venue takes its match back; the engine stops while the reopen
/// reads the order, before the reopen is journalled. False where it did not go so.
bool stopBeforeTheReopenIsSaid(VenueFiguresFixture& f)
{
    completeThenWithdraw(f, [&f] { f.kit.stock->hold(fakes::FakeCall::Order); });
    Running stop(f.kit.host().disposeAsync());
    f.kit.stock->release(fakes::FakeCall::Order);
    f.kit.settle();
    if (!stop.done()) {
        ADD_FAILURE() << "the engine's stop did not end";
        return false;
    }
    f.kit.dropHost();
    const bool unsaid = f.kit.journal.linesOf(u"reopened "_s).isEmpty();
    EXPECT_TRUE(unsaid) << "the reopen was journalled before the stop";
    return unsaid;
}

/// The task's figures, rows and journal say nothing matched of its order resting in full.
void expectNothingMatched(VenueFiguresFixture& f, const EngineExecutor& executor)
{
    const std::shared_ptr<EngineOrder> order = executor.currentOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->sizeMatched, std::nullopt);
    EXPECT_EQ(order->avgPriceMatched, std::nullopt);
    EXPECT_EQ(executor.fill().totals().sizeMatched.value_or(Decimal()), Decimal());
    EXPECT_EQ(executor.fill().totals().avgPriceMatched, std::nullopt);
    EXPECT_EQ(f.storedBooked(), Decimal());
    EXPECT_EQ(f.kit.store.executors.at(1).sizeMatched.value_or(Decimal()), Decimal());
    EXPECT_EQ(f.kit.store.executors.at(1).avgPriceMatched, std::nullopt);
    EXPECT_EQ(f.kit.store.orders.at(1).sizeMatched, std::nullopt);
}

} // namespace

TEST_F(VenueFiguresFixture, ARestartAfterAFailedTradeTakesBackWhatTheVenueNoLongerCounts)
{
    struct Case {
        const char* name;
        /// Booked from a fill, or from the venue's figures ahead of a fill that never came.
        bool fromFill;
    };
    const Case cases[] = {{"BookedFromAFill", true}, {"BookedFromTheFigures", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VenueCase f;
        f.start();
        if (c.fromFill) {
            f.send(filled("t1", "4", StockOrderStatus::PartiallyMatched, "6"));
        } else {
            StockOrderUpdate figures = ExecutorFixture::update(
                u"fake-order-1"_s, {}, StockOrderStatus::PartiallyMatched, "6");
            figures.matched = dec("4");
            f.send(figures);
        }
        ASSERT_EQ(f.storedBooked(), dec("4"));
        f.kit.dropHost();
        // Down meanwhile, the trade failed: the venue holds all 10 resting, and the new
        // adapter tells no withdrawal of a trade it never told.
        restInFull(f);
        await(f.kit.host().restoreAsync(CancellationToken::none()));
        f.kit.settle();

        const std::shared_ptr<EngineTask> task = f.only();
        ASSERT_NE(task, nullptr);
        const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
        expectNothingMatched(f, *executor);
        EXPECT_EQ(executor->currentOrder()->status, EngineOrderStatus::Executable);
        EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
        EXPECT_EQ(f.kit.journal.linesOf(u"reconciled "_s).last(), u"reconciled 1 fake-order-1"_s);

        // The venue matches all 10 for real: 10 of 10, never 14.
        expectCompletedForReal(f, task);
        EXPECT_EQ(executor->fill().totals().avgPriceMatched, dec("0.45"));
        EXPECT_EQ(f.kit.store.executors.at(1).avgPriceMatched, dec("0.45"));
        f.kit.dropHost();
    }
}

TEST_F(VenueFiguresFixture, ACloseWhoseAnswerSaysNothingMatchedEndsWithNothingMatched)
{
    const std::shared_ptr<EngineTask> task = start();
    const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
    // The venue's figures count 4 ahead of a fill that never comes: the retried trade fails.
    StockOrderUpdate figures =
        ExecutorFixture::update(u"fake-order-1"_s, {}, StockOrderStatus::PartiallyMatched, "6");
    figures.matched = dec("4");
    send(figures);
    ASSERT_EQ(executor->fill().totals().sizeMatched, dec("4"));
    restInFull(*this);

    // Stopped: the close cancels the order, and the answer says 10 cancelled, none matched.
    const std::shared_ptr<EngineWorker> worker = *task->workers().find(u"M1"_s);
    worker->setStatus(EngineWorkerStatus::Cancelled, EngineWorkerReason::Canceled, u"[test]"_s,
                      QString());
    kit.settle();

    EXPECT_EQ(kit.stock->cancelledOrderIds, QStringList{u"fake-order-1"_s});
    expectNothingMatched(*this, *executor);
    EXPECT_EQ(executor->currentOrder()->sizeCancelled, dec("10"));
    EXPECT_EQ(kit.store.orders.at(1).sizeCancelled, dec("10"));
    EXPECT_EQ(kit.store.orders.at(1).status, EngineOrderStatus::Cancelled);
    EXPECT_EQ(task->status(), EngineTaskStatus::Cancelled);
    EXPECT_EQ(kit.journal.linesOf(u"executor "_s).last(), u"executor 1 Cancelled"_s);
    EXPECT_TRUE(kit.activity.isIdle());
}

TEST_F(VenueFiguresFixture, ACompletedTaskIsReopenedAfterARestartWhenTheVenueRestsItsOrderAgain)
{
    enum class Told { Withdrawal, RestingUpdate, RestingAtTheStart };
    struct Case {
        const char* name;
        Told told;
    };
    const Case cases[] = {{"TheWithdrawalIsTold", Told::Withdrawal},
                          {"AnUpdateShowsItResting", Told::RestingUpdate},
                          {"ItRestsAlreadyAtTheStart", Told::RestingAtTheStart}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VenueCase f;
        const std::shared_ptr<EngineTask> ended = startAndMatchInFull(f);
        ASSERT_EQ(ended->status(), EngineTaskStatus::Completed);
        const qint64 taskId = ended->id;
        // Restarted twice: what follows the completed task is stored, not held in memory.
        f.kit.dropHost();
        await(f.kit.host().restoreAsync(CancellationToken::none()));
        f.kit.settle();
        f.kit.dropHost();
        if (c.told == Told::RestingAtTheStart)
            restInFull(f);
        await(f.kit.host().restoreAsync(CancellationToken::none()));
        f.kit.settle();
        ASSERT_EQ(f.only() == nullptr, c.told != Told::RestingAtTheStart);
        if (c.told != Told::RestingAtTheStart) {
            restInFull(f);
            if (c.told == Told::Withdrawal)
                f.send(withdrawal("t1", StockOrderStatus::Unmatched, "10", Decimal()));
            else
                f.send(ExecutorFixture::update(u"fake-order-1"_s, {}, StockOrderStatus::Unmatched,
                                               "10"));
        }

        const std::shared_ptr<EngineTask> task = f.only();
        ASSERT_NE(task, nullptr);
        expectWorkingAgain(f, task);
        EXPECT_EQ(task->id, taskId);
        expectNothingMatched(f, *executorOf(*task));
        // The journal says why the completed task works again, with the size.
        EXPECT_EQ(f.kit.journal.linesOf(u"reopened "_s), QStringList{u"reopened 1 10"_s});
        expectCompletedForReal(f, task);
        f.kit.dropHost();
    }
}

TEST_F(VenueFiguresFixture, AWithdrawalRacingTheCompletionEndsTheTaskWorkingAgainNeverFailed)
{
    // The withdrawal comes while the executor completes, or while its worker closes.
    const char* const moments[] = {"executor 1 Completed", "worker 1 Completed"};
    for (const char* moment : moments) {
        SCOPED_TRACE(moment);
        VenueCase f;
        const std::shared_ptr<EngineTask> task = f.start();
        ASSERT_TRUE(takeBackAt(f, task, QString::fromLatin1(moment)));

        // Completed, then reopened: the order resting again was never cancelled.
        EXPECT_TRUE(f.kit.stock->cancelledOrderIds.isEmpty());
        EXPECT_EQ(task->status(), EngineTaskStatus::Completed);
        const std::shared_ptr<EngineTask> reopened = f.only();
        ASSERT_NE(reopened, nullptr);
        expectWorkingAgain(f, reopened);
        expectNothingMatched(f, *executorOf(*reopened));
        EXPECT_FALSE(f.kit.journal.lines.contains(u"worker 1 Failed"_s));
        EXPECT_EQ(f.kit.journal.linesOf(u"reopened "_s), QStringList{u"reopened 1 10"_s});
        expectCompletedForReal(f, reopened);
        f.kit.dropHost();
    }
}

namespace {

/// The days between a task's completion and the match taken back, inside the window in which
/// a completed task is followed and past it.
struct FollowCase {
    const char* name;
    qint64 daysLater;
    /// Reopened (followed still).
    bool reopened;
};
const FollowCase kFollowCases[] = {
    {"InsideTheFollowWindow", EngineHost::kFollowCompletedDays - 1, true},
    {"PastTheFollowWindow", EngineHost::kFollowCompletedDays + 1, false}};

} // namespace

TEST_F(VenueFiguresFixture, AStartThatCannotReadTheOpenOrdersReadsThemAgainUntilTheVenueAnswers)
{
    // The venue rests the completed task's order again while the engine is down, and no
    // update will tell it: only the start's read of the open orders can.
    enum class Then { Answers, EngineStops };
    const Then thens[] = {Then::Answers, Then::EngineStops};
    for (const Then then : thens) {
        SCOPED_TRACE(then == Then::Answers ? "Answers" : "EngineStops");
        VenueCase f;
        const std::shared_ptr<EngineTask> ended = startAndMatchInFull(f);
        ASSERT_EQ(ended->status(), EngineTaskStatus::Completed);
        f.kit.dropHost();
        restInFull(f);
        f.kit.stock->failWith(fakes::FakeCall::OpenOrders, u"read broke"_s);
        ScopedLogCapture logs(LogLevel::Info);
        const int before = f.kit.stock->calls(fakes::FakeCall::OpenOrders);
        const auto reads = [&f, before] {
            return f.kit.stock->calls(fakes::FakeCall::OpenOrders) - before;
        };

        await(f.kit.host().restoreAsync(CancellationToken::none()));
        f.kit.settle();
        EXPECT_TRUE(logs->contains(u"[Engine] The open orders of the completed tasks could not "
                                   u"be read, again in 1000 ms"_s));
        f.kit.clock.advance(999);
        f.kit.settle();
        EXPECT_EQ(reads(), 1);
        f.kit.clock.advance(1);
        f.kit.settle();
        EXPECT_EQ(reads(), 2);
        EXPECT_TRUE(logs->contains(u"again in 2000 ms"_s));
        // Neither forgotten nor cancelled while the venue cannot be read.
        EXPECT_EQ(f.only(), nullptr);
        EXPECT_TRUE(f.kit.stock->cancelledOrderIds.isEmpty());
        EXPECT_EQ(f.kit.store.tasks.at(1).status, EngineTaskStatus::Completed);
        EXPECT_EQ(f.kit.store.orders.at(1).status, EngineOrderStatus::Completed);

        f.kit.stock->clearFailure(fakes::FakeCall::OpenOrders);
        if (then == Then::EngineStops) {
            // The next start takes it up; nothing is read in between.
            f.kit.dropHost();
            f.kit.clock.advance(60'000);
            f.kit.settle();
            EXPECT_EQ(reads(), 2);
            EXPECT_TRUE(f.kit.stock->cancelledOrderIds.isEmpty());
            continue;
        }
        f.kit.clock.advance(2'000);
        f.kit.settle();
        EXPECT_EQ(reads(), 3);
        const std::shared_ptr<EngineTask> task = f.only();
        ASSERT_NE(task, nullptr);
        expectWorkingAgain(f, task);
        EXPECT_EQ(f.kit.journal.linesOf(u"reopened "_s), QStringList{u"reopened 1 10"_s});
        // Answered: read no more.
        f.kit.clock.advance(60'000);
        f.kit.settle();
        EXPECT_EQ(reads(), 3);
        expectCompletedForReal(f, task);
        f.kit.dropHost();
    }
}

TEST_F(VenueFiguresFixture, AnOrderRestingAgainWhoseReopenWasNeverStoredIsTakenUpAtAnyLaterStart)
{
    // The process ends as the reopen begins: the order's row says it works again, the task's
    // and the worker's still say completed. The next start comes days later: past the
    // window, the order is cancelled.
    for (const FollowCase& c : kFollowCases) {
        SCOPED_TRACE(c.name);
        VenueCase f;
        const std::shared_ptr<EngineTask> task = f.start();
        MemoryEngineStore left;
        ASSERT_TRUE(
            takeBackAt(f, task, u"executor 1 Completed"_s, [&f, &left](const QString& line) {
                if (line == u"executor 1 Active"_s && left.tasks.empty())
                    left.copyRowsFrom(f.kit.store);
            }));
        ASSERT_FALSE(left.tasks.empty());
        f.kit.dropHost();
        // What the file held as the reopen began.
        f.kit.store.copyRowsFrom(left);
        ASSERT_EQ(f.kit.store.orders.at(1).status, EngineOrderStatus::Executable);
        ASSERT_EQ(f.kit.store.tasks.at(1).status, EngineTaskStatus::Completed);
        ASSERT_FALSE(f.kit.store.tasks.at(1).isActive);

        f.kit.clock.advance(c.daysLater * 24 * 3'600'000);
        await(f.kit.host().restoreAsync(CancellationToken::none()));
        f.kit.settle();
        if (c.reopened) {
            expectWorkingAgain(f, f.only());
            EXPECT_TRUE(f.kit.stock->cancelledOrderIds.isEmpty());
        } else {
            EXPECT_EQ(f.only(), nullptr);
            EXPECT_EQ(f.kit.stock->cancelledOrderIds, QStringList{u"fake-order-1"_s});
            EXPECT_TRUE(f.kit.stock->openOrders.isEmpty());
            EXPECT_EQ(f.kit.store.orders.at(1).status, EngineOrderStatus::Cancelled);
        }
        f.kit.dropHost();
    }
}

TEST_F(VenueFiguresFixture, AMatchTakenBackReopensACompletedTaskOfTheRunningEngineWhateverItsAge)
{
    // The same engine runs on: the venue takes the match back days after the task completed.
    // What it saw complete it follows for as long as it runs, past the window too: nobody
    // else would follow the order resting again.
    for (const FollowCase& c : kFollowCases) {
        SCOPED_TRACE(c.name);
        VenueCase f;
        completeThenWithdraw(
            f, [&f, &c] { f.kit.clock.setUtcNow(f.kit.clock.utcNow().addDays(c.daysLater)); });
        f.kit.settle();
        expectWorkingAgain(f, f.only());
        EXPECT_EQ(f.kit.journal.linesOf(u"reopened "_s), QStringList{u"reopened 1 10"_s});
        f.kit.dropHost();
    }
}

TEST_F(VenueFiguresFixture, AStopWhileATaskReopensStopsItCleanly)
{
    // The reopen reads the venue's copy of the order while the task is stopped: the order
    // resting again is cancelled, and the task and its rows end stopped.
    completeThenWithdraw(*this, [this] { kit.stock->hold(fakes::FakeCall::Order); });
    const std::shared_ptr<EngineTask> task = only();
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(kit.stock->heldCount(fakes::FakeCall::Order), 1);
    task->setStatus(EngineTaskStatus::Cancelled, EngineTaskStopReason::UserStopped);
    kit.stock->release(fakes::FakeCall::Order);
    kit.settle();

    EXPECT_EQ(only(), nullptr);
    EXPECT_EQ(kit.stock->cancelledOrderIds, QStringList{u"fake-order-1"_s});
    const std::shared_ptr<EngineWorker> worker = *task->workers().find(u"M1"_s);
    EXPECT_EQ(worker->status(), EngineWorkerStatus::Cancelled);
    expectNothingMatched(*this, *executorOf(*task));
    EXPECT_EQ(kit.store.tasks.at(task->id).status, EngineTaskStatus::Cancelled);
    EXPECT_FALSE(kit.store.tasks.at(task->id).isActive);
    EXPECT_EQ(kit.store.workers.at(1).status, EngineWorkerStatus::Cancelled);
    EXPECT_FALSE(kit.store.workers.at(1).isActive);
    EXPECT_EQ(kit.store.orders.at(1).status, EngineOrderStatus::Cancelled);
    EXPECT_EQ(kit.store.orders.at(1).sizeCancelled, dec("10"));
    EXPECT_EQ(kit.journal.linesOf(u"reopened "_s), QStringList{u"reopened 1 10"_s});
    EXPECT_EQ(kit.journal.linesOf(u"worker "_s).last(), u"worker 1 Cancelled"_s);

    // Nothing of it comes back at the next start.
    kit.dropHost();
    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    EXPECT_EQ(only(), nullptr);
    EXPECT_EQ(kit.stock->cancelledOrderIds.size(), 1);
}

TEST_F(VenueFiguresFixture, AnEngineStopWhileATaskReopensLeavesItToTheNextStart)
{
    completeThenWithdraw(*this, [this] { kit.stock->hold(fakes::FakeCall::Order); });
    ASSERT_EQ(kit.stock->heldCount(fakes::FakeCall::Order), 1);
    Running stop(kit.host().disposeAsync());
    kit.stock->release(fakes::FakeCall::Order);
    kit.settle();
    ASSERT_TRUE(stop.done());
    kit.dropHost();
    EXPECT_TRUE(kit.stock->cancelledOrderIds.isEmpty());

    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    const std::shared_ptr<EngineTask> task = only();
    ASSERT_NE(task, nullptr);
    expectWorkingAgain(*this, task);
    expectCompletedForReal(*this, task);
}

TEST_F(VenueFiguresFixture, AWithdrawnFillAtBetterOddsWithUnreadFiguresReopensWhatItCounted)
{
    // Where a stake buys shares: back 10 at 2.0, and a fill of 4 at 2.5 buys 10 shares, 5 of
    // the order's. Taken back with the venue's figures unread, the whole 10 works again.
    kit.stock->stakesBuyShares = true;
    std::shared_ptr<LimitTaskSetting> setting = EngineKit::setting();
    setting->price = dec("2.0");
    const std::shared_ptr<EngineTask> task =
        await(kit.host().startAsync(setting, CancellationToken::none()));
    kit.settle();
    const std::shared_ptr<EngineExecutor> executor = executorOf(*task);
    send(ExecutorFixture::update(u"fake-order-1"_s, {ExecutorFixture::fill(u"t1"_s, "4", "2.5")},
                                 StockOrderStatus::PartiallyMatched, "5"));
    ASSERT_EQ(executor->currentOrder()->sizeRemaining, dec("5"));
    send(withdrawal("t1", StockOrderStatus::Pending, "5", std::nullopt));

    const std::shared_ptr<EngineOrder> order = executor->currentOrder();
    EXPECT_EQ(order->status, EngineOrderStatus::Executable);
    EXPECT_EQ(order->sizeRemaining, dec("10"));
    EXPECT_EQ(kit.store.orders.at(1).sizeRemaining, dec("10"));
    expectNothingMatched(*this, *executor);
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
    EXPECT_EQ(kit.journal.linesOf(u"order "_s).last(), u"order 1 fake-order-1 Executable"_s);
}

TEST_F(VenueFiguresFixture, AStopWhileAReopenCannotReadTheVenueCancelsTheOrder)
{
    enum class Told { Withdrawal, RestingAtTheStart, ReopenedBeforeAStop };
    struct Case {
        const char* name;
        Told told;
    };
    const Case cases[] = {{"TheWithdrawalIsTold", Told::Withdrawal},
                          {"ItRestsAlreadyAtTheStart", Told::RestingAtTheStart},
                          {"ReopenedBeforeAnEngineStop", Told::ReopenedBeforeAStop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VenueCase f;
        if (c.told == Told::Withdrawal) {
            completeThenWithdraw(
                f, [&f] { f.kit.stock->failWith(fakes::FakeCall::Order, u"read broke"_s); });
        } else if (c.told == Told::ReopenedBeforeAStop) {
            // The engine stops as the reopen reads the order, before its journal line; the
            // next start cannot read the order either.
            ASSERT_TRUE(stopBeforeTheReopenIsSaid(f));
            f.kit.stock->failWith(fakes::FakeCall::Order, u"read broke"_s);
            await(f.kit.host().restoreAsync(CancellationToken::none()));
            f.kit.settle();
        } else {
            f.start();
            f.send(filled("t1", "10", StockOrderStatus::Matched, "0"));
            f.kit.dropHost();
            // Down meanwhile, the trade failed; the open orders can be read, the order not.
            restInFull(f);
            f.kit.stock->failWith(fakes::FakeCall::Order, u"read broke"_s);
            await(f.kit.host().restoreAsync(CancellationToken::none()));
            f.kit.settle();
        }
        const std::shared_ptr<EngineTask> task = f.only();
        ASSERT_NE(task, nullptr);
        ASSERT_TRUE(f.kit.stock->cancelledOrderIds.isEmpty());

        // Stopped while the order is read again after a wait: the order resting again is
        // cancelled, and the task and its rows end stopped with what the cancel took.
        task->setStatus(EngineTaskStatus::Cancelled, EngineTaskStopReason::UserStopped);
        f.kit.settle();
        EXPECT_EQ(f.only(), nullptr);
        EXPECT_EQ(f.kit.stock->cancelledOrderIds, QStringList{u"fake-order-1"_s});
        EXPECT_TRUE(f.kit.stock->openOrders.isEmpty());
        const std::shared_ptr<EngineWorker> worker = *task->workers().find(u"M1"_s);
        EXPECT_EQ(worker->status(), EngineWorkerStatus::Cancelled);
        EXPECT_FALSE(worker->isClosing());
        expectNothingMatched(f, *executorOf(*task));
        EXPECT_EQ(f.kit.store.workers.at(1).status, EngineWorkerStatus::Cancelled);
        EXPECT_FALSE(f.kit.store.workers.at(1).isActive);
        EXPECT_EQ(f.kit.store.orders.at(1).status, EngineOrderStatus::Cancelled);
        EXPECT_EQ(f.kit.store.orders.at(1).sizeCancelled, dec("10"));
        EXPECT_EQ(f.kit.journal.linesOf(u"worker "_s).last(), u"worker 1 Cancelled"_s);
        // Its reopen is said, once, with what the venue took back.
        EXPECT_EQ(f.kit.journal.linesOf(u"reopened "_s), QStringList{u"reopened 1 10"_s});
        EXPECT_EQ(f.kit.store.executors.at(1).reopenedFrom, std::nullopt);

        // Nothing of it comes back, and nothing is cancelled again, at the next start.
        f.kit.stock->clearFailure(fakes::FakeCall::Order);
        f.kit.clock.advance(60'000);
        f.kit.settle();
        f.kit.dropHost();
        await(f.kit.host().restoreAsync(CancellationToken::none()));
        f.kit.settle();
        EXPECT_EQ(f.only(), nullptr);
        EXPECT_EQ(f.kit.stock->cancelledOrderIds.size(), 1);
        f.kit.dropHost();
    }
}

TEST_F(VenueFiguresFixture, AStoppedReopenWhoseCancelFailsLeavesTheOrderToTheNextStart)
{
    completeThenWithdraw(*this,
                         [this] { kit.stock->failWith(fakes::FakeCall::Order, u"read broke"_s); });
    const std::shared_ptr<EngineTask> task = only();
    ASSERT_NE(task, nullptr);
    kit.stock->failWith(fakes::FakeCall::Cancel, u"cancel broke"_s);
    task->setStatus(EngineTaskStatus::Cancelled, EngineTaskStopReason::UserStopped);
    kit.settle();
    // Tried again after growing waits, until the close gives up.
    for (int i = 0; i < 10; ++i) {
        kit.clock.advance(60'000);
        kit.settle();
    }
    ASSERT_GE(kit.stock->cancelledOrderIds.size(), 2);
    // Stored working: the next start cancels it.
    EXPECT_EQ(kit.store.orders.at(1).status, EngineOrderStatus::Executable);
    const qsizetype tried = kit.stock->cancelledOrderIds.size();
    kit.stock->clearFailure(fakes::FakeCall::Order);
    kit.stock->clearFailure(fakes::FakeCall::Cancel);
    kit.dropHost();
    await(kit.host().restoreAsync(CancellationToken::none()));
    kit.settle();
    EXPECT_EQ(only(), nullptr);
    EXPECT_EQ(kit.stock->cancelledOrderIds.size(), tried + 1);
    EXPECT_TRUE(kit.stock->openOrders.isEmpty());
    EXPECT_EQ(kit.store.orders.at(1).status, EngineOrderStatus::Cancelled);
    expectNothingMatched(*this, *executorOf(*task));
}

TEST_F(VenueFiguresFixture, AReopenIsJournalledAndStoredWithTheSizeTakenBackAlsoAcrossAStop)
{
    struct Case {
        const char* name;
        /// The engine stops while the reopen reads the order, before its journal line.
        bool stopped;
    };
    const Case cases[] = {{"Live", false}, {"StoppedBeforeItsLine", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VenueCase f;
        if (c.stopped) {
            ASSERT_TRUE(stopBeforeTheReopenIsSaid(f));
            await(f.kit.host().restoreAsync(CancellationToken::none()));
            f.kit.settle();
        } else {
            completeThenWithdraw(f);
        }
        const std::shared_ptr<EngineTask> task = f.only();
        expectWorkingAgain(f, task);
        EXPECT_EQ(f.kit.journal.linesOf(u"reopened "_s), QStringList{u"reopened 1 10"_s});
        EXPECT_EQ(f.kit.store.executors.at(1).reopenedFrom, std::nullopt);

        // The stored journal says it too: read back after a restart, the row tells why the
        // task works again, with the size.
        std::vector<EngineJournalEntry> reopened;
        for (const StoredAction& action : f.kit.store.actions)
            if (const std::optional<EngineJournalEntry> e =
                    EngineJournalHistory::fromAction(action);
                e && e->takenBack)
                reopened.push_back(*e);
        ASSERT_EQ(reopened.size(), 1u);
        EXPECT_EQ(reopened[0].kind, EngineJournalKind::Executor);
        EXPECT_EQ(reopened[0].status, u"Active"_s);
        EXPECT_EQ(reopened[0].role, EngineExecutorRole::Enter);
        EXPECT_EQ(reopened[0].takenBack, dec("10"));
        EXPECT_EQ(reopened[0].matched.value_or(Decimal()), Decimal());

        // Journalled once: a later restart says nothing more of it.
        f.kit.dropHost();
        await(f.kit.host().restoreAsync(CancellationToken::none()));
        f.kit.settle();
        EXPECT_EQ(f.kit.journal.linesOf(u"reopened "_s).size(), 1);
        expectCompletedForReal(f, f.only());
        f.kit.dropHost();
    }
}
