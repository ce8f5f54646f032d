/*
 * Fetches the terms, a revision and a text, with one HTTP GET and hands them out only when both
 * are filled in. The constructor fixes the endpoint once, and each load sends a new request to it
 * under the configured time limit. Whatever goes wrong on the way, from cancellation to an empty
 * answer, reaches the caller as an exception, so a returned value is always complete.
 */
#include "app/services/TermsService.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "app/AppShared_p.h"
#include "app/MakerAddresses.h"
#include "base/Error.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "net/HttpExchange.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

using appshared::isBlank;

} // namespace

const JsonOptions& TermsJsonContext::options()
{
    static const JsonOptions kOptions{
        .component = "Terms",
        .caseInsensitiveNames = false,
    };
    return kOptions;
}

void readJson(const JsonIn& in, TermsInfo& r)
{
    in.read("revision", r.revision);
    in.read("text", r.text);
}

void writeJson(JsonOut& out, const TermsInfo& r)
{
    out.write("revision", r.revision);
    out.write("text", r.text);
}

TermsService::TermsService(QUrl address, qint64 timeoutMs, Clock* clock)
    : m_endpoint(std::move(address)), m_timeoutMs(timeoutMs),
      m_clock(clock ? *clock : Clock::system()), m_http(std::make_unique<QNetworkAccessManager>())
{
    QString path = m_endpoint.path();
    // Trailing slashes go first so that the join has exactly one: "/base//" becomes
    // "/base/api/v1/terms", and "/" becomes "/api/v1/terms".
    while (path.endsWith(u'/'))
        path.chop(1);
    m_endpoint.setPath(path + u"/api/v1/terms"_s);
    // A query or fragment in the given address is not carried over to the request.
    m_endpoint.setQuery(QString());
    m_endpoint.setFragment(QString());
}

TermsService::~TermsService() = default;

std::optional<QUrl> TermsService::defaultAddress()
{
    return MakerAddresses::termsUrl();
}

QCoro::Task<TermsInfo> TermsService::loadAsync(CancellationToken cancel)
{
    QCoro::Task<HttpOutcome> sending =
        HttpExchange::sendAsync(m_http.get(), HttpExchange::Verb::Get, QNetworkRequest(m_endpoint),
                                QByteArray(), m_timeoutMs, m_clock, cancel);
    HttpOutcome answer;
    try {
        answer = co_await std::move(sending);
    } catch (const OperationCanceledException&) {
        // The caller's own cancellation passes through unchanged. Without it the exchange was
        // ended from elsewhere, which is reported as a disposed service so that the caller does
        // not take it for its own cancel.
        if (cancel.isCancellationRequested())
            throw;
        throw ObjectDisposedException(u"The terms request ended with its service."_s);
    }
    switch (answer.end) {
    case HttpOutcome::End::Canceled:
        throw OperationCanceledException();
    case HttpOutcome::End::TimedOut:
        // Whole seconds by integer division: a limit of 2500 ms reads as "2 s".
        throw TaskCanceledException(
            u"The terms request was canceled: no answer within %1 s."_s.arg(m_timeoutMs / 1000));
    case HttpOutcome::End::NoAnswer:
    case HttpOutcome::End::TooLarge:
        throw HttpRequestException(answer.error);
    case HttpOutcome::End::Answered:
        break;
    }
    // Any status outside 200 to 299 fails here, before the body is parsed, so an error page is
    // never read as terms.
    if (answer.status < 200 || answer.status > 299)
        throw HttpRequestException(
            u"The terms request failed with status %1 (%2)."_s.arg(answer.status)
                .arg(answer.reason));
    const std::optional<TermsInfo> terms =
        parseJson<TermsInfo>(QByteArrayView(answer.body), TermsJsonContext::options());
    // Covers an answer that parses to nothing as well as one where either field is blank.
    if (!terms || isBlank(terms->revision) || isBlank(terms->text))
        throw InvalidOperationException(u"The terms answer was empty."_s);
    co_return *terms;
}

} // namespace vexlane
