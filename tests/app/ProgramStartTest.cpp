// The program itself started twice over one data folder: the second start hands over and
// ends with status 0, the first raises its window, the settings stay as they were; and a
// program killed with its lock held is followed by a start that takes the folder over.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <optional>

#include "app/SingleInstance.h"
#include "base/LockFile.h"
#include "app/settings/AppSettings.h"
#include "app/settings/AppSettingsJson.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

class ProgramStartTest : public ::testing::Test {
protected:
    ~ProgramStartTest() override
    {
        for (QProcess* program : m_programs) {
            program->kill();
            program->waitForFinished(10'000);
            delete program;
        }
        // A killed program leaves its socket file behind.
        QLocalServer::removeServer(SingleInstance::serverName(folder()));
    }

    QString folder() const { return configHome() + u"/Vexlane.App"_s; }
    QString configHome() const { return m_configHome.isEmpty() ? m_root.path() : m_configHome; }

    /// Starts the program over the test's data folder with `arguments`; with `runtime` as
    /// its $XDG_RUNTIME_DIR when that is given.
    QProcess& start(const QStringList& arguments = {}, const QString& runtime = {})
    {
        auto* program = new QProcess;
        m_programs.append(program);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, configHome());
        if (!runtime.isEmpty())
            env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER"})
            env.remove(QString::fromLatin1(name));
        program->setProcessEnvironment(env);
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->start(QString::fromUtf8(VEXLANE_PROGRAM), arguments);
        EXPECT_TRUE(program->waitForStarted(10'000));
        return *program;
    }

    /// Whether the data folder's logs hold a line containing `text`.
    bool logged(const QString& text) const
    {
        QDirIterator files(folder() + u"/logs"_s, {u"app_*.log"_s}, QDir::Files);
        while (files.hasNext())
            if (QString::fromUtf8(test::readFile(files.next())).contains(text))
                return true;
        return false;
    }

    /// Waits until `program` holds the data folder and listens for later starts; false when
    /// it ended first.
    bool listening(QProcess& program) const
    {
        const QString socket = SingleInstance::serverName(folder());
        const QString lock = folder() + u"/program.lock"_s;
        test::spinUntil(
            [&] {
                return (QFileInfo::exists(socket) && QFileInfo::exists(lock)) ||
                       program.state() == QProcess::NotRunning;
            },
            120'000);
        return program.state() == QProcess::Running;
    }

    QTemporaryDir m_root;
    /// The data folder's parent; the test's folder when empty.
    QString m_configHome;
    QList<QProcess*> m_programs;
};

TEST_F(ProgramStartTest, ASecondStartRaisesTheFirstAndEndsWithoutTouchingTheSettings)
{
    // Debug lines reach the log file, so the first program's hand-over shows there. With an
    // installation id and an exchange picked, the first program's own start writes nothing.
    AppSettings settings;
    settings.writeLog = true;
    settings.installId = u"0a1b2c3d"_s;
    settings.lastStock = StockType::Polymarket;
    const QByteArray written = AppSettingsJson::write(settings);
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile file(folder() + u"/settings.json"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(written);
    }
    QProcess& first = start();
    ASSERT_TRUE(listening(first)) << first.readAll().toStdString();
    const QByteArray before = test::readFile(folder() + u"/settings.json"_s);
    const QDateTime writtenAt = QFileInfo(folder() + u"/settings.json"_s).lastModified();

    QProcess& second = start({u"--from-a-second-start"_s});
    ASSERT_TRUE(second.waitForFinished(60'000)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_TRUE(test::spinUntil(
        [&] {
            return logged(u"Another start came (1 argument(s)); the connection window was "
                          u"brought to the front."_s);
        },
        60'000));
    EXPECT_EQ(first.state(), QProcess::Running);
    // Not even written again with the same content.
    EXPECT_EQ(test::readFile(folder() + u"/settings.json"_s), before);
    EXPECT_EQ(QFileInfo(folder() + u"/settings.json"_s).lastModified(), writtenAt);

    // Killed, the first leaves its lock behind; the next start takes it over and runs.
    const qint64 killed = first.processId();
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10'000));
    QProcess& third = start();
    EXPECT_TRUE(test::spinUntil(
        [&] {
            return logged(u"A lock on the data folder left by process "_s +
                          QString::number(killed)) ||
                   third.state() != QProcess::Running;
        },
        120'000));
    EXPECT_EQ(third.state(), QProcess::Running) << third.readAll().toStdString();
}

TEST_F(ProgramStartTest, ASecondStartReachesTheFirstOverALongFolderAndAnotherRuntimeFolder)
{
    // Data folders whose own path leaves no room for a socket's name, and two starts that see
    // different runtime folders: the second still hands over and ends at once.
    const QString runtimeA = m_root.filePath(u"run-a"_s);
    const QString runtimeB = m_root.filePath(u"run-b"_s);
    for (const QString& runtime : {runtimeA, runtimeB}) {
        ASSERT_TRUE(QDir().mkdir(runtime));
        ASSERT_TRUE(
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    for (const qsizetype length : {66, 120}) {
        SCOPED_TRACE(length);
        const qsizetype pad =
            length - qsizetype(sizeof("/Vexlane.App") - 1) - m_root.path().size() - 1;
        ASSERT_GT(pad, 0);
        m_configHome = m_root.filePath(QString(pad, u'h'));
        ASSERT_EQ(folder().size(), length);
        QProcess& first = start({}, runtimeA);
        ASSERT_TRUE(listening(first)) << first.readAll().toStdString();
        QProcess& second = start({u"--from-a-second-start"_s}, runtimeB);
        ASSERT_TRUE(second.waitForFinished(60'000)) << "the second start did not end";
        const QByteArray said = second.readAll();
        EXPECT_EQ(second.exitCode(), 0) << said.toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
        first.kill();
        ASSERT_TRUE(first.waitForFinished(10'000));
        QLocalServer::removeServer(SingleInstance::serverName(folder()));
    }
}

} // namespace
} // namespace vexlane

namespace vexlane {
namespace {

TEST_F(ProgramStartTest, ALockThatNoProcessHoldsIsTakenOverWhateverItHolds)
{
    // A power loss right after a start leaves the lock empty, or cut, or scrambled.
    for (const QByteArray& left : {QByteArray(), QByteArray("0"), QByteArray("\x01\xfe#!\n\n")}) {
        SCOPED_TRACE(left.toStdString());
        ASSERT_TRUE(QDir().mkpath(folder()));
        {
            QFile lock(folder() + u"/program.lock"_s);
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write(left);
        }
        QProcess& program = start();
        ASSERT_TRUE(test::spinUntil(
            [&] {
                return logged(u"A lock on the data folder that names no process"_s) ||
                       program.state() != QProcess::Running;
            },
            120'000));
        ASSERT_TRUE(listening(program)) << program.readAll().toStdString();
        EXPECT_EQ(LockFile::holderOf(folder() + u"/program.lock"_s).pid, program.processId());
        program.kill();
        ASSERT_TRUE(program.waitForFinished(10'000));
        QLocalServer::removeServer(SingleInstance::serverName(folder()));
        QDir(folder() + u"/logs"_s).removeRecursively();
    }
}

/// The first program as it ends: it holds the lock, and either answers each later start
/// that it is ending (its exit flush and the engine's stop) or no longer listens (its
/// windows going after its event loop returned).
struct EndingProgram {
    explicit EndingProgram(const QString& folder, bool listens) : lock(folder + u"/program.lock"_s)
    {
        EXPECT_EQ(lock.tryLock(), LockFile::Outcome::Taken);
        if (!listens)
            return;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            while (QLocalSocket* socket = server.nextPendingConnection()) {
                ++asked;
                socket->write("end");
                socket->disconnectFromServer();
                QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                 &QObject::deleteLater);
            }
        });
        EXPECT_TRUE(server.listen(SingleInstance::serverName(folder)));
    }

    LockFile lock;
    QLocalServer server;
    int asked = 0;
};

TEST_F(ProgramStartTest, AStartWhileTheFirstProgramEndsBecomesTheProgram)
{
    for (const bool listens : {true, false}) {
        SCOPED_TRACE(listens ? "during the bounded end" : "during the teardown");
        ASSERT_TRUE(QDir().mkpath(folder()));
        AppSettings settings;
        settings.writeLog = true;
        settings.installId = u"0a1b2c3d"_s;
        {
            QFile file(folder() + u"/settings.json"_s);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(AppSettingsJson::write(settings));
        }
        auto ending = std::make_unique<EndingProgram>(folder(), listens);
        QProcess& later = start();
        ASSERT_TRUE(test::spinUntil(
            [&] {
                return logged(u"The program that holds the data folder is ending"_s) ||
                       later.state() != QProcess::Running;
            },
            120'000))
            << later.readAll().toStdString();
        // Longer than a start waits for an answer: only a wait for the ending program's
        // lock keeps it.
        test::spinUntil([] { return false; }, int(SingleInstance::kHandOverMs) + 1000);
        ASSERT_EQ(later.state(), QProcess::Running) << later.readAll().toStdString();
        EXPECT_EQ(ending->asked > 0, listens);
        ending.reset();
        ASSERT_TRUE(test::spinUntil(
            [&] {
                return LockFile::holderOf(folder() + u"/program.lock"_s).pid == later.processId() ||
                       later.state() != QProcess::Running;
            },
            120'000));
        ASSERT_TRUE(listening(later)) << later.readAll().toStdString();
        later.kill();
        ASSERT_TRUE(later.waitForFinished(10'000));
        QLocalServer::removeServer(SingleInstance::serverName(folder()));
        QDir(folder() + u"/logs"_s).removeRecursively();
    }
}

} // namespace
} // namespace vexlane

#if defined(Q_OS_UNIX)
#include <functional>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vexlane {
namespace {

#if defined(Q_OS_UNIX)
/// Every file and folder under `root`: its path, owner, mode, size, times and content.
QStringList listing(const QString& root)
{
    QStringList out;
    QDirIterator entries(root,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QString line =
            path.mid(root.size()) + u' ' + QString::number(st.st_uid) + u' ' +
            QString::number(st.st_mode, 8) + u' ' + QString::number(st.st_size) + u' ' +
            QString::number(st.st_mtim.tv_sec) + u'.' + QString::number(st.st_mtim.tv_nsec) + u' ' +
            QString::number(st.st_ctim.tv_sec) + u'.' + QString::number(st.st_ctim.tv_nsec);
        if (S_ISREG(st.st_mode))
            line += u' ' + QString::fromLatin1(test::readFile(path).toBase64());
        out.append(line);
    }
    out.sort();
    return out;
}

// A data folder the program cannot use (another user's, as a start with that user's home
// leaves it, or one its owner made read-only) is told, and the session keeps nothing in it:
// no log, no window state, no lock, no icon, engine store or layout; every file, owner, mode
// and time under the config folder is as it was. A second start still hands over.
TEST_F(ProgramStartTest, ASessionOverAFolderItCannotUseLeavesEveryFileAsItWas)
{
    const bool root = ::geteuid() == 0;
    const QString docks = folder() + u".Docks"_s;
    const QFile::Permissions folderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions fileMode = QFile::ReadOwner | QFile::WriteOwner;
    struct Case {
        const char* what;
        std::function<void()> make; // after the folder is filled
        QString named;              // the path the message names
        const char* reason;
    };
    const Case cases[] = {
        {"another user's folder",
         [&] {
             QDirIterator entries(m_root.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                                  QDirIterator::Subdirectories);
             while (entries.hasNext()) {
                 ASSERT_EQ(::chown(QFile::encodeName(entries.next()).constData(), 65534, 65534), 0);
             }
         },
         folder(), "it belongs to another user"},
        {"a folder made read-only",
         [&] { ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner)); },
         folder(), "this user may not write to it"},
        {"a settings file made read-only",
         [&] {
             ASSERT_TRUE(QFile::setPermissions(folder() + u"/settings.json"_s, QFile::ReadOwner));
         },
         folder() + u"/settings.json"_s, "this user may not write to it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what) == "another user's folder" && !root)
            continue; // only root can give a folder to another user
        // A folder as a trader's session leaves it.
        const auto write = [](const QString& path, const QByteArray& bytes) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(folder() + u"/settings.json"_s, "{\"Theme\": \"Light\"}");
        write(folder() + u"/WindowStates/ConnectionWindow.json"_s,
              "{\"Left\": 40, \"Top\": 50, \"Width\": 650, \"Height\": 430}");
        write(folder() + u"/logs/app_2026-12-01.log"_s, "a day of the owner's\n");
        write(docks + u"/layout.json"_s, "{}");
        c.make();
        const QStringList before = listing(m_root.path());

        QProcess& program = start();
        QByteArray said;
        const QByteArray expected = "Vexlane cannot use " + QFile::encodeName(c.named) + ": " +
                                    c.reason + ". Nothing of this session will be kept.";
        EXPECT_TRUE(test::spinUntil(
            [&] {
                said += program.readAll();
                return said.contains(expected) || program.state() != QProcess::Running;
            },
            120'000))
            << said.toStdString();
        ASSERT_EQ(program.state(), QProcess::Running) << said.toStdString();
        // Once it listens for later starts, a second start hands over and ends.
        ASSERT_TRUE(test::spinUntil(
            [&] { return QFileInfo::exists(SingleInstance::serverName(folder())); }, 120'000));
        QProcess& second = start({u"--again"_s});
        ASSERT_TRUE(second.waitForFinished(60'000))
            << "the second start did not end: " << second.readAll().toStdString();
        EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
        EXPECT_EQ(program.state(), QProcess::Running);
        program.kill();
        ASSERT_TRUE(program.waitForFinished(10'000));
        QLocalServer::removeServer(SingleInstance::serverName(folder()));

        const QStringList after = listing(m_root.path());
        QStringList changed;
        for (const QString& line : after)
            if (!before.contains(line))
                changed.append(u"now: "_s + line.left(200));
        for (const QString& line : before)
            if (!after.contains(line))
                changed.append(u"was: "_s + line.left(200));
        EXPECT_TRUE(changed.isEmpty()) << changed.join(u'\n').toStdString();

        // Back to the test's own, for the next case.
        QDirIterator entries(m_root.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            if (root) {
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, 0), 0);
            }
            QFile::setPermissions(path, QFileInfo(path).isDir() ? folderMode : fileMode);
        }
        QFile::setPermissions(folder(), folderMode);
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ASSERT_TRUE(QDir(docks).removeRecursively());
    }
}
#endif

TEST_F(ProgramStartTest, AStartThatCannotBecomeTheProgramSaysWhyInAWindow)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    for (const bool otherMachine : {false, true}) {
        SCOPED_TRACE(otherMachine ? "a lock of another machine" : "a holder that never answers");
        std::optional<LockFile> held;
        QLocalServer hung;
        if (otherMachine) {
            QFile lock(folder() + u"/program.lock"_s);
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write("4242\nvexlane\nelsewhere-" + LockFile::machineName().toUtf8() + "\n");
        } else {
            held.emplace(folder() + u"/program.lock"_s);
            ASSERT_EQ(held->tryLock(), LockFile::Outcome::Taken);
            ASSERT_TRUE(hung.listen(SingleInstance::serverName(folder())));
        }
        QProcess& later = start();
        const QByteArray expected = otherMachine
                                        ? "is held by process 4242 on elsewhere-"
                                        : "did not answer in time; bring its window to the front";
        QByteArray said;
        EXPECT_TRUE(test::spinUntil(
            [&] {
                said += later.readAll();
                return said.contains(expected) || later.state() != QProcess::Running;
            },
            120'000))
            << said.toStdString();
        // The window stays until the trader closes it.
        test::spinUntil([] { return false; }, 500);
        EXPECT_EQ(later.state(), QProcess::Running) << said.toStdString();
        later.kill();
        ASSERT_TRUE(later.waitForFinished(10'000));
        held.reset();
        hung.close();
        QFile::remove(folder() + u"/program.lock"_s);
    }
}

} // namespace
} // namespace vexlane
