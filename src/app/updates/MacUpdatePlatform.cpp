/*
 * Checks an update disk image with the macOS tools and prepares the replacement of the running
 * bundle. verifyAsync() judges the image; installAsync() finds the running bundle, mounts the
 * image, checks the app inside, stages a copy and starts the swap script. Steps report failure by
 * throwing, which stops the ones after them; only detaching merely logs. installAsync() does not
 * repeat the image check, so verifyAsync() has to come first, and the program must end soon after
 * installAsync() returns, because the script waits for that.
 */
#include "app/updates/MacUpdatePlatform.h"

#if defined(Q_OS_MACOS)

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QUuid>

#include "app/BuildConfig.h"
#include "app/updates/MacSwapScript.h"
#include "app/updates/ToolOutput.h"
#include "app/updates/ToolRun.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

QString teamId()
{
    return QString::fromUtf16(buildconfig::kUpdateTeamId);
}

QString bundleId()
{
    return QString::fromUtf16(buildconfig::kBundleId);
}

QString newGuid()
{
    // Id128 gives 32 hex digits without braces or dashes, which fit into a file name; a new value
    // per call keeps the temporary paths of separate runs apart.
    return QUuid::createUuid().toString(QUuid::Id128);
}

/// Runs `tool`; an exit code other than 0 fails with `refusal` and the first line of its
/// output.
QCoro::Task<ToolResult> succeedAsync(QString tool, QStringList arguments, QString refusal)
{
    QCoro::Task<ToolResult> run = ToolRun::runAsync(std::move(tool), std::move(arguments));
    ToolResult result = co_await std::move(run);
    // A tool ended by a signal has the code -1 and so fails here too. For example, "Could not
    // stage the update: " is followed by the first line ditto printed, or by "no output".
    if (result.exitCode != 0)
        throw InvalidOperationException(refusal + ToolOutput::summarise(result.output));
    co_return result;
}

} // namespace

MacUpdatePlatform::MacUpdatePlatform(const Logger& logger) : m_log(logger) {}

QString MacUpdatePlatform::slug() const
{
    return u"osx-x64"_s;
}

QString MacUpdatePlatform::packageExtension() const
{
    return u".dmg"_s;
}

void MacUpdatePlatform::requireTeamId() const
{
    // Without the maker's team nothing could be checked against it: refuse every package.
    if (teamId().isEmpty())
        throw InvalidOperationException(
            u"This build has no update signer, so it cannot update itself."_s);
}

QCoro::Task<void> MacUpdatePlatform::verifyAsync(QString path)
{
    requireTeamId();
    // This assesses the signature of the image itself as a document to open; the app inside is
    // assessed separately by verifyBundleAsync().
    QCoro::Task<ToolResult> assess =
        succeedAsync(u"/usr/sbin/spctl"_s,
                     {u"--assess"_s, u"--type"_s, u"open"_s, u"--context"_s,
                      u"context:primary-signature"_s, u"--verbose=2"_s, path},
                     u"macOS refuses the update package: "_s);
    co_await std::move(assess);
    // Gatekeeper accepts software from other registered developers as well, so its approval does
    // not show whose package this is; the team comparison does.
    QCoro::Task<void> team = ensureOurTeamAsync(path);
    co_await std::move(team);
}

QCoro::Task<void> MacUpdatePlatform::installAsync(QString path)
{
    requireTeamId();
    // Both checks run before anything is mounted or copied, so a refusal here leaves nothing to
    // clean up.
    const QString bundle = currentBundle();
    ensureReplaceable(bundle);
    const QString temp = QDir::tempPath();
    // The copy lies outside the mount because the image is detached before the script uses it.
    const QString staged = QDir(temp).filePath(u"Vexlane-staged-"_s + newGuid());
    const QString mount = QDir(temp).filePath(u"Vexlane-dmg-"_s + newGuid());
    QCoro::Task<void> attach = attachAsync(path, mount);
    co_await std::move(attach);
    // The exception is carried out of the handler because co_await is not allowed inside a catch
    // block, and the image has to be detached after a failure as well.
    std::exception_ptr failure;
    try {
        const QString app = QDir(mount).filePath(u"Vexlane.app"_s);
        if (!QFileInfo(app).isDir())
            throw InvalidOperationException(u"The update image does not contain Vexlane.app."_s);
        // Checked while still on the read-only mount, before it is copied.
        QCoro::Task<void> verify = verifyBundleAsync(app);
        co_await std::move(verify);
        QCoro::Task<ToolResult> copy =
            succeedAsync(u"/usr/bin/ditto"_s, {app, staged}, u"Could not stage the update: "_s);
        co_await std::move(copy);
    } catch (...) {
        failure = std::current_exception();
    }
    QCoro::Task<void> detach = detachAsync(mount);
    co_await std::move(detach);
    // detachAsync() logs its own standard exceptions instead of throwing them, so they do not hide
    // this first failure.
    if (failure)
        std::rethrow_exception(failure);
    // Reached only with a verified and completely staged bundle, since the script moves the
    // installed one away.
    startSwap(bundle, staged);
}

