#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include "base/PrivateFiles.h"
#include "base/UserRuntimeFolder.h"
#include "base/async/Async.h"

#if defined(Q_OS_UNIX)
#include <sys/un.h>
#endif

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr QByteArrayView kMagic = "VXS1";
constexpr qsizetype kHeaderBytes = 8;
/// What the running program answers once it has taken a start's arguments.
constexpr QByteArrayView kTaken = "ok";
/// What a program that has begun to end answers: the later start waits for its lock.
constexpr QByteArrayView kEnding = "end";
static_assert(kTaken.size() == 2 && kEnding.size() == 3);

void appendCount(QByteArray& out, qsizetype count)
{
    char bytes[4];
    qToBigEndian(quint32(count), bytes);
    out.append(bytes, 4);
}

quint32 countAt(const QByteArray& in, qsizetype at)
{
    return qFromBigEndian<quint32>(in.constData() + at);
}

/// What one try of a hand-over found.
enum class Attempt {
    Taken,
    /// The running program has begun to end.
    Ending,
    /// Nobody listens under the name.
    Unreached,
    /// Reached, but closed without an answer (or none came in time).
    NoAnswer,
};

/// One try: connects to `name`, sends `message` and waits for the answer until `cancel`.
QCoro::Task<Attempt> attemptAsync(QString name, QByteArray message, CancellationToken cancel)
{
    // The socket goes first when the frame ends, so nothing it raises then finds the others
    // gone.
    QByteArray received;
    bool reached = false;
    auto answer = std::make_shared<OneShot<Attempt>>();
    QLocalSocket socket;
    QObject::connect(&socket, &QLocalSocket::connected, &socket, [&socket, &message, &reached] {
        reached = true;
        socket.write(message);
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&socket, &received, answer] {
        received += socket.readAll();
        if (received.startsWith(kTaken))
            answer->trySetResult(Attempt::Taken);
        else if (received.startsWith(kEnding))
            answer->trySetResult(Attempt::Ending);
        else if (received.size() >= kEnding.size())
            answer->trySetResult(Attempt::NoAnswer);
    });
    const auto closed = [answer, &reached] {
        answer->trySetResult(reached ? Attempt::NoAnswer : Attempt::Unreached);
    };
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &socket, closed);
    QObject::connect(&socket, &QLocalSocket::disconnected, &socket, closed);
    socket.connectToServer(name);
    Attempt found = Attempt::NoAnswer;
    try {
        QCoro::Task<Attempt> wait = answer->wait(std::move(cancel));
        found = co_await std::move(wait);
    } catch (const std::exception&) {
        // No answer before the deadline.
        found = reached ? Attempt::NoAnswer : Attempt::Unreached;
    }
    // Signals raised while the socket closes find the answer already set.
    socket.abort();
    co_return found;
}

} // namespace

/// A later start's connection while its message comes in.
struct SingleInstance::Peer {
    QPointer<QLocalSocket> socket;
    QByteArray buffer;
    bool done = false;
};

SingleInstance::SingleInstance(QString lockFile, Clock& clock, QObject* parent)
    : SingleInstance(std::move(lockFile), clock, socketFolders(), parent)
{
}

SingleInstance::SingleInstance(QString lockFile, Clock& clock, QStringList socketFolders,
                               QObject* parent)
    : QObject(parent), m_lockFile(std::move(lockFile)),
      m_folder(QFileInfo(m_lockFile).absolutePath()), m_socketFolders(std::move(socketFolders)),
      m_clock(clock), m_lock(m_lockFile)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    // The lock goes last, so a later start never finds the folder free while the socket
    // still answers.
    m_lock.unlock();
}

QStringList SingleInstance::socketFolders()
{
    QStringList folders;
#if !defined(Q_OS_WIN)
    const Logger log(QStringLiteral("Vexlane.App.SingleInstance"));
    QString whyNot;
    if (const std::optional<QString> own = UserRuntimeFolder::path(&whyNot))
        folders.append(*own);
    else
        log.warn(u"The program's runtime folder cannot hold its local socket: {Reason}.", whyNot);
    // A second place for when the first is refused (another user made it first); two starts
    // meet there only when they see the same session folder.
    if (const std::optional<QString> session = UserRuntimeFolder::sessionFolder(&whyNot)) {
        if (!folders.contains(*session))
            folders.append(*session);
    } else if (folders.isEmpty()) {
        log.warn(u"The session's runtime folder cannot hold the local socket either: {Reason}.",
                 whyNot);
    }
#endif
    return folders;
}

