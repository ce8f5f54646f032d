/*
 * Runs an engine host against in-memory fakes and checks what starts, restores, failed launches
 * and disposals leave behind. A test drives the host through awaited calls, usually lets the kit
 * settle, then compares places that have to agree: the stored task and worker rows, the host's
 * task list, the poller's reference count for a market and the activity counter. The store and the
 * fake stock belong to the kit and outlast a dropped host, which is how a restart is played out.
 * Tests with several cases build a new kit for each, so rows from one case cannot reach the next.
 */
#include <gtest/gtest.h>

#include "base/Error.h"
#include "base/Logger.h"
#include "common/TestSupport.h"
#include "engine/EngineHost.h"
#include "engine/executors/EngineExecutorOf.h"
#include "engine/kit/EngineKit.h"
#include "engine/markets/InstrumentManager.h"
#include "engine/markets/MarketFeed.h"
#include "engine/markets/MarketStatePoller.h"
#include "engine/tasks/EngineTask.h"
#include "engine/tasks/EngineTaskSettings.h"
#include "engine/workers/EngineWorker.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;
using fakes::FakeCall;

namespace {

// The row starts out active, so a test that later finds isActive false knows that the host cleared
// it. The setting is passed as raw text, which lets a case store text that does not fit its type.
StoredTask taskRow(qint64 id, EngineTaskType type, const QString& setting)
{
    StoredTask row;
    row.id = id;
    row.stock = StockType::Polymarket;
    row.account = u"fake-account"_s;
    row.type = type;
    row.name = u"Stored"_s;
    row.isActive = true;
    row.setting = setting;
    return row;
}

/// An executor whose engine-stop shutdown fails; everything else is the limit executor's.
class FailingShutdownExecutor final : public EngineExecutorOf<EngineExecutorSetting> {
public:
    explicit FailingShutdownExecutor(EngineWorker& worker) : EngineExecutorOf(worker) {}
    // Lets the test prove that a failing shutdown is tried once and not repeated.
    int shutdowns = 0;
    EngineExecutorType type() const override { return EngineExecutorType::Limit; }
    QCoro::Task<void> processAsync(CancellationToken) override { co_return; }
    QCoro::Task<void> shutdownAsync() override
    {
        ++shutdowns;
        // Thrown inside a coroutine, so the exception is kept in the returned task and comes out
        // where that task is awaited, not at the call.
        throw IOException(u"shutdown broke"_s);
        // Never reached, but its presence makes this function a coroutine. Without it the throw
        // would leave straight from the call, before there is a task to await.
        co_return;
    }
};

// GoogleTest builds a new fixture for each test, so every test begins with an empty store and one
// open market, M1.
struct HostFixture : ::testing::Test {
    EngineKit kit;
    // Must stay below kit: members are initialised in declaration order, and this initialiser
    // already uses the kit.
    StockMarketPtr market = kit.addMarket(u"M1"_s, {u"R1"_s, u"R2"_s});

    // Waits until the launch has ended and returns its task. An exception from the launch passes
    // through await to the caller, and the tests for refused and broken launches rely on that. The
    // default setting leads to a worker on M1 with runner R1.
    std::shared_ptr<EngineTask>
    start(std::shared_ptr<LimitTaskSetting> setting = EngineKit::setting())
    {
        return await(kit.host().startAsync(std::move(setting), CancellationToken::none()));
    }
    void restore() { await(kit.host().restoreAsync(CancellationToken::none())); }
};

} // namespace

// The constructor itself has to refuse the adapter, and it must do so without leaving signal
// connections on a stock object that outlives the attempt.
TEST_F(HostFixture, AnAdapterWithoutAnAccountCannotHostAnEngine)
{
    auto stock = std::make_shared<StockAdapter<fakes::FakeStock>>(); // never logged in
    try {
        EngineHost host(stock, StockType::Polymarket, kit.store, kit.journal, kit.notifier,
                        Currency::defaultCurrency(), kit.logger, kit.runtime, kit.catalog());
        FAIL() << "built";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"The engine needs a logged-in account"_s);
    }
    // QObject::disconnect returns false when there was nothing to disconnect, so false proves that
    // the refused host left no connection on this signal.
    EXPECT_FALSE(QObject::disconnect(stock.get(), &IStock::priceUpdated, nullptr, nullptr));
    EXPECT_FALSE(QObject::disconnect(stock.get(), &IStock::orderUpdated, nullptr, nullptr));
}

