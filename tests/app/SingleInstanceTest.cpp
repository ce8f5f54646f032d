// One program per data folder: a later start hands its arguments to the first, waits while
// the first does not take them, ends when nobody answers, takes over a lock whose process
// was killed, and the socket between them refuses what is not a hand-over.
#include <csignal>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include "app/SingleInstance.h"
#include "base/PrivateFiles.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

/// Set in the child that the stale-lock case starts: the lock file it holds until killed.
constexpr const char* kChildVariable = "VEXLANE_SINGLE_INSTANCE_CHILD";

class SingleInstanceTest : public ::testing::Test {
protected:
    ~SingleInstanceTest() override { FakeClock::settle(); }

    QString lockFile() const { return m_root.filePath(u"Vexlane.App/program.lock"_s); }
    QString folder() const { return m_root.filePath(u"Vexlane.App"_s); }

    /// Runs handOverAsync() of `later` to its end while the fake clock moves on.
    SingleInstance::HandOver handOver(SingleInstance& later, const QStringList& arguments)
    {
        std::optional<SingleInstance::HandOver> handed;
        std::exception_ptr error;
        bool done = false;
        auto runner = test::detail::capture(later.handOverAsync(arguments), handed, error, done);
        // Real socket I/O first, then the clock: the retries and the deadline run on it.
        for (int step = 0; !done && step < 400; ++step) {
            test::spinUntil([&] { return done; }, 50);
            if (!done)
                m_clock.advance(SingleInstance::kRetryMs);
        }
        EXPECT_TRUE(done);
        return handed.value_or(SingleInstance::HandOver::NoAnswer);
    }

    QTemporaryDir m_root;
    FakeClock m_clock;
    ScopedLogCapture m_log{LogLevel::Info};
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsToTheFirst)
{
    SingleInstance first(lockFile(), m_clock);
    ASSERT_EQ(test::await(first.claimAsync()), SingleInstance::Claim::First);
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_TRUE(first.isListening());

    // While the program is still starting (no handler yet), a later start is taken at once
    // and its arguments wait for the handler.
    SingleInstance later(lockFile(), m_clock);
    ASSERT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
    const QStringList arguments{u"--market"_s, u""_s, u"São Paulo 1.5 ½"_s, u"a\nb"_s};
    EXPECT_EQ(handOver(later, arguments), SingleInstance::HandOver::Taken);
    QList<QStringList> received;
    first.setOnAnotherStart([&](const QStringList& got) {
        received.append(got);
        return true;
    });
    EXPECT_EQ(received, QList<QStringList>{arguments});

    // Once it has one, the next start is taken at once; the lock stays with the first.
    SingleInstance third(lockFile(), m_clock);
    ASSERT_EQ(test::await(third.claimAsync()), SingleInstance::Claim::Running);
    EXPECT_EQ(handOver(third, {}), SingleInstance::HandOver::Taken);
    EXPECT_EQ(received, (QList<QStringList>{arguments, QStringList{}}));
    EXPECT_FALSE(third.isListening());
    EXPECT_EQ(test::await(SingleInstance(lockFile(), m_clock).claimAsync()),
              SingleInstance::Claim::Running);
}

TEST_F(SingleInstanceTest, EachDataFolderIsAProfileOfItsOwn)
{
    SingleInstance first(lockFile(), m_clock);
    ASSERT_EQ(test::await(first.claimAsync()), SingleInstance::Claim::First);
    SingleInstance other(m_root.filePath(u"Other/program.lock"_s), m_clock);
    EXPECT_EQ(test::await(other.claimAsync()), SingleInstance::Claim::First);
    EXPECT_TRUE(other.isListening());

    const QString name = SingleInstance::serverName(folder());
#ifdef Q_OS_UNIX
    // In the user's own runtime folder, whatever the environment says.
    EXPECT_TRUE(
        QRegularExpression(u"^/tmp/vexlane-[0-9]+/Vexlane-[0-9a-f]{32}$"_s).match(name).hasMatch())
        << test::str(name);
#else
    EXPECT_TRUE(QRegularExpression(u"^Vexlane-[0-9a-f]{32}$"_s).match(name).hasMatch())
        << test::str(name);
#endif
    EXPECT_NE(name, SingleInstance::serverName(m_root.filePath(u"Other"_s)));
    // The same folder however it is reached.
    EXPECT_EQ(name, SingleInstance::serverName(folder() + u"/../Vexlane.App/"_s));
    ASSERT_TRUE(QFile::link(folder(), m_root.filePath(u"Link"_s)));
    EXPECT_EQ(name, SingleInstance::serverName(m_root.filePath(u"Link"_s)));
}