QStringList SingleInstance::serverNames(const QString& dataFolder, const QStringList& folders)
{
    const QFileInfo folder(dataFolder);
    // The canonical path makes a folder reached through a link the same profile.
    QString path = folder.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(folder.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    const QString name = u"Vexlane-"_s + QString::fromLatin1(hash.left(16).toHex());
#if defined(Q_OS_WIN)
    Q_UNUSED(folders);
    return {name};
#else
    // Never the shared temporary folder itself, where another user could take the name first
    // and receive a later start's arguments; never the data folder, whose path may be longer
    // than a socket's address holds.
    QStringList names;
    for (const QString& in : folders) {
        const QString socket = QDir(in).filePath(name);
        if (QFile::encodeName(socket).size() < qsizetype(sizeof(sockaddr_un::sun_path)))
            names.append(socket);
    }
    return names;
#endif
}

QString SingleInstance::serverName(const QString& dataFolder)
{
    const QStringList names = serverNames(dataFolder, socketFolders());
    return names.isEmpty() ? QString() : names.first();
}

QString SingleInstance::listeningName() const
{
    return isListening() ? m_server->fullServerName() : QString();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::holdsLock() const
{
    return m_lock.isLocked();
}

LockFile::Holder SingleInstance::holder() const
{
    return LockFile::holderOf(m_lockFile);
}

QCoro::Task<SingleInstance::Claim> SingleInstance::claimAsync()
{
    const QString lockFolder = QFileInfo(m_lockFile).absolutePath();
    if (!PrivateFiles::makeFolder(lockFolder))
        m_log.warn(u"The folder {Folder} of the program's lock could not be created.",
                   QDir::toNativeSeparators(lockFolder));
    switch (take()) {
    case LockFile::Outcome::Taken:
        co_return Claim::First;
    case LockFile::Outcome::Held: {
        const LockFile::Holder holder = LockFile::holderOf(m_lockFile);
        m_log.info(u"The program already runs over {Folder} ({Holder}).",
                   QDir::toNativeSeparators(m_folder), holder.describe());
        co_return Claim::Running;
    }
    case LockFile::Outcome::OtherMachine:
        m_log.error(u"The data folder {Folder} is held by {Holder}, another machine, through "
                    u"{File}; this start ends. If no program runs there, delete that file.",
                    QDir::toNativeSeparators(m_folder), holder().describe(),
                    QDir::toNativeSeparators(m_lockFile));
        co_return Claim::OtherMachine;
    case LockFile::Outcome::Unwritable:
        break;
    }
    // A folder that cannot hold the lock (read-only, full, of another user): the socket
    // alone tells a running program.
    m_log.warn(u"The lock file {File} could not be written ({Reason}); only the local socket "
               u"tells another start over this data folder.",
               QDir::toNativeSeparators(m_lockFile), m_lock.errorString());
    // Without the lock, a program that answers there holds the folder. (Asked first: with
    // its access options, Qt's listen() puts a new socket in place of one already there.)
    const QPointer<SingleInstance> alive(this);
    QCoro::Task<bool> asking = anyAnswersAsync();
    const bool answered = co_await std::move(asking);
    if (answered)
        co_return Claim::Running;
    if (alive)
        listen();
    co_return Claim::First;
}

QCoro::Task<bool> SingleInstance::anyAnswersAsync()
{
    const QPointer<SingleInstance> alive(this);
    Clock& clock = m_clock;
    for (const QString& name : names()) {
        QCoro::Task<bool> asking = answersAsync(name, clock);
        if (co_await std::move(asking))
            co_return true;
        if (!alive)
            co_return false;
    }
    co_return false;
}

QCoro::Task<bool> SingleInstance::answersAsync(QString name, Clock& clock)
{
    QLocalSocket probe;
    CancellationSource wait;
    wait.cancelAfter(kProbeMs, clock);
    probe.connectToServer(name);
    try {
        while (probe.state() == QLocalSocket::ConnectingState) {
            QCoro::Task<QLocalSocket::LocalSocketState> changed =
                waitForSignal(&probe, &QLocalSocket::stateChanged, wait.token());
            co_await std::move(changed);
        }
    } catch (const OperationCanceledException&) {
        // Nobody took the connection in time: nobody answers there.
    }
    const bool answered = probe.state() == QLocalSocket::ConnectedState;
    probe.abort();
    co_return answered;
}

LockFile::Outcome SingleInstance::take()
{
    const LockFile::Outcome outcome = m_lock.tryLock();
    if (outcome != LockFile::Outcome::Taken)
        return outcome;
    if (const std::optional<LockFile::Holder>& former = m_lock.takenOver()) {
        if (former->named())
            m_log.warn(u"A lock on the data folder left by process {Pid} on {Host}, which no "
                       u"longer holds it, was taken over.",
                       former->pid, former->host);
        else
            m_log.warn(u"A lock on the data folder that names no process ({File}, left by a "
                       u"program that ended without writing it whole) was taken over.",
                       QDir::toNativeSeparators(m_lockFile));
    }
    listen();
    return outcome;
}

void SingleInstance::listen()
{
    const QStringList places = names();
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    }
    QString reasons;
    for (const QString& name : places) {
        if (m_server->listen(name))
            return;
        // The lock is ours (or nobody answers), so a socket under this name was left by a
        // program that died.
        if (m_server->serverError() == QAbstractSocket::AddressInUseError &&
            QLocalServer::removeServer(name) && m_server->listen(name))
            return;
        reasons += (reasons.isEmpty() ? u""_s : u"; "_s) + name + u": "_s + m_server->errorString();
    }
    // The lock still keeps a second program out; a later start is told this one runs.
    m_log.warn(u"Later starts cannot reach this program: its local socket could not be opened "
               u"({Reason}).",
               places.isEmpty() ? u"no private folder for it"_s : reasons);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto peer = std::make_shared<Peer>();
        peer->socket = socket;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, peer] { read(peer); });
        read(peer);
    }
}

