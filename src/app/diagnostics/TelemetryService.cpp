/*
 * Collects usage events and crashes in memory, packs them into batches and posts these, keeping
 * undelivered ones in a queue file. track() and recordCrash() fill two lists under m_mutex, and
 * drain() empties both into one batch. flushAsync() puts that batch behind the ones load() read,
 * posts them in turn and hands the failures to store(); persist() goes straight from drain() to
 * the file. m_gate keeps flushes from overlapping, and m_view is the copy of the settings that
 * other threads read, since the settings object is accessed without a lock.
 */
#include "app/diagnostics/TelemetryService.h"

#include <array>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include "app/AppFiles.h"
#include "app/AppInfo.h"
#include "app/AppPaths.h"
#include "app/MakerAddresses.h"
#include "app/diagnostics/Base32.h"
#include "app/diagnostics/CrashSignature.h"
#include "app/diagnostics/Installation.h"
#include "app/diagnostics/OsName.h"
#include "app/diagnostics/TelemetryJson.h"
#include "app/diagnostics/TelemetryKinds.h"
#include "app/settings/ISettingManager.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/SetIfChanged.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "net/AnswerCap.h"
#include "net/OnceBody.h"
#include "net/SafeRequest.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

const Logger& log()
{
    static const Logger instance(u"Vexlane.App.Diagnostics.TelemetryService"_s);
    return instance;
}

/// An address SafeRequest allows (https, or plain http to this machine: the tests' fake
/// service); anything else is none, and telemetry is off.
std::optional<QUrl> acceptEndpoint(std::optional<QUrl> endpoint)
{
    if (!endpoint || !SafeRequest::allows(*endpoint))
        return std::nullopt;
    return endpoint;
}

QString newSessionId()
{
    std::array<quint32, 3> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Ten of the twelve random bytes are used: 80 bits make exactly 16 Base32 characters of 5 bits
    // each.
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), 10);
    return u"ses_"_s + Base32::encode(bytes);
}

QString today(const QDateTime& utc)
{
    // Year first and zero-padded, so that comparing two of these texts also compares the days;
    // prune() depends on it.
    return utc.toUTC().date().toString(u"yyyy-MM-dd"_s);
}

/// Unlocks the flush gate when the flush ends, however it ends.
class GateHold {
public:
    // Construct it only once the lock is held, since the destructor unlocks without asking. The
    // shared pointer keeps the mutex alive when the service is destroyed during a flush.
    explicit GateHold(std::shared_ptr<AsyncMutex> gate) : m_gate(std::move(gate)) {}
    ~GateHold()
    {
        try {
            m_gate->unlock();
        } catch (...) {
            // Not held: nothing to give back.
        }
    }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

private:
    std::shared_ptr<AsyncMutex> m_gate;
};

} // namespace

TelemetryService::TelemetryService(ISettingManager& settings, std::optional<QUrl> endpoint,
                                   Clock* clock, QObject* parent)
    : QObject(parent), m_settings(settings), m_endpoint(acceptEndpoint(std::move(endpoint))),
      m_clock(clock ? *clock : Clock::system()), m_gate(std::make_shared<AsyncMutex>()),
      m_installId(Installation::id(settings)), m_sessionId(newSessionId())
{
    // Without an address m_http stays null; flushAsync() returns before it could use it.
    if (m_endpoint)
        m_http = new QNetworkAccessManager(this);
    refreshView();
    // A save made elsewhere (the settings page, a reload) reaches the copy other threads read.
    connect(&m_settings, &ISettingManager::changed, this, [this] {
        if (onOwnThread())
            refreshView();
    });
}

TelemetryService::~TelemetryService() = default;

std::optional<QUrl> TelemetryService::defaultEndpoint()
{
    return MakerAddresses::telemetryUrl();
}

bool TelemetryService::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

void TelemetryService::refreshView() const
{
    // Read without a lock, so this belongs on the service's own thread. The view is completed
    // first and the mutex held only to move it into place.
    const AppSettings& s = m_settings.settings();
    SettingsView view;
    view.enabled = s.telemetry;
    if (s.lastStock)
        view.stock = enumNames(*s.lastStock).toString(*s.lastStock).toLower();
    view.mine = s.telemetryMine;
    const std::lock_guard lock(m_mutex);
    m_view = std::move(view);
}

TelemetryService::SettingsView TelemetryService::settingsView() const
{
    // The refresh has to finish before the lock below, because it takes the same non-recursive
    // mutex itself.
    if (onOwnThread())
        refreshView();
    const std::lock_guard lock(m_mutex);
    return m_view;
}

bool TelemetryService::enabled() const
{
    return settingsView().enabled;
}

