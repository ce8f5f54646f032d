// LockFile: a lock no live process holds is taken over whatever the file holds; one held by a
// live lock (ours or Qt's) or naming another machine is not; a taken lock names this process.
#include <gtest/gtest.h>

#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "base/LockFile.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

/// Writes `content` in place (the same file, as a program writing its lock would).
void writeLockContent(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray hereLine()
{
    return LockFile::machineName().toUtf8() + '\n';
}

struct StaleCase {
    const char* what;
    QByteArray content;
    /// The process the taken-over file named; 0 for none.
    qint64 formerPid;
};

TEST(LockFile, TakesOverAFileNoLiveProcessHoldsWhateverItHolds)
{
    const StaleCase cases[] = {
        {"empty (a power loss after the file was made)", {}, 0},
        {"\"0\"", "0", 0},
        {"a zero process, whole", "0\nvexlane\n" + hereLine(), 0},
        {"garbage", QByteArray("\x00\xff\x7f garbage\n\n\n", 15), 0},
        {"cut inside the host line", "4242\nvexlane\nhos", 0},
        {"a negative process", "-7\nvexlane\n" + hereLine(), 0},
        {"a process that is gone", "2147483000\nvexlane\n" + hereLine(), 2147483000},
        // Process 1 lives, but does not hold the lock: a reused process id is no holder.
        {"a live process that holds nothing", "1\ninit\n" + hereLine(), 1},
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"program.lock"_s);
        writeLockContent(path, c.content);

        LockFile lock(path);
        ASSERT_EQ(lock.tryLock(), LockFile::Outcome::Taken) << lock.errorString().toStdString();
        ASSERT_TRUE(lock.takenOver().has_value());
        EXPECT_EQ(lock.takenOver()->pid, c.formerPid);
        EXPECT_EQ(lock.takenOver()->named(), c.formerPid != 0);
        // The file now names this process and machine, for this user alone.
        const LockFile::Holder now = LockFile::holderOf(path);
        EXPECT_EQ(now.pid, QCoreApplication::applicationPid());
        EXPECT_EQ(now.host, LockFile::machineName());
        EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, QFile::Permissions{});
        // Held, it shuts a second taker out, as another process is.
        EXPECT_EQ(LockFile(path).tryLock(), LockFile::Outcome::Held);
        EXPECT_TRUE(QLockFile(path).tryLock(0) == false);
    }
}

TEST(LockFile, NeverWritesThroughALinkOrAnythingButAPlainFile)
{
    struct Plant {
        const char* what;
        /// Puts something at `at`; `target` is a file of the user's that must stay as it is.
        void (*plant)(const QString& at, const QString& target);
    };
    const Plant plants[] = {
        {"a link to a file",
         [](const QString& at, const QString& target) { ASSERT_TRUE(QFile::link(target, at)); }},
        {"a dangling link",
         [](const QString& at, const QString& target) {
             ASSERT_TRUE(QFile::link(target + u".gone"_s, at));
         }},
        {"a FIFO",
         [](const QString& at, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
         }},
        {"a folder", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkdir(at)); }},
    };
    for (const char* lockName : {"program.lock", "engine.db.lock"}) {
        for (const Plant& p : plants) {
            SCOPED_TRACE(std::string(lockName) + ", " + p.what);
            QTemporaryDir dir;
            const QString path = dir.filePath(QString::fromLatin1(lockName));
            const QString target = dir.filePath(u"settings.json"_s);
            const QByteArray kept = "{\"theme\": \"Dark\"}\n";
            writeLockContent(target, kept);
            ASSERT_TRUE(QFile::setPermissions(target, QFile::Permissions(0x6644)));
            p.plant(path, target);
            const QFileInfo before(path);

            LockFile lock(path);
            EXPECT_EQ(lock.tryLock(), LockFile::Outcome::Unwritable);
            EXPECT_FALSE(lock.isLocked());
            EXPECT_TRUE(lock.errorString().contains(u"not a plain file"_s))
                << test::str(lock.errorString());
            EXPECT_FALSE(LockFile::holderOf(path).named());
            lock.unlock();
            // Nothing it points at was cut, written or made private; it stays in place.
            EXPECT_EQ(test::readFile(target), kept);
            EXPECT_EQ(QFileInfo(target).permissions(), QFile::Permissions(0x6644));
            const QFileInfo after(path);
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_EQ(after.isDir(), before.isDir());
            EXPECT_TRUE(after.exists() || after.isSymLink());
        }
    }
}

TEST(LockFile, ANewLockIsNoTakeOverAndGoesWithItsHolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"engine.db.lock"_s);
    {
        LockFile lock(path);
        ASSERT_EQ(lock.tryLock(), LockFile::Outcome::Taken);
        EXPECT_FALSE(lock.takenOver().has_value());
        EXPECT_EQ(test::readFile(path).split('\n').value(0),
                  QByteArray::number(QCoreApplication::applicationPid()));
        lock.unlock();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(lock.tryLock(), LockFile::Outcome::Taken); // taken again after letting go
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "the destructor lets go";
    LockFile next(path);
    EXPECT_EQ(next.tryLock(), LockFile::Outcome::Taken);
    EXPECT_FALSE(next.takenOver().has_value());
}

TEST(LockFile, LeavesALiveHolderAndAnotherMachinesLockAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"program.lock"_s);

    // Qt's own lock holder (an older version of the program) holds it while it lives.
    {
        QLockFile qtLock(path);
        ASSERT_TRUE(qtLock.tryLock(0));
        const QByteArray before = test::readFile(path);
        EXPECT_EQ(LockFile(path).tryLock(), LockFile::Outcome::Held);
        EXPECT_EQ(test::readFile(path), before);
    }
    // Held, even when what it holds names nobody (written over by something else).
    {
        LockFile holder(path);
        ASSERT_EQ(holder.tryLock(), LockFile::Outcome::Taken);
        writeLockContent(path, {});
        EXPECT_EQ(LockFile(path).tryLock(), LockFile::Outcome::Held);
    }
    // Another machine's lock, whose holder this machine cannot see, stays as it is.
    const QByteArray elsewhere = "4242\nvexlane\nanother-machine-" + hereLine();
    writeLockContent(path, elsewhere);
    LockFile lock(path);
    EXPECT_EQ(lock.tryLock(), LockFile::Outcome::OtherMachine);
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(test::readFile(path), elsewhere);
    EXPECT_EQ(LockFile::holderOf(path).pid, 4242);

    // A folder that is not there cannot hold it.
    LockFile nowhere(dir.filePath(u"missing/program.lock"_s));
    EXPECT_EQ(nowhere.tryLock(), LockFile::Outcome::Unwritable);
    EXPECT_FALSE(nowhere.errorString().isEmpty());
}

} // namespace
} // namespace vexlane
