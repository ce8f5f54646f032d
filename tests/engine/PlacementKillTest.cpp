// A process killed while its placement is out: the order was recorded before it was sent,
// so the next start looks for it among the open orders instead of placing it again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "base/Logger.h"
#include "common/TestSupport.h"
#include "engine/EngineHost.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/kit/EngineKit.h"
#include "engine/orders/EngineOrder.h"
#include "engine/storage/SqliteEngineStore.h"
#include "engine/tasks/EngineTask.h"
#include "engine/workers/EngineWorker.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;
using fakes::FakeCall;

namespace {

// The parent passes the database path to the child under this name. `runAndKill` sets it and the
// child test reads it, so both sides must use the same name.
constexpr const char* kPathVariable = "VEXLANE_ENGINE_KILL_DB";

// The killed child and the next start both build their host here, with the same stock type and
// currency, so the two runs differ only in what their kit and store hold.
std::unique_ptr<EngineHost> hostOn(EngineKit& kit, IEngineStore& store)
{
    return std::make_unique<EngineHost>(kit.stock, StockType::Polymarket, store, kit.journal,
                                        kit.notifier, Currency::defaultCurrency(), kit.logger,
                                        kit.runtime, kit.catalog());
}

// The engine that the kill test kills. It runs only in the child process the test starts:
// a limit task whose placement the exchange never answers; once the placement is out it
// says so and waits.
TEST(EnginePlacementKillChild, PlacesUntilKilled)
{
    const QString path = qEnvironmentVariable(kPathVariable);
    // A run of the whole test binary reaches this test too. Without the skip it would sit in the
    // hour-long sleep below with nobody to kill it.
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the kill test's child process";
    EngineKit kit;
    kit.limitWorkers = true;
    kit.addMarket(u"M1"_s, {u"R1"_s});
    // The hold is set before the task starts. An answered placement could give the stored order a
    // bet id, and the parent expects that id to be empty.
    kit.stock->hold(FakeCall::Place);
    auto store = await(SqliteEngineStore::openAsync(path, kit.clock));
    const std::unique_ptr<EngineHost> host = hostOn(kit, *store);
    await(host->startAsync(EngineKit::setting(), CancellationToken::none()));
    ASSERT_TRUE(spinUntil([&] { return kit.stock->heldCount(FakeCall::Place) == 1; }));
    // The parent compares a trimmed line with exactly this text. Output to a pipe is buffered, so
    // without the flush the line could stay in this process while it sleeps, and the parent would
    // wait out its 120 seconds.
    std::fputs("engine-kill held\n", stdout);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::hours(1));
}

/// Runs the child on `path` and kills it with SIGKILL once its placement is out.
void runAndKill(const QString& path)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPathVariable), path);
    child.setProcessEnvironment(env);
    // The child is this same test binary, narrowed to one test. The filter must follow the child
    // test's name: if nothing matches, the child exits without the line and the check on `held`
    // fails.
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=EnginePlacementKillChild.PlacesUntilKilled"_s});
    ASSERT_TRUE(child.waitForStarted(10000));
    bool held = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!held && std::chrono::steady_clock::now() < deadline) {
        // Lines already buffered are checked first, since waiting reports only new output. A
        // failed wait means either a quiet second or a finished child, and the process state tells
        // which.
        if (!child.canReadLine() && !child.waitForReadyRead(1000)) {
            if (child.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (child.canReadLine())
            held = held || child.readLine().trimmed() == "engine-kill held";
    }
    // The kill comes before the check on `held`, so a child that never reported is stopped too.
    // Waiting for its exit keeps two processes from having the database open at once.
    child.kill(); // SIGKILL
    child.waitForFinished(10000);
    ASSERT_TRUE(held) << "the child ended before its placement was out: "
                      << child.readAllStandardError().toStdString();
}

} // namespace

TEST(EnginePlacementKill, TheNextStartAdoptsTheOrderOrFailsWithoutPlacingAgain)
{
    for (const bool standing : {true, false}) {
        SCOPED_TRACE(standing ? "standing" : "missing");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"engine.db"_s);
        runAndKill(path);

        EngineKit kit;
        kit.limitWorkers = true;
        kit.addMarket(u"M1"_s, {u"R1"_s});
        if (standing) {
            auto o = std::make_shared<StockOrder>();
            o->id = u"X9"_s;
            o->marketId = u"M1"_s;
            o->runnerId = u"R1"_s;
            o->side = StockSide::Back;
            o->price = dec("0.45");
            o->size = dec("10");
            o->status = StockOrderStatus::Unmatched;
            o->matched = Decimal();
            o->remaining = dec("10");
            kit.stock->openOrders.append(o);
        }
        ScopedLogCapture logs(LogLevel::Info);
        auto store = await(SqliteEngineStore::openAsync(path, kit.clock));
        // This proves the starting point: the child left one pending row with no bet id. Without
        // it, finding no second placement later would show nothing.
        const QList<StoredOrder> before = await(store->loadOrdersAsync(1, {}));
        ASSERT_EQ(before.size(), 1);
        EXPECT_EQ(before[0].betId, QString());
        EXPECT_EQ(before[0].status, EngineOrderStatus::Pending);

        const std::unique_ptr<EngineHost> host = hostOn(kit, *store);
        await(host->restoreAsync(CancellationToken::none()));
        kit.settle();

        // This kit is new, so its list holds only what the second start placed; the child's own
        // placement is not in it.
        EXPECT_TRUE(kit.stock->placedRequests.isEmpty());
        const QList<StoredOrder> after = await(store->loadOrdersAsync(1, {}));
        ASSERT_EQ(after.size(), 1);
        if (standing) {
            ASSERT_EQ(host->tasks().size(), 1);
            const std::shared_ptr<EngineTask> task = host->tasks().first();
            const std::shared_ptr<EngineExecutor> executor =
                *(*task->workers().find(u"M1"_s))->executors().find(EngineExecutorRole::Enter);
            EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
            EXPECT_EQ(executor->currentOrder()->betId(), u"X9"_s);
            // Adoption fills in the existing row: the empty bet id becomes X9 and Pending becomes
            // Executable, with still only one row.
            EXPECT_EQ(after[0].betId, u"X9"_s);
            EXPECT_EQ(after[0].status, EngineOrderStatus::Executable);
        } else {
            EXPECT_TRUE(logs->contains(u"[1][1][1][ReconcileAsync] placement outcome unknown: "
                                       u"check the exchange for an open order"_s));
            EXPECT_TRUE(host->tasks().isEmpty());
            EXPECT_EQ(after[0].betId, QString());
            // The failed task is no longer in the host, so its outcome is read from the store.
            const QList<StoredTask> tasks =
                await(store->loadTasks(StockType::Polymarket, u"fake-account"_s, false, 10));
            ASSERT_EQ(tasks.size(), 1);
            EXPECT_EQ(tasks[0].status, EngineTaskStatus::Failed);
        }
        await(host->disposeAsync());
    }
}
