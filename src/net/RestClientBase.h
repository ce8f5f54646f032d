#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "base/json/JsonCodec.h"
#include "net/ApiMeter.h"
#include "net/ApiResponse.h"
#include "net/HttpMethod.h"

class QNetworkAccessManager;
class QNetworkRequest;

namespace vexlane {

/// Query pairs in their order; a pair whose value is absent or empty is left out.
using QueryParams = QList<std::pair<QString, std::optional<QString>>>;
/// Extra request headers in their order.
using HttpHeaders = QList<std::pair<QString, QString>>;

/// The body argument of a call without a body.
struct NoBody {};

/// What a client's reader of the exchange's error bodies found.
struct RestErrorInfo {
    bool ok = false; ///< true: `message` (and `code`) describe the failure
    QString message;
    std::optional<QString> code;
};

/// Base of every REST client: the one road of a call. It joins the URL, writes the body as
/// JSON, adds the client's authentication, sends under a per-request time-out, logs raw
/// bodies with secrets masked (never headers), reads the answer, meters the attempt and
/// turns every expected failure into a failed `ApiResponse` with a fixed text.
///
/// A derived client supplies its authentication hooks and, optionally, a reader of the
/// exchange's error bodies and its own meter label; its operations are one-line calls of
/// `sendAsync`. JSON records are read and written through the `readJson`/`writeJson`
/// functions of the client's JSON file, found for each record type.
///
/// Only https addresses are requested (http only to a loopback host, for tests). An answer is
/// read up to AnswerCap::kMaxBytes; a larger one fails the call, and nothing of it is kept.
class RestClientBase {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    virtual ~RestClientBase();
    RestClientBase(const RestClientBase&) = delete;
    RestClientBase& operator=(const RestClientBase&) = delete;

    QNetworkAccessManager* http() const { return m_http; }
    const QString& baseUri() const { return m_baseUri; }
    /// The client's type name as logs show it ("BetfairRestClient").
    const QString& typeName() const { return m_typeName; }
    const Logger& logger() const { return m_logger; }
    /// Per-request time-out: sending, waiting for the headers and reading the body.
    std::chrono::milliseconds timeout() const { return m_timeout; }

    /// When on, request and answer bodies are logged at Debug ("RAW →" / "RAW ←"), masked.
    bool logRaw() const { return m_logRaw; }
    void setLogRaw(bool on) { m_logRaw = on; }

    /// Ends the calls under way and every later one, for an owner done with the client while
    /// someone may still wait on an answer (an adapter disposed at the end of its session):
    /// no call then waits on the clock, which may go with the owner. A call that had not
    /// handed its request to the network fails as "Request canceled"; one that had ends as
    /// lost (same text), since the exchange may have carried it out. Safe to repeat.
    virtual void close() { m_closed.cancel(); }

    /// `baseUri` without its trailing "/", one "/", `path` without its leading "/"; then
    /// "?" and the pairs with a value, each name and value escaped as `escapeDataString`.
    QString buildUrl(QStringView path, const QueryParams& query = {}) const;
    /// Percent-encodes (UTF-8) every character outside letters, digits, "-", ".", "_", "~".
    /// Also the way to put an id into a URL path segment.
    static QString escapeDataString(QStringView text);

    /// The label the meter files this client's calls under; its type name unless a client
    /// chooses another. Read anew for every call.
    virtual QString meterSource() const { return m_typeName; }

protected:
    /// `timeout` of zero or less means 30 s. `clock` runs the time-outs, `meter` receives
    /// one record per attempt. The network manager stays owned by the creator.
    RestClientBase(QNetworkAccessManager* http, QString baseUri, Logger logger, QString typeName,
                   std::chrono::milliseconds timeout = {}, Clock& clock = Clock::system(),
                   ApiMeter& meter = ApiMeter::instance());

    /// Adds the client's authentication headers to an authorised request. An exception
    /// thrown here fails the call's task.
    virtual void applyAuth(QNetworkRequest& request) = 0;
    /// Reads the exchange's own error body of a non-2xx answer; the base finds nothing.
    virtual RestErrorInfo parseError(const QString& body, int status) const;
    /// Runs before every authorised call (a login that must be valid first).
    virtual QCoro::Task<void> prepareAuthAsync(CancellationToken cancel);
    /// Runs once after an authorised call was answered 401; true: the call is repeated once.
    virtual QCoro::Task<bool> renewAuthAsync(CancellationToken cancel);

