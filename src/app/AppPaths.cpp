/*
 * Derives every path from one root by joining text, and creates nothing on disk. The root is the
 * override from setDataFolder() when there is one, else a default worked out once. Paths are put
 * together anew on each call, so a changed override shows in the next answer, but not in paths a
 * caller has kept. The override has no lock, unlike the atomic keep-nothing flag, so it must be
 * set while no other thread asks for paths.
 */
#include "app/AppPaths.h"

#include <atomic>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vexlane {

namespace {

QString& overriddenFolder()
{
    static QString folder;
    return folder;
}

std::atomic<bool>& keepNothing()
{
    static std::atomic<bool> set{false};
    return set;
}

bool isIn(const QString& path, const QString& folder)
{
    // The added slash keeps neighbours apart: "/a/Vexlane.App.Docks" begins with "/a/Vexlane.App"
    // but does not lie in it.
    return path == folder || path.startsWith(folder + u'/');
}

QString defaultDataFolder()
{
    QString base;
#if defined(Q_OS_WIN)
    base = qEnvironmentVariable("APPDATA");
#elif defined(Q_OS_MACOS)
    base = QDir::homePath() + u"/Library/Application Support";
#else
    base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + u"/.config";
#endif
    // Reached when APPDATA is unset or empty; the other branches have put text in `base` by now.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir::cleanPath(base + u"/Vexlane.App");
}

} // namespace

QString AppPaths::dataFolder()
{
    const QString& folder = overriddenFolder();
    if (!folder.isEmpty())
        return folder;
    // Worked out at the first call without an override; later changes to the environment have no
    // effect.
    static const QString fallback = defaultDataFolder();
    return fallback;
}

void AppPaths::setDataFolder(const QString& folder)
{
    // Cleaning drops a trailing slash, which isIn() and docksFolder() rely on: "/tmp/x/" is kept
    // as "/tmp/x". isKept() compares absolute paths, so `folder` should be absolute.
    overriddenFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString AppPaths::in(QStringView name)
{
    return dataFolder() + u'/' + name;
}

QString AppPaths::settingsFile() { return in(u"settings.json"); }
QString AppPaths::rejectedSettingsFile() { return in(u"settings.json.bad"); }
QString AppPaths::windowStatesFolder() { return in(u"WindowStates"); }
QString AppPaths::windowStateFile(QStringView name)
{
    return windowStatesFolder() + u'/' + name + u".json";
}
QString AppPaths::logsFolder() { return in(u"logs"); }
QString AppPaths::iconsFolder() { return in(u"icons"); }
QString AppPaths::telemetryFile() { return in(u"telemetry.json"); }
QString AppPaths::secretsFolder() { return in(u"secrets"); }
QString AppPaths::engineDatabase() { return in(u"engine.db"); }
QString AppPaths::programLockFile() { return in(u"program.lock"); }

void AppPaths::setKeepsNothing(bool keepsNothing)
{
    keepNothing() = keepsNothing;
}

bool AppPaths::keepsNothing()
{
    return keepNothing();
}

bool AppPaths::isKept(const QString& path)
{
    // Resolves ".." before comparing, so "x/../../y" under the folder counts as outside; symbolic
    // links are not followed.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return isIn(clean, dataFolder()) || isIn(clean, docksFolder());
}

QString AppPaths::sessionLockFile(const QString& runtimeFolder)
{
    const QByteArray hash =
        QCryptographicHash::hash(dataFolder().toUtf8(), QCryptographicHash::Sha256);
    return QDir(runtimeFolder)
        .filePath(u"Vexlane.App-" + QString::fromLatin1(hash.left(16).toHex()) + u"/program.lock");
}

QString AppPaths::docksFolder()
{
    // No separator here: the result is a sibling of the data folder, not a child.
    return dataFolder() + u".Docks";
}

QString AppPaths::docksLayoutFile()
{
    return docksFolder() + u"/layout.json";
}

} // namespace vexlane