#ifdef Q_OS_UNIX
TEST_F(SingleInstanceTest, TheSocketIsOpenToItsUserOnly)
{
    SingleInstance first(lockFile(), m_clock);
    ASSERT_EQ(test::await(first.claimAsync()), SingleInstance::Claim::First);
    const QFileInfo socket(SingleInstance::serverName(folder()));
    ASSERT_TRUE(socket.exists());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(socket.permissions() & others, QFile::Permissions());
}
#endif

#ifdef Q_OS_UNIX
/// Sets $XDG_RUNTIME_DIR (unset for an empty `value`) for the guard's life.
struct RuntimeVariable {
    explicit RuntimeVariable(const QString& value) : m_former(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (value.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(value));
    }
    ~RuntimeVariable()
    {
        if (m_former.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_former);
    }
    QByteArray m_former;
};

TEST_F(SingleInstanceTest, ALaterStartReachesTheFirstWhateverTheFolderAndTheEnvironment)
{
    // Runtime folders as the two starts may see them.
    const QString own = m_root.filePath(u"run-own"_s);
    const QString other = m_root.filePath(u"run-other"_s);
    const QString shared = m_root.filePath(u"run-shared"_s);
    const QString link = m_root.filePath(u"run-link"_s);
    for (const QString& made : {own, other, shared})
        ASSERT_TRUE(QDir().mkdir(made));
    ASSERT_TRUE(QFile::setPermissions(own, PrivateFiles::kFolder));
    ASSERT_TRUE(QFile::setPermissions(other, PrivateFiles::kFolder));
    ASSERT_TRUE(QFile::setPermissions(shared, QFile::Permissions(0x7777)));
    ASSERT_TRUE(QFile::link(own, link));
    struct Case {
        const char* what;
        qsizetype folderLength;
        QString firstRuntime;
        QString laterRuntime;
    };
    const Case cases[] = {
        {"a private runtime folder", 35, own, own},
        {"no runtime folder", 35, {}, {}},
        {"a folder of 65 characters", 65, {}, {}},
        {"a folder of 66 characters", 66, {}, {}},
        {"a folder of 120 characters", 120, own, own},
        {"two starts that see different runtime folders", 66, own, other},
        {"one start with a runtime folder, one without", 66, {}, own},
        {"a runtime folder others may write", 66, shared, {}},
        {"a link as the runtime folder", 66, link, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype pad = c.folderLength - m_root.path().size() - 1;
        ASSERT_GT(pad, 0);
        const QString data = m_root.filePath(QString(pad, u'd'));
        ASSERT_EQ(data.size(), c.folderLength);
        const QString lock = data + u"/program.lock"_s;

        std::optional<SingleInstance> first;
        {
            const RuntimeVariable runtime(c.firstRuntime);
            first.emplace(lock, m_clock);
        }
        ASSERT_EQ(test::await(first->claimAsync()), SingleInstance::Claim::First);
        ASSERT_TRUE(first->isListening());
        const QString socket = first->listeningName();
        // Neither in the data folder nor in a runtime folder that is not the user's alone.
        EXPECT_FALSE(socket.startsWith(data)) << test::str(socket);
        EXPECT_FALSE(socket.startsWith(shared)) << test::str(socket);
        EXPECT_FALSE(socket.startsWith(link)) << test::str(socket);
        QStringList handed;
        first->setOnAnotherStart([&](const QStringList& arguments) {
            handed = arguments;
            return true;
        });

        const RuntimeVariable runtime(c.laterRuntime);
        SingleInstance later(lock, m_clock);
        ASSERT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
        EXPECT_EQ(handOver(later, {u"--raise"_s}), SingleInstance::HandOver::Taken);
        EXPECT_EQ(handed, QStringList{u"--raise"_s});
        first.reset();
        QDir(data).removeRecursively();
    }
}

TEST_F(SingleInstanceTest, AProgramWithoutItsSocketStillKeepsASecondCopyOut)
{
    // Nowhere to listen (every private folder refused): the lock alone holds the folder.
    SingleInstance first(lockFile(), m_clock, QStringList{});
    ASSERT_EQ(test::await(first.claimAsync()), SingleInstance::Claim::First);
    EXPECT_FALSE(first.isListening());
    EXPECT_TRUE(first.holdsLock());
    ASSERT_TRUE(m_log->messages(LogLevel::Warn)
                    .contains(u"Later starts cannot reach this program: its local socket could "
                              u"not be opened (no private folder for it)."_s))
        << test::str(m_log->messages(LogLevel::Warn).join(u'\n'));

    SingleInstance later(lockFile(), m_clock);
    ASSERT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
    EXPECT_EQ(handOver(later, {}), SingleInstance::HandOver::Unreached);
    EXPECT_FALSE(later.holdsLock());
    EXPECT_FALSE(later.isListening());
    const QStringList errors = m_log->messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"it may be running without one"_s)) << test::str(errors[0]);
    EXPECT_TRUE(errors[0].contains(u"bring that program's window to the front"_s))
        << test::str(errors[0]);
}
#endif