// Follows one task through its whole life: the start creates rows, a subscription and a polling
// reference, and the closing market takes the task, the reference and the instrument away again.
TEST_F(HostFixture, AStartStoresTheTaskAndRunsItsWorker)
{
    const std::shared_ptr<EngineTask> task = start();
    kit.settle();

    EXPECT_EQ(task->id, 1);
    EXPECT_EQ(task->status(), EngineTaskStatus::Active);
    EXPECT_EQ(kit.host().tasks(), QList<std::shared_ptr<EngineTask>>{task});
    ASSERT_EQ(task->workers().size(), 1);
    // The size check above has to be an ASSERT, because dereferencing the result of find on an
    // empty map would be undefined.
    const std::shared_ptr<EngineWorker> worker = *task->workers().find(u"M1"_s);
    EXPECT_EQ(worker->id, 1);
    EXPECT_EQ(worker->marketRowId, 1);
    const StoredWorker& row = kit.store.workers.at(1);
    EXPECT_EQ(row.taskId, 1);
    EXPECT_TRUE(row.isActive);
    // The scope is stored as JSON text. Matching fragments keeps this test independent of the
    // other members and their order, which the JSON tests pin down.
    EXPECT_TRUE(row.scope.contains(u"\"RunnerId\":\"R1\""_s));
    EXPECT_TRUE(row.scope.contains(u"\"RunnerName\":\"Runner R1\""_s));
    EXPECT_EQ(kit.stock->subscribedMarkets, QStringList{u"M1"_s});
    EXPECT_EQ(kit.host().feed().poller().refs(u"M1"_s), 1);
    EXPECT_EQ(kit.journal.lines.first(), u"worker 1 Active"_s);
    EXPECT_GE(kit.probe->steps, 1);
    EXPECT_TRUE(kit.activity.isIdle());

    // The market closes: the worker completes, is released, and the task completes.
    market->state = StockMarketState::Closed;
    // The state was changed on the fake alone and nothing told the host. Moving the clock and
    // settling is what lets the host notice the change.
    kit.clock.advance(5000);
    kit.settle();
    EXPECT_EQ(worker->status(), EngineWorkerStatus::Completed);
    EXPECT_EQ(task->status(), EngineTaskStatus::Completed);
    EXPECT_TRUE(kit.host().tasks().isEmpty());
    EXPECT_EQ(kit.host().feed().poller().refs(u"M1"_s), 0);
    EXPECT_TRUE(kit.host().instruments().markets().isEmpty());
    // The row is kept after completion and only its active flag is cleared, so at(1) still finds
    // it.
    EXPECT_FALSE(kit.store.tasks.at(1).isActive);
    EXPECT_TRUE(kit.activity.isIdle());
}

// A missing market or runner is an ordinary outcome, not an exception: start returns a task that
// has already failed. No settling is needed before the checks, and no worker row is ever written.
TEST_F(HostFixture, AStartOnAMissingMarketOrRunnerFailsTheTask)
{
    // M1 exists but has only R1 and R2, so the lookup fails on the runner. The next start fails
    // earlier, on a market that was never added.
    const std::shared_ptr<EngineTask> noRunner = start(EngineKit::setting(u"M1"_s, u"R9"_s));
    const std::shared_ptr<EngineTask> noMarket = start(EngineKit::setting(u"M9"_s, u"R1"_s));

    for (const std::shared_ptr<EngineTask>& task : {noRunner, noMarket}) {
        EXPECT_EQ(task->status(), EngineTaskStatus::Failed);
        EXPECT_EQ(task->stopReason(), EngineTaskStopReason::Error);
        EXPECT_TRUE(task->workers().isEmpty());
        EXPECT_FALSE(kit.store.tasks.at(task->id).isActive);
    }
    EXPECT_TRUE(kit.store.workers.empty());
    EXPECT_TRUE(kit.host().tasks().isEmpty());
}