void TelemetryService::setEnabled(bool on)
{
    bool& stored = m_settings.settings().telemetry;
    if (!setIfChanged(stored, on))
        return;
    // The copy is renewed ahead of the save, so other threads see the new choice without waiting
    // for the write.
    refreshView();
    m_settings.save();
}

void TelemetryService::track(TelemetryKind kind)
{
    if (!m_endpoint || !enabled())
        return;
    TelemetryEvent event;
    // The atomic increment gives concurrent callers different numbers, starting at 1. An event
    // turned away above uses up no number.
    event.seq = ++m_counter;
    event.at = m_clock.utcNow();
    event.kind = TelemetryKinds::name(kind);
    const std::lock_guard lock(m_mutex);
    m_events.append(std::move(event));
}

void TelemetryService::identify(const QString& wallet)
{
    // The length test comes first so that both indexed characters exist. A text that does not fit
    // leaves the earlier wallet in place.
    if (wallet.size() < 10 || wallet[0] != u'0' || (wallet[1] != u'x' && wallet[1] != u'X'))
        return;
    // Only the first ten characters are kept: "0xAbCdEf0123" becomes "0xabcdef01", and the rest is
    // never stored here.
    const QString prefix = wallet.left(10).toLower();
    const std::lock_guard lock(m_mutex);
    m_wallet = prefix;
}

void TelemetryService::report(const std::exception_ptr& error, const QString& origin)
{
    if (!m_endpoint)
        return;
    try {
        // Taken now rather than in the queued call, so the record carries the time of the report
        // even when the service's thread is busy.
        const QDateTime at = m_clock.utcNow();
        // A dying process gets no settings write: the crash goes to the queue as it is.
        const bool fatal = origin == u"fatal";
        if (fatal || onOwnThread()) {
            recordCrash(error, origin, at, !fatal);
            return;
        }
        // With this object as the context, Qt discards the call if the service is destroyed first.
        // The captured exception_ptr keeps the exception alive until then.
        QMetaObject::invokeMethod(
            this, [this, error, origin, at] { recordCrash(error, origin, at, true); },
            Qt::QueuedConnection);
    } catch (const std::exception& e) {
        log().warn(e, u"Could not record a crash for telemetry.");
    }
}

void TelemetryService::recordCrash(const std::exception_ptr& error, const QString& origin,
                                   const QDateTime& at, bool remember)
{
    try {
        // Asked when recording, not when reporting: a crash still queued when telemetry is
        // switched off is dropped.
        if (!enabled())
            return;
        const CrashDescription crash = CrashSignature::describe(error);
        if (remember) {
            const QString date = today(at);
            // The version is part of the key, so a signature already reported today counts as new
            // under another version.
            const QString key = crash.signature + u'@' + AppInfo::version();
            OrderedMap<QString, QString>& reported = m_settings.settings().reportedCrashes;
            if (const QString* seen = reported.find(key); seen && *seen == date)
                return;
            // Inserted before pruning, so the new entry counts towards the limit; dated today, it
            // lies after the cutoff and stays.
            reported.insert(key, date);
            prune(reported, at);
            m_settings.save();
        }
        TelemetryCrash record;
        record.at = at;
        record.kind = crash.typeName;
        record.origin = origin;
        record.signature = crash.signature;
        record.frames = crash.frames;
        const std::lock_guard lock(m_mutex);
        m_crashes.append(std::move(record));
    } catch (const std::exception& e) {
        log().warn(e, u"Could not record a crash for telemetry.");
    }
}

void TelemetryService::prune(OrderedMap<QString, QString>& reported, const QDateTime& utcNow)
{
    if (reported.size() <= kMaxReported)
        return;
    // Entries dated on the cutoff day stay: on the 20th the cutoff is the 13th, so the 12th goes
    // and the 13th remains. The map can therefore stay above the limit when its entries are
    // recent.
    const QString cutoff = today(utcNow.addDays(-7));
    for (const QString& key : reported.keys()) {
        const QString* date = reported.find(key);
        if (date && QString::compare(*date, cutoff, Qt::CaseSensitive) < 0)
            reported.remove(key);
    }
}

// Chosen by the target system at compile time, whatever the processor; architecture() reports that
// separately.
QString TelemetryService::platformSlug()
{
#if defined(Q_OS_WIN)
    return u"win-x64"_s;
#elif defined(Q_OS_MACOS)
    return u"osx-x64"_s;
#else
    return u"linux-x64"_s;
#endif
}