QString MacUpdatePlatform::currentBundle() const
{
    const QString executable = QCoreApplication::applicationFilePath();
    if (executable.isEmpty())
        throw InvalidOperationException(u"Cannot locate the running executable."_s);
    // The executable lies two folders below the bundle:
    // /Applications/Vexlane.app/Contents/MacOS/Vexlane has the folder …/Contents/MacOS, and
    // "/../.." leads from there to /Applications/Vexlane.app.
    const QString candidate = QDir::cleanPath(QFileInfo(executable).absolutePath() + u"/../.."_s);
    if (!candidate.endsWith(u".app"_s))
        throw InvalidOperationException(
            u"Vexlane is not running from an application bundle, so it cannot update itself. "
            u"Download the disk image and install it by hand."_s);
    QFile plist(QDir(candidate).filePath(u"Contents/Info.plist"_s));
    // The identifier is looked for as plain text in Info.plist. An empty one is ruled out first,
    // because every text contains the empty string; an unreadable plist also ends in the exception
    // below.
    const QString id = bundleId();
    if (!id.isEmpty() && plist.open(QIODevice::ReadOnly) &&
        QString::fromUtf8(plist.readAll()).contains(id))
        return candidate;
    throw InvalidOperationException(candidate + u" is not the Vexlane bundle."_s);
}

void MacUpdatePlatform::ensureReplaceable(const QString& bundle) const
{
    // The parent folder is what matters: the script renames the bundle within it and creates the
    // new one there.
    const QString parent = QFileInfo(bundle).absolutePath();
    const QString probe = QDir(parent).filePath(u".vexlane-write-test-"_s + newGuid());
    const QByteArray native = QFile::encodeName(probe);
    // Really creating a file also reveals read-only volumes and access rules that permission bits
    // do not show. O_EXCL makes the call fail on an existing name, so no other file is opened or
    // removed by the probe.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(native.constData());
        return;
    }
    // Saved at once, because later calls may overwrite errno.
    const int error = errno;
    const QString cause = QString::fromLocal8Bit(std::strerror(error));
    // These codes are taken to mean that the place does not accept writes, and get advice for the
    // user; others, such as a full disk (ENOSPC), are reported with the system's own text.
    if (error == EACCES || error == EPERM || error == EROFS || error == EIO) {
        m_log.debug(u"Write test in {Folder} failed: {Cause}", parent, cause);
        // Disk images are normally mounted under /Volumes, so a bundle in /Volumes/Vexlane gets
        // the advice to move it.
        if (parent.startsWith(u"/Volumes/"_s))
            throw InvalidOperationException(u"Vexlane is running from the disk image. Drag it to "
                                            u"Applications and run it from there."_s);
        throw InvalidOperationException(u"Vexlane cannot write to "_s + parent +
                                        u", so it cannot replace itself."_s);
    }
    throw IOException(u"Could not write to "_s + parent + u": "_s + cause);
}