TEST_F(HostFixture, StartRefusesUnsupportedSettingsBeforeStoringAnything)
{
    auto badSide = EngineKit::setting();
    // The cast makes a side value that the host does not support, and the number comes back in the
    // message.
    badSide->side = StockSide(7);
    try {
        start(badSide);
        FAIL() << "started";
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.message(), u"Unsupported side 7 (Parameter 'setting')"_s);
    }
    // An empty store shows that the setting is checked before the insert. A launch that fails
    // later does leave a Failed row behind.
    EXPECT_TRUE(kit.store.tasks.empty());
    EXPECT_TRUE(kit.host().tasks().isEmpty());
}

// Restoring has to cope with rows it cannot use: the call still returns normally, and the problem
// shows up only in the log and, for a task without workers, in its row.
TEST_F(HostFixture, RestoreHandlesEachStoredTaskOnItsOwn)
{
    const QString limit = EngineTaskSettings::serialize(*EngineKit::setting());
    // The logs member holds the complete expected list of messages in order. An empty exception
    // means that no exception text is compared.
    struct Case {
        const char* name;
        std::vector<StoredTask> rows;
        QStringList logs;
        QString exception;
    };
    // NoWorkers has a readable setting, so the task is built, fails for want of workers and is
    // still reported as restored with 0. PingPong and NullSetting yield no usable setting, so they
    // stop after a single message and their rows are not touched.
    const Case cases[] = {
        {"NoTasks", {}, {}, {}},
        {"NoWorkers",
         {taskRow(5, EngineTaskType::Limit, limit)},
         {u"[5] task Failed Error"_s, u"[Engine] Task 5 restored with 0 worker(s)"_s},
         {}},
        {"PingPong",
         {taskRow(6, EngineTaskType::PingPong, limit)},
         {u"[Engine] Task 6 could not be restored"_s},
         u"ArgumentOutOfRangeException: Unsupported task type (Parameter 'type')\n"
         u"Actual value was PingPong."_s},
        {"NullSetting",
         {taskRow(8, EngineTaskType::Limit, u"null"_s)},
         {u"[Engine] Task 8 could not be restored"_s},
         u"InvalidOperationException: A Limit task has no setting"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second pass repeats the case with a new kit and the same rows, so the result cannot
        // depend on anything an earlier host left in the process.
        for (int start = 0; start < 2; ++start) {
            EngineKit k;
            for (const StoredTask& row : c.rows)
                k.store.tasks.emplace(row.id, row);
            const std::map<qint64, StoredTask> before = k.store.tasks;
            ScopedLogCapture logs(LogLevel::Info);

            await(k.host().restoreAsync(CancellationToken::none()));

            EXPECT_EQ(logs->messages(), c.logs);
            if (!c.exception.isEmpty()) {
                EXPECT_EQ(logs->records().back().exception, c.exception);
            }
            EXPECT_TRUE(k.host().tasks().isEmpty());
            // Exactly one message marks the two skipped cases. NoTasks logs nothing, and NoWorkers
            // logs two messages and does change its row.
            if (c.logs.size() == 1) { // skipped rows stay as they were
                EXPECT_EQ(k.store.tasks, before);
            }
        }
    }
}

// Disposal is not a stop: it ends the running work but leaves the rows as a restart needs them.
TEST_F(HostFixture, DisposalKeepsRowsActiveAndANewHostRestoresThem)
{
    const std::shared_ptr<EngineTask> task = start();
    kit.settle();
    kit.dropHost();

    // Had disposal cleared this flag or settled the status, the next host would have nothing to
    // resume.
    EXPECT_TRUE(kit.store.tasks.at(1).isActive);
    EXPECT_EQ(kit.store.tasks.at(1).status, EngineTaskStatus::Active);
    EXPECT_TRUE(kit.store.workers.at(1).isActive);
    EXPECT_TRUE(kit.activity.isIdle());

    // Capturing starts after the first host is gone, so its messages cannot satisfy the check
    // below.
    ScopedLogCapture logs(LogLevel::Info);
    restore();
    kit.settle();

    ASSERT_EQ(kit.host().tasks().size(), 1);
    const std::shared_ptr<EngineTask> restored = kit.host().tasks().first();
    EXPECT_EQ(restored->id, 1);
    EXPECT_TRUE(logs->messages().contains(u"[Engine] Task 1 restored with 1 worker(s)"_s));
    const std::shared_ptr<EngineWorker> worker = *restored->workers().find(u"M1"_s);
    // Still id 1, so the stored worker was resumed and no second one was created in its place.
    EXPECT_EQ(worker->id, 1);
    EXPECT_EQ(worker->status(), EngineWorkerStatus::Active);
    EXPECT_EQ(kit.host().feed().poller().refs(u"M1"_s), 1);
    // The fake's list keeps growing across hosts: one entry comes from the first start and one
    // from the restore. The poller reference above is 1, not 2, because the new host counts from
    // zero.
    EXPECT_EQ(kit.stock->subscribedMarkets, (QStringList{u"M1"_s, u"M1"_s}));
    EXPECT_TRUE(kit.activity.isIdle());
}

// A market that has vanished and one that has closed must end the same way when a worker is
// resumed. In a running worker a closing market means Completed, but here it means Failed.
TEST_F(HostFixture, AResumedWorkerWhoseMarketIsGoneOrClosedFails)
{
    for (const bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "Gone" : "Closed");
        EngineKit k;
        StockMarketPtr m = k.addMarket(u"M1"_s, {u"R1"_s});
        await(k.host().startAsync(EngineKit::setting(), CancellationToken::none()));
        k.settle();
        k.dropHost();
        // Both changes happen while no host exists, so the new host can find out only through its
        // own market read during the restore.
        if (gone)
            k.stock->markets.clear();
        else
            m->state = StockMarketState::Closed;

        await(k.host().restoreAsync(CancellationToken::none()));
        k.settle();

        const StoredWorker& worker = k.store.workers.at(1);
        EXPECT_EQ(worker.status, EngineWorkerStatus::Failed);
        EXPECT_EQ(worker.reason, EngineWorkerReason::MarketClosed);
        EXPECT_FALSE(worker.isActive);
        // The only worker failed, so the task settles as Failed too, with Error as its stop
        // reason.
        EXPECT_EQ(k.store.tasks.at(1).status, EngineTaskStatus::Failed);
        EXPECT_EQ(k.store.tasks.at(1).stopReason, EngineTaskStopReason::Error);
        EXPECT_TRUE(k.host().tasks().isEmpty());
        EXPECT_EQ(k.host().feed().poller().refs(u"M1"_s), 0);
        EXPECT_TRUE(k.activity.isIdle());
    }
}