QString TelemetryService::architecture()
{
    const QString cpu = QSysInfo::currentCpuArchitecture();
    static const std::pair<QStringView, QStringView> kNames[] = {
        {u"x86_64", u"X64"},      {u"i386", u"X86"},
        {u"arm64", u"Arm64"},     {u"arm", u"Arm"},
        {u"wasm", u"Wasm"},       {u"s390x", u"S390x"},
        {u"power64", u"Ppc64le"}, {u"loongarch64", u"LoongArch64"},
        {u"riscv64", u"RiscV64"},
    };
    for (const auto& [qt, name] : kNames)
        if (cpu == qt)
            return name.toString();
    // A processor missing from the table is passed on under Qt's own name.
    return cpu;
}

std::optional<PendingBatch> TelemetryService::drain()
{
    // Fetched before the lock below, because settingsView() locks the same mutex.
    const SettingsView view = settingsView();
    PendingBatch batch;
    {
        const std::lock_guard lock(m_mutex);
        if (m_events.isEmpty() && m_crashes.isEmpty())
            return std::nullopt;
        // Both lists are emptied under one lock, so an event tracked meanwhile lands in this batch
        // or the next, never in both. The wallet is copied, not cleared, and goes into later
        // batches too.
        batch.body.events = std::exchange(m_events, {});
        batch.body.crashes = std::exchange(m_crashes, {});
        batch.body.wallet = m_wallet;
    }
    batch.version = AppInfo::version();
    batch.platform = platformSlug();
    batch.body.install = m_installId;
    batch.body.session = m_sessionId;
    batch.body.os = OsName::runtime();
    batch.body.arch = architecture();
    batch.body.stock = view.stock;
    batch.body.mine = view.mine;
    return batch;
}

QList<PendingBatch> TelemetryService::load() const
{
    const QString path = AppPaths::telemetryFile();
    if (AppPaths::keepsNothing())
        return {}; // another session's queue, which that session sends
    try {
        if (!QFile::exists(path))
            return {};
        const QByteArray content = AppFiles::readWhole(path);
        std::optional<QList<PendingBatch>> batches = parseJson<QList<PendingBatch>>(
            QByteArrayView(content), TelemetryJsonContext::options());
        // Content that parses to no list counts as an empty queue, as does a file that fails to
        // read; the next store() then replaces or deletes it.
        return batches ? std::move(*batches) : QList<PendingBatch>();
    } catch (const std::exception& e) {
        log().debug(e, u"Could not read queued telemetry; starting clean.");
        return {};
    }
}

void TelemetryService::store(QList<PendingBatch> batches) const
{
    const QString path = AppPaths::telemetryFile();
    if (AppPaths::keepsNothing())
        return; // nothing of this session is kept
    try {
        // An empty queue is represented by no file at all, so delivered batches are not loaded
        // again.
        if (batches.isEmpty()) {
            QFile file(path);
            if (file.exists() && !file.remove())
                throw IOException(u"Could not delete \""_s + path + u"\": "_s + file.errorString());
            return;
        }
        // New batches are appended, so the oldest are in front: of 23, the first 3 are dropped.
        if (batches.size() > kMaxQueued)
            batches.remove(0, batches.size() - kMaxQueued);
        AppFiles::writeWhole(path, toJson(batches, TelemetryJsonContext::options()));
    } catch (const std::exception& e) {
        log().debug(e, u"Could not queue telemetry for the next launch.");
    }
}

void TelemetryService::persist()
{
    if (!m_endpoint)
        return;
    try {
        std::optional<PendingBatch> batch = drain();
        // With nothing new in memory the queue file is left as it is.
        if (!batch)
            return;
        QList<PendingBatch> batches = load();
        batches.append(std::move(*batch));
        store(std::move(batches));
    } catch (const std::exception& e) {
        log().debug(e, u"Could not persist telemetry on the way down.");
    }
}

QUrl TelemetryService::addressOf(const PendingBatch& batch) const
{
    QUrl address = *m_endpoint;
    QString path = address.path();
    // Trailing slashes go first, so a base path of "/base/" or "/base" gives
    // "/base/api/v1/telemetry" either way.
    while (path.endsWith(u'/'))
        path.chop(1);
    address.setPath(path + u"/api/v1/telemetry"_s);
    // Only unreserved characters stay plain; everything else is percent-encoded.
    const QString query =
        u"platform="_s + QString::fromLatin1(QUrl::toPercentEncoding(batch.platform)) +
        u"&version="_s + QString::fromLatin1(QUrl::toPercentEncoding(batch.version));
    // StrictMode takes the query as already encoded, so its percent signs are not encoded a second
    // time.
    address.setQuery(query, QUrl::StrictMode);
    address.setFragment(QString());
    return address;
}

