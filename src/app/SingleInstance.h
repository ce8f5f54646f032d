#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/LockFile.h"
#include "base/Logger.h"

class QLocalServer;
class QLocalSocket;

namespace vexlane {

class Clock;

/// One program per data folder (profile). The first start takes the folder's lock file
/// (AppPaths::programLockFile()) and listens on a local socket
/// named after a hash of the folder's path, open to the same user only; a later start over
/// the same folder finds the lock held by a live process, hands its arguments over that
/// socket and ends, and the first one raises its window.
///
/// A lock that no live process holds is taken over, whatever the file holds (LockFile); a
/// lock made on another host is never taken. A socket file left by a program that died is
/// removed by the start that holds the lock. Where the lock cannot be written, the socket
/// alone keeps a second program out.
///
/// A program that has begun to end answers a later start "ending" and, once its event loop
/// has returned, no longer listens (end()): the later start then waits for the lock as long
/// as a program's end may take (kEndingWaitMs) and goes on as the program.
///
/// The socket lives in a folder only the user reaches, the same for every start of the user
/// whatever its environment (socketFolders()): the user's runtime folder, else the session's
/// when it is private; never in the data folder, whose path may be too long for a socket.
/// A program that cannot listen still holds the lock, so a later start never runs a second
/// copy; it ends Unreached. UI thread only.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    /// What claimAsync() found.
    enum class Claim {
        /// This start holds the folder (or could not tell: the lock could not be written);
        /// it goes on as the program.
        First,
        /// A live program holds the folder: hand the arguments over and end.
        Running,
        /// The lock names a program on another machine (a home folder shared over the
        /// network): this start cannot tell whether it runs, and ends.
        OtherMachine,
    };
    /// What handOverAsync() achieved.
    enum class HandOver {
        /// The running program took the arguments: this start ends.
        Taken,
        /// The running program ended meanwhile: this start now holds the folder and listens,
        /// as after a First claim.
        Claimed,
        /// It neither took them nor ended within kHandOverMs (kEndingWaitMs once it was seen
        /// ending): this start ends.
        NoAnswer,
        /// As NoAnswer, but no try ever reached a socket: the running program may be without
        /// one (it could not listen). This start ends.
        Unreached,
    };

    /// How long a start without the lock waits, in `clock` time, for a program to take its
    /// connection on one socket name.
    static constexpr qint64 kProbeMs = 1000;
    /// How long a later start tries to reach the running one, in `clock` time.
    static constexpr qint64 kHandOverMs = 2000;
    /// How long a later start waits for the lock once the running program is seen ending
    /// (it answers so, or holds the lock without listening): its exit flush
    /// (AppLifecycle::kExitFlush, 3 s), the engine's stop and the windows' teardown.
    static constexpr qint64 kEndingWaitMs = 15'000;
    /// The pause between two tries while the running one is not yet listening.
    static constexpr qint64 kRetryMs = 100;
    /// The largest hand-over message taken; a longer one is refused.
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;

    /// The guard of the lock file `lockFile`, whose folder is the data folder (created when
    /// missing by claimAsync()); `clock` times the hand-over and must outlive the guard. Its
    /// socket goes in the first of socketFolders() where it can listen.
    SingleInstance(QString lockFile, Clock& clock, QObject* parent = nullptr);
    /// As above, with the socket's folders given, best first (tests).
    SingleInstance(QString lockFile, Clock& clock, QStringList socketFolders,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the folder's lock, or finds it held. On First it also starts listening for
    /// later starts, whose arguments wait until setOnAnotherStart() is called. Where the lock
    /// cannot be written, a program that answers on the socket (asked for at most kProbeMs
    /// of each name) holds the folder.
    QCoro::Task<Claim> claimAsync();

    /// Sends `arguments` to the running program and waits for its answer, for at most
    /// kHandOverMs, trying again every kRetryMs while it does not take them (not yet
    /// listening, or ending) and taking the folder once it is free. Never throws.
    QCoro::Task<HandOver> handOverAsync(QStringList arguments);

    /// Runs `handler` with the arguments of each later start, first for those that came
    /// before the call (they were answered as taken when they came: the program was still
    /// starting). A later start gets its answer once `handler` has run: taken when it gives
    /// true, else "ending", and it waits for the lock. Null: later starts are taken and wait
    /// for a handler.
    void setOnAnotherStart(std::function<bool(const QStringList& arguments)> handler);
    /// The program's event loop has returned: from here no later start is taken; the socket
    /// closes, and later starts wait for the lock that goes with this guard.
    void end();

    /// The folders the socket may live in on Linux and macOS, best first: the user's runtime
    /// folder (UserRuntimeFolder::path()), then $XDG_RUNTIME_DIR when it is the user's own
    /// and 0700 (UserRuntimeFolder::sessionFolder()). Those refused are left out and logged.
    static QStringList socketFolders();
    /// The local socket's names for `dataFolder` in `folders`, best first: "Vexlane-" and 32
    /// hex digits of the SHA-256 of its canonical path, in each folder where the whole path
    /// fits a Unix socket's address. On Windows the bare name, a pipe that Qt opens to the
    /// user alone.
    static QStringList serverNames(const QString& dataFolder, const QStringList& folders);
    /// The first of serverNames(dataFolder, socketFolders()); empty when there is none.
    static QString serverName(const QString& dataFolder);
    /// Where this guard listens; empty when it does not.
    QString listeningName() const;
    /// Whether this guard listens for later starts.
    bool isListening() const;
    /// Whether this guard holds the lock file.
    bool holdsLock() const;
    /// What the lock file names as its holder now.
    LockFile::Holder holder() const;
    const QString& lockFile() const { return m_lockFile; }
    /// Names the data folder the guard is for when its lock lies elsewhere (a session that
    /// keeps nothing in the folder holds it in the user's runtime folder): the socket is named
    /// after it, and claimAsync() makes only the lock's folder. Call it before claimAsync().
    void setDataFolder(const QString& folder) { m_folder = folder; }

    /// The hand-over message of `arguments`: "VXS1", the byte count of what follows (32-bit
    /// big-endian), then per argument its UTF-8 byte count (32-bit big-endian) and bytes.
    static QByteArray encode(const QStringList& arguments);
    /// The arguments of a complete message; none when `message` is not one (cut short,
    /// too long, a count beyond its end, bytes after it).
    static std::optional<QStringList> decode(const QByteArray& message);

private:
    struct Peer;
    /// Tries the lock once; listens when it is taken.
    LockFile::Outcome take();
    /// Listens on the socket, or logs that later starts cannot reach this program.
    void listen();
    /// Whether a program takes a connection on one of the socket's names.
    QCoro::Task<bool> anyAnswersAsync();
    /// Whether a program takes a connection on the socket `name` within kProbeMs of `clock`.
    static QCoro::Task<bool> answersAsync(QString name, Clock& clock);
    QStringList names() const { return serverNames(m_folder, m_socketFolders); }
    void accept();
    void read(const std::shared_ptr<Peer>& peer);
    bool deliver(const QStringList& arguments);
    void answer(const std::shared_ptr<Peer>& peer, bool taken);

    Logger m_log{QStringLiteral("Vexlane.App.SingleInstance")};
    QString m_lockFile;
    QString m_folder;
    /// The folders the socket may be in, best first.
    QStringList m_socketFolders;
    Clock& m_clock;
    LockFile m_lock;
    bool m_ended = false;
    QLocalServer* m_server = nullptr;
    std::function<bool(const QStringList&)> m_onAnotherStart;
    /// The arguments of later starts that came while there was no handler.
    QList<QStringList> m_waiting;
};

} // namespace vexlane
