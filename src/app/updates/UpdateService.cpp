/*
 * Asks the update endpoint for an offer and fetches the offered package. A check ends in an offer
 * or none and logs the exceptions it catches, while a download throws its failures to the caller.
 * A download runs in a fixed order: version text, folder, redirects, copy to disk, digest, then
 * the platform's own verification, so a returned path has passed both checks. Both share one
 * network manager, which owns its replies: destroying the service during a download destroys the
 * reply too, so the reply is tested again after waits.
 */
#include "app/updates/UpdateService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "app/AppShared_p.h"
#include "app/MakerAddresses.h"
#include "app/diagnostics/Installation.h"
#include "app/diagnostics/OsName.h"
#include "app/diagnostics/TelemetryService.h"
#include "app/updates/UpdateJson.h"
#include "app/updates/UpdatePlatform.h"
#include "app/updates/UpdateVersion.h"
#include "base/Error.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "net/HttpExchange.h"
#include "net/SafeRequest.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr QByteArrayView kInstallHeader = "X-Vexlane-Install";
constexpr int kMaxRedirects = 50;

using appshared::ReplyRelease;

/// An address SafeRequest allows (https, or plain http to this machine: the tests' fake
/// endpoint); anything else is none, and the update check is off.
std::optional<QUrl> acceptAddress(const std::optional<QUrl>& address)
{
    if (!address || !SafeRequest::allows(*address))
        return std::nullopt;
    return address;
}

/// The package address of an answer. The client refuses what it cannot send to, and any
/// address SafeRequest refuses, as it refuses it.
QUrl packageUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty())
        throw InvalidOperationException(
            u"An invalid request URI was provided. Either the request URI must be an absolute "
            u"URI or BaseAddress must be set."_s);
    return SafeRequest::checked(url);
}

// A reply without a status code got no HTTP answer at all, so the network error's text is thrown
// in place of a status.
int statusOf(const QNetworkReply& reply)
{
    const QVariant code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        throw HttpRequestException(reply.errorString());
    return code.toInt();
}

void ensureSuccess(int status, const QString& reason)
{
    if (status < 200 || status > 299)
        throw HttpRequestException(
            u"Response status code does not indicate success: %1 (%2)."_s.arg(status).arg(reason));
}