void SingleInstance::read(const std::shared_ptr<Peer>& peer)
{
    if (peer->done || !peer->socket)
        return;
    peer->buffer += peer->socket->readAll();
    const QByteArray& in = peer->buffer;
    const bool badStart = in.size() >= kMagic.size() && !in.startsWith(kMagic);
    const bool tooLong = in.size() > kHeaderBytes + kMaxMessageBytes ||
                         (in.size() >= kHeaderBytes && countAt(in, 4) > kMaxMessageBytes);
    if (!badStart && !tooLong &&
        (in.size() < kHeaderBytes || in.size() < kHeaderBytes + qsizetype(countAt(in, 4))))
        return; // more to come
    peer->done = true;
    const std::optional<QStringList> arguments = decode(in);
    peer->buffer.clear();
    if (!arguments) {
        m_log.warn(u"A message on the program's local socket was refused: it is not a start's "
                   u"hand-over.");
        peer->socket->abort();
        return;
    }
    if (m_ended) {
        answer(peer, false);
        return;
    }
    if (!m_onAnotherStart) {
        // The program is still starting and shows its window on the way: the later start
        // can end at once, and its arguments wait for the handler.
        m_waiting.append(*arguments);
        answer(peer, true);
        return;
    }
    answer(peer, deliver(*arguments));
}

bool SingleInstance::deliver(const QStringList& arguments)
{
    m_log.info(u"Another start over this data folder handed over {Count} argument(s).",
               qint64(arguments.size()));
    try {
        return m_onAnotherStart(arguments);
    } catch (const std::exception& e) {
        m_log.error(e, u"Another start could not be taken.");
    }
    return false;
}

void SingleInstance::answer(const std::shared_ptr<Peer>& peer, bool taken)
{
    if (!peer->socket)
        return;
    // Not taken: this program is ending; the later start waits for the folder.
    const QByteArrayView said = taken ? kTaken : kEnding;
    peer->socket->write(said.data(), said.size());
    peer->socket->disconnectFromServer();
}

void SingleInstance::end()
{
    m_ended = true;
    m_onAnotherStart = nullptr;
    m_waiting.clear();
    if (m_server)
        m_server->close();
}

void SingleInstance::setOnAnotherStart(std::function<bool(const QStringList&)> handler)
{
    m_onAnotherStart = std::move(handler);
    if (!m_onAnotherStart)
        return;
    const QList<QStringList> waiting = std::exchange(m_waiting, {});
    for (const QStringList& arguments : waiting)
        deliver(arguments);
}

