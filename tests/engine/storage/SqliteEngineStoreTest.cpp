/*
 * Runs the SQLite store on a temporary database and checks what it keeps, lists, refuses and
 * reports. Tests build rows with small helpers, pass them through the store and look at what its
 * loads return or at the columns over a separate connection. An awaited add gives back the row id
 * that later rows refer to. Books and actions are queued instead and reach the file once the fake
 * clock has moved a second, or when a load, a drain, a close or the store's destruction hands them
 * over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QSysInfo>

#include "EngineStoreTestSupport.h"
#include "base/async/AsyncProbe.h"
#include "engine/actions/EngineActionType.h"
#include "engine/markets/EngineMarketStatus.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using test::dec;
using test::StoreFixture;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The flag sets both isActive and a matching status, Active or Completed; tests that need another
// pairing overwrite the status afterwards. The id is left for the caller to fill in from the add,
// so that whole rows can be compared.
StoredTask taskRow(const QString& account, const QString& name, bool active = true,
                   StockType stock = StockType::Polymarket)
{
    StoredTask t;
    t.stock = stock;
    t.account = account;
    t.type = EngineTaskType::Limit;
    t.name = name;
    t.isActive = active;
    t.status = active ? EngineTaskStatus::Active : EngineTaskStatus::Completed;
    t.setting = u"{}"_s;
    t.dateCreated = utc(2026, 1, 2, 3, 4, 5);
    return t;
}

// A marketRowId of 0 means that the worker has no market row. The id is left unset, which matters
// to the test of writes without a row id.
StoredWorker workerRow(qint64 taskId, qint64 marketRowId = 0)
{
    StoredWorker w;
    w.taskId = taskId;
    w.marketRowId = marketRowId;
    w.marketId = u"m1"_s;
    w.isActive = true;
    w.pnl = dec("0.00");
    w.scope = u"{}"_s;
    w.setting = uR"({"Phase":0})"_s;
    return w;
}

// Each runner is given as id, title and sort order. Saving two markets with the same marketId
// addresses the same row.
StoredMarket marketRow(const QString& marketId)
{
    StoredMarket m;
    m.stock = StockType::Polymarket;
    m.marketId = marketId;
    m.name = u"Winner"_s;
    m.eventId = u"e1"_s;
    m.eventName = u"Final"_s;
    m.state = StockMarketState::Open;
    m.runners = {{u"r1"_s, u"Yes"_s, 0}, {u"r2"_s, u"No"_s, 1}};
    return m;
}

// The publish time also serves as the received time and as the mark by which tests recognise a row
// after loading.
StoredBook bookRow(qint64 market, const QString& runner, qint64 publish)
{
    StoredBook b;
    b.stockMarketId = market;
    b.runnerId = runner;
    b.timePublish = publish;
    b.timeReceived = publish;
    b.backPrice = dec("0.55");
    b.backSize = dec("120");
    b.layPrice = dec("0.56");
    b.laySize = dec("80.5");
    b.state = 1;
    return b;
}

// The optional fields stay unset, and so does taskId, which a load fills in from the worker's
// task. Tests use the time to tell the rows apart.
StoredAction actionRow(qint64 market, qint64 worker, qint64 time)
{
    StoredAction a;
    a.time = time;
    a.stockMarketId = market;
    a.workerId = worker;
    a.runnerId = u"r1"_s;
    a.actionType = 100;
    a.marketState = 2;
    return a;
}

/// A store with one market, one task and one worker on it, for rows that need them.
struct Seeded {
    // Members are destroyed in reverse order, so the store goes before the folder and the clock it
    // works with. Keep the fixture declared first.
    StoreFixture f;
    std::unique_ptr<SqliteEngineStore> store;
    qint64 market = 0;
    qint64 task = 0;
    qint64 worker = 0;

    explicit Seeded(SqliteEngineStore::Options options = {})
    {
        // The order matters: the worker needs the ids that the market and task adds return. In a
        // fresh file these first rows get the id 1, on which some expected texts below rely.
        store = f.open(std::move(options));
        market = test::await(store->saveMarketAsync(marketRow(u"m1"_s), {}));
        task = test::await(store->addTaskAsync(taskRow(u"acc"_s, u"t"_s), {}));
        worker = test::await(store->addWorkerAsync(workerRow(task, market), {}));
    }
    // Counts over a fresh connection, which sees only committed rows. That is how tests tell a
    // queued row from a written one.
    qint64 count(std::string_view sql) const { return test::scalar(f.path(), sql); }
};

// ---- tasks, workers, markets ----

TEST(SqliteEngineStore, TaskListsAreTheNewestOldestFirst)
{
    StoreFixture f;
    auto store = f.open();
    // 250 tasks of the account, every third finished, and others' tasks in between.
    for (int i = 1; i <= 250; ++i) {
        // Multiples of 3 are added as finished, which makes 83 finished and 167 active tasks.
        test::await(store->addTaskAsync(taskRow(u"acc"_s, QString::number(i), i % 3 != 0), {}));
        // At 50, 100, 150, 200 and 250 a task of another account and one of another stock take up
        // ids in between. A limit applied before the filter would count them and return too few
        // rows.
        if (i % 50 == 0) {
            test::await(store->addTaskAsync(taskRow(u"other"_s, u"x"_s), {}));
            test::await(
                store->addTaskAsync(taskRow(u"acc"_s, u"y"_s, true, StockType::Betfair), {}));
        }
    }
    struct Case {
        const char* name;
        bool activeOnly;
        qint32 limit;
        QStringList expectedNames;
    };
    QStringList newest100;
    for (int i = 151; i <= 250; ++i)
        newest100.append(QString::number(i));
    // Counting down from 250 without the multiples of 3, the hundredth name is 101. If the limit
    // were applied before the active filter, only the 67 active ones of 151 to 250 would come
    // back.
    QStringList activeNewest100;
    for (int i = 250; activeNewest100.size() < 100; --i)
        if (i % 3 != 0)
            activeNewest100.prepend(QString::number(i));
    // These are 167 names, and the largest possible limit must not cut the list.
    QStringList allActive;
    for (int i = 1; i <= 250; ++i)
        if (i % 3 != 0)
            allActive.append(QString::number(i));
    const Case cases[] = {
        {"Newest100", false, 100, newest100},
        {"ActiveOnlyBeforeTheLimit", true, 100, activeNewest100},
        {"AllActive", true, std::numeric_limits<qint32>::max(), allActive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<StoredTask> tasks =
            test::await(store->loadTasks(StockType::Polymarket, u"acc"_s, c.activeOnly, c.limit));
        QStringList names;
        qint64 lastId = 0;
        for (const StoredTask& t : tasks) {
            names.append(t.name);
            // Ids have to rise strictly, which proves the oldest-first order by row and rules out
            // duplicates.
            EXPECT_GT(t.id, lastId);
            lastId = t.id;
        }
        EXPECT_EQ(names, c.expectedNames);
    }
    // The form without flag and limit must give the active tasks only, and not be cut at 100.
    const QList<StoredTask> engineForm =
        test::await(store->loadTasksAsync(StockType::Polymarket, u"acc"_s));
    EXPECT_EQ(engineForm.size(), allActive.size());
}

// Takes one task and one worker through add, load, save and load again. The save is given changes
// to fields that must stay fixed as well, and the expected row is built from the old row plus the
// fields a save may change.
TEST(SqliteEngineStore, TaskAndWorkerRowsRoundTripAndSavesChangeOnlyWhatTheyMay)
{
    StoreFixture f;
    auto store = f.open();
    StoredTask task = taskRow(u"0xAcc"_s, u"Zoë"_s);
    task.setting = uR"({"Price":1.50})"_s;
    task.dateCreated = utc(2026, 1, 2, 3, 4, 5, 678);
    // The returned id goes into the local row, so that the load can be compared with it as a
    // whole.
    task.id = test::await(store->addTaskAsync(task, {}));
    EXPECT_EQ(test::await(store->loadTasksAsync(StockType::Polymarket, u"0xAcc"_s)),
              QList<StoredTask>{task});

    // A save may not change stock, account, type or creation time.
    StoredTask saved = task;
    saved.stock = StockType::Betfair;
    saved.account = u"else"_s;
    saved.type = EngineTaskType::PingPong;
    saved.dateCreated = utc(2020, 1, 1);
    saved.name = u"renamed"_s;
    saved.status = EngineTaskStatus::Failed;
    saved.stopReason = EngineTaskStopReason::Error;
    saved.isActive = false;
    saved.closedAt = utc(2026, 1, 3, 4, 5, 6, 7);
    // The save is not awaited and reports only failures. The load that follows must already show
    // it, so the store has to carry out its calls in the order they were made.
    store->saveTask(saved, [](std::exception_ptr) { ADD_FAILURE() << "save failed"; });
    StoredTask expected = task;
    expected.name = saved.name;
    expected.status = saved.status;
    expected.stopReason = saved.stopReason;
    expected.isActive = false;
    expected.closedAt = saved.closedAt;
    EXPECT_EQ(test::await(store->loadTasks(StockType::Polymarket, u"0xAcc"_s, false, 10)),
              QList<StoredTask>{expected});
    // The save made the task inactive, so the form that lists active tasks no longer has it.
    EXPECT_TRUE(test::await(store->loadTasksAsync(StockType::Polymarket, u"0xAcc"_s)).isEmpty());

    // A worker without a market row is stored with NULL and read back as 0.
    StoredWorker worker = workerRow(task.id, 0);
    worker.pnl = dec("-1.50");
    worker.id = test::await(store->addWorkerAsync(worker, {}));
    EXPECT_EQ(test::await(store->loadWorkersAsync(task.id)), QList<StoredWorker>{worker});
    EXPECT_EQ(test::scalarText(f.path(), "SELECT Pnl FROM Workers;"), u"-1.50"_s);

    StoredWorker done = worker;
    done.marketId = u"changed"_s;
    done.scope = u"changed"_s;
    done.status = EngineWorkerStatus::Completed;
    done.reason = EngineWorkerReason::Completed;
    done.isActive = false;
    done.pnl = dec("2.5");
    done.closedAt = utc(2026, 2, 1);
    done.setting = uR"({"Phase":3})"_s;
    store->saveWorker(done, [](std::exception_ptr) { ADD_FAILURE() << "save failed"; });
    // Of the changed fields only marketId and scope keep their first values; the rest of the saved
    // row is expected back as given.
    StoredWorker expectedWorker = done;
    expectedWorker.marketId = worker.marketId;
    expectedWorker.scope = worker.scope;
    EXPECT_EQ(test::await(store->loadWorkers(task.id, false)), QList<StoredWorker>{expectedWorker});
    EXPECT_TRUE(test::await(store->loadWorkersAsync(task.id)).isEmpty());

    // The stamps of the last write come from the store's clock.
    EXPECT_EQ(test::scalarText(f.path(), "SELECT DateUpdated FROM Tasks;"),
              u"2026-01-02T03:04:05.0000000Z"_s);
}

// Saves one market twice under the same marketId and checks which columns the second save
// replaces, which it keeps, and that the row id stays the same for the rows that refer to it.
TEST(SqliteEngineStore, MarketSaveKeepsItsRowFirstLiveTimeAndOldRunners)
{
    StoreFixture f;
    auto store = f.open();
    StoredMarket first = marketRow(u"m1"_s);
    // 20:00 at two hours ahead of UTC is stored as 18:00:00 UTC.
    first.startAt = QDateTime(QDate(2026, 5, 1), QTime(20, 0), Qt::OffsetFromUTC, 2 * 3600);
    first.liveAt = utc(2026, 5, 1, 18, 0, 1);
    first.sportId = u"1"_s;
    const qint64 id = test::await(store->saveMarketAsync(first, {}));

    StoredMarket second = marketRow(u"m1"_s);
    second.name = u"Winner (renamed)"_s;
    second.inPlay = true;
    second.state = StockMarketState::Suspended;
    // This later live time must be ignored: the column keeps 18:00:01 from the first save.
    second.liveAt = utc(2026, 5, 1, 18, 30);
    second.startAt = first.startAt;
    // The second list leaves out r1, changes r2 and adds r3. r1 must keep its row, title and
    // order, since a save updates or adds runners but does not remove them.
    second.runners = {{u"r2"_s, u"No!"_s, 0}, {u"r3"_s, u"Draw"_s, 1}};
    EXPECT_EQ(test::await(store->saveMarketAsync(second, {})), id);

    const QString path = f.path();
    EXPECT_EQ(test::scalarText(path, "SELECT Name FROM StockMarkets;"), u"Winner (renamed)"_s);
    EXPECT_EQ(test::scalarText(path, "SELECT LiveAt FROM StockMarkets;"),
              u"2026-05-01T18:00:01.0000000Z"_s);
    EXPECT_EQ(test::scalarText(path, "SELECT StartAt FROM StockMarkets;"),
              u"2026-05-01T18:00:00.0000000Z"_s);
    // The second save carries no sport id, and that clears the earlier "1". Only the live time is
    // held on to in this way.
    EXPECT_EQ(test::scalar(path, "SELECT SportId IS NULL FROM StockMarkets;"), 1);
    // Packs two columns into one number: 21 is state 2 (Suspended) times 10 plus 1 for in play.
    EXPECT_EQ(test::scalar(path, "SELECT State * 10 + InPlay FROM StockMarkets;"), 21);
    EXPECT_EQ(test::scalarText(path, "SELECT group_concat(RunnerId || ':' || Title || ':' || "
                                     "SortOrder, ',') FROM (SELECT * FROM StockRunners ORDER BY "
                                     "Id);"),
              u"r1:Yes:0,r2:No!:0,r3:Draw:1"_s);
}

// ---- executors, orders, fills ----

TEST(SqliteEngineStore, ExecutorsOrdersAndTheirFills)
{
    // Builds one executor with two orders, gives fills to one of them and then saves the executor
    // and an order with changes. The loads must sort the fills to their order and show only the
    // permitted changes.
    Seeded s;
    StoredExecutor executor;
    executor.workerId = s.worker;
    executor.marketId = u"m1"_s;
    executor.runnerId = u"r1"_s;
    executor.type = EngineExecutorType::Limit;
    executor.role = EngineExecutorRole::Enter;
    executor.setting = u"{}"_s;
    executor.keepInPlay = true;
    executor.side = StockSide::Lay;
    // The third decimal is deliberate: the price column is later read as text and must still say
    // 0.550.
    executor.price = dec("0.550");
    executor.size = dec("10");
    executor.createdAt = 1767323045678;
    executor.id = test::await(s.store->addExecutorAsync(executor, {}));

    StoredOrder plain;
    plain.executorId = executor.id;
    plain.status = EngineOrderStatus::Placing;
    plain.price = dec("0.55");
    plain.size = dec("10");
    plain.placedAt = 1767323045679;
    plain.id = test::await(s.store->addOrderAsync(plain, {}));
    // The copy is taken after plain got its id, so the id has to be replaced by the one its own
    // add returns, or the fills would go to the wrong order.
    StoredOrder filled = plain;
    filled.betId = u"B1"_s;
    filled.error = u"partly"_s;
    filled.sizeMatched = dec("4");
    filled.id = test::await(s.store->addOrderAsync(filled, {}));

    // Fills of both orders, interleaved: each order gets its own, in fill id order.
    const auto fill = [&](qint64 order, const char* id, const char* size) {
        StoredTrade t;
        t.orderId = order;
        t.tradeId = QString::fromLatin1(id);
        t.time = 1767323046000;
        t.price = dec("0.55");
        t.size = dec(size);
        s.store->addTrade(t, [](std::exception_ptr) { ADD_FAILURE() << "fill failed"; });
        return t;
    };
    const StoredTrade t1 = fill(filled.id, "t1", "1.5");
    fill(0, "ignored", "1"); // no order: nothing is written
    const StoredTrade t2 = fill(filled.id, "t2", "2.5");

    const QList<StoredOrder> orders = test::await(s.store->loadOrdersAsync(executor.id, {}));
    ASSERT_EQ(orders.size(), 2);
    // plain has no bet id and no matched size, so this equality also shows that absent values come
    // back as absent.
    EXPECT_EQ(orders[0], plain);
    EXPECT_TRUE(orders[0].trades.isEmpty());
    ASSERT_EQ(orders[1].trades.size(), 2);
    EXPECT_EQ(orders[1].trades[0].tradeId, t1.tradeId);
    EXPECT_EQ(orders[1].trades[1].tradeId, t2.tradeId);
    EXPECT_LT(orders[1].trades[0].id, orders[1].trades[1].id);
    EXPECT_EQ(orders[1].trades[1].size.toString(), u"2.5"_s);
    // Three fills were passed in, but the one without an order left no row.
    EXPECT_EQ(s.count("SELECT count(*) FROM Trades;"), 2);

    // Saves change only their columns.
    StoredExecutor progressed = executor;
    // A price is fixed when the executor is added, so this 9 must not reach the file; the matched
    // values, status, reason and reopenedFrom must.
    progressed.price = dec("9");
    progressed.avgPriceMatched = dec("0.55");
    progressed.sizeMatched = dec("4");
    progressed.status = EngineExecutorStatus::Completed;
    progressed.reason = EngineExecutorReason::Completed;
    progressed.reopenedFrom = dec("10");
    s.store->saveExecutor(progressed, [](std::exception_ptr) { ADD_FAILURE(); });
    StoredExecutor expected = progressed;
    expected.price = executor.price;
    EXPECT_EQ(test::await(s.store->loadExecutorsAsync(s.worker, {})),
              QList<StoredExecutor>{expected});
    EXPECT_EQ(test::scalarText(s.f.path(), "SELECT Price FROM Executors;"), u"0.550"_s);

    StoredOrder saved = plain;
    saved.betId = u"B0"_s;
    // As with the executor, the changed price must be ignored while bet id, status, cancelled size
    // and reject code are taken over.
    saved.price = dec("1");
    saved.status = EngineOrderStatus::Cancelled;
    saved.sizeCancelled = dec("10");
    saved.rejectCode = u"X"_s;
    s.store->saveOrder(saved, [](std::exception_ptr) { ADD_FAILURE(); });
    const QList<StoredOrder> again = test::await(s.store->loadOrdersAsync(executor.id, {}));
    StoredOrder expectedOrder = saved;
    expectedOrder.price = plain.price;
    EXPECT_EQ(again[0], expectedOrder);
}

TEST(SqliteEngineStore, CompletedWorkersAreThoseOfTasksCompletedSinceTheDayGiven)
{
    Seeded s;
    // The bound is inclusive: a task closed exactly at this moment counts, one closed a
    // millisecond earlier does not.
    const QDateTime since = utc(2026, 3, 1, 0, 0, 0);
    // One task per row with two workers, the first with an order "B" + row number (and one
    // without a bet id); whether its first worker is listed.
    struct Row {
        const char* name;
        EngineTaskStatus task;
        std::optional<QDateTime> closedAt;
        EngineWorkerStatus worker;
        QString account;
        bool listed;
    };
    // Only the first row meets each condition. The others break one at a time: the closing time,
    // the worker's status, the task's status or the account. A new condition in the load needs a
    // row of its own here.
    const QList<Row> rows = {
        {"completed since", EngineTaskStatus::Completed, since, EngineWorkerStatus::Completed,
         u"acc"_s, true},
        {"completed before", EngineTaskStatus::Completed, since.addMSecs(-1),
         EngineWorkerStatus::Completed, u"acc"_s, false},
        {"worker failed", EngineTaskStatus::Completed, since, EngineWorkerStatus::Failed, u"acc"_s,
         false},
        {"task cancelled", EngineTaskStatus::Cancelled, since, EngineWorkerStatus::Completed,
         u"acc"_s, false},
        {"another account", EngineTaskStatus::Completed, since, EngineWorkerStatus::Completed,
         u"other"_s, false},
    };
    QList<qint64> expected;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // The helper sets the status to Completed for an inactive task, so the row's own status
        // has to be put in afterwards.
        StoredTask task = taskRow(row.account, QString::fromLatin1(row.name), false);
        task.status = row.task;
        task.closedAt = row.closedAt;
        task.id = test::await(s.store->addTaskAsync(task, {}));
        StoredWorker worker = workerRow(task.id, s.market);
        worker.isActive = false;
        worker.status = row.worker;
        const qint64 workerId = test::await(s.store->addWorkerAsync(worker, {}));
        // This cancelled worker must not be listed itself, but its status has to show up in the
        // list of others kept with its completed sibling.
        StoredWorker other = workerRow(task.id, s.market);
        other.isActive = false;
        other.status = EngineWorkerStatus::Cancelled;
        test::await(s.store->addWorkerAsync(other, {}));
        StoredExecutor executor;
        executor.workerId = workerId;
        executor.marketId = u"m1"_s;
        executor.runnerId = u"r1"_s;
        executor.setting = u"{}"_s;
        executor.price = dec("0.5");
        executor.size = dec("10");
        executor.id = test::await(s.store->addExecutorAsync(executor, {}));
        // The second order has a null bet id and must be left out of the bet ids of the worker
        // found.
        const QStringList betIds{QString(u"B"_s + QString::number(i)), QString()};
        for (const QString& betId : betIds) {
            StoredOrder order;
            order.executorId = executor.id;
            order.betId = betId;
            order.status = EngineOrderStatus::Completed;
            order.price = dec("0.5");
            order.size = dec("10");
            test::await(s.store->addOrderAsync(order, {}));
        }
        if (row.listed)
            expected.append(workerId);
    }

    const QList<StoredCompletedWorker> found =
        test::await(s.store->loadCompletedWorkersAsync(StockType::Polymarket, u"acc"_s, since));
    QList<qint64> workers;
    for (const StoredCompletedWorker& row : found) {
        workers.append(row.worker.id);
        EXPECT_EQ(row.task.id, row.worker.taskId);
        EXPECT_EQ(row.task.status, EngineTaskStatus::Completed);
        EXPECT_EQ(row.worker.status, EngineWorkerStatus::Completed);
        // B0 can be written out because only row 0 is listed. Its order without a bet id adds
        // nothing to the list.
        EXPECT_EQ(row.betIds, QStringList{u"B0"_s});
        EXPECT_EQ(row.others, QList<EngineWorkerStatus>{EngineWorkerStatus::Cancelled});
    }
    // The worker from Seeded is missing too, since its task is still active and was never closed.
    EXPECT_EQ(workers, expected);
}

TEST(SqliteEngineStore, UnsettledWorkersAreTheFinishedOnesWithAnOrderStillWorking)
{
    Seeded s;
    // One worker per row: its task's and its own active flags, its orders' bet ids and
    // statuses, the account, and whether it is listed.
    struct Row {
        const char* name;
        bool taskActive;
        bool workerActive;
        QList<std::pair<QString, EngineOrderStatus>> orders;
        QString account;
        bool listed;
    };
    // A worker is listed when it or its task is no longer active and at least one of its orders
    // may still be working. With a bet id, that is the case for Executable, CancelRejected, Traded
    // and Accepted, but not for Cancelled or Completed. Without a bet id only Pending counts, as
    // the order may have gone out; Accepted and Rejected do not.
    const QList<Row> rows = {
        {"running worker", true, true, {{u"B1"_s, EngineOrderStatus::Executable}}, u"acc"_s, false},
        {"finished worker, two working orders",
         true,
         false,
         {{u"B2"_s, EngineOrderStatus::Executable}, {u"B3"_s, EngineOrderStatus::CancelRejected}},
         u"acc"_s,
         true},
        {"finished task", false, true, {{u"B4"_s, EngineOrderStatus::Traded}}, u"acc"_s, true},
        {"accepted", false, false, {{u"B5"_s, EngineOrderStatus::Accepted}}, u"acc"_s, true},
        {"orders ended",
         false,
         false,
         {{u"B6"_s, EngineOrderStatus::Cancelled}, {u"B7"_s, EngineOrderStatus::Completed}},
         u"acc"_s,
         false},
        {"never answered",
         false,
         false,
         {{QString(), EngineOrderStatus::Accepted}},
         u"acc"_s,
         false},
        {"sent, its answer lost",
         false,
         false,
         {{QString(), EngineOrderStatus::Pending}},
         u"acc"_s,
         true},
        {"refused", false, false, {{QString(), EngineOrderStatus::Rejected}}, u"acc"_s, false},
        {"another account",
         false,
         false,
         {{u"B8"_s, EngineOrderStatus::Executable}},
         u"other"_s,
         false},
    };
    QList<qint64> expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qint64 task = test::await(s.store->addTaskAsync(
            taskRow(row.account, QString::fromLatin1(row.name), row.taskActive), {}));
        // The worker's flag is set apart from the task's, so that rows can have a finished worker
        // under a running task and the other way round.
        StoredWorker worker = workerRow(task, s.market);
        worker.isActive = row.workerActive;
        const qint64 workerId = test::await(s.store->addWorkerAsync(worker, {}));
        StoredExecutor executor;
        executor.workerId = workerId;
        executor.marketId = u"m1"_s;
        executor.runnerId = u"r1"_s;
        executor.setting = u"{}"_s;
        executor.price = dec("0.5");
        executor.size = dec("10");
        executor.id = test::await(s.store->addExecutorAsync(executor, {}));
        for (const auto& [betId, status] : row.orders) {
            StoredOrder order;
            order.executorId = executor.id;
            order.betId = betId;
            order.status = status;
            order.price = dec("0.5");
            order.size = dec("10");
            test::await(s.store->addOrderAsync(order, {}));
        }
        if (row.listed)
            expected.append(workerId);
    }

    const QList<StoredUnsettledWorker> found =
        test::await(s.store->loadUnsettledWorkersAsync(StockType::Polymarket, u"acc"_s));
    QList<qint64> workers;
    for (const StoredUnsettledWorker& row : found) {
        workers.append(row.worker.id);
        EXPECT_EQ(row.task.id, row.worker.taskId);
        EXPECT_EQ(row.task.account, u"acc"_s);
    }
    // Comparing whole lists also shows that the worker with two working orders appears once and
    // not once per order.
    EXPECT_EQ(workers, expected);
    // The same account name on another stock must find nothing.
    EXPECT_TRUE(
        test::await(s.store->loadUnsettledWorkersAsync(StockType::Betfair, u"acc"_s)).isEmpty());
}

TEST(SqliteEngineStore, WritesWithoutARowIdDoNothing)
{
    Seeded s;
    // None of these rows has an id yet; the loop gives the same invalid one to each of them, and
    // to the fill as its order id.
    StoredTask task = taskRow(u"acc"_s, u"ghost"_s);
    StoredWorker worker = workerRow(s.task);
    StoredExecutor executor;
    StoredOrder order;
    StoredTrade trade;
    // Skipping must be silent: a handler call here would mean that the store tried the write or
    // reported the bad id.
    const auto noFailure = [](std::exception_ptr) { ADD_FAILURE() << "reported"; };
    for (qint64 id : {0LL, -1LL}) {
        task.id = worker.id = executor.id = order.id = trade.orderId = id;
        s.store->saveTask(task, noFailure);
        s.store->saveWorker(worker, noFailure);
        s.store->saveExecutor(executor, noFailure);
        s.store->saveOrder(order, noFailure);
        s.store->addTrade(trade, noFailure);
    }
    // An action needs both a worker and a market row. The three calls break this with a worker of
    // 0, a market of 0 and a negative market.
    s.store->addAction(actionRow(s.market, 0, 1));
    s.store->addAction(actionRow(0, s.worker, 2));
    s.store->addAction(actionRow(-1, s.worker, 3));
    // Without the drain the actions could still be queued, and a count of 0 would prove nothing.
    test::await(s.store->drainAsync());
    EXPECT_EQ(s.count("SELECT count(*) FROM Actions;"), 0);
    EXPECT_EQ(s.count("SELECT count(*) FROM Trades;"), 0);
    EXPECT_EQ(s.count("SELECT count(*) FROM Tasks WHERE Name = 'ghost';"), 0);

    // Unknown draft ids are no error either.
    s.store->saveDraft(404, u"{}"_s, noFailure);
    // Changing or deleting a row that is not there touches no rows, and SQLite does not treat that
    // as an error.
    s.store->deleteDraft(404, noFailure);
    // Waits for both draft writes, so that a failure would be reported while the test still runs.
    test::await(s.store->drainAsync());
}

TEST(SqliteEngineStore, AFailedSaveReachesItsHandler)
{
    Seeded s;
    StoredTrade orphan;
    // No order has the id 77, so the insert breaks the foreign key. Unlike an id of 0 or less,
    // which is skipped, a positive id is tried and fails.
    orphan.orderId = 77;
    orphan.tradeId = u"t"_s;
    QString error;
    // The failure arrives as an exception_ptr and has to be rethrown to get at its text. The
    // handler writes to a local, so it must have run before the test ends.
    s.store->addTrade(orphan, [&error](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Error& x) {
            error = x.toString();
        }
    });
    // When the drain returns, the write before it has been tried and its handler called, which
    // makes the text ready to read.
    test::await(s.store->drainAsync());
    EXPECT_EQ(error, u"SqliteException: SQLite Error 19: 'FOREIGN KEY constraint failed'."_s);
}

// ---- drafts ----

TEST(SqliteEngineStore, DraftsOfAnAccount)
{
    StoreFixture f;
    auto store = f.open();
    StoredDraft d{0,       StockType::Polymarket,   u"acc"_s, EngineTaskType::Limit,
                  u"{}"_s, utc(2026, 1, 2, 3, 4, 5)};
    d.id = test::await(store->addDraft(d));
    // Differs from the first draft only in its account, so seeing it in a list below would show a
    // missing account filter.
    StoredDraft other = d;
    other.account = u"other"_s;
    other.id = test::await(store->addDraft(other));
    // Copied before the save, so this draft keeps the setting "{}" and shows that the save changes
    // only the row it names.
    StoredDraft second = d;
    second.type = EngineTaskType::PingPong;
    second.id = test::await(store->addDraft(second));
    store->saveDraft(d.id, uR"({"Name":"n"})"_s, [](std::exception_ptr) { ADD_FAILURE(); });
    d.setting = uR"({"Name":"n"})"_s;
    // Neither the save nor the delete is awaited; the loads after them must see their effect. The
    // drafts come back in the order they were added.
    EXPECT_EQ(test::await(store->loadDrafts(StockType::Polymarket, u"acc"_s)),
              (QList<StoredDraft>{d, second}));
    store->deleteDraft(d.id, [](std::exception_ptr) { ADD_FAILURE(); });
    EXPECT_EQ(test::await(store->loadDrafts(StockType::Polymarket, u"acc"_s)),
              QList<StoredDraft>{second});
}

// ---- books and actions ----

TEST(SqliteEngineStore, BookLoadsAreTheNewestRowsInPublishOrder)
{
    Seeded s;
    // Row order and publish order differ: publish times run backwards in the middle.
    const qint64 publish[] = {10, 30, 20, 50, 40};
    for (qint64 p : publish)
        s.store->addBook(bookRow(s.market, u"r1"_s, p));
    s.store->addBook(bookRow(s.market, u"r2"_s, 60));
    // Not advanced: the load itself hands the queued rows over.
    const QList<StoredBook> newest3 = test::await(s.store->loadBooks(s.market, u"r1"_s, 3));
    QList<qint64> times;
    for (const StoredBook& b : newest3)
        times.append(b.timePublish);
    // Newest means added last, not published last. The last three rows of r1 hold 20, 50 and 40,
    // which sorted by publish time gives 20, 40, 50; choosing by publish time would give 30, 40,
    // 50.
    EXPECT_EQ(times, (QList<qint64>{20, 40, 50}));
    EXPECT_EQ(newest3[0], bookRow(s.market, u"r1"_s, 20));
    // A limit above the number of rows gives what there is: the five rows of r1, without the one
    // of r2.
    EXPECT_EQ(test::await(s.store->loadBooks(s.market, u"r1"_s, 20000)).size(), 5);
    EXPECT_TRUE(test::await(s.store->loadBooks(s.market + 1, u"r1"_s, 10)).isEmpty());
}

TEST(SqliteEngineStore, ActionLoadsAreTheAccountsNewestOldestFirst)
{
    Seeded s;
    // A second account with a worker on the same market: only the path from action to worker to
    // task tells whose action it is.
    const qint64 otherTask = test::await(s.store->addTaskAsync(taskRow(u"other"_s, u"o"_s), {}));
    const qint64 otherWorker = test::await(s.store->addWorkerAsync(workerRow(otherTask), {}));
    // Sets most of the optional fields, so that comparing the loaded row as a whole covers their
    // columns as well.
    StoredAction full = actionRow(s.market, s.worker, 1);
    full.back = dec("0.55");
    full.lay = dec("0.56");
    full.orderId = 5;
    full.side = 1;
    full.orderPrice = dec("0.5");
    full.orderSize = dec("10.00");
    full.orderStatus = 31;
    full.executorId = 3;
    full.role = 1;
    full.kind = 2;
    full.reason = 0;
    full.executorPrice = dec("0.5");
    full.executorSize = dec("10");
    // A matched size of 0 is a value and must not come back as absent.
    full.fillMatched = dec("0");
    full.fillAvgPrice = dec("0.5");
    full.posBackStake = dec("1"); // not read back
    full.book = u"[0.55 120][][]|[0.56 80][][]"_s;
    full.takenBack = dec("2.5");
    s.store->addAction(full);
    // Rows of both accounts alternate, the other account's with times 102 to 106. The last three
    // rows in the table are 105, 6 and 106, so a limit applied before the account filter would
    // leave only time 6.
    for (qint64 time = 2; time <= 6; ++time) {
        s.store->addAction(actionRow(s.market, s.worker, time));
        s.store->addAction(actionRow(s.market, otherWorker, 100 + time));
    }
    const QList<StoredAction> newest =
        test::await(s.store->loadActionsAsync(StockType::Polymarket, u"acc"_s, 3, {}));
    QList<qint64> times;
    for (const StoredAction& a : newest) {
        times.append(a.time);
        // The rows were queued without a task id; the load supplies it from the worker.
        EXPECT_EQ(a.taskId, s.task);
    }
    EXPECT_EQ(times, (QList<qint64>{4, 5, 6}));

    const QList<StoredAction> all =
        test::await(s.store->loadActionsAsync(StockType::Polymarket, u"acc"_s, 2000, {}));
    ASSERT_EQ(all.size(), 6);
    // The expected row is the one passed in, plus the id and task id that the load adds and minus
    // the one field it does not read.
    StoredAction expected = full;
    expected.id = all[0].id;
    expected.taskId = s.task;
    expected.posBackStake.reset();
    EXPECT_EQ(all[0], expected);
    // The value is in the file all the same; only the load leaves it out.
    EXPECT_EQ(test::scalarText(s.f.path(), "SELECT PosBackStake FROM Actions ORDER BY Id LIMIT 1;"),
              u"1"_s);
    EXPECT_TRUE(
        test::await(s.store->loadActionsAsync(StockType::Betfair, u"acc"_s, 10, {})).isEmpty());
}

TEST(SqliteEngineStore, EveryEnumValueRoundTripsItsColumn)
{
    Seeded s;
    const auto noFailure = [](std::exception_ptr) { ADD_FAILURE(); };
    // Tasks: stock, type, status and stop reason, one row per value of each.
    QList<StoredTask> tasks;
    const auto addTask = [&](StoredTask t) {
        t.id = test::await(s.store->addTaskAsync(t, {}));
        tasks.append(t);
    };
    // The rows share one account name but each has a different stock, so a limit of 1 must find
    // exactly the row just added.
    for (const auto& e : enumNames(StockType{}).entries()) {
        StoredTask t = taskRow(u"stock"_s, e.name.toString(), true, e.value);
        t.id = test::await(s.store->addTaskAsync(t, {}));
        EXPECT_EQ(test::await(s.store->loadTasks(e.value, u"stock"_s, false, 1)),
                  QList<StoredTask>{t});
    }
    // The loops run over the enum's own name table, so a value added to that table is tested
    // without a change here.
    for (const auto& e : enumNames(EngineTaskType{}).entries()) {
        StoredTask t = taskRow(u"enum"_s, u"type"_s);
        t.type = e.value;
        addTask(t);
    }
    for (const auto& e : enumNames(EngineTaskStatus{}).entries()) {
        StoredTask t = taskRow(u"enum"_s, u"status"_s);
        t.status = e.value;
        addTask(t);
    }
    for (const auto& e : enumNames(EngineTaskStopReason{}).entries()) {
        StoredTask t = taskRow(u"enum"_s, u"reason"_s);
        t.stopReason = e.value;
        addTask(t);
    }
    // The lists match only if the rows come back in the order they were added, which is why each
    // row is noted right after its add.
    EXPECT_EQ(test::await(s.store->loadTasks(StockType::Polymarket, u"enum"_s, false, 1000)),
              tasks);

    // Workers: status and reason.
    QList<StoredWorker> workers = test::await(s.store->loadWorkers(s.task, false));
    for (const auto& e : enumNames(EngineWorkerStatus{}).entries()) {
        StoredWorker w = workerRow(s.task, s.market);
        w.status = e.value;
        w.id = test::await(s.store->addWorkerAsync(w, {}));
        workers.append(w);
    }
    for (const auto& e : enumNames(EngineWorkerReason{}).entries()) {
        StoredWorker w = workerRow(s.task);
        w.reason = e.value;
        w.id = test::await(s.store->addWorkerAsync(w, {}));
        workers.append(w);
    }
    EXPECT_EQ(test::await(s.store->loadWorkers(s.task, false)), workers);

    // Executors: type, role, side, status, reason; orders: status.
    QList<StoredExecutor> executors;
    // Each call changes one field of an otherwise default executor, so a mismatch points to a
    // single column. The row is recorded with its new id for the comparison below.
    const auto addExecutor = [&](const std::function<void(StoredExecutor&)>& set) {
        StoredExecutor e;
        e.workerId = s.worker;
        e.setting = u"{}"_s;
        set(e);
        e.id = test::await(s.store->addExecutorAsync(e, {}));
        executors.append(e);
        return e.id;
    };
    for (const auto& v : enumNames(EngineExecutorType{}).entries())
        addExecutor([&](StoredExecutor& e) { e.type = v.value; });
    for (const auto& v : enumNames(EngineExecutorRole{}).entries())
        addExecutor([&](StoredExecutor& e) { e.role = v.value; });
    for (const auto& v : enumNames(StockSide{}).entries())
        addExecutor([&](StoredExecutor& e) { e.side = v.value; });
    for (const auto& v : enumNames(EngineExecutorStatus{}).entries())
        addExecutor([&](StoredExecutor& e) { e.status = v.value; });
    for (const auto& v : enumNames(EngineExecutorReason{}).entries())
        addExecutor([&](StoredExecutor& e) { e.reason = v.value; });
    // Seeded makes no executor, so the worker's list consists of the rows added here.
    EXPECT_EQ(test::await(s.store->loadExecutorsAsync(s.worker, {})), executors);

    QList<StoredOrder> orders;
    for (const auto& v : enumNames(EngineOrderStatus{}).entries()) {
        StoredOrder o;
        o.executorId = executors[0].id;
        o.status = v.value;
        o.id = test::await(s.store->addOrderAsync(o, {}));
        orders.append(o);
    }
    EXPECT_EQ(test::await(s.store->loadOrdersAsync(executors[0].id, {})), orders);

    // Action codes are plain numbers: every action type and market status, every order
    // status, role, kind and reason number.
    QList<qint64> expectedTypes;
    // These rows get time 1 and the market status rows time 2. That is how the loop after the load
    // separates the two groups.
    for (const auto& v : enumNames(EngineActionType{}).entries()) {
        StoredAction a = actionRow(s.market, s.worker, 1);
        a.actionType = static_cast<qint32>(v.value);
        s.store->addAction(a);
        expectedTypes.append(a.actionType);
    }
    for (const auto& v : enumNames(EngineMarketStatus{}).entries()) {
        StoredAction a = actionRow(s.market, s.worker, 2);
        a.marketState = static_cast<qint32>(v.value);
        a.orderStatus = 36;
        a.role = 3;
        a.kind = 6;
        a.reason = 18;
        a.side = 1;
        s.store->addAction(a);
    }
    // The load hands over the queued actions first and returns them in the order they were queued,
    // so the numbers can be compared position by position.
    const QList<StoredAction> actions =
        test::await(s.store->loadActionsAsync(StockType::Polymarket, u"acc"_s, 1000, {}));
    QList<qint64> types;
    QList<qint32> states;
    for (const StoredAction& a : actions) {
        if (a.time == 1)
            types.append(a.actionType);
        else
            states.append(a.marketState);
    }
    EXPECT_EQ(types, expectedTypes);
    // These numbers are written out, while the action types above follow their enum. Renumbering
    // or adding a market status therefore fails here, which protects the meaning of numbers
    // already stored.
    EXPECT_EQ(states, (QList<qint32>{0, 1, 2, 3, 4, 5}));
    // The last row is one of the market status rows, the only ones given these optional numbers.
    EXPECT_EQ(actions.last().orderStatus, std::optional<qint32>(36));
    EXPECT_EQ(actions.last().reason, std::optional<qint32>(18));
    Q_UNUSED(noFailure);
}

// ---- stored texts that do not convert ----

TEST(SqliteEngineStore, AStoredValueThatDoesNotConvertFailsTheLoadByName)
{
    // Each case holds SQL that puts a bad text into a column, the load that meets it and the full
    // error text expected.
    struct Case {
        const char* name;
        const char* corrupt;
        std::function<QCoro::Task<void>(SqliteEngineStore&, const Seeded&)> load;
        QString error;
    };
    // The wrappers drop the loaded list so that loads of different types fit one Task<void>
    // signature.
    const auto loadWorkers = [](SqliteEngineStore& store, const Seeded& s) -> QCoro::Task<void> {
        co_await store.loadWorkers(s.task, false);
    };
    const auto loadTasks = [](SqliteEngineStore& store, const Seeded&) -> QCoro::Task<void> {
        co_await store.loadTasks(StockType::Polymarket, u"acc"_s, false, 10);
    };
    const auto loadBooks = [](SqliteEngineStore& store, const Seeded& s) -> QCoro::Task<void> {
        co_await store.loadBooks(s.market, u"r1"_s, 10);
    };
    // The message has to name the file, table, column, row and offending text. Row 1 is right in
    // each case, as a fresh Seeded is made per case. Seeded has no book, so that case inserts one
    // on market row 1 before spoiling it.
    const Case cases[] = {
        {"Decimal", "UPDATE Workers SET Pnl = '1.2.3';", loadWorkers,
         u"FormatException: engine.db: Workers.Pnl of row 1 is not a number (\"1.2.3\")"_s},
        {"Date", "UPDATE Tasks SET DateCreated = 'soon';", loadTasks,
         u"FormatException: engine.db: Tasks.DateCreated of row 1 is not a date-time (\"soon\")"_s},
        {"NullDecimal",
         "INSERT INTO Books (StockMarketId, RunnerId, Level, TimePublish, "
         "TimeReceived, InPlay, BackPrice, BackSize, LayPrice, LaySize, State) "
         "VALUES (1, 'r1', 0, 1, 1, 0, '1', '2', '3', '4', 0); "
         "UPDATE Books SET LaySize = 'x' WHERE Id = 1;",
         loadBooks,
         u"FormatException: engine.db: Books.LaySize of row 1 is not a number (\"x\")"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seeded s;
        {
            // The block closes this second connection before the store reads.
            SqliteDb db = s.f.raw();
            db.exec(c.corrupt);
        }
        QString error;
        try {
            test::await(c.load(*s.store, s));
        } catch (const Error& e) {
            error = e.toString();
        }
        // If the load does not throw, the text stays empty and the comparison fails, so a silent
        // success is caught too.
        EXPECT_EQ(error, c.error);
    }
}

// ---- write-behind ----

/// Counts the rows of each write-behind transaction, from the store thread.
struct CommitLog {
    // The hook runs on the store's thread while the test reads the list, so both sides take this
    // lock.
    std::mutex mutex;
    std::vector<int> batches;

    SqliteEngineStore::Options options()
    {
        // The hook keeps a pointer to this log. Declare the log before the store, so that it is
        // destroyed after it and a last batch written on closing still finds it.
        return {.beforeBatchCommit = [this](int rows) {
            const std::lock_guard lock(mutex);
            batches.push_back(rows);
        }};
    }
    std::vector<int> snapshot()
    {
        // Gives a copy taken under the lock, which the test can examine while the store thread
        // adds more.
        const std::lock_guard lock(mutex);
        return batches;
    }
};

TEST(SqliteEngineStore, RowsAreWrittenOneSecondAfterTheFirstInBatchesOfAThousand)
{
    CommitLog log;
    Seeded s(log.options());
    // Odd numbers become books and even ones actions, 1250 of each, and the number is kept as the
    // row's time. Both kinds share one queue.
    for (int i = 0; i < 2500; ++i) {
        if (i % 2)
            s.store->addBook(bookRow(s.market, u"r1"_s, i));
        else
            s.store->addAction(actionRow(s.market, s.worker, i));
        // If a later row restarted the wait, the rows added after this point would move the write
        // to 1600 ms, and the check at 1000 ms would fail.
        if (i == 1000)
            s.f.clock.advance(600); // rows keep arriving; the second counts from the first
    }
    // 600 + 399 is 999 ms after the first row, one short of the second, so nothing may be written
    // yet.
    s.f.clock.advance(399);
    FakeClock::settle();
    EXPECT_TRUE(log.snapshot().empty());
    EXPECT_EQ(s.count("SELECT count(*) FROM Books;"), 0);
    s.f.clock.advance(1);
    // The writing happens on another thread, so the test has to wait for it after moving the
    // clock.
    ASSERT_TRUE(test::spinUntil([&] { return log.snapshot().size() == 3; }));
    // 2500 rows make two full batches and a rest of 500. Books and actions are counted together.
    EXPECT_EQ(log.snapshot(), (std::vector<int>{1000, 1000, 500}));
    // The last batch is logged before its commit: wait for the commit itself.
    ASSERT_TRUE(test::spinUntil([&] {
        return s.count("SELECT count(*) FROM Books;") == 1250 &&
               s.count("SELECT count(*) FROM Actions;") == 1250;
    }));
    // Queue order is kept across both tables.
    EXPECT_EQ(s.count("SELECT max(TimePublish) FROM Books;"), 2499);
    // Actions carry the times 0, 2, 4 and so on, so the nth by id must have 2 * (n - 1); the third
    // has 4. The query counts the rows that break this.
    EXPECT_EQ(s.count("SELECT count(*) FROM (SELECT Time, row_number() OVER (ORDER BY Id) AS n "
                      "FROM Actions) WHERE Time != 2 * (n - 1);"),
              0);

    // The next row starts a new second.
    s.store->addBook(bookRow(s.market, u"r1"_s, 9999));
    s.f.clock.advance(999);
    FakeClock::settle();
    // Still the three batches from before: 999 ms are too few for the new row as well.
    EXPECT_EQ(log.snapshot().size(), 3u);
    s.f.clock.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return log.snapshot().size() == 4; }));
    EXPECT_EQ(log.snapshot().back(), 1);
}

// One bad row among ten must not cost the other nine. The store tries the batch, and after the
// failure writes the good rows and signals what it dropped.
TEST(SqliteEngineStore, ARefusedRowIsDroppedAloneAndReportedOnce)
{
    CommitLog log;
    Seeded s(log.options());
    QSignalSpy failed(s.store.get(), &SqliteEngineStore::writeFailed);
    for (int i = 0; i < 10; ++i) {
        // Row 4 names a market row that does not exist.
        s.store->addBook(bookRow(i == 4 ? 999 : s.market, u"r1"_s, i));
    }
    s.f.clock.advance(1000);
    ASSERT_TRUE(test::spinUntil([&] { return failed.size() == 1; }));
    // The signal carries the number of rows dropped and the plain message, without the exception's
    // type name in front.
    EXPECT_EQ(failed[0][0].toInt(), 1);
    EXPECT_EQ(failed[0][1].toString(), u"SQLite Error 19: 'FOREIGN KEY constraint failed'."_s);
    EXPECT_EQ(s.count("SELECT count(*) FROM Books;"), 9);
    EXPECT_EQ(s.count("SELECT count(*) FROM Books WHERE TimePublish = 4;"), 0);
    // The failed attempt never reached its commit; the retry did, without the bad row.
    EXPECT_EQ(log.snapshot(), std::vector<int>{9});

    // The writer goes on.
    s.store->addBook(bookRow(s.market, u"r1"_s, 50));
    s.f.clock.advance(1000);
    ASSERT_TRUE(test::spinUntil([&] { return log.snapshot().size() == 2; }));
    ASSERT_TRUE(test::spinUntil([&] { return s.count("SELECT count(*) FROM Books;") == 10; }));
    // The later batch must not report the dropped row again.
    EXPECT_EQ(failed.size(), 1);
}

TEST(SqliteEngineStore, DrainHandsEveryQueuedRowOver)
{
    Seeded s;
    // More rows than one batch holds, with the clock left alone: the drain has to write both
    // batches without waiting for the second to pass.
    for (int i = 0; i < 1500; ++i)
        s.store->addBook(bookRow(s.market, u"r1"_s, i));
    test::await(s.store->drainAsync());
    EXPECT_EQ(s.count("SELECT count(*) FROM Books;"), 1500);
}

// ---- closing ----

TEST(SqliteEngineStore, AfterCloseNothingIsWrittenOrRead)
{
    // Follows one store past its closing. Queued rows are written first; after that adds and loads
    // throw, saves report to their handler, and book rows are dropped without a word.
    Seeded s;
    s.store->addBook(bookRow(s.market, u"r1"_s, 1));
    test::await(s.store->closeAsync());
    EXPECT_TRUE(s.store->isClosed());
    EXPECT_EQ(s.count("SELECT count(*) FROM Books;"), 1); // handed over before closing

    // This call neither throws nor reports, but the row must not appear in the file; the count at
    // the end still is 1.
    s.store->addBook(bookRow(s.market, u"r1"_s, 2));
    EXPECT_THROW(test::await(s.store->addTaskAsync(taskRow(u"acc"_s, u"late"_s), {})),
                 ObjectDisposedException);
    EXPECT_THROW(test::await(s.store->loadBooks(s.market, u"r1"_s, 10)), ObjectDisposedException);
    bool reported = false;
    StoredTask task = taskRow(u"acc"_s, u"t"_s);
    task.id = s.task;
    // A save returns nothing that could throw later, so the closed store has to be reported
    // through the handler.
    s.store->saveTask(task, [&reported](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const ObjectDisposedException&) {
            reported = true;
        }
    });
    // The handler need not have run when saveTask returns, so the test waits for it.
    EXPECT_TRUE(test::spinUntil([&] { return reported; }));
    // Draining and closing a closed store must both end without an error.
    test::await(s.store->drainAsync());
    test::await(s.store->closeAsync());
    s.store.reset();
    EXPECT_EQ(s.count("SELECT count(*) FROM Books;"), 1);
}

TEST(SqliteEngineStore, DestroyingTheStoreWritesWhatIsQueued)
{
    StoreFixture f;
    qint64 market = 0;
    {
        // The store is destroyed inside this block without a close or drain, and the rows are
        // counted only afterwards.
        auto store = f.open();
        market = test::await(store->saveMarketAsync(marketRow(u"m"_s), {}));
        for (int i = 0; i < 5; ++i)
            store->addBook(bookRow(market, u"r1"_s, i));
        // A load still waiting when the store goes ends with an error, not never.
        auto pending = test::probe(store->loadTasks(StockType::Polymarket, u"acc"_s, false, 1));
        // Destroying the store has to write the five queued books and also end the load that
        // nobody has awaited yet.
        store.reset();
        // Lets the waiting load receive its result before the probe is asked whether it has ended.
        test::drainQueued();
        EXPECT_TRUE(pending->done);
    }
    EXPECT_EQ(test::scalar(f.path(), "SELECT count(*) FROM Books;"), 5);
}

TEST(SqliteEngineStore, OpenFailuresReachTheCaller)
{
    // Uses a bare folder and not the fixture, as the test needs several paths, one of them blocked
    // by a folder of the database's name.
    QTemporaryDir dir;
    // A folder where the file should be.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"engine.db"_s));
    // Declared before the stores, so it outlives them.
    FakeClock clock;
    EXPECT_THROW(test::await(SqliteEngineStore::openAsync(dir.filePath(u"engine.db"_s), clock)),
                 SqliteException);
    // A missing folder is made.
    const QString nested = dir.filePath(u"a/b/engine.db"_s);
    // This store stays open on its own path, so the last open below also shows that a held store
    // does not block one in a different folder.
    auto store = test::await(SqliteEngineStore::openAsync(nested, clock));
    EXPECT_TRUE(QFileInfo::exists(nested));
    // The failed open let go of its lock: the folder in the way is all that stops the next.
    ASSERT_TRUE(QDir(dir.path()).rmdir(u"engine.db"_s));
    EXPECT_NO_THROW(test::await(SqliteEngineStore::openAsync(dir.filePath(u"engine.db"_s), clock)));
}

TEST(SqliteEngineStore, AFileThatAnotherProgramHoldsIsRefusedAndTheProgramsOwnStoresShareIt)
{
    test::StoreFixture f;
    // The lock as another program holds it (the crash test shows one of another process).
    auto elsewhere = std::make_unique<QLockFile>(f.path() + u".lock"_s);
    // Taken by this process, but through a lock object that the store knows nothing of, which
    // makes it look like a foreign holder.
    ASSERT_TRUE(elsewhere->tryLock(0));
    QString refusal;
    try {
        auto refused = f.open();
    } catch (const IOException& e) {
        refusal = e.message();
    }
    // The process id and host name are this process's own, because the lock file was written from
    // here.
    EXPECT_EQ(refusal, u"The engine store "_s + QDir::toNativeSeparators(f.path()) +
                           u" is in use by another running program (process "_s +
                           QString::number(QCoreApplication::applicationPid()) + u" on "_s +
                           QSysInfo::machineHostName() +
                           u"); it is opened by one program at a time."_s);
    // The lock is taken before the database is opened, so a refusal leaves no new file behind.
    EXPECT_FALSE(QFileInfo::exists(f.path())) << "nothing is opened or made";
    // Destroying the lock object frees the lock for the opens below.
    elsewhere.reset();

    // Once free, this program's stores open it, and it stays held until the last has closed.
    auto first = f.open();
    test::await(first->addTaskAsync(taskRow(u"acc"_s, u"kept"_s), {}));
    auto second = f.open();
    // The second store reads the row that the first one wrote, so both work on the same file.
    EXPECT_EQ(test::await(second->loadTasks(StockType::Polymarket, u"acc"_s, false, 10)).size(), 1);
    test::await(first->closeAsync());
    QLockFile probe(f.path() + u".lock"_s);
    // The first store has closed but the second still shares the lock, so it must not be free yet.
    EXPECT_FALSE(probe.tryLock(0));
    test::await(second->closeAsync());
    // With the last store closed, the lock has to be free for others.
    EXPECT_TRUE(probe.tryLock(0));
}

TEST(SqliteEngineStore, ALockFileThatNoProcessHoldsIsTakenOverWhateverItHolds)
{
    // A power loss right after a start leaves the lock empty; nothing holds it.
    for (const QByteArray& left : {QByteArray(), QByteArray("0"), QByteArray("\x01garbage")}) {
        SCOPED_TRACE(left.toStdString());
        test::StoreFixture f;
        // Writes the leftover file by hand: empty, cut short or unreadable. No lock object is
        // behind it, so the open must succeed.
        QFile lock(f.path() + u".lock"_s);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(left);
        lock.close();
        auto store = f.open();
        test::await(store->addTaskAsync(taskRow(u"acc"_s, u"kept"_s), {}));
        // The lock file must now start with this process's id on a line of its own, which shows
        // that the old content was replaced.
        EXPECT_TRUE(test::readFile(f.path() + u".lock"_s)
                        .startsWith(QByteArray(QByteArray::number(QCoreApplication::applicationPid()) + '\n')));
        test::await(store->closeAsync());
    }
}

} // namespace
