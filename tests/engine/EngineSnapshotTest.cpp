/*
 * Checks that a snapshot of the host is a detached copy of its tasks, workers and orders. The
 * fixture starts a real task, then sets the worker's executor, orders and profit by hand so that
 * the copied values are known. The tests compare a snapshot with the live objects, change those
 * objects to show that an older snapshot stays as it was, and compare the generation numbers of
 * successive hosts.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "engine/EngineHost.h"
#include "engine/EngineSnapshot.h"
#include "engine/executors/LimitExecutor.h"
#include "engine/kit/EngineKit.h"
#include "engine/orders/EngineOrder.h"
#include "engine/tasks/EngineTask.h"
#include "engine/workers/EngineWorker.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;

namespace {

/// One running limit task on M1/R1 whose worker has an entering executor with two orders.
struct SnapshotFixture : ::testing::Test {
    EngineKit kit;
    StockMarketPtr market = kit.addMarket(u"M1"_s, {u"R1"_s});
    std::shared_ptr<EngineTask> task;
    std::shared_ptr<EngineWorker> worker;
    std::shared_ptr<LimitExecutor> executor;
    std::shared_ptr<EngineOrder> first;
    std::shared_ptr<EngineOrder> second;

    // The order of steps matters: the worker exists only once the task has started, the executor
    // needs the worker, and the orders need the executor.
    void SetUp() override
    {
        auto setting = EngineKit::setting();
        setting->name = u"Snap"_s;
        setting->side = StockSide::Lay;
        task = await(kit.host().startAsync(setting, CancellationToken::none()));
        kit.settle();
        worker = *task->workers().find(u"M1"_s);
        // A value other than zero, so a snapshot that failed to copy it would be noticed.
        worker->pnl = dec("1.5");

        executor = std::make_shared<LimitExecutor>(*worker);
        executor->setId(3);
        executor->setRole(EngineExecutorRole::Enter);
        executor->side = StockSide::Lay;
        worker->setExecutor(EngineExecutorRole::Enter, executor);
        first = order(dec("0.4"), dec("10"), EngineOrderStatus::Rejected);
        first->error = u"too small"_s;
        // The rejected order goes in through addOrder and the executable one below through adopt.
        // The snapshot has to list both, in this order.
        executor->addOrder(first);
        second = order(dec("0.45"), dec("20"), EngineOrderStatus::Executable);
        second->sizeMatched = dec("5");
        executor->adopt(second);
    }

    // Builds an order for the fixture's executor but does not add it; the caller decides how it is
    // attached. It can be called only after executor has been set.
    std::shared_ptr<EngineOrder> order(Decimal price, Decimal size, EngineOrderStatus status)
    {
        auto o = EngineOrder::make(*executor);
        o->price = price;
        o->size = size;
        o->status = status;
        return o;
    }
};

} // namespace

TEST_F(SnapshotFixture, HoldsTheLiveValues)
{
    const EngineSnapshot s = kit.host().snapshot();

    EXPECT_NE(s.generation, 0u);
    EXPECT_EQ(s.generation, kit.host().generation());
    ASSERT_EQ(s.tasks.size(), 1u);
    const TaskSnapshot& t = s.tasks[0];
    EXPECT_EQ(t.id, task->id);
    EXPECT_EQ(t.name, u"Snap");
    EXPECT_EQ(t.type, EngineTaskType::Limit);
    EXPECT_EQ(t.status, EngineTaskStatus::Active);
    EXPECT_EQ(t.stopReason, EngineTaskStopReason::None);
    const auto* setting = dynamic_cast<const LimitTaskSetting*>(t.setting.get());
    ASSERT_NE(setting, nullptr);
    // The setting must be a separate object with equal content. Casting to the base type compares
    // the two addresses as the same pointer type, and the next line compares the values.
    EXPECT_NE(static_cast<const EngineTaskSetting*>(setting), &task->baseSetting());
    EXPECT_EQ(*setting, dynamic_cast<const LimitTaskSetting&>(task->baseSetting()));
    EXPECT_EQ(setting->side, StockSide::Lay);

    ASSERT_EQ(t.workers.size(), 1u);
    const WorkerSnapshot& w = t.workers[0];
    EXPECT_EQ(w.id, worker->id);
    EXPECT_EQ(w.taskId, task->id);
    EXPECT_EQ(w.marketRowId, worker->marketRowId);
    EXPECT_NE(w.marketRowId, 0);
    EXPECT_EQ(w.marketId, u"M1");
    EXPECT_EQ(w.scope.marketId, u"M1");
    EXPECT_EQ(w.scope.runnerId, u"R1");
    EXPECT_EQ(w.scope.runnerName, u"Runner R1");
    EXPECT_EQ(w.status, worker->status());
    EXPECT_EQ(w.reason, worker->reason());
    EXPECT_EQ(w.marketStatus, worker->marketStatus());
    EXPECT_EQ(w.inPlay, worker->inPlay());
    EXPECT_EQ(w.pnl, dec("1.5"));

    ASSERT_EQ(w.orders.size(), 2u);
    const OrderSnapshot& a = w.orders[0];
    const OrderSnapshot& b = w.orders[1];
    EXPECT_NE(a.key, b.key);
    EXPECT_EQ(a.key, first->key());
    EXPECT_EQ(a.workerId, worker->id);
    EXPECT_EQ(a.role, EngineExecutorRole::Enter);
    EXPECT_EQ(a.side, StockSide::Lay);
    // The clock has not moved since the orders were made in SetUp, so the present time is also
    // their time.
    EXPECT_EQ(a.placedAt, kit.clock.utcNow().toMSecsSinceEpoch());
    EXPECT_EQ(a.price, dec("0.4"));
    EXPECT_EQ(a.size, dec("10"));
    // Nothing was ever matched on this order, and that is reported as no value, not as zero.
    EXPECT_EQ(a.matched, std::nullopt);
    EXPECT_EQ(a.status, EngineOrderStatus::Rejected);
    EXPECT_EQ(a.error, u"too small"_s);
    EXPECT_EQ(b.key, second->key());
    EXPECT_EQ(b.price, dec("0.45"));
    EXPECT_EQ(b.matched, dec("5"));
    EXPECT_EQ(b.status, EngineOrderStatus::Executable);
    EXPECT_EQ(b.error, std::nullopt);
}

TEST_F(SnapshotFixture, ATakenSnapshotDoesNotFollowTheEngine)
{
    const EngineSnapshot before = kit.host().snapshot();
    // A second copy, taken before any change, serves as the reference for the snapshot below.
    const WorkerSnapshot workerBefore = before.tasks.at(0).workers.at(0);

    second->status = EngineOrderStatus::Completed;
    second->sizeMatched = dec("20");
    worker->pnl = dec("-2");
    // Adds a third order, so a snapshot that shared the live list would show three entries instead
    // of two.
    executor->adopt(order(dec("0.5"), dec("1"), EngineOrderStatus::Placing));
    market->state = StockMarketState::Closed;
    kit.clock.advance(5000);
    kit.settle();
    // Makes sure that the engine really moved on; without this the unchanged snapshot would prove
    // nothing.
    ASSERT_EQ(task->status(), EngineTaskStatus::Completed);

    EXPECT_EQ(before.tasks.at(0).status, EngineTaskStatus::Active);
    EXPECT_EQ(before.tasks.at(0).workers.at(0), workerBefore);
    EXPECT_EQ(workerBefore.status, EngineWorkerStatus::Active);
    EXPECT_EQ(workerBefore.pnl, dec("1.5"));
    ASSERT_EQ(workerBefore.orders.size(), 2u);
    EXPECT_EQ(workerBefore.orders[1].status, EngineOrderStatus::Executable);
    EXPECT_EQ(workerBefore.orders[1].matched, dec("5"));

    const EngineSnapshot after = kit.host().snapshot();
    // The generation belongs to the host and not to the snapshot, so it stays the same while the
    // content changes.
    EXPECT_EQ(after.generation, before.generation);
    EXPECT_TRUE(after.tasks.empty()); // the completed task is no longer tracked
}

// After dropHost the kit makes a new host on the next use. A reader can therefore tell by the
// generation that ids and keys come from another host.
TEST_F(SnapshotFixture, EveryHostHasItsOwnGeneration)
{
    const quint64 one = kit.host().snapshot().generation;
    kit.dropHost();
    const quint64 two = kit.host().snapshot().generation;
    kit.dropHost();
    const quint64 three = kit.host().generation();
    EXPECT_NE(one, two);
    EXPECT_NE(two, three);
    // Comparing neighbours alone would accept a number that alternates, such as 1, 2, 1.
    EXPECT_NE(one, three);
}