QCoro::Task<SingleInstance::HandOver> SingleInstance::handOverAsync(QStringList arguments)
{
    const QPointer<SingleInstance> alive(this);
    const QStringList places = names();
    const QByteArray message = encode(arguments);
    const Logger log = m_log;
    Clock& clock = m_clock;
    const qint64 startedAt = clock.monotonicMs();
    qint64 deadline = startedAt + kHandOverMs;
    bool ending = false;
    bool reached = false;
    int tries = 0;
    for (;;) {
        ++tries;
        CancellationSource timeout;
        timeout.cancelAfter(std::max<qint64>(deadline - clock.monotonicMs(), 0), clock);
        // The running program listens in the first of these where it could.
        Attempt found = Attempt::Unreached;
        for (const QString& name : places) {
            QCoro::Task<Attempt> attempt = attemptAsync(name, message, timeout.token());
            found = co_await std::move(attempt);
            if (found != Attempt::Unreached)
                break;
        }
        if (!alive)
            co_return HandOver::NoAnswer;
        reached = reached || found != Attempt::Unreached;
        if (found == Attempt::Taken) {
            log.info(u"This start's arguments went to the running program; this start ends.");
            co_return HandOver::Taken;
        }
        // A program that says it ends, or holds the lock and no longer listens, is on its
        // way out: its lock is waited for as long as its end may take.
        if (!ending && (found == Attempt::Ending || found == Attempt::Unreached)) {
            ending = true;
            deadline = std::max(deadline, clock.monotonicMs() + kEndingWaitMs);
            log.warn(u"The program that holds the data folder is ending; this start waits for "
                     u"it.");
        }
        if (clock.monotonicMs() < deadline) {
            try {
                QCoro::Task<void> pause = delay(kRetryMs, {}, clock);
                co_await std::move(pause);
            } catch (const std::exception&) {
                break;
            }
            if (!alive)
                co_return HandOver::NoAnswer;
        }
        const LockFile::Outcome took = take();
        if (took == LockFile::Outcome::Taken) {
            log.info(u"The program that held the data folder has ended; this start goes on as "
                     u"the program.");
            co_return HandOver::Claimed;
        }
        if (took == LockFile::Outcome::Unwritable) {
            QCoro::Task<bool> asking = anyAnswersAsync();
            const bool answered = co_await std::move(asking);
            if (!alive)
                co_return HandOver::NoAnswer;
            if (!answered) {
                listen();
                log.info(u"The program that answered over this data folder has ended; this "
                         u"start goes on as the program.");
                co_return HandOver::Claimed;
            }
        }
        if (clock.monotonicMs() >= deadline)
            break;
    }
    const LockFile::Holder holder = LockFile::holderOf(m_lockFile);
    if (!reached) {
        log.error(u"The program that holds this data folder ({Holder}, through {File}) could "
                  u"not be reached on its local socket within {Ms} ms ({Tries} tries): it may "
                  u"be running without one. This start ends; bring that program's window to "
                  u"the front.",
                  holder.describe(), QDir::toNativeSeparators(m_lockFile),
                  clock.monotonicMs() - startedAt, qint64(tries));
        co_return HandOver::Unreached;
    }
    log.error(u"The program that runs over this data folder did not answer within {Ms} ms "
              u"({Tries} tries); this start ends. The folder is held by {Holder} through "
              u"{File}.",
              clock.monotonicMs() - startedAt, qint64(tries), holder.describe(),
              QDir::toNativeSeparators(m_lockFile));
    co_return HandOver::NoAnswer;
}

QByteArray SingleInstance::encode(const QStringList& arguments)
{
    QByteArray body;
    for (const QString& argument : arguments) {
        const QByteArray utf8 = argument.toUtf8();
        appendCount(body, utf8.size());
        body += utf8;
    }
    QByteArray out(kMagic.data(), kMagic.size());
    appendCount(out, body.size());
    out += body;
    return out;
}

std::optional<QStringList> SingleInstance::decode(const QByteArray& message)
{
    if (message.size() < kHeaderBytes || !message.startsWith(kMagic))
        return std::nullopt;
    const quint32 length = countAt(message, 4);
    if (length > kMaxMessageBytes || message.size() != kHeaderBytes + qsizetype(length))
        return std::nullopt;
    QStringList arguments;
    qsizetype at = kHeaderBytes;
    while (at < message.size()) {
        if (message.size() - at < 4)
            return std::nullopt;
        const quint32 count = countAt(message, at);
        at += 4;
        if (count > quint32(message.size() - at))
            return std::nullopt;
        arguments.append(QString::fromUtf8(message.constData() + at, qsizetype(count)));
        at += count;
    }
    return arguments;
}

} // namespace vexlane
