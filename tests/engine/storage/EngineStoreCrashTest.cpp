#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include "EngineStoreTestSupport.h"
#include "engine/storage/EngineSchema.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using test::StoreFixture;

namespace {

constexpr const char* kCrashPathVariable = "VEXLANE_ENGINE_CRASH_DB";
constexpr const char* kHoldVariable = "VEXLANE_ENGINE_CRASH_HOLD";

void report(const QString& line)
{
    const QByteArray bytes = (u"engine-crash "_s + line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The writer that the crash test kills. It runs only in the child process the test starts;
// it reports every row it knows to be committed: a task once its add has returned, the
// books up to a sequence once a drain has returned. With the hold variable set, it stops
// for good inside its first write-behind transaction, before the commit.
TEST(EngineStoreCrashChild, WritesUntilKilled)
{
    const QString path = qEnvironmentVariable(kCrashPathVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the crash test's child process";
    SqliteEngineStore::Options options;
    if (qEnvironmentVariableIsSet(kHoldVariable)) {
        options.beforeBatchCommit = [](int rows) {
            report(u"inside "_s + QString::number(rows));
            std::this_thread::sleep_for(std::chrono::hours(1));
        };
    }
    auto store = test::await(SqliteEngineStore::openAsync(path, Clock::system(), options));
    StoredMarket market;
    market.marketId = u"m"_s;
    const qint64 marketRow = test::await(store->saveMarketAsync(market, {}));
    report(u"ready"_s);
    for (int i = 1; i < 1000000; ++i) {
        StoredTask task;
        task.account = u"crash"_s;
        task.name = QString::number(i);
        task.setting = u"{}"_s;
        test::await(store->addTaskAsync(task, {}));
        report(u"task "_s + QString::number(i));
        StoredBook book;
        book.stockMarketId = marketRow;
        book.runnerId = u"r"_s;
        book.timePublish = i;
        store->addBook(book);
        if (i % 7 == 0) {
            test::await(store->drainAsync());
            report(u"books "_s + QString::number(i));
        }
    }
}

/// Runs the child writer on `path`, kills it with SIGKILL once `killAt` says so, and gives
/// the last task and book sequences it reported as committed.
struct Reported {
    qint64 task = 0;
    qint64 books = 0;
    bool killedInside = false;
};

Reported runAndKill(const QString& path, bool hold, const std::function<bool(int)>& killAfter)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCrashPathVariable), path);
    if (hold)
        env.insert(QString::fromLatin1(kHoldVariable), u"1"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=EngineStoreCrashChild.WritesUntilKilled"_s});
    EXPECT_TRUE(child.waitForStarted(10000));

    Reported reported;
    int lines = 0;
    bool killed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!killed && std::chrono::steady_clock::now() < deadline) {
        if (!child.canReadLine() && !child.waitForReadyRead(1000)) {
            if (child.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (!line.startsWith(u"engine-crash "_s))
                continue;
            const QStringList words = line.mid(13).split(u' ');
            if (words[0] == u"task"_s)
                reported.task = words[1].toLongLong();
            else if (words[0] == u"books"_s)
                reported.books = words[1].toLongLong();
            else if (words[0] == u"inside"_s)
                reported.killedInside = true;
            ++lines;
            if (killAfter(lines) || reported.killedInside) {
                child.kill(); // SIGKILL
                killed = true;
                break;
            }
        }
    }
    EXPECT_TRUE(killed) << "the child ended before it was killed: "
                        << child.readAllStandardError().toStdString();
    child.waitForFinished(10000);
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    return reported;
}

/// The sequence numbers present, which must run 1..n without a gap.
qint64 prefixOf(const QString& path, std::string_view sql)
{
    SqliteDb db = SqliteDb::open(path);
    SqliteStatement s = db.prepare(sql);
    qint64 expected = 1;
    while (s.step()) {
        EXPECT_EQ(s.int64(0), expected) << "a row is missing before a later one";
        expected = s.int64(0) + 1;
    }
    return expected - 1;
}

TEST(EngineStoreCrash, AKilledWriterLosesOnlyRowsItHadNotReported)
{
    struct Moment {
        const char* name;
        bool hold;
        int afterLines;
    };
    const Moment moments[] = {
        {"RightAfterOpening", false, 1},
        {"EarlyWrites", false, 4},
        {"SomeBatches", false, 60},
        {"ManyBatches", false, 300},
        {"InsideATransaction", true, 1000000},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        StoreFixture f;
        // While the writer lives, this process cannot open the file as a second store.
        QString refusal;
        const Reported reported = runAndKill(f.path(), m.hold, [&](int lines) {
            if (lines == 1) {
                try {
                    auto second = f.open();
                } catch (const IOException& e) {
                    refusal = e.message();
                }
            }
            return lines >= m.afterLines;
        });
        EXPECT_EQ(reported.killedInside, m.hold);
        EXPECT_TRUE(refusal.contains(u" is in use by another running program (process "_s))
            << refusal.toStdString();

        EXPECT_EQ(test::scalarText(f.path(), "PRAGMA integrity_check;"), u"ok"_s);
        EXPECT_EQ(test::scalar(f.path(), "PRAGMA user_version;"), EngineSchema::kVersion);
        const qint64 tasks =
            prefixOf(f.path(), "SELECT CAST(Name AS INTEGER) FROM Tasks ORDER BY Id;");
        const qint64 books = prefixOf(f.path(), "SELECT TimePublish FROM Books ORDER BY Id;");
        EXPECT_GE(tasks, reported.task);
        EXPECT_GE(books, reported.books);
        if (m.hold) {
            // The held transaction's rows never became part of the file.
            EXPECT_EQ(books, reported.books);
        }

        // The file opens again as a store, and a read sees what survived.
        auto store = f.open();
        EXPECT_EQ(
            test::await(store->loadTasks(StockType::Polymarket, u"crash"_s, false, 1000000)).size(),
            tasks);
    }
}

} // namespace