QCoro::Task<void> TelemetryService::flushAsync(std::chrono::milliseconds timeout)
{
    if (!m_endpoint)
        co_return;
    // The service may be destroyed while this coroutine is suspended. What is needed after a wait
    // is therefore held in locals, and `alive` is checked before any member is used again.
    const QPointer<TelemetryService> alive(this);
    const std::shared_ptr<AsyncMutex> gate = m_gate;
    Clock* clock = &m_clock;
    const qint64 timeoutMs = timeout.count();
    bool held = false;
    try {
        const CancellationToken never;
        QCoro::Task<bool> take = gate->tryLockFor(timeoutMs, never, *clock);
        held = co_await std::move(take);
    } catch (const std::exception& e) {
        log().warn(e, u"Telemetry flush failed.");
    }
    // A flush that did not get the gate has drained nothing, so its events stay in memory for the
    // next one.
    if (!held || !alive)
        co_return;
    const GateHold hold(gate);
    try {
        CancellationSource deadline;
        // This clock starts once the gate is held. With a timeout of 3000 ms, a flush may wait up
        // to 3 seconds for the gate and still have 3 seconds for posting.
        deadline.cancelAfter(timeoutMs, *clock);
        // Loading before draining keeps the list oldest first, the order store() relies on when it
        // trims.
        QList<PendingBatch> batches = load();
        if (std::optional<PendingBatch> made = drain())
            batches.append(std::move(*made));
        if (batches.isEmpty())
            co_return;
        QList<PendingBatch> undelivered;
        for (const PendingBatch& batch : std::as_const(batches)) {
            std::optional<QByteArray> body;
            // A batch that cannot be serialised gets no body and counts as undelivered, without
            // holding up the others.
            try {
                body = toJson(batch.body, TelemetryJsonContext::options());
            } catch (const std::exception& e) {
                log().debug(e, u"Telemetry batch was not delivered.");
            }
            bool delivered = false;
            if (body) {
                QUrl address = addressOf(batch);
                CancellationToken cancel = deadline.token();
                QCoro::Task<bool> send = sendAsync(m_http, std::move(address), std::move(*body),
                                                   clock, std::move(cancel));
                delivered = co_await std::move(send);
            }
            // The object is gone, so store() must not be called; the file still holds what load()
            // read.
            if (!alive)
                co_return;
            if (!delivered)
                undelivered.append(batch);
        }
        store(std::move(undelivered));
    } catch (const std::exception& e) {
        log().warn(e, u"Telemetry flush failed.");
    }
}

// Static, with its arguments passed by value or pointer, so that resuming after a wait never
// touches the service itself.
QCoro::Task<bool> TelemetryService::sendAsync(QNetworkAccessManager* http, QUrl address,
                                              QByteArray body, Clock* clock,
                                              CancellationToken cancel)
{
    // Whichever limit comes first ends the request: a flush with 3 seconds left stops it at 3, one
    // with 30 seconds left at 10.
    CancellationSource request = CancellationSource::createLinked(cancel);
    request.cancelAfter(kRequestTimeoutMs, *clock);
    QPointer<QNetworkReply> reply;
    std::optional<int> status;
    try {
        // Refused before anything is sent: the batch stays for a later flush.
        QNetworkRequest message(SafeRequest::checked(address));
        message.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json; charset=utf-8"_s);
        // Posted once per flush: the network layer may not send it again by itself when a
        // connection drops before the answer.
        message.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        message.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* once = new OnceBody(std::move(body));
        reply = http->post(message, once);
        // The upload body must last as long as the request reads from it; as a child of the reply
        // it is deleted with it.
        once->setParent(reply);
        const AnswerCap cap(reply);
        QCoro::Task<void> finished = waitForReply(reply, request.token(), ReplyWait::Finished);
        co_await std::move(finished);
        // The reply belongs to the network manager and dies with it, which the QPointer shows as
        // null after the wait.
        if (!reply)
            throw ObjectDisposedException(u"The telemetry request ended with its service."_s);
        if (cap.exceeded())
            throw HttpRequestException(AnswerCap::refusal(u"POST", address.path()));
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status code means no HTTP answer came, for example after a failed connection. An
        // error answer such as 503 does have one and is judged at the end.
        if (!code.isValid())
            throw HttpRequestException(reply->errorString());
        status = code.toInt();
    } catch (const std::exception& e) {
        log().debug(e, u"Telemetry batch was not delivered.");
    }
    // Never from the reply's own signal: this runs from a queued resumption.
    delete reply.data();
    if (!status)
        co_return false;
    // True takes the batch out of the queue. 400 and 413 count as done because the same content
    // would be refused again, while a 503 keeps the batch for a later flush.
    co_return (*status >= 200 && *status <= 299) || *status == 400 || *status == 413;
}

} // namespace vexlane
