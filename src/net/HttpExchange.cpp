#include "net/HttpExchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "base/Error.h"
#include "base/async/Async.h"
#include "net/SafeRequest.h"

namespace vexlane {

namespace {

void wipe(QByteArray& body)
{
    body.fill('\0');
    body.clear();
}

} // namespace

QCoro::Task<HttpOutcome> HttpExchange::sendAsync(QNetworkAccessManager* http, Verb verb,
                                                 QNetworkRequest request, QByteArray body,
                                                 qint64 timeoutMs, Clock& clock,
                                                 CancellationToken cancel, qint64 answerLimit)
{
    if (!SafeRequest::allows(request.url())) {
        wipe(body);
        SafeRequest::checked(request.url());
    }
    CancellationSource linked = CancellationSource::createLinked(cancel);
    linked.cancelAfter(timeoutMs, clock);
    QPointer<QNetworkReply> reply =
        verb == Verb::Post ? http->post(request, body) : http->get(request);
    // The body may hold a password. The network layer shares its bytes until the reply is
    // gone, so the reply is deleted at once (never from its own signal: this runs from a
    // queued resumption) and the then unshared bytes are overwritten in place.
    const auto release = [&reply, &body] {
        delete reply.data();
        wipe(body);
    };

    HttpOutcome outcome;
    const AnswerCap cap(reply, answerLimit);
    try {
        QCoro::Task<void> finished = waitForReply(reply, linked.token(), ReplyWait::Finished);
        co_await std::move(finished);
    } catch (const OperationCanceledException&) {
        outcome.end = cancel.isCancellationRequested() ? HttpOutcome::End::Canceled
                                                       : HttpOutcome::End::TimedOut;
    } catch (...) {
        release();
        throw;
    }
    if (outcome.end != HttpOutcome::End::NoAnswer) {
        release();
        co_return outcome;
    }
    if (!reply) {
        // The network manager went (its owner was disposed) and took the reply with it.
        wipe(body);
        throw OperationCanceledException();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (cap.exceeded()) {
        outcome.end = HttpOutcome::End::TooLarge;
        outcome.error = AnswerCap::refusal(verb == Verb::Post ? u"POST" : u"GET",
                                           request.url().path(), answerLimit);
    } else if (!status.isValid()) {
        // No answer at all: the connection, name resolution or TLS failed.
        outcome.error = reply->errorString();
    } else {
        outcome.end = HttpOutcome::End::Answered;
        outcome.status = status.toInt();
        outcome.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        outcome.body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError)
            outcome.error = reply->errorString();
    }
    release();
    co_return outcome;
}

} // namespace vexlane
