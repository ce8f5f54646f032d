#include "base/UserRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

void tell(QString* whyNot, const QString& reason)
{
    if (whyNot)
        *whyNot = reason;
}

#if defined(Q_OS_UNIX)
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/// Whether the folder described by `st`, seen without following a link, is ours alone.
bool isPrivateFolder(const struct stat& st, const QString& folder, QString* whyNot)
{
    if (S_ISLNK(st.st_mode)) {
        tell(whyNot, u"%1 is a link, not a folder"_s.arg(folder));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        tell(whyNot, u"%1 is not a folder"_s.arg(folder));
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        tell(whyNot, u"%1 belongs to user %2, not to this user (%3)"_s.arg(folder)
                         .arg(qint64(st.st_uid))
                         .arg(qint64(::geteuid())));
        return false;
    }
    if ((st.st_mode & 07777) != 0700) {
        tell(whyNot, u"%1 has mode %2, not 0700"_s.arg(folder).arg(st.st_mode & 07777, 4, 8,
                                                                   QLatin1Char('0')));
        return false;
    }
    return true;
}
#endif

} // namespace

QString UserRuntimeFolder::folderName()
{
#if defined(Q_OS_UNIX)
    return u"vexlane-"_s + QString::number(qint64(::geteuid()));
#else
    return u"Vexlane"_s;
#endif
}

std::optional<QString> UserRuntimeFolder::path(QString* whyNot)
{
#if defined(Q_OS_UNIX)
    // Never $TMPDIR: it differs between starts (and is long on macOS); /tmp is there on every
    // Unix and keeps a socket's path well inside its limit.
    return pathIn(u"/tmp"_s, whyNot);
#else
    return pathIn(QDir::tempPath(), whyNot);
#endif
}

std::optional<QString> UserRuntimeFolder::pathIn(const QString& base, QString* whyNot)
{
    const QString folder = QDir(base).filePath(folderName());
#if defined(Q_OS_UNIX)
    const QByteArray baseName = QFile::encodeName(base);
    struct stat parent {};
    if (::stat(baseName.constData(), &parent) != 0) {
        tell(whyNot, u"%1 cannot be read (%2)"_s.arg(base, systemError(errno)));
        return std::nullopt;
    }
    // Where others may write without the sticky bit, they could rename our folder away and
    // put one of theirs in its place.
    if ((parent.st_mode & (S_IWGRP | S_IWOTH)) && !(parent.st_mode & S_ISVTX)) {
        tell(whyNot, u"%1 is writable by others and not sticky"_s.arg(base));
        return std::nullopt;
    }
    if (parent.st_uid != 0 && parent.st_uid != ::geteuid()) {
        tell(whyNot, u"%1 belongs to another user (%2)"_s.arg(base).arg(qint64(parent.st_uid)));
        return std::nullopt;
    }
    const QByteArray name = QFile::encodeName(folder);
    const bool made = ::mkdir(name.constData(), 0700) == 0;
    if (!made && errno != EEXIST) {
        tell(whyNot, u"%1 cannot be made (%2)"_s.arg(folder, systemError(errno)));
        return std::nullopt;
    }
    // Opened without following a link, so what is checked is what is there.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat seen {};
        if (::lstat(name.constData(), &seen) == 0 && !isPrivateFolder(seen, folder, whyNot))
            return std::nullopt;
        tell(whyNot, u"%1 cannot be opened (%2)"_s.arg(folder, systemError(error)));
        return std::nullopt;
    }
    // The process's umask may have taken rights from the folder just made.
    if (made)
        ::fchmod(fd, 0700);
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    const int statError = errno;
    ::close(fd);
    if (!statted) {
        tell(whyNot, u"%1 cannot be read (%2)"_s.arg(folder, systemError(statError)));
        return std::nullopt;
    }
    if (!isPrivateFolder(st, folder, whyNot))
        return std::nullopt;
    return folder;
#else
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        tell(whyNot, u"%1 cannot be made"_s.arg(folder));
        return std::nullopt;
    }
    return folder;
#endif
}

std::optional<QString> UserRuntimeFolder::sessionFolder(QString* whyNot)
{
#if defined(Q_OS_UNIX)
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        tell(whyNot, u"XDG_RUNTIME_DIR is not set"_s);
        return std::nullopt;
    }
    return checkedFolder(runtime, whyNot);
#else
    tell(whyNot, u"no session runtime folder on this system"_s);
    return std::nullopt;
#endif
}

std::optional<QString> UserRuntimeFolder::checkedFolder(const QString& folder, QString* whyNot)
{
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        tell(whyNot, u"\"%1\" is not an absolute path"_s.arg(folder));
        return std::nullopt;
    }
    // Cleaned first: a trailing "/" would have lstat() follow a link.
    const QString clean = QDir::cleanPath(folder);
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (::lstat(QFile::encodeName(clean).constData(), &st) != 0) {
        tell(whyNot, u"%1 cannot be read (%2)"_s.arg(folder, systemError(errno)));
        return std::nullopt;
    }
    if (!isPrivateFolder(st, folder, whyNot))
        return std::nullopt;
    return clean;
#else
    if (!QFileInfo(clean).isDir()) {
        tell(whyNot, u"%1 is not a folder"_s.arg(folder));
        return std::nullopt;
    }
    return clean;
#endif
}

} // namespace vexlane
