#include "base/LockFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#if !defined(Q_OS_WIN)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// The largest content read back: a lock's is a few dozen bytes.
constexpr qint64 kMaxContent = 4096;

#if !defined(Q_OS_WIN)

/// How often tryLock() starts again when the file it opened was removed by its holder
/// letting go meanwhile.
constexpr int kRounds = 8;

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/// Whether the open `fd` is still the file named `name` (not one its last holder removed
/// between our open and our lock).
bool isNamed(int fd, const QByteArray& name)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

QByteArray readAll(int fd)
{
    QByteArray content;
    char buffer[512];
    for (qint64 at = 0; content.size() < kMaxContent;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        content.append(buffer, qsizetype(got));
        at += got;
    }
    return content;
}

/// Replaces the file's content with `content` and syncs it; false with errno set when it
/// could not.
bool writeAll(int fd, const QByteArray& content)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    for (qsizetype at = 0; at < content.size();) {
        const ssize_t put =
            ::pwrite(fd, content.constData() + at, size_t(content.size() - at), off_t(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
    }
    return ::fsync(fd) == 0;
}

/// Opens the lock file `name` with `flags`, never through a link and never waiting (a FIFO
/// in its place); -1 with errno set when it fails, ELOOP when what is there is a link or
/// anything but a plain file.
int openPlain(const QByteArray& name, int flags, mode_t mode = 0)
{
    const int fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return fd;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ELOOP;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

/// Syncs the folder of `name`, so a lock file just made survives a power loss.
void syncFolder(const QString& name)
{
    const int folder =
        ::open(QFile::encodeName(QFileInfo(name).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

#endif

} // namespace

QString LockFile::Holder::describe() const
{
    if (named())
        return u"process "_s + QString::number(pid) + u" on "_s + host;
    return u"no process (the file names none)"_s;
}

LockFile::LockFile(QString path) : m_path(std::move(path)) {}

LockFile::~LockFile()
{
    unlock();
}

QString LockFile::machineName()
{
    return QSysInfo::machineHostName();
}

QByteArray LockFile::content()
{
    const QString app = QCoreApplication::instance()
                            ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                            : QString();
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + app.toUtf8() + '\n' +
           machineName().toUtf8() + '\n';
}

LockFile::Holder LockFile::parse(const QByteArray& content)
{
    const QList<QByteArray> lines = content.split('\n');
    Holder holder;
    // A cut file ends inside its last line: a line counts only with its line break.
    if (lines.size() < 4)
        return holder;
    bool number = false;
    const qint64 pid = lines[0].toLongLong(&number);
    const QString host = QString::fromUtf8(lines[2]).trimmed();
    if (!number || pid <= 0 || host.isEmpty())
        return holder;
    holder.pid = pid;
    holder.app = QString::fromUtf8(lines[1]);
    holder.host = host;
    return holder;
}

LockFile::Holder LockFile::holderOf(const QString& path)
{
#if !defined(Q_OS_WIN)
    const int fd = openPlain(QFile::encodeName(path), O_RDONLY);
    if (fd < 0)
        return {};
    const Holder holder = parse(readAll(fd));
    ::close(fd);
    return holder;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.read(kMaxContent));
#endif
}

LockFile::Outcome LockFile::heldOutcome() const
{
    const Holder holder = holderOf(m_path);
    return holder.named() && holder.host != machineName() ? Outcome::OtherMachine : Outcome::Held;
}

#if !defined(Q_OS_WIN)

bool LockFile::isLocked() const
{
    return m_fd >= 0;
}

LockFile::Outcome LockFile::tryLock()
{
    if (m_fd >= 0)
        return Outcome::Taken;
    m_takenOver.reset();
    m_error.clear();
    const QByteArray name = QFile::encodeName(m_path);
    for (int round = 0; round < kRounds; ++round) {
        bool existed = true;
        // A link or anything but a plain file in its place is never written through: its
        // target would be cut and made ours.
        int fd = openPlain(name, O_RDWR);
        if (fd < 0 && errno == ENOENT) {
            existed = false;
            fd = openPlain(name, O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd < 0 && errno == EEXIST)
                continue; // another process made it meanwhile
        }
        if (fd < 0 && (errno == ELOOP || errno == EMLINK || errno == EISDIR || errno == ENXIO)) {
            m_error = u"it is a link or not a plain file, and is left as it is"_s;
            return Outcome::Unwritable;
        }
        if (fd < 0) {
            m_error = reasonOf(errno);
            return Outcome::Unwritable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return heldOutcome();
            m_error = reasonOf(error);
            return Outcome::Unwritable;
        }
        // Its holder let go and removed it between our open and our lock: start again.
        if (!isNamed(fd, name)) {
            ::close(fd);
            continue;
        }
        // Nobody holds it. A file naming another machine stays: that machine's locks are
        // not seen here.
        const Holder former = parse(readAll(fd));
        if (former.named() && former.host != machineName()) {
            ::close(fd);
            return Outcome::OtherMachine;
        }
        if (!writeAll(fd, content())) {
            m_error = reasonOf(errno);
            if (!existed)
                ::unlink(name.constData());
            ::close(fd);
            return Outcome::Unwritable;
        }
        ::fchmod(fd, 0600); // a file an older version made names this process and machine
        if (!existed)
            syncFolder(m_path);
        m_fd = fd;
        if (existed)
            m_takenOver = former;
        return Outcome::Taken;
    }
    // Made and removed again and again: other starts are busy with it.
    return Outcome::Held;
}

void LockFile::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so nobody takes a file that is about to go.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

#else

bool LockFile::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

LockFile::Outcome LockFile::tryLock()
{
    if (isLocked())
        return Outcome::Taken;
    m_takenOver.reset();
    m_error.clear();
    const bool existed = QFileInfo::exists(m_path);
    const Holder former = holderOf(m_path);
    auto lock = std::make_unique<QLockFile>(m_path);
    // Only a lock that no live process holds is stale, never one that is merely old.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) {
            m_error = u"the file cannot be written"_s;
            return Outcome::Unwritable;
        }
        if (former.named() && former.host != machineName())
            return Outcome::OtherMachine;
        // A live holder keeps the file open, which stops its removal: a file that goes was
        // held by nobody.
        if (!QFile::remove(m_path) || !lock->tryLock(0))
            return heldOutcome();
    }
    m_lock = std::move(lock);
    if (existed)
        m_takenOver = former;
    return Outcome::Taken;
}

void LockFile::unlock()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

#endif

} // namespace vexlane
