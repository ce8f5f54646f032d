// The rights of what the program writes in its data folder.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "app/LogFileFolder.h"
#include "app/AppFiles.h"
#include "app/AppPaths.h"
#include "app/diagnostics/LogSetup.h"
#include "app/settings/WindowStateManager.h"
#include "base/Error.h"
#include "common/TestSupport.h"
#include "base/Logger.h"
#include "engine/storage/EngineStoreBackend_p.h"

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

#if defined(Q_OS_UNIX)

// The permission bits of `path` as the system keeps them; -1 when nothing is there.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

class AppFilesModeTest : public test::LogFileFolder {
protected:
    QString todaysLog() const
    {
        return AppPaths::logsFolder() + u"/app_"_s +
               QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".log"_s;
    }

    // What a first start writes: the log, the settings and a window's state, a copy of a
    // settings file that could not be read, and the engine's store with its journal.
    void writeAsAStartDoes()
    {
        LogSetup::apply(true);
        Logger(u"Vexlane.App.Test"_s).error(u"first line");
        LogManager::flush();
        AppFiles::writeWhole(AppPaths::settingsFile(), "{}");
        AppFiles::writeWhole(AppPaths::windowStateFile(u"MainWindow"), "{}");
        QString reason;
        ASSERT_TRUE(AppFiles::keepAside(AppPaths::rejectedSettingsFile(), "x",
                                        QDateTime::currentDateTimeUtc(), reason))
            << reason.toStdString();
        EngineStoreBackend store({});
        store.open(AppPaths::engineDatabase());
        // Still open, so its journal files are there too.
        for (const QString& journal : {u"-wal"_s, u"-shm"_s}) {
            const QString path = AppPaths::engineDatabase() + journal;
            EXPECT_EQ(modeOf(path), 0600) << path.toStdString();
        }
    }

    // Every folder 0700 and every file 0600, down from the data folder.
    void expectAllPrivate()
    {
        QStringList seen;
        const auto check = [&](const QString& path, int mode) {
            seen.append(QFileInfo(path).fileName());
            EXPECT_EQ(modeOf(path), mode) << path.toStdString() << " is 0"
                                          << QString::number(modeOf(path), 8).toStdString();
        };
        check(dataFolder(), 0700);
        QDirIterator it(dataFolder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            check(path, it.fileInfo().isDir() ? 0700 : 0600);
        }
        for (const QString& name : {u"logs"_s, u"WindowStates"_s, u"settings.json"_s,
                                    u"MainWindow.json"_s, u"engine.db"_s,
                                    QFileInfo(todaysLog()).fileName()})
            EXPECT_TRUE(seen.contains(name)) << name.toStdString();
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& name) {
            return name.startsWith(u"settings.json.bad-");
        })) << seen.join(u' ').toStdString();
    }
};

TEST_F(AppFilesModeTest, AFirstStartWritesFilesPrivateToTheUser)
{
    // An open umask: the rights must not come from it.
    const mode_t umaskBefore = ::umask(0);
    writeAsAStartDoes();
    ::umask(umaskBefore);
    expectAllPrivate();
}

TEST_F(AppFilesModeTest, FilesAnOlderVersionLeftOpenAreMadePrivateWhenOpened)
{
    for (const QString& path : {AppPaths::settingsFile(), AppPaths::engineDatabase(), todaysLog(),
                                AppPaths::windowStateFile(u"MainWindow")}) {
        writeBytes(path, path == AppPaths::engineDatabase() ? QByteArray() : "{}");
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
    }
    for (const QString& folder : {dataFolder(), AppPaths::logsFolder(),
                                  AppPaths::windowStatesFolder()})
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadGroup |
                                                      QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));
    ASSERT_EQ(modeOf(dataFolder()), 0755);
    writeAsAStartDoes();
    EXPECT_EQ(modeOf(dataFolder()), 0700);
    for (const QString& path : {AppPaths::settingsFile(), AppPaths::engineDatabase(), todaysLog(),
                                AppPaths::windowStateFile(u"MainWindow")})
        EXPECT_EQ(modeOf(path), 0600) << path.toStdString();
}

// A data folder made read-only by its owner keeps that: making a folder in it (as root, whom
// the system lets) closes it to others but never gives the owner's write right back.
TEST_F(AppFilesModeTest, AFolderItsOwnerMadeReadOnlyIsNeverGivenItsWriteRightBack)
{
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    ASSERT_TRUE(QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadGroup | QFile::ExeGroup));
    try {
        AppFiles::makeFolder(AppPaths::logsFolder());
    } catch (const IOException&) {
        // Not root: the folder cannot be made, which is as good.
    }
    EXPECT_EQ(modeOf(dataFolder()) & 0200, 0)
        << QString::number(modeOf(dataFolder()), 8).toStdString();
    ASSERT_TRUE(QFile::setPermissions(dataFolder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

#endif

class KeepNothingTest : public test::LogFileFolder {
protected:
    void TearDown() override
    {
        AppPaths::setKeepsNothing(false);
        test::LogFileFolder::TearDown();
    }
};

// A session that keeps nothing makes and writes nothing in the data folder or the workspace
// folder: no log, no folder, no file, no copy of a settings file, no window state; what lies
// outside them is written as ever.
TEST_F(KeepNothingTest, NothingIsMadeOrWrittenInTheDataFolder)
{
    writeBytes(AppPaths::settingsFile(), "{}");
    const auto entries = [] {
        QStringList out;
        for (const QString& root : {AppPaths::dataFolder(), AppPaths::docksFolder()}) {
            QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                out.append(it.next());
        }
        return out;
    };
    const QStringList before = entries();
    AppPaths::setKeepsNothing(true);
    LogSetup::apply(true);
    Logger(u"Vexlane.App.Test"_s).error(u"a line for no file");
    LogManager::flush();
    EXPECT_THROW(AppFiles::makeFolder(AppPaths::iconsFolder()), IOException);
    EXPECT_THROW(AppFiles::writeWhole(AppPaths::settingsFile(), "{\"x\": 1}"), IOException);
    EXPECT_THROW(AppFiles::writeNew(AppPaths::docksLayoutFile(), "{}"), IOException);
    QString reason;
    EXPECT_FALSE(AppFiles::keepAside(AppPaths::rejectedSettingsFile(), "x",
                                     QDateTime::currentDateTimeUtc(), reason));
    WindowStateManager::save({}, u"MainWindow"_s, WindowSettings{});
    const QString outside = rootFolder() + u"/elsewhere/file.txt"_s;
    AppFiles::writeWhole(outside, "kept");
    AppPaths::setKeepsNothing(false);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(test::readFile(AppPaths::settingsFile()), "{}");
    EXPECT_EQ(test::readFile(outside), "kept");
}

} // namespace
} // namespace vexlane