TEST_F(SingleInstanceTest, AStartNotTakenWaitsAndGoesOnOnceTheFirstHasEnded)
{
    auto first = std::make_unique<SingleInstance>(lockFile(), m_clock);
    ASSERT_EQ(test::await(first->claimAsync()), SingleInstance::Claim::First);
    int asked = 0;
    // The first is ending: it leaves the later start to take over.
    first->setOnAnotherStart([&](const QStringList&) {
        ++asked;
        return false;
    });
    SingleInstance later(lockFile(), m_clock);
    ASSERT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
    std::optional<SingleInstance::HandOver> handed;
    std::exception_ptr error;
    bool done = false;
    auto runner = test::detail::capture(later.handOverAsync({u"x"_s}), handed, error, done);
    ASSERT_TRUE(test::spinUntil([&] { return asked >= 1; }));
    m_clock.advance(SingleInstance::kRetryMs);
    ASSERT_TRUE(test::spinUntil([&] { return asked >= 2; }));
    EXPECT_FALSE(done);

    first.reset();
    for (int step = 0; !done && step < 10; ++step) {
        m_clock.advance(SingleInstance::kRetryMs);
        test::spinUntil([&] { return done; }, 200);
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(handed, SingleInstance::HandOver::Claimed);
    EXPECT_TRUE(later.isListening());
    EXPECT_EQ(test::await(SingleInstance(lockFile(), m_clock).claimAsync()),
              SingleInstance::Claim::Running);
}

TEST_F(SingleInstanceTest, ALiveHolderThatNeverAnswersEndsTheStartAtTheDeadline)
{
    // A live process holds the lock and takes connections, but never answers.
    ASSERT_TRUE(QDir().mkpath(folder()));
    QLockFile held(lockFile());
    ASSERT_TRUE(held.tryLock(0));
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(SingleInstance::serverName(folder())));
    SingleInstance later(lockFile(), m_clock);
    ASSERT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
    const qint64 startedAt = m_clock.monotonicMs();
    EXPECT_EQ(handOver(later, {u"x"_s}), SingleInstance::HandOver::NoAnswer);
    EXPECT_EQ(m_clock.monotonicMs() - startedAt, SingleInstance::kHandOverMs);
    EXPECT_FALSE(later.isListening());
    EXPECT_TRUE(held.isLocked());
    const QStringList errors = m_log->messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"The program that runs over this data folder did not "
                                     u"answer within 2000 ms"_s))
        << test::str(errors[0]);
    EXPECT_TRUE(errors[0].contains(u"held by process "_s +
                                   QString::number(QCoreApplication::applicationPid())))
        << test::str(errors[0]);
}