// Both tasks share M1, so cleaning up after the broken launch must release just its own hold on
// the market and not the one the first task needs.
TEST_F(HostFixture, ALaunchThatThrowsFailsTheTaskAndLeavesOtherWorkersWatching)
{
    const std::shared_ptr<EngineTask> running = start();
    kit.settle();
    // Set only after the first worker is running, so the second launch is the one that breaks.
    kit.probe->initError = u"init broke"_s;

    try {
        start();
        FAIL() << "started";
    } catch (const IOException& e) {
        EXPECT_EQ(e.message(), u"init broke"_s);
    }
    kit.settle();

    // Although start threw, row 2 had already been stored. It has to end inactive, or a later
    // restore would pick it up.
    const StoredTask& failed = kit.store.tasks.at(2);
    EXPECT_EQ(failed.status, EngineTaskStatus::Failed);
    EXPECT_EQ(failed.stopReason, EngineTaskStopReason::Error);
    EXPECT_FALSE(failed.isActive);
    const StoredWorker& worker = kit.store.workers.at(2);
    EXPECT_EQ(worker.status, EngineWorkerStatus::Failed);
    EXPECT_FALSE(worker.isActive);
    EXPECT_EQ(kit.host().tasks(), QList<std::shared_ptr<EngineTask>>{running});
    // The first task's worker still has its market and its polling.
    EXPECT_EQ(kit.host().feed().poller().refs(u"M1"_s), 1);
    // One listener is the first worker's. Two would mean that the failed worker was never
    // detached, and zero that the cleanup took too much.
    EXPECT_EQ(kit.host().instruments().find(u"M1"_s)->listeners().size(), 1);
    EXPECT_TRUE(kit.activity.isIdle());

    // A failed market read fails the launch the same way, before any worker exists.
    kit.probe->initError.reset();
    kit.stock->failWith(FakeCall::Market, u"read broke"_s);
    // The fake's read error reaches the caller as InvalidOperationException, unlike the
    // IOException from the broken init above.
    EXPECT_THROW(start(), InvalidOperationException);
    EXPECT_EQ(kit.store.tasks.at(3).status, EngineTaskStatus::Failed);
    EXPECT_FALSE(kit.store.tasks.at(3).isActive);
}

