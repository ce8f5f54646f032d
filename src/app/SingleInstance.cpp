#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QtEndian>

#include "base/PrivateFiles.h"
#include "base/async/Async.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr QByteArrayView kMagic = "VXS1";
constexpr qsizetype kHeaderBytes = 8;
/// What the running program answers once it has taken a start's arguments.
constexpr QByteArrayView kTaken = "ok";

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

/// One try: connects to `name`, sends `message` and waits for the answer. True when the
/// running program took it; false when it could not be reached or closed without taking it.
QCoro::Task<bool> attemptAsync(QString name, QByteArray message, CancellationToken cancel)
{
    // The socket goes first when the frame ends, so nothing it raises then finds the others
    // gone.
    QByteArray received;
    auto answer = std::make_shared<OneShot<bool>>();
    QLocalSocket socket;
    QObject::connect(&socket, &QLocalSocket::connected, &socket,
                     [&socket, &message] { socket.write(message); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&socket, &received, answer] {
        received += socket.readAll();
        if (received.size() >= kTaken.size())
            answer->trySetResult(received.startsWith(kTaken));
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &socket,
                     [answer] { answer->trySetResult(false); });
    QObject::connect(&socket, &QLocalSocket::disconnected, &socket,
                     [answer] { answer->trySetResult(false); });
    socket.connectToServer(name);
    QCoro::Task<bool> wait = answer->wait(std::move(cancel));
    const bool taken = co_await std::move(wait);
    // Signals raised while the socket closes find the answer already set.
    socket.abort();
    co_return taken;
}

} // namespace

/// A later start's connection while its message comes in.
struct SingleInstance::Peer {
    QPointer<QLocalSocket> socket;
    QByteArray buffer;
    bool done = false;
};

SingleInstance::SingleInstance(QString lockFile, Clock& clock, QObject* parent)
    : QObject(parent), m_lockFile(std::move(lockFile)),
      m_folder(QFileInfo(m_lockFile).absolutePath()), m_clock(clock)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    // The lock goes last, so a later start never finds the folder free while the socket
    // still answers.
    m_lock.reset();
}

QString SingleInstance::serverName(const QString& dataFolder)
{
    const QFileInfo folder(dataFolder);
    // The canonical path makes a folder reached through a link the same profile.
    QString path = folder.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(folder.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    return u"Vexlane-"_s + QString::fromLatin1(hash.left(16).toHex());
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!QDir().mkpath(m_folder))
        m_log.warn(u"The data folder {Folder} could not be created.",
                   QDir::toNativeSeparators(m_folder));
    switch (take()) {
    case Taken::Yes:
        return Claim::First;
    case Taken::Held: {
        qint64 pid = 0;
        QString host;
        QString app;
        QLockFile(m_lockFile).getLockInfo(&pid, &host, &app);
        m_log.info(u"The program already runs over {Folder} (process {Pid} on {Host}).",
                   QDir::toNativeSeparators(m_folder), pid, host);
        return Claim::Running;
    }
    case Taken::Unwritable:
        break;
    }
    // A folder that cannot hold the lock (read-only, full) cannot tell a running program
    // either: the program goes on, as it did before it had a lock.
    m_log.warn(u"The lock file {File} could not be written; another start over this data "
               u"folder would not be noticed.",
               QDir::toNativeSeparators(m_lockFile));
    return Claim::First;
}

SingleInstance::Taken SingleInstance::take()
{
    auto lock = std::make_unique<QLockFile>(m_lockFile);
    // The lock is held for the whole run: only a lock whose process is gone is stale, never
    // one that is merely old.
    lock->setStaleLockTime(0);
    qint64 formerPid = 0;
    QString formerHost;
    QString formerApp;
    const bool existed = lock->getLockInfo(&formerPid, &formerHost, &formerApp);
    if (lock->tryLock(0)) {
        PrivateFiles::restrict(m_lockFile); // it names this process and machine
        if (existed)
            m_log.warn(u"A lock on the data folder left by process {Pid} on {Host}, which no "
                       u"longer runs, was taken over.",
                       formerPid, formerHost);
        m_lock = std::move(lock);
        listen();
        return Taken::Yes;
    }
    return lock->error() == QLockFile::LockFailedError ? Taken::Held : Taken::Unwritable;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_folder);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (m_server->listen(name))
        return;
    // The lock is ours, so a socket under this name was left by a program that died.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError &&
        QLocalServer::removeServer(name) && m_server->listen(name))
        return;
    m_log.warn(u"Later starts cannot reach this program: the local socket {Name} could not "
               u"be opened ({Reason}).",
               name, m_server->errorString());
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
    // Not taken: the later start tries again, and takes the folder once this program has
    // ended.
    if (taken)
        peer->socket->write(kTaken.data(), kTaken.size());
    peer->socket->disconnectFromServer();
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
    const QString name = serverName(m_folder);
    const QByteArray message = encode(arguments);
    const Logger log = m_log;
    Clock& clock = m_clock;
    CancellationSource deadline;
    deadline.cancelAfter(kHandOverMs, clock);
    const CancellationToken cancel = deadline.token();
    int tries = 0;
    for (;;) {
        ++tries;
        bool taken = false;
        try {
            QCoro::Task<bool> attempt = attemptAsync(name, message, cancel);
            taken = co_await std::move(attempt);
            if (!taken) {
                // The running program is still starting, or ending: try again shortly.
                QCoro::Task<void> pause = delay(kRetryMs, cancel, clock);
                co_await std::move(pause);
            }
        } catch (const std::exception&) {
            break; // the deadline passed
        }
        if (!alive)
            co_return HandOver::NoAnswer;
        if (taken) {
            log.info(u"This start's arguments went to the running program; this start ends.");
            co_return HandOver::Taken;
        }
        if (take() == Taken::Yes) {
            log.info(u"The program that held the data folder has ended; this start goes on as "
                     u"the program.");
            co_return HandOver::Claimed;
        }
    }
    qint64 pid = 0;
    QString host;
    QString app;
    const QString lockFile = alive ? m_lockFile : QString();
    QLockFile(lockFile).getLockInfo(&pid, &host, &app);
    // A lock made on another machine (a shared home folder) is never taken over: the trader
    // is told which file holds it.
    log.error(u"The program that runs over this data folder did not answer within {Ms} ms "
              u"({Tries} tries); this start ends without opening a window. The folder is held "
              u"by process {Pid} on {Host} through {File}; if no such program runs, delete "
              u"that file.",
              kHandOverMs, qint64(tries), pid, host, QDir::toNativeSeparators(lockFile));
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
