/*
 * Carries REST calls over QNetworkAccessManager and folds the outcome of each into a Result that
 * says whether it worked, whether the server answered 401, and whether the fate of the call stays
 * unknown. sendCallAsync drives a call: one pass of sendOnceAsync without auth, or with auth a
 * preparation, a pass and, after a 401 and a successful renewal, a second pass. sendOnceAsync
 * builds the URL, headers and body, waits under a token that joins caller, client and timeout,
 * then sorts the answer. Both coroutines may outlive the client, so they copy what they need
 * before waiting and test m_alive before touching members again.
 */
#include "net/RestClientBase.h"

#include <algorithm>
#include <cstring>

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include "base/Error.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "base/format/Format.h"
#include "net/AnswerCap.h"
#include "net/MaskedError.h"
#include "net/OnceBody.h"
#include "net/RawSecrets.h"
#include "net/SafeRequest.h"

namespace vexlane {

namespace {

// Standard names of the statuses a failure text shows; others show their number.
struct StatusName {
    int status;
    // Views a string literal, which lives as long as the program; statusName hands out a copy.
    QStringView name;
};
constexpr StatusName kStatusNames[] = {{300, u"MultipleChoices"},
                                       {301, u"MovedPermanently"},
                                       {302, u"Found"},
                                       {303, u"SeeOther"},
                                       {304, u"NotModified"},
                                       {305, u"UseProxy"},
                                       {307, u"TemporaryRedirect"},
                                       {308, u"PermanentRedirect"},
                                       {400, u"BadRequest"},
                                       {401, u"Unauthorized"},
                                       {402, u"PaymentRequired"},
                                       {403, u"Forbidden"},
                                       {404, u"NotFound"},
                                       {405, u"MethodNotAllowed"},
                                       {406, u"NotAcceptable"},
                                       {407, u"ProxyAuthenticationRequired"},
                                       {408, u"RequestTimeout"},
                                       {409, u"Conflict"},
                                       {410, u"Gone"},
                                       {411, u"LengthRequired"},
                                       {412, u"PreconditionFailed"},
                                       {413, u"RequestEntityTooLarge"},
                                       {414, u"RequestUriTooLong"},
                                       {415, u"UnsupportedMediaType"},
                                       {416, u"RequestedRangeNotSatisfiable"},
                                       {417, u"ExpectationFailed"},
                                       {421, u"MisdirectedRequest"},
                                       {422, u"UnprocessableEntity"},
                                       {423, u"Locked"},
                                       {424, u"FailedDependency"},
                                       {426, u"UpgradeRequired"},
                                       {428, u"PreconditionRequired"},
                                       {429, u"TooManyRequests"},
                                       {431, u"RequestHeaderFieldsTooLarge"},
                                       {451, u"UnavailableForLegalReasons"},
                                       {500, u"InternalServerError"},
                                       {501, u"NotImplemented"},
                                       {502, u"BadGateway"},
                                       {503, u"ServiceUnavailable"},
                                       {504, u"GatewayTimeout"},
                                       {505, u"HttpVersionNotSupported"},
                                       {506, u"VariantAlsoNegotiates"},
                                       {507, u"InsufficientStorage"},
                                       {508, u"LoopDetected"},
                                       {510, u"NotExtended"},
                                       {511, u"NetworkAuthenticationRequired"}};

QString statusName(int status)
{
    for (const StatusName& s : kStatusNames)
        if (s.status == status)
            return s.name.toString();
    return QString::number(status);
}

// Tells whether c may stand in an HTTP token. Letters and digits are tested as ASCII ranges, so a
// letter such as 'é' fails; a name that passes therefore loses nothing in toLatin1() later.
bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    return QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

// A name that may go into the request's own headers: an HTTP token, and not one of the
// headers that describe the body (those follow from the body itself).
bool isRequestHeaderName(const QString& name)
{
    // The empty test is needed on its own: all_of is true for an empty range.
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenChar))
        return false;
    static const QStringView kContentHeaders[] = {u"Allow",
                                                  u"Content-Disposition",
                                                  u"Content-Encoding",
                                                  u"Content-Language",
                                                  u"Content-Length",
                                                  u"Content-Location",
                                                  u"Content-MD5",
                                                  u"Content-Range",
                                                  u"Content-Type",
                                                  u"Expires",
                                                  u"Last-Modified"};
    // Header names ignore case, so "content-type" is refused as well as "Content-Type".
    for (QStringView h : kContentHeaders)
        if (equalsIgnoreCase(h, name))
            return false;
    return true;
}