// One failing executor must not keep the other worker from being shut down and saved. The error is
// held back until everything has ended and is then thrown to the caller of disposeAsync.
TEST_F(HostFixture, DisposalShutsEverythingDownAndRethrowsTheFirstFailure)
{
    kit.addMarket(u"M2"_s, {u"R1"_s});
    const std::shared_ptr<EngineTask> first = start();
    const std::shared_ptr<EngineTask> second = start(EngineKit::setting(u"M2"_s, u"R1"_s));
    kit.settle();
    const std::shared_ptr<EngineWorker> firstWorker = *first->workers().find(u"M1"_s);
    const std::shared_ptr<EngineWorker> secondWorker = *second->workers().find(u"M2"_s);
    auto failing = std::make_shared<FailingShutdownExecutor>(*firstWorker);
    firstWorker->setExecutor(EngineExecutorRole::Enter, failing);
    // Taken after settling, so saves from the two starts are not counted as work done by the
    // disposal.
    const size_t saves = kit.store.workerSaves.size();

    try {
        await(kit.host().disposeAsync());
        FAIL() << "disposed";
    } catch (const IOException& e) {
        EXPECT_EQ(e.message(), u"shutdown broke"_s);
    }
    kit.settle();

    EXPECT_EQ(failing->shutdowns, 1);
    EXPECT_EQ(kit.store.workerSaves.size(), saves + 1); // the second worker was still saved
    // The worker whose shutdown threw is halted as well, so the failure does not leave it running.
    EXPECT_TRUE(firstWorker->halted());
    EXPECT_TRUE(secondWorker->halted());
    EXPECT_TRUE(kit.host().tasks().isEmpty());
    EXPECT_EQ(kit.host().feed().poller().refs(u"M1"_s), 0);
    EXPECT_EQ(kit.host().feed().poller().refs(u"M2"_s), 0);
    EXPECT_FALSE(QObject::disconnect(kit.stock.get(), &IStock::priceUpdated, nullptr, nullptr));
    // The task keeps its Active status even though disposal failed, which matches the rule that
    // disposal never settles a task.
    EXPECT_EQ(first->status(), EngineTaskStatus::Active);
    EXPECT_TRUE(kit.activity.isIdle());
}