void ensureSuccess(const QNetworkReply& reply)
{
    ensureSuccess(statusOf(reply),
                  reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}

/// Where a redirect answer sends the request made to `from`: none for any other answer. The
/// target must be an address packageUrl accepts (so never down from https to http).
std::optional<QUrl> redirectOf(const QNetworkReply& reply, const QUrl& from)
{
    const QVariant code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = code.isValid() ? code.toInt() : 0;
    // Other 3xx answers, such as 304, are no redirect here; the download then fails them in
    // ensureSuccess, as it does a redirect without a Location.
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty())
        return std::nullopt;
    // Location may be relative: "/b/pkg" answered to a request for "/a/pkg" keeps the scheme and
    // host and replaces the path.
    const QUrl target = from.resolved(QUrl::fromEncoded(location.trimmed()));
    // Tested apart from packageUrl, which would still accept plain http to this machine as a
    // target.
    if (from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
        target.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        throw HttpRequestException(u"The update download was redirected away from https."_s);
    return packageUrl(target.toString(QUrl::FullyEncoded));
}

/// Waits until `reply` has unread bytes or has finished.
QCoro::Task<void> waitForData(QNetworkReply* reply, CancellationToken cancel)
{
    // Lives in this coroutine's frame and is captured by reference in wake, so the three
    // connections must be cut on each way out; a signal arriving later would touch a dead object.
    OneShot<void> ready;
    const auto wake = [&ready] { ready.trySetResult(); };
    const QMetaObject::Connection read = QObject::connect(reply, &QIODevice::readyRead, wake);
    const QMetaObject::Connection done = QObject::connect(reply, &QNetworkReply::finished, wake);
    // Without this a reply destroyed during the wait would never wake the caller, which finds out
    // by testing its pointer afterwards.
    const QMetaObject::Connection gone = QObject::connect(reply, &QObject::destroyed, wake);
    try {
        QCoro::Task<void> waiting = ready.wait(cancel);
        co_await std::move(waiting);
    } catch (...) {
        QObject::disconnect(read);
        QObject::disconnect(done);
        QObject::disconnect(gone);
        throw;
    }
    QObject::disconnect(read);
    QObject::disconnect(done);
    QObject::disconnect(gone);
}

// Reads in blocks of 4096 bytes, so memory use does not grow with the package. It blocks its
// thread, which is why hashAsync runs it on a pool thread.
QString hashFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(u"Could not read "_s + path + u": "_s + file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(4096, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        // A negative count is a read error and zero is the end of the file; taking the first for
        // the second would give the digest of a truncated read.
        if (read < 0)
            throw IOException(u"Could not read "_s + path + u": "_s + file.errorString());
        if (read == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

// m_clock is initialised from m_options, not from the moved-from parameter, so m_options must stay
// declared before m_clock in the class. Without a clock in the options the system clock is used.
UpdateService::UpdateService(ISettingManager& settings, const Logger& logger,
                             std::unique_ptr<IUpdatePlatform> platform, Options options)
    : m_settings(settings), m_log(logger), m_platform(std::move(platform)),
      m_options(std::move(options)), m_clock(m_options.clock ? *m_options.clock : Clock::system()),
      m_http(std::make_unique<QNetworkAccessManager>())
{
    m_options.address = acceptAddress(m_options.address);
}

UpdateService::UpdateService(ISettingManager& settings, const Logger& logger)
    : UpdateService(settings, logger, UpdatePlatform::create(logger), Options())
{
}

// Defined here because the header only forward-declares QNetworkAccessManager, and the unique_ptr
// needs the complete type to delete it.
UpdateService::~UpdateService() = default;

std::optional<QUrl> UpdateService::defaultAddress()
{
    return MakerAddresses::updateUrl();
}

QString UpdateService::userAgent() const
{
    return u"Vexlane/"_s + m_options.runningVersion + u" ("_s + OsName::runtime() + u"; "_s +
           TelemetryService::architecture() + u")"_s;
}

QUrl UpdateService::checkUrl() const
{
    // Requires an address: the optional is dereferenced untested, and checkAsync returns before
    // calling this when there is none.
    QUrl url = *m_options.address;
    QString path = url.path();
    // Base paths "/base" and "/base/" both give "/base/api/v1/update". A query or fragment in the
    // base address is replaced or dropped below.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/api/v1/update"_s);
    // Both values are percent-encoded before they are joined, so a reserved character cannot split
    // the query: a version "1.0+5" is sent as "1.0%2B5".
    const QString query =
        u"platform="_s + QString::fromLatin1(m_platform->slug().toUtf8().toPercentEncoding()) +
        u"&version="_s + QString::fromLatin1(m_options.runningVersion.toUtf8().toPercentEncoding());
    url.setQuery(query, QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkAsync(CancellationToken cancel)
{
    // Nothing is asked on a system without an update path or in a build without an address.
    if (!m_platform->supportsUpdates() || !m_options.address)
        co_return std::nullopt;
    // What is caught below, a cancellation or time-out included, ends as no offer; the caller
    // cannot tell a failed check from an up-to-date build except by the log.
    try {
        QNetworkRequest request(checkUrl());
        request.setRawHeader("User-Agent", userAgent().toUtf8());
        QCoro::Task<HttpOutcome> sending =
            HttpExchange::sendAsync(m_http.get(), HttpExchange::Verb::Get, request, QByteArray(),
                                    m_options.checkTimeoutMs, m_clock, cancel);
        const HttpOutcome answer = co_await std::move(sending);
        switch (answer.end) {
        case HttpOutcome::End::Canceled:
        case HttpOutcome::End::TimedOut:
            throw OperationCanceledException();
        case HttpOutcome::End::NoAnswer:
        case HttpOutcome::End::TooLarge:
            throw HttpRequestException(answer.error);
        case HttpOutcome::End::Answered:
            break;
        }
        // Comes before ensureSuccess because 204 is a success status too, and its empty body would
        // otherwise go to the JSON parser.
        if (answer.status == 204)
            co_return std::nullopt;
        ensureSuccess(answer.status, answer.reason);
        const std::optional<UpdateInfo> info =
            parseJson<UpdateInfo>(QByteArrayView(answer.body), UpdateJsonContext::options());
        if (!info)
            co_return std::nullopt;
        // A switched-off build is told so whatever the version says (without a valid one it
        // is the disabled offer, and downloadAsync refuses it: folder and file names are
        // made from the version). Otherwise only a newer version is an offer.
        if (!info->supported || isNewer(info->version))
            co_return info;
        co_return std::nullopt;
    } catch (const std::exception& e) {
        m_log.warn(e, u"Update check failed.");
    }
    co_return std::nullopt;
}

QCoro::Task<QString> UpdateService::downloadAsync(UpdateInfo info, Progress progress,
                                                  CancellationToken cancel)
{
    // The version becomes part of the folder and file names. A parsed one holds just digits and
    // single dots between them, so it cannot add a path separator or a ".." step.
    if (!UpdateVersion::parse(info.version))
        throw InvalidOperationException(u"The offered version '"_s + info.version +
                                        u"' is not a version."_s);
    const QString temp = m_options.tempFolder.isEmpty() ? QDir::tempPath() : m_options.tempFolder;
    const QString folder = QDir(temp).filePath(u"Vexlane-"_s + info.version + u"-update"_s);
    if (!QDir().mkpath(folder))
        throw IOException(u"Could not create the folder "_s + folder + u"."_s);
    // The path depends on the version alone: downloading 1.4.2 again writes to the same file, so
    // two downloads of one version must not overlap.
    const QString file = QFileInfo(QDir(folder).filePath(u"Vexlane-"_s + info.version +
                                                         m_platform->packageExtension()))
                             .absoluteFilePath();

    // Redirects are followed here, one request per address, so that the installation id
    // goes only to the maker's own update host: the network layer would carry it along.
    // The one request past HttpExchange: the package streams to disk with no AnswerCap bound
    // (it may pass 16 MiB) and is trusted only once its SHA-256 matches the offer's. Its
    // address takes the same rule (packageUrl), its time-outs the same clock.
    QUrl url = packageUrl(info.url);
    ReplyRelease release;
    {
        // Created once outside the loop, so the limit covers the whole chain of redirects rather
        // than each request. It ends with this block: the body is copied under the caller's token
        // only.
        CancellationSource headers = CancellationSource::createLinked(cancel);
        headers.cancelAfter(kClientTimeoutMs, m_clock);
        for (int redirects = 0;; ++redirects) {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            request.setRawHeader("User-Agent", userAgent().toUtf8());
            if (m_options.address && equalsIgnoreCase(url.host(), m_options.address->host())) {
                const QString id = Installation::id(m_settings);
                // A line break in a raw header value would end that header and start another, so
                // such an id is refused before the request is sent.
                if (id.contains(u'\r') || id.contains(u'\n') || id.contains(QChar(0)))
                    throw InvalidOperationException(
                        u"The installation id cannot be sent: it holds a line break."_s);
                request.setRawHeader(kInstallHeader.toByteArray(), id.toUtf8());
            }
            // Drops the previous address's reply before its pointer is overwritten; on the first
            // round the pointer is null and the delete does nothing.
            delete release.reply.data();
            release.reply = m_http->get(request);
            // Caps what Qt holds unread at 4 × 81,920 = 327,680 bytes, so a slow disk holds the
            // network back instead of letting the package pile up in memory.
            release.reply->setReadBufferSize(4 * kCopyBuffer);
            try {
                QCoro::Task<void> arrived =
                    waitForReply(release.reply, headers.token(), ReplyWait::HeadersReceived);
                co_await std::move(arrived);
            } catch (const OperationCanceledException&) {
                // The linked token fires for the caller's cancellation and for the time limit
                // alike. Only the caller's own passes through unchanged; the other is reported as
                // no answer within 600 s.
                if (cancel.isCancellationRequested())
                    throw;
                throw TaskCanceledException(u"The update download was canceled: no answer "
                                            u"within %1 s."_s.arg(kClientTimeoutMs / 1000));
            }
            if (!release.reply)
                throw ObjectDisposedException(u"The update download ended with its service."_s);
            const std::optional<QUrl> next = redirectOf(*release.reply, url);
            if (!next)
                break;
            // The counter holds the redirects already followed: 50 are followed, and the 51st
            // request's answer fails if it redirects once more.
            if (redirects == kMaxRedirects)
                throw HttpRequestException(u"Too many redirects for the update download."_s);
            url = *next;
        }
    }
    if (!release.reply)
        throw ObjectDisposedException(u"The update download ended with its service."_s);
    // Runs before the file is opened, so an error page is never written over an existing package.
    ensureSuccess(*release.reply);

    const QVariant length = release.reply->header(QNetworkRequest::ContentLengthHeader);
    // The answer's own length wins over the size in the offer. If the result is zero or less, the
    // package is still copied but no progress is reported.
    const qint64 expected = length.isValid() ? length.toLongLong() : info.size;
    {
        QFile out(file);
        // Truncate clears what an earlier attempt left under this name; leftover bytes past the
        // new end would spoil the digest.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw IOException(u"Could not write "_s + file + u": "_s + out.errorString());
        QByteArray buffer(kCopyBuffer, Qt::Uninitialized);
        qint64 total = 0;
        while (true) {
            if (!release.reply)
                throw ObjectDisposedException(u"The update download ended with its service."_s);
            // Unread bytes are looked at before isFinished, because a finished reply can still
            // hold data; the loop ends only when both say there is no more.
            if (release.reply->bytesAvailable() == 0) {
                if (release.reply->isFinished())
                    break;
                QCoro::Task<void> more = waitForData(release.reply, cancel);
                co_await std::move(more);
                continue;
            }
            const qint64 read = release.reply->read(buffer.data(), buffer.size());
            if (read < 0)
                throw IOException(release.reply->errorString());
            if (read == 0)
                continue;
            if (out.write(buffer.constData(), read) != read)
                throw IOException(u"Could not write "_s + file + u": "_s + out.errorString());
            total += read;
            // Progress is a fraction, not a percentage: 81,920 bytes of 819,200 give 0.1. The
            // callback runs inside the copy loop, so a slow one slows the download.
            if (expected > 0 && progress)
                progress(static_cast<double>(total) / static_cast<double>(expected));
        }
        // A connection cut midway finishes the reply as well, so leaving the loop alone does not
        // mean the package arrived whole.
        if (release.reply->error() != QNetworkReply::NoError)
            throw HttpRequestException(release.reply->errorString());
        // QFile buffers its writes, so a full disk may show only here. The file must be flushed
        // and closed before hashAsync opens it again by path.
        if (!out.flush())
            throw IOException(u"Could not write "_s + file + u": "_s + out.errorString());
        out.close();
    }
    delete release.reply.data();

    QCoro::Task<QString> hashing = hashAsync(file, cancel);
    const QString digest = co_await std::move(hashing);
    // Hex digits match in either case. An offer without a sha256 leaves the field empty, which
    // never equals the 64 digits computed here, so it is refused like a wrong digest.
    if (digest.compare(info.sha256, Qt::CaseInsensitive) != 0) {
        QFile::remove(file);
        throw InvalidOperationException(u"Installer checksum does not match: expected "_s +
                                        info.sha256 + u", got "_s + digest + u"."_s);
    }
    // Runs only on a file whose digest matched. Any failure, cancellation included, removes the
    // package before it is rethrown, so a rejected one does not stay on disk.
    try {
        QCoro::Task<void> verifying = m_platform->verifyAsync(file);
        co_await std::move(verifying);
    } catch (...) {
        QFile::remove(file);
        throw;
    }
    co_return file;
}

bool UpdateService::isNewer(const QString& remote) const
{
    return UpdateVersion::isNewer(remote, m_options.runningVersion);
}

QCoro::Task<QString> UpdateService::hashAsync(QString path, CancellationToken cancel)
{
    // Cancellation is looked at before and after the hashing, not during it: a cancel in between
    // takes effect once the whole file has been read.
    cancel.throwIfCancellationRequested();
    QFuture<QString> hashing = QtConcurrent::run(hashFile, path);
    const QString digest = co_await hashing;
    cancel.throwIfCancellationRequested();
    co_return digest;
}

} // namespace vexlane