QCoro::Task<void> MacUpdatePlatform::attachAsync(QString image, QString mount)
{
    if (!QDir().mkpath(mount))
        throw IOException(u"Could not create the folder "_s + mount + u"."_s);
    // The chosen mount point lets installAsync() build the app's path without parsing hdiutil's
    // output. -nobrowse and -noautoopen keep the volume from showing up in the Finder.
    QCoro::Task<ToolResult> attach = ToolRun::runAsync(
        u"/usr/bin/hdiutil"_s, {u"attach"_s, image, u"-nobrowse"_s, u"-readonly"_s,
                                u"-noautoopen"_s, u"-mountpoint"_s, mount});
    const ToolResult result = co_await std::move(attach);
    if (result.exitCode != 0) {
        // installAsync() calls this outside its try block, so detachAsync() does not run after a
        // failed attach and the folder is removed here.
        QDir(mount).removeRecursively();
        throw InvalidOperationException(u"Could not open the update image: "_s +
                                        ToolOutput::summarise(result.output));
    }
}

QCoro::Task<void> MacUpdatePlatform::detachAsync(QString mount)
{
    try {
        QCoro::Task<ToolResult> detach =
            ToolRun::runAsync(u"/usr/bin/hdiutil"_s, {u"detach"_s, mount, u"-quiet"_s});
        const ToolResult result = co_await std::move(detach);
        if (result.exitCode != 0)
            m_log.warn(u"Could not detach {0}: {1}", mount, ToolOutput::summarise(result.output));
    } catch (const std::exception& e) {
        m_log.warn(e, u"Could not detach {0}: {1}", mount, QString::fromUtf8(e.what()));
    }
    // Not recursive: a folder that is still mounted or not empty stays.
    QDir().rmdir(mount);
}

QCoro::Task<void> MacUpdatePlatform::verifyBundleAsync(QString app)
{
    // The order goes from intact to acceptable to ours: codesign checks the seal including nested
    // code, spctl applies the system's policy for running it, and the team is compared last.
    QCoro::Task<ToolResult> intact = succeedAsync(
        u"/usr/bin/codesign"_s, {u"--verify"_s, u"--deep"_s, u"--strict"_s, u"--verbose=2"_s, app},
        u"The update bundle is not intact: "_s);
    co_await std::move(intact);
    QCoro::Task<ToolResult> assess = succeedAsync(
        u"/usr/sbin/spctl"_s, {u"--assess"_s, u"--type"_s, u"execute"_s, u"--verbose=2"_s, app},
        u"macOS refuses to run the update bundle: "_s);
    co_await std::move(assess);
    QCoro::Task<void> team = ensureOurTeamAsync(app);
    co_await std::move(team);
}

QCoro::Task<void> MacUpdatePlatform::ensureOurTeamAsync(QString path)
{
    QCoro::Task<ToolResult> display =
        succeedAsync(u"/usr/bin/codesign"_s, {u"--display"_s, u"--verbose=4"_s, path},
                     u"The update is not signed: "_s);
    const ToolResult result = co_await std::move(display);
    // A line "TeamIdentifier=AB12CD34EF" gives "AB12CD34EF". A missing line gives an empty text,
    // which cannot match, because both public entry points call requireTeamId() before coming
    // here.
    const QString team = ToolOutput::field(result.output, u"TeamIdentifier="_s).value_or(QString());
    const QString expected = teamId();
    if (team == expected)
        co_return;
    m_log.warn(u"Update signed by team '{0}', expected '{1}'.", team, expected);
    throw InvalidOperationException(u"The update is signed by team '"_s + team +
                                    u"', not by Vexlane."_s);
}

void MacUpdatePlatform::startSwap(const QString& bundle, const QString& staged) const
{
    const QString script =
        QDir(QDir::tempPath()).filePath(u"Vexlane-swap-"_s + newGuid() + u".sh"_s);
    // QSaveFile puts the script in place only on commit(), so bash never gets a half-written one.
    // A failed write() makes commit() fail too, which is why only commit() is checked.
    QSaveFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        throw IOException(u"Could not write "_s + script + u": "_s + file.errorString());
    file.write(MacSwapScript::text().toUtf8());
    if (!file.commit())
        throw IOException(u"Could not write "_s + script + u": "_s + file.errorString());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
    // After the script's path, the order must match the script's $1, $2 and $3: process id, staged
    // bundle, installed bundle.
    const QStringList arguments{script, QString::number(QCoreApplication::applicationPid()), staged,
                                bundle};
    // Detached: the script outlives the program, which ends right after this.
    if (!QProcess::startDetached(u"/bin/bash"_s, arguments))
        throw InvalidOperationException(u"Could not run /bin/bash."_s);
}

} // namespace vexlane

#endif
