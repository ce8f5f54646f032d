// The rights of what the program writes in its data folder.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>

#include "app/LogFileFolder.h"
#include "app/AppFiles.h"
#include "app/AppPaths.h"
#include "app/diagnostics/LogSetup.h"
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

#endif

} // namespace
} // namespace vexlane