TEST_F(SingleInstanceTest, AStartWhileTheFirstEndsWaitsForItsLockAndIsNeverTaken)
{
    // Ending: its loop runs (the exit flush, the engine's stop) and it answers "ending";
    // then its loop has returned (end()) and it listens no longer, the lock still held.
    for (const bool loopReturned : {false, true}) {
        SCOPED_TRACE(loopReturned ? "after its event loop" : "in its bounded end");
        auto first = std::make_unique<SingleInstance>(lockFile(), m_clock);
        ASSERT_EQ(test::await(first->claimAsync()), SingleInstance::Claim::First);
        int asked = 0;
        first->setOnAnotherStart([&](const QStringList&) {
            ++asked;
            return false;
        });
        if (loopReturned)
            first->end();
        SingleInstance later(lockFile(), m_clock);
        ASSERT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
        std::optional<SingleInstance::HandOver> handed;
        std::exception_ptr error;
        bool done = false;
        auto runner = test::detail::capture(later.handOverAsync({u"x"_s}), handed, error, done);
        // Well past the plain hand-over's deadline, it still waits.
        const qint64 startedAt = m_clock.monotonicMs();
        while (m_clock.monotonicMs() - startedAt < SingleInstance::kHandOverMs * 3) {
            test::spinUntil([&] { return done; }, 20);
            m_clock.advance(SingleInstance::kRetryMs);
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(asked > 0, !loopReturned);

        first.reset();
        for (int step = 0; !done && step < 20; ++step) {
            m_clock.advance(SingleInstance::kRetryMs);
            test::spinUntil([&] { return done; }, 200);
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(handed, SingleInstance::HandOver::Claimed);
        EXPECT_TRUE(later.isListening());
        EXPECT_EQ(asked > 0, !loopReturned) << "an ended guard takes no start";
    }
}

TEST_F(SingleInstanceTest, AProgramThatEndsNeverFinishesItsEndAtTheEndingDeadline)
{
    SingleInstance first(lockFile(), m_clock);
    ASSERT_EQ(test::await(first.claimAsync()), SingleInstance::Claim::First);
    first.end();
    SingleInstance later(lockFile(), m_clock);
    ASSERT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
    const qint64 startedAt = m_clock.monotonicMs();
    EXPECT_EQ(handOver(later, {}), SingleInstance::HandOver::Unreached);
    EXPECT_GE(m_clock.monotonicMs() - startedAt, SingleInstance::kEndingWaitMs);
    EXPECT_LE(m_clock.monotonicMs() - startedAt,
              SingleInstance::kEndingWaitMs + 2 * SingleInstance::kRetryMs);
    EXPECT_TRUE(first.holdsLock());
}

TEST_F(SingleInstanceTest, ALockOfAnotherMachineEndsTheStartAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile lock(lockFile());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nvexlane\nother-" + LockFile::machineName().toUtf8() + "\n");
    }
    SingleInstance later(lockFile(), m_clock);
    EXPECT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::OtherMachine);
    EXPECT_FALSE(later.isListening());
    EXPECT_EQ(later.holder().pid, 4242);
    EXPECT_EQ(later.holder().host, u"other-"_s + LockFile::machineName());
}