// Covers a process that ended after its workers had finished but before the task row was settled.
// The restore derives the task's status from the worker rows alone.
TEST_F(HostFixture, ATaskWhoseWorkersFinishedBeforeARestartSettlesFromThem)
{
    const QString limit = EngineTaskSettings::serialize(*EngineKit::setting());
    struct Case {
        const char* name;
        std::vector<EngineWorkerStatus> finished;
        EngineTaskStatus status;
    };
    // One completed worker is enough: Failed followed by Completed gives Completed. With no
    // completed worker these cases give Cancelled or Failed, and no workers at all counts as
    // Failed.
    const Case cases[] = {
        {"Completed", {EngineWorkerStatus::Completed}, EngineTaskStatus::Completed},
        {"FailedThenCompleted",
         {EngineWorkerStatus::Failed, EngineWorkerStatus::Completed},
         EngineTaskStatus::Completed},
        {"Cancelled", {EngineWorkerStatus::Cancelled}, EngineTaskStatus::Cancelled},
        {"Failed", {EngineWorkerStatus::Failed}, EngineTaskStatus::Failed},
        {"NoWorkers", {}, EngineTaskStatus::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineKit k;
        k.store.tasks.emplace(5, taskRow(5, EngineTaskType::Limit, limit));
        qint64 id = 0;
        for (const EngineWorkerStatus status : c.finished) {
            StoredWorker row;
            row.id = ++id;
            row.taskId = 5;
            row.marketId = u"M1"_s;
            row.status = status;
            // An inactive row is already finished, so it only feeds the task's result and is not
            // launched again. The check on placedRequests below confirms that no order went out.
            row.isActive = false;
            row.scope = u"{}"_s;
            row.setting = u"{}"_s;
            k.store.workers.emplace(row.id, row);
        }

        await(k.host().restoreAsync(CancellationToken::none()));

        EXPECT_EQ(k.store.tasks.at(5).status, c.status);
        EXPECT_FALSE(k.store.tasks.at(5).isActive);
        EXPECT_TRUE(k.host().tasks().isEmpty());
        EXPECT_TRUE(k.stock->placedRequests.isEmpty());
    }
}

TEST_F(HostFixture, ReadsEndingAfterTheHostIsGoneGiveTheirUnitBackToALiveCounter)
{
    // The host makes its own activity: a poll read and a live-time save still under way
    // when it is destroyed hold that counter until they end.
    auto host = std::make_unique<EngineHost>(kit.stock, StockType::Polymarket, kit.store,
                                             kit.journal, kit.notifier, Currency::defaultCurrency(),
                                             kit.logger, std::nullopt, kit.catalog());
    // A weak pointer lets the test watch the counter without keeping it alive, which a shared one
    // would do and so hide an early release.
    const std::weak_ptr<EngineActivity> activity = host->workerContext().activityOwner;
    ASSERT_FALSE(activity.expired());
    // Done before any hold is set, so this call can finish at once and is not part of the count
    // below.
    await(host->instruments().getAsync(market, CancellationToken::none()));

    kit.stock->hold(FakeCall::Market);
    await(host->feed().watchAsync(u"M1"_s, CancellationToken::none()));
    kit.store.hold(MemoryEngineStore::Op::SaveMarket);
    // Going in play is what starts the save of the live time, and that save then waits in the
    // store.
    market->inPlay = true;
    host->instruments().onMarketUpdated(market);
    ASSERT_EQ(kit.stock->heldCount(FakeCall::Market), 1);
    ASSERT_EQ(kit.store.heldCount(MemoryEngineStore::Op::SaveMarket), 1);
    // One unit belongs to the held poll read and one to the held save. The pointer from lock() is
    // temporary and is gone after this statement.
    EXPECT_EQ(activity.lock()->count(), 2);

    host.reset();
    EXPECT_FALSE(activity.expired());
    kit.settle(); // the poll read ends, cancelled
    kit.stock->release(FakeCall::Market);
    ASSERT_FALSE(activity.expired());
    // The poll read has given back its unit, 2 - 1 = 1, and the save still holds the other. The
    // counter is therefore alive although its host is not.
    EXPECT_EQ(activity.lock()->count(), 1);

    kit.store.release(MemoryEngineStore::Op::SaveMarket);
    kit.settle();
    EXPECT_TRUE(activity.expired());
    // The save ran to its end after the host was destroyed, so the live time is not lost.
    EXPECT_TRUE(kit.store.markets.at(1).liveAt.has_value());
}