// Header values go on the wire as they are: CR or LF would start a header of the sender's
// choosing, and NUL is never valid.
void refuseUnsafeHeaders(const QNetworkRequest& request)
{
    // Works on the request's finished header list, so it must run after applyAuth and the call's
    // own headers have been put in. The error names the header but leaves out its value, which may
    // be a secret.
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        if (value.contains('\r') || value.contains('\n') || value.contains('\0'))
            throw ArgumentException(
                QStringLiteral("The value of the header ") + QString::fromLatin1(name) +
                QStringLiteral(" holds CR, LF or NUL; the request was not sent"));
    }
}

QUrl checkedUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        throw FormatException(
            QStringLiteral("Invalid URI: The format of the URI could not be determined."));
    return SafeRequest::checked(url);
}

// Releases the reply on every way out of sendOnceAsync, be it co_return, an exception or the
// destruction of the coroutine frame. deleteLater is used because the coroutine may be resumed
// from one of the reply's own signals, where deleting it directly would pull it out from under Qt.
struct ReplyDeleter {
    // Turns null by itself if the reply is destroyed first, so the destructor does not touch it a
    // second time.
    QPointer<QNetworkReply> reply;
    ~ReplyDeleter()
    {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

// A zero or negative timeout is replaced by kDefaultTimeout, so a call is never started with a
// deadline already past. The clock and the meter are held by address and must outlive the client.
RestClientBase::RestClientBase(QNetworkAccessManager* http, QString baseUri, Logger logger,
                               QString typeName, std::chrono::milliseconds timeout, Clock& clock,
                               ApiMeter& meter)
    : m_http(http), m_baseUri(std::move(baseUri)), m_logger(std::move(logger)),
      m_typeName(std::move(typeName)), m_timeout(timeout.count() > 0 ? timeout : kDefaultTimeout),
      m_clock(&clock), m_meter(&meter)
{
}

// Destroying the members lets go of m_alive; the weak copies held by running coroutines then read
// as expired, which is how those learn that the client is gone.
RestClientBase::~RestClientBase() = default;

// Default that recognizes no error format. With ok unset, sendOnceAsync falls back to a text made
// of the status and the masked body.
RestErrorInfo RestClientBase::parseError(const QString&, int) const
{
    return {};
}

QCoro::Task<void> RestClientBase::prepareAuthAsync(CancellationToken)
{
    co_return;
}

// False means there is nothing new to try with, so sendCallAsync returns the 401 result instead of
// sending the call again.
QCoro::Task<bool> RestClientBase::renewAuthAsync(CancellationToken)
{
    co_return false;
}

// Builds the options at first use and keeps them; later calls return a reference to the stored
// set. The three settings below are applied over whatever typeInfo() brought. The same set serves
// for writing bodies and reading answers.
const JsonOptions& RestClientBase::jsonOptions()
{
    if (!m_jsonOptions) {
        JsonOptions options = typeInfo();
        options.caseInsensitiveNames = true;
        options.numbersFromStrings = true;
        options.writeNulls = false;
        m_jsonOptions = options;
    }
    return *m_jsonOptions;
}

// Percent-encodes text for a query: ASCII letters, digits and - . _ ~ stay, and everything else
// becomes the %XX form of its UTF-8 bytes. A blank turns into %20, not '+', and '&' and '=' are
// escaped, so a value cannot split into further parameters.
QString RestClientBase::escapeDataString(QStringView text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size());
    const auto appendByte = [&out](uchar b) {
        out += u'%';
        out += QLatin1Char(kHex[b >> 4]);
        out += QLatin1Char(kHex[b & 0xF]);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
            u == u'-' || u == u'.' || u == u'_' || u == u'~') {
            out += QChar(u);
            continue;
        }
        char32_t cp = u;
        // Joins a surrogate pair into one code point and steps over its second half, so the loop
        // does not encode that half again. The bound is tested before text[i + 1] is read; a high
        // surrogate at the very end falls to the next branch.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(u)) {
            cp = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (cp < 0x80) {
            appendByte(uchar(cp));
        } else if (cp < 0x800) {
            // Two bytes: 'é' (U+00E9) gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9, thus %C3%A9.
            appendByte(uchar(0xC0 | (cp >> 6)));
            appendByte(uchar(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes: the replacement U+FFFD gives %EF%BF%BD.
            appendByte(uchar(0xE0 | (cp >> 12)));
            appendByte(uchar(0x80 | ((cp >> 6) & 0x3F)));
            appendByte(uchar(0x80 | (cp & 0x3F)));
        } else {
            // Four bytes: U+1F600, joined from D83D and DE00, gives %F0%9F%98%80.
            appendByte(uchar(0xF0 | (cp >> 18)));
            appendByte(uchar(0x80 | ((cp >> 12) & 0x3F)));
            appendByte(uchar(0x80 | ((cp >> 6) & 0x3F)));
            appendByte(uchar(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Joins base and path with exactly one slash, whatever slashes they bring: "a//" and "/b" give
// "a/b". The path goes in unescaped, and the first written parameter is always joined with '?', so
// a path must arrive already escaped and without a query of its own when parameters follow.
QString RestClientBase::buildUrl(QStringView path, const QueryParams& query) const
{
    QStringView base = m_baseUri;
    while (base.endsWith(u'/'))
        base.chop(1);
    while (path.startsWith(u'/'))
        path = path.sliced(1);
    QString url = base + u'/' + path;
    bool first = true;
    for (const auto& [name, value] : query) {
        // An unset or empty value drops the whole parameter, name included. The flag changes only
        // when one is written, so an unset a followed by b=1 gives "?b=1".
        if (!value || value->isEmpty())
            continue;
        url += first ? u'?' : u'&';
        first = false;
        url += escapeDataString(name) + u'=' + escapeDataString(*value);
    }
    return url;
}

// Takes the call by value so that it lives in this coroutine's frame; sendOnceAsync only gets a
// reference, which stays valid because it is awaited right here.
QCoro::Task<RestClientBase::Result> RestClientBase::sendCallAsync(Call call,
                                                                  CancellationToken cancel)
{
    if (!call.auth) {
        Result only = co_await sendOnceAsync(call, cancel);
        co_return only;
    }

    // Copied before the first wait: once the client is destroyed, neither m_alive nor m_typeName
    // can be read.
    const std::weak_ptr<int> alive = m_alive;
    const QString typeName = m_typeName;
    const auto checkAlive = [&] {
        if (alive.expired())
            throw ObjectDisposedException(typeName);
    };

    co_await prepareAuthAsync(cancel);
    checkAlive();
    Result first = co_await sendOnceAsync(call, cancel);
    checkAlive();
    // Anything but a 401 is final, other failures included; renewing credentials would not change
    // them.
    if (!first.unauthorized)
        co_return first;
    const bool renewed = co_await renewAuthAsync(cancel);
    checkAlive();
    if (!renewed)
        co_return first;
    // The second and last pass: another 401 is returned as it is, so a refused login cannot loop.
    // The pass runs applyAuth and writeBody afresh and thus picks up what the renewal changed. No
    // check follows, since no member is used afterwards.
    Result repeat = co_await sendOnceAsync(call, cancel);
    co_return repeat;
}

QCoro::Task<RestClientBase::Result> RestClientBase::sendOnceAsync(const Call& call,
                                                                  CancellationToken cancel)
{
    using Clock = std::chrono::steady_clock;
    // Clock means steady_clock inside this method: the duration given to the meter comes from it,
    // while the timeout runs on the injected m_clock.
    const auto started = Clock::now();
    const QString& path = call.path;
    const QString pathName = m_meter->pathName(path);
    // Returns before anything is logged or metered, as no exchange takes place.
    if (isBlank(m_baseUri))
        co_return Result{false, QStringLiteral("Base URI is not configured"), {}, false, false};

    const std::weak_ptr<int> alive = m_alive;
    const QString typeName = m_typeName;
    const QString method = httpMethodName(call.method);
    // Uses members through this, so after a wait it may be called only once alive has been tested.
    const auto meter = [&](RestOutcome outcome) {
        const std::chrono::duration<double, std::milli> elapsed = Clock::now() - started;
        m_meter->recordRest(meterSource(), method, pathName, outcome, elapsed.count());
    };
    const auto fail = [](QString text, std::optional<QString> code = std::nullopt) {
        return Result{false, std::move(text), std::move(code), false, false};
    };
    // Like fail, but with answerLost set, for failures that leave open whether the server carried
    // out the call.
    const auto lost = [](QString text, std::optional<QString> code = std::nullopt) {
        return Result{false, std::move(text), std::move(code), false, true};
    };
    // Set once the request has gone out: from then on a failure leaves its fate open.
    const auto sent = std::make_shared<bool>(false);

    const CancellationToken closed = m_closed.token();
    // Fires on the caller's cancel, on the closing of the client or on the timeout. The exception
    // does not tell which it was; the handler below finds out by asking the first two tokens.
    CancellationSource linked = CancellationSource::createLinked(cancel, closed);
    linked.cancelAfter(m_timeout.count(), *m_clock);
    ReplyDeleter replyGuard;
    // Set once the request is handed to the network: it may go out from then on.
    bool handedOver = false;
    int status = 0;
    try {
        const QString url = buildUrl(path, call.query);
        QNetworkRequest request(checkedUrl(url));
        request.setRawHeader("Accept", "application/json");
        if (call.auth)
            applyAuth(request);
        // Applied after Accept and applyAuth, and setRawHeader replaces, so a call's header
        // overrides an earlier one of the same name. Names that isRequestHeaderName rejects are
        // skipped without an error.
        for (const auto& [name, value] : call.headers) {
            if (isRequestHeaderName(name))
                request.setRawHeader(name.toLatin1(), value.toUtf8());
        }
        refuseUnsafeHeaders(request);

        QByteArray body;
        if (call.writeBody) {
            // No value means no body and no Content-Type. A JsonException thrown while writing
            // ends in the outer handler, before anything is sent.
            if (std::optional<QByteArray> json = call.writeBody(jsonOptions())) {
                body = std::move(*json);
                request.setRawHeader("Content-Type", "application/json; charset=utf-8");
            }
        }
        // The level is tested first so that the body is not decoded and masked for a line nobody
        // logs.
        if (m_logRaw && m_logger.isEnabled(LogLevel::Debug)) {
            m_logger.debug(u"RAW → {Stock} {Method} {Url} body={Body}", m_typeName, method, url,
                           RawSecrets::mask(QString::fromUtf8(body)));
        }

        // Last stop before the network: a call already canceled ends here with handedOver still
        // false, so its result does not count as lost.
        linked.token().throwIfCancellationRequested();
        if (body.isEmpty()) {
            replyGuard.reply = m_http->sendCustomRequest(request, method.toLatin1(), body);
        } else {
            // The size must be read before body is moved into the device. With upload buffering
            // off, Qt needs Content-Length set in advance.
            request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
            request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            auto* once = new OnceBody(std::move(body));
            replyGuard.reply = m_http->sendCustomRequest(request, method.toLatin1(), once);
            // The reply reads from the device while it uploads, so the device has to live as long
            // as the reply and is deleted with it.
            once->setParent(replyGuard.reply);
        }
        handedOver = true;
        // The flag is shared rather than a local captured by reference, because the reply can
        // outlive this coroutine until deleteLater takes effect.
        QObject::connect(replyGuard.reply, &QNetworkReply::requestSent, replyGuard.reply,
                         [sent] { *sent = true; });
        // Must be in place before the wait, since the answer arrives during it.
        const AnswerCap cap(replyGuard.reply);
        co_await waitForReply(replyGuard.reply, linked.token(), ReplyWait::Finished);
        if (alive.expired())
            throw ObjectDisposedException(typeName);

        QNetworkReply* reply = replyGuard.reply;
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (cap.exceeded()) {
            // Nothing of the answer is read: it goes with the reply.
            status = statusAttr.isValid() ? statusAttr.toInt() : 0;
            m_logger.error(u"Answer too large on {Method} {Path}: more than {Limit} bytes", method,
                           path, AnswerCap::kMaxBytes);
            meter(RestOutcome::ParseError);
            Result refused = fail(AnswerCap::refusal(method, path));
            // The status alone decides this, so an oversized 401 still leads sendCallAsync to
            // renew and repeat.
            refused.unauthorized = status == 401;
            // A success or a server error, or no status: what became of the call is not known.
            refused.answerLost = status < 300 || status >= 500;
            co_return refused;
        }
        // HTTP errors such as 404 do carry a status and go on below, although Qt reports them as
        // reply errors too.
        if (!statusAttr.isValid()) {
            // No answer at all: the connection, name resolution or TLS failed.
            const QString message = reply->errorString();
            m_logger.error(HttpRequestException(message), u"Network error on {Method} {Path}",
                           method, path);
            // Here sent decides, not handedOver: a failed name lookup or connection comes after
            // the hand-over but before the request has gone out, and such a call surely was not
            // carried out.
            meter(RestOutcome::NetworkError);
            if (*sent)
                co_return lost(QStringLiteral("Network error: ") + message);
            co_return fail(QStringLiteral("Network error: ") + message);
        }
        status = statusAttr.toInt();
        const QByteArray answer = reply->readAll();
        const QString text = QString::fromUtf8(answer);
        if (m_logRaw && m_logger.isEnabled(LogLevel::Debug)) {
            m_logger.debug(u"RAW ← {Stock} {Method} {Path} {Status} body={Body}", m_typeName,
                           method, path, status, RawSecrets::mask(text));
        }

        if (status >= 200 && status <= 299) {
            // Where the call allows it, a blank body is a success and readAnswer is not run, so
            // the caller gets no data from it.
            if (call.allowEmpty && isBlank(text)) {
                meter(RestOutcome::Ok);
                co_return Result{true, {}, {}, false, false};
            }
            // Has its own handler because a parse failure here comes after a 2xx status and must
            // count as lost; the outer JsonException handler reports a plain failure.
            bool hasData = false;
            try {
                hasData = call.readAnswer(answer, jsonOptions());
            } catch (const JsonException& e) {
                m_logger.error(e, u"JSON parse error on {Method} {Path}", method, path);
                meter(RestOutcome::ParseError);
                // Carried out, but the answer that would tell how does not read.
                co_return lost(QStringLiteral("JSON parse error: ") + e.message());
            }
            // Metered as Ok even when no data came: the exchange itself worked.
            meter(RestOutcome::Ok);
            if (!hasData) {
                m_logger.warn(u"Empty JSON on {Method} {Path}", method, path);
                // Answered, but with nothing that tells what became of the call.
                co_return lost(QStringLiteral("Empty JSON"));
            }
            co_return Result{true, {}, {}, false, false};
        }

        // Reached by every status outside 200 to 299, redirects included.
        Result failed;
        const RestErrorInfo parsed = parseError(text, status);
        if (parsed.ok) {
            // Masked once, before both the log line and the Result, so neither shows the server's
            // raw text.
            const QString message = MaskedError::shown(parsed.message);
            m_logger.error(u"{Stock} API error {Status} on {Method} {Path}: {Error}", m_typeName,
                           status, method, path, message);
            meter(RestOutcome::HttpError);
            failed = fail(message, parsed.code);
        } else {
            QString shown = QStringLiteral("No body");
            if (!isBlank(text))
                shown = MaskedError::shown(QStringView(text).trimmed());
            m_logger.error(u"HTTP {Status} on {Method} {Path}. Body: {Body}", status, method, path,
                           shown);
            meter(RestOutcome::HttpError);
            // A 404 with a blank body reads "HTTP 404 NotFound. No body".
            failed = fail(QStringLiteral("HTTP ") + QString::number(status) + u' ' +
                          statusName(status) + QStringLiteral(". ") + shown);
        }
        // The sign sendCallAsync looks for to renew and repeat.
        failed.unauthorized = status == 401;
        // A server error does not say whether the call was carried out before it failed.
        failed.answerLost = status >= 500;
        co_return failed;
    } catch (const JsonException& e) {
        // With the client gone, the logger and the meter are gone too, so the exception is passed
        // on untouched.
        if (alive.expired())
            throw;
        m_logger.error(e, u"JSON parse error on {Method} {Path}", method, path);
        meter(RestOutcome::ParseError);
        co_return fail(QStringLiteral("JSON parse error: ") + e.message());
    } catch (const OperationCanceledException&) {
        if (alive.expired())
            throw;
        // Closing counts as the reason only if the caller did not cancel as well; with both, the
        // caller's cancel is reported at the end.
        if (closed.isCancellationRequested() && !cancel.isCancellationRequested()) {
            m_logger.warn(u"Canceled on {Method} {Path}: the client was closed", method, path);
            meter(RestOutcome::Canceled);
            if (handedOver)
                co_return lost(QStringLiteral("Request canceled"));
            co_return fail(QStringLiteral("Request canceled"));
        }
        // Neither the caller nor the client canceled, so of the three sources only the timeout is
        // left.
        if (!cancel.isCancellationRequested()) {
            // Milliseconds to seconds for the log: 2500 shows as 2.5, 30000 as 30.
            const double seconds = static_cast<double>(m_timeout.count()) / 1000.0;
            m_logger.warn(u"Timed out after {Seconds:0.#}s on {Method} {Path}",
                          formatDouble(seconds, u"0.#"), method, path);
            meter(RestOutcome::Timeout);
            if (handedOver)
                co_return lost(QStringLiteral("Request timed out"));
            co_return fail(QStringLiteral("Request timed out"));
        }
        m_logger.warn(u"Canceled on {Method} {Path}", method, path);
        meter(RestOutcome::Canceled);
        // The caller stopped waiting, not the exchange: a request already on its way may
        // have been carried out all the same.
        if (handedOver)
            co_return lost(QStringLiteral("Request canceled"));
        co_return fail(QStringLiteral("Request canceled"));
    }
}

} // namespace vexlane
