/*
 * Checks the store against a database that a Python script writes, in both directions. Each test
 * first has the script create the file at the fixture's path, with a JSON file of the values its
 * rows stand for, and only then opens the store, so the store meets a file it did not make. The
 * first test loads the rows through the store and compares them with the JSON or with literals.
 * The second adds rows through the store, closes it and reads the raw column texts over a separate
 * connection.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include "EngineStoreTestSupport.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using test::StoreFixture;

namespace {

/// Runs the reference writer: a version-3 engine.db in the other forms the format allows,
/// and the values its rows stand for.
QJsonObject makeReferenceDatabase(const QString& database)
{
    // An empty path means that no python3 was found on the search path. ADD_FAILURE is used
    // because the fatal ASSERT macros cannot stand in a function that returns a value; callers
    // stop on the empty object instead.
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty()) {
        ADD_FAILURE() << "python3 is needed (scripts/setup installs it)";
        return {};
    }
    const QString expected = database + u".json"_s;
    QProcess process;
    process.start(python, {test::testData(u"engine/make-engine-db.py"_s), database, expected});
    // False after 60 seconds, and also when the process never started. Both expectations only
    // record a failure, so the function still goes on to read the JSON.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Text that does not parse gives a null document and so an empty object, which callers treat
    // the same way as a missing python3.
    return QJsonDocument::fromJson(test::readFile(expected)).object();
}

// A missing key or a value that is no JSON string gives an empty text. Decimals are compared as
// texts so that trailing zeros count too.
QString text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1StringView(key)).toString();
}

// JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far above a present-day
// count of milliseconds. A missing key gives 0.
qint64 ms(const QJsonObject& o, const char* key)
{
    return qint64(o.value(QLatin1StringView(key)).toDouble());
}

// Turns an absent value into a text of its own, so that a wrongly absent number shows up in the
// failure message. A key missing from the JSON gives an empty text, which does not match it.
QString textOf(const std::optional<Decimal>& d)
{
    return d ? d->toString() : u"(none)"_s;
}

TEST(EngineStoreCompatibility, ReadsTheFormsAnotherWriterLeft)
{
    StoreFixture f;
    const QJsonObject expected = makeReferenceDatabase(f.path());
    ASSERT_FALSE(expected.isEmpty());
    auto store = f.open();

    const QList<StoredTask> tasks =
        test::await(store->loadTasks(StockType::Polymarket, u"acc"_s, false, 10));
    // The size checks are fatal because the lines after them index the first element.
    ASSERT_EQ(tasks.size(), 1);
    const QJsonObject task = expected[u"task"].toObject();
    EXPECT_EQ(tasks[0].name, u"Zoë"_s);
    EXPECT_EQ(tasks[0].dateCreated.toMSecsSinceEpoch(), ms(task, "dateCreated"));
    // Equal milliseconds only prove the same instant; a local or offset time could pass that
    // check, so the UTC form is checked by itself.
    EXPECT_EQ(tasks[0].dateCreated.timeSpec(), Qt::UTC);
    ASSERT_TRUE(tasks[0].closedAt);
    EXPECT_EQ(tasks[0].closedAt->toMSecsSinceEpoch(), ms(task, "closedAt"));

    const QList<StoredWorker> workers = test::await(store->loadWorkers(1, false));
    ASSERT_EQ(workers.size(), 1);
    const QJsonObject worker = expected[u"worker"].toObject();
    EXPECT_EQ(workers[0].pnl.toString(), text(worker, "pnl"));
    EXPECT_EQ(workers[0].closedAt->toMSecsSinceEpoch(), ms(worker, "closedAt"));
    EXPECT_EQ(workers[0].marketRowId, 1);

    const QList<StoredExecutor> executors = test::await(store->loadExecutorsAsync(1, {}));
    ASSERT_EQ(executors.size(), 1);
    const QJsonObject executor = expected[u"executor"].toObject();
    EXPECT_EQ(executors[0].price.toString(), text(executor, "price"));
    EXPECT_EQ(executors[0].size.toString(), text(executor, "size"));
    EXPECT_EQ(textOf(executors[0].avgPriceMatched), text(executor, "avgPriceMatched"));
    EXPECT_EQ(textOf(executors[0].sizeMatched), text(executor, "sizeMatched"));
    // Enum values, flags and some texts are compared with literals here and not with the JSON, so
    // a change to the script's rows has to be repeated in this test.
    EXPECT_EQ(executors[0].side, StockSide::Lay);

    const QList<StoredOrder> orders = test::await(store->loadOrdersAsync(1, {}));
    ASSERT_EQ(orders.size(), 1);
    const QJsonObject order = expected[u"order"].toObject();
    EXPECT_EQ(orders[0].price.toString(), text(order, "price"));
    EXPECT_EQ(orders[0].size.toString(), text(order, "size"));
    EXPECT_EQ(textOf(orders[0].avgPriceMatched), text(order, "avgPriceMatched"));
    EXPECT_EQ(textOf(orders[0].sizeMatched), text(order, "sizeMatched"));
    EXPECT_EQ(textOf(orders[0].sizeRemaining), text(order, "sizeRemaining"));
    EXPECT_EQ(textOf(orders[0].sizeCancelled), text(order, "sizeCancelled"));
    EXPECT_EQ(orders[0].status, EngineOrderStatus::Traded);
    // No error has to come back as an absent value, not as an empty text.
    EXPECT_EQ(orders[0].error, std::nullopt);
    EXPECT_EQ(orders[0].rejectCode, std::optional<QString>(u"CODE"_s));
    const QJsonArray trades = expected[u"trades"].toArray();
    // The loop below uses one index for both lists, so their lengths must agree first.
    ASSERT_EQ(orders[0].trades.size(), trades.size());
    for (qsizetype i = 0; i < trades.size(); ++i) {
        EXPECT_EQ(orders[0].trades[i].price.toString(), text(trades[i].toObject(), "price"));
        EXPECT_EQ(orders[0].trades[i].size.toString(), text(trades[i].toObject(), "size"));
    }

    const QList<StoredBook> books = test::await(store->loadBooks(1, u"r1"_s, 20000));
    ASSERT_EQ(books.size(), 1);
    const QJsonObject book = expected[u"book"].toObject();
    EXPECT_EQ(books[0].backPrice.toString(), text(book, "backPrice"));
    EXPECT_EQ(books[0].backSize.toString(), text(book, "backSize"));
    EXPECT_EQ(books[0].layPrice.toString(), text(book, "layPrice"));
    EXPECT_EQ(books[0].laySize.toString(), text(book, "laySize"));
    EXPECT_TRUE(books[0].inPlay);

    const QList<StoredAction> actions =
        test::await(store->loadActionsAsync(StockType::Polymarket, u"acc"_s, 2000, {}));
    ASSERT_EQ(actions.size(), 1);
    const QJsonObject action = expected[u"action"].toObject();
    EXPECT_EQ(textOf(actions[0].back), text(action, "back"));
    EXPECT_EQ(textOf(actions[0].lay), text(action, "lay"));
    EXPECT_EQ(textOf(actions[0].orderPrice), text(action, "orderPrice"));
    EXPECT_EQ(textOf(actions[0].orderSize), text(action, "orderSize"));
    EXPECT_EQ(textOf(actions[0].executorPrice), text(action, "executorPrice"));
    EXPECT_EQ(textOf(actions[0].executorSize), text(action, "executorSize"));
    EXPECT_EQ(textOf(actions[0].fillMatched), text(action, "fillMatched"));
    EXPECT_EQ(textOf(actions[0].fillAvgPrice), text(action, "fillAvgPrice"));
    EXPECT_EQ(actions[0].taskId, 1);
    EXPECT_EQ(actions[0].book, std::optional<QString>(u"[0.55 120][][]|[][][]"_s));

    const QList<StoredDraft> drafts =
        test::await(store->loadDrafts(StockType::Polymarket, u"acc"_s));
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts[0].dateCreated.toMSecsSinceEpoch(),
              ms(expected[u"draft"].toObject(), "dateCreated"));
}

// The rows added here stand beside the script's own, so the queries pick them out by the name
// 'ours' or by the highest worker id.
TEST(EngineStoreCompatibility, WritesTheRoundTripForms)
{
    StoreFixture f;
    ASSERT_FALSE(makeReferenceDatabase(f.path()).isEmpty());
    auto store = f.open();
    StoredTask task;
    task.account = u"acc"_s;
    task.name = u"ours"_s;
    task.setting = u"{}"_s;
    task.dateCreated = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // 05:04:05.120 at two hours (7200 s) ahead of UTC is 03:04:05.120 UTC. The column must hold
    // that UTC time with seven fraction digits, hence .1200000Z.
    task.closedAt = QDateTime(QDate(2026, 1, 2), QTime(5, 4, 5, 120), Qt::OffsetFromUTC, 7200);
    const qint64 taskId = test::await(store->addTaskAsync(task, {}));
    StoredWorker worker;
    worker.taskId = taskId;
    worker.pnl = test::dec("2.50");
    worker.scope = u"{}"_s;
    worker.setting = u"{}"_s;
    test::await(store->addWorkerAsync(worker, {}));
    // Closes the store before the file is read over other connections.
    store.reset();

    EXPECT_EQ(test::scalarText(f.path(), "SELECT DateCreated FROM Tasks WHERE Name = 'ours';"),
              u"2026-01-02T03:04:05.0000000Z"_s);
    EXPECT_EQ(test::scalarText(f.path(), "SELECT ClosedAt FROM Tasks WHERE Name = 'ours';"),
              u"2026-01-02T03:04:05.1200000Z"_s);
    // The trailing zero survives only because the value is kept as text; stored as a number it
    // would read back as 2.5.
    EXPECT_EQ(test::scalarText(f.path(), "SELECT Pnl FROM Workers ORDER BY Id DESC LIMIT 1;"),
              u"2.50"_s);
    EXPECT_EQ(test::scalar(f.path(), "SELECT IsActive FROM Tasks WHERE Name = 'ours';"), 0);
    EXPECT_EQ(test::scalar(f.path(), "SELECT typeof(Pnl) = 'text' FROM Workers LIMIT 1;"), 1);
}

} // namespace