    /// Sends one call and reads its answer as T. `body` (a record, a list, `std::optional`
    /// of one, a `JsonRaw` of bytes already written, or `{}` for none) is sent as JSON. With
    /// `auth`, the call goes through `prepareAuthAsync`, `applyAuth` and at most one renewal after
    /// a 401. With `allowEmpty`, a 2xx answer with a blank body is a success without data. Expected
    /// failures come back as a failed result; invalid requests (a bad URL, a non-https address, a
    /// header value with CR, LF or NUL) and errors of the authentication hooks fail the task.
    /// A call handed to the network whose wait then ended without an answer (its time-out,
    /// the caller's token, the client's close), a 5xx answer, a connection lost after the
    /// request was sent and a 2xx answer of JSON null or of a body that does not decode as T
    /// are marked `answerLost`: the exchange may have carried the call out. Only a call that
    /// never went out, or one the exchange answered with a refusal, fails plainly.
    template <typename T, typename B = NoBody>
    QCoro::Task<ApiResponse<T>> sendAsync(HttpMethod method, QString path, B body,
                                          QueryParams query, bool auth, HttpHeaders headers,
                                          CancellationToken cancel, bool allowEmpty = false)
    {
        std::optional<T> data;
        Call call{
            method, std::move(path), std::move(query), auth, std::move(headers), allowEmpty, {},
            {}};
        if constexpr (!std::is_same_v<B, NoBody> && !std::is_same_v<B, std::nullopt_t>) {
            call.writeBody = [&body](const JsonOptions& options) -> std::optional<QByteArray> {
                if constexpr (jsondetail::IsOptional<B>::value) {
                    if (!body)
                        return std::nullopt;
                    return toJson(*body, options);
                } else {
                    return toJson(body, options);
                }
            };
        }
        call.readAnswer = [&data](const QByteArray& bytes, const JsonOptions& options) {
            data = parseJson<T>(QByteArrayView(bytes), options);
            return data.has_value();
        };
        Result r = co_await sendCallAsync(std::move(call), std::move(cancel));
        if (!r.ok && r.answerLost)
            co_return ApiResponse<T>::lost(std::move(r.error), std::move(r.code));
        if (!r.ok)
            co_return ApiResponse<T>::fail(std::move(r.error), std::move(r.code));
        if (!data)
            co_return ApiResponse<T>::successEmpty();
        co_return ApiResponse<T>::success(std::move(*data));
    }

    /// The JSON context of the client's records (its component name, escaping, date form).
    /// Read once, at the first call; the base then matches names ignoring case, accepts
    /// numbers in strings and leaves absent optional members out, whatever it says.
    virtual JsonOptions typeInfo() const { return JsonOptions{.component = "REST"}; }

private:
    struct Call {
        HttpMethod method;
        QString path;
        QueryParams query;
        bool auth;
        HttpHeaders headers;
        bool allowEmpty;
        // Both throw JsonException. No writer: no body; nullopt: an absent optional body.
        std::function<std::optional<QByteArray>(const JsonOptions&)> writeBody;
        // false: the answer was the JSON literal null.
        std::function<bool(const QByteArray&, const JsonOptions&)> readAnswer;
    };
    struct Result {
        bool ok = false;
        QString error;
        std::optional<QString> code;
        bool unauthorized = false; ///< the answer was 401
        bool answerLost = false;   ///< sent, but no answer tells what became of it
    };

    QCoro::Task<Result> sendCallAsync(Call call, CancellationToken cancel);
    // `call` lives in the frame of sendCallAsync, which awaits every attempt at once.
    QCoro::Task<Result> sendOnceAsync(const Call& call, CancellationToken cancel);
    const JsonOptions& jsonOptions();

    QNetworkAccessManager* m_http;
    QString m_baseUri;
    Logger m_logger;
    QString m_typeName;
    std::chrono::milliseconds m_timeout;
    Clock* m_clock;
    ApiMeter* m_meter;
    bool m_logRaw = false;
    std::optional<JsonOptions> m_jsonOptions;
    CancellationSource m_closed;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace vexlane