// The program the stale-lock case starts: it takes the folder and waits to be killed.
TEST_F(SingleInstanceTest, AChildHoldsTheFolderUntilKilled)
{
    const QString file = qEnvironmentVariable(kChildVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the program the stale-lock case starts and kills";
    SingleInstance held(file, Clock::system());
    ASSERT_EQ(test::await(held.claimAsync()), SingleInstance::Claim::First);
    ASSERT_TRUE(held.isListening());
    QFile out;
    ASSERT_TRUE(out.open(stdout, QIODevice::WriteOnly));
    out.write("held\n");
    out.flush();
    test::spinUntil([] { return false; }, 120'000);
}

TEST_F(SingleInstanceTest, ALockLeftByAKilledProgramIsTakenOver)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"GTEST_FILTER"_s);
    env.insert(QString::fromLatin1(kChildVariable), lockFile());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=SingleInstanceTest.AChildHoldsTheFolderUntilKilled"_s});
    ASSERT_TRUE(child.waitForStarted(10'000));
    QByteArray said;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            said += child.readAllStandardOutput();
            return said.contains("held\n") || child.state() == QProcess::NotRunning;
        },
        60'000));
    ASSERT_EQ(child.state(), QProcess::Running);
    const qint64 pid = child.processId();
    {
        // While the child lives, the folder is its own.
        SingleInstance later(lockFile(), m_clock);
        EXPECT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
    }
    child.kill(); // SIGKILL: the lock file and the socket file stay behind
    ASSERT_TRUE(child.waitForFinished(10'000));
    ASSERT_TRUE(QFileInfo::exists(lockFile()));

    m_log.sink().clear();
    SingleInstance next(lockFile(), m_clock);
    ASSERT_EQ(test::await(next.claimAsync()), SingleInstance::Claim::First);
    EXPECT_TRUE(next.isListening());
    const QStringList warnings = m_log->messages(LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(u"A lock on the data folder left by process "_s +
                                       QString::number(pid) + u" on "_s))
        << test::str(warnings[0]);

    // And it serves the next start.
    next.setOnAnotherStart([](const QStringList&) { return true; });
    SingleInstance later(lockFile(), m_clock);
    ASSERT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
    EXPECT_EQ(handOver(later, {}), SingleInstance::HandOver::Taken);
}

QByteArray count(quint32 n)
{
    char bytes[4];
    qToBigEndian(n, bytes);
    return QByteArray(bytes, 4);
}

TEST_F(SingleInstanceTest, OnlyAWholeHandOverIsTaken)
{
    const QByteArray one = count(3) + "abc";
    const struct {
        const char* name;
        QByteArray message;
        std::optional<QStringList> arguments;
    } cases[] = {
        {"Empty list", "VXS1" + count(0), QStringList{}},
        {"Two", "VXS1" + count(9) + count(1) + "a" + count(0), QStringList{u"a"_s, u""_s}},
        {"Utf8", "VXS1" + count(7) + count(3) + "\xc2\xbd!", QStringList{u"½!"_s}},
        {"Header cut", "VXS1" + count(7).left(2), std::nullopt},
        {"Body cut", "VXS1" + count(7) + one.left(5), std::nullopt},
        {"Bytes after", "VXS1" + count(7) + one + "x", std::nullopt},
        {"Count beyond the end", "VXS1" + count(7) + count(4) + "abc", std::nullopt},
        {"Count cut", "VXS1" + count(9) + one + "xy", std::nullopt},
        {"Other magic", "VXS2" + count(7) + one, std::nullopt},
        {"Too long", "VXS1" + count(SingleInstance::kMaxMessageBytes + 1), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SingleInstance::decode(c.message), c.arguments);
    }
    const QStringList arguments{u"--a"_s, u""_s, u"ü\n€"_s};
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode(arguments)), arguments);

    // On the socket: a peer that sends something else is dropped, and nothing is started.
    SingleInstance first(lockFile(), m_clock);
    ASSERT_EQ(test::await(first.claimAsync()), SingleInstance::Claim::First);
    int started = 0;
    first.setOnAnotherStart([&](const QStringList&) {
        ++started;
        return true;
    });
    for (const QByteArray& junk :
         {QByteArray("GET / HTTP/1.1\r\n\r\n"), QByteArray("VXS1" + count(0xFFFFFFFF) + "x")}) {
        QLocalSocket peer;
        peer.connectToServer(SingleInstance::serverName(folder()));
        ASSERT_TRUE(test::spinUntil([&] { return peer.state() == QLocalSocket::ConnectedState; }));
        peer.write(junk);
        EXPECT_TRUE(
            test::spinUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_TRUE(peer.readAll().isEmpty());
    }
    EXPECT_EQ(started, 0);
    EXPECT_EQ(m_log->messages(LogLevel::Warn).size(), 2);
    SingleInstance later(lockFile(), m_clock);
    ASSERT_EQ(test::await(later.claimAsync()), SingleInstance::Claim::Running);
    EXPECT_EQ(handOver(later, {}), SingleInstance::HandOver::Taken);
    EXPECT_EQ(started, 1);
}

} // namespace
} // namespace vexlane
