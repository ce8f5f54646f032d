#pragma once

#include <memory>
#include <optional>

#include <QString>

class QLockFile;

namespace vexlane {

/// A lock file that one live process holds at a time, for as long as it runs or until it
/// lets go: the data folder's program lock and the engine store's lock.
///
/// The holder keeps an exclusive `flock` on the file (on Windows: keeps it open, so it
/// cannot be removed), as Qt's QLockFile does; a lock that no live process holds is stale,
/// whatever the file holds (a killed program's lock, an empty file left by a power loss, a
/// cut or garbage content), and the next tryLock() takes it over. The file names its holder
/// in QLockFile's layout ("pid\napp\nhost\n"), written and synced to disk once taken. A
/// file that names another machine (a home folder shared over the network, whose locks
/// this machine cannot see) is never taken over.
///
/// Two LockFile objects of one process over one file exclude each other as two processes
/// do. Any thread; one object is used by one thread at a time.
class LockFile {
public:
    /// What a lock file names as its holder.
    struct Holder {
        /// 0 when the file names no process (empty, cut, not a lock's content).
        qint64 pid = 0;
        QString app;
        QString host;

        /// Whether the file names a process and its machine.
        bool named() const { return pid > 0 && !host.isEmpty(); }
        /// "process 12 on host", or "no process" with what the file held.
        QString describe() const;
    };

    /// What tryLock() found.
    enum class Outcome {
        /// This object holds the lock.
        Taken,
        /// A live process holds it.
        Held,
        /// The file names a process on another machine; it stays as it is.
        OtherMachine,
        /// The file cannot be made or written (no rights, a read-only or full disk).
        Unwritable,
    };

    explicit LockFile(QString path);
    /// Lets go of the lock when it is held.
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    /// Takes the lock without waiting, taking over a stale one.
    Outcome tryLock();
    /// Lets go: the file is removed. Nothing when it is not held.
    void unlock();
    bool isLocked() const;

    const QString& path() const { return m_path; }
    /// After tryLock() took over a file that was there: what it named (a killed program's
    /// process, or none). Empty when the file was new.
    const std::optional<Holder>& takenOver() const { return m_takenOver; }
    /// Why the last tryLock() gave Unwritable.
    const QString& errorString() const { return m_error; }

    /// What the file at `path` names now (nothing named when it cannot be read).
    static Holder holderOf(const QString& path);
    /// The holder named by a lock file's `content`.
    static Holder parse(const QByteArray& content);
    /// This machine's name as lock files give it.
    static QString machineName();

private:
    /// Held or OtherMachine, from what the file names.
    Outcome heldOutcome() const;
    /// "pid\napp\nhost\n" of this process.
    static QByteArray content();

    QString m_path;
    std::optional<Holder> m_takenOver;
    QString m_error;
#if defined(Q_OS_WIN)
    std::unique_ptr<QLockFile> m_lock;
#else
    int m_fd = -1;
#endif
};

} // namespace vexlane
