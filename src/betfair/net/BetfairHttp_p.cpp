#include "betfair/net/BetfairHttp_p.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "base/Error.h"
#include "base/async/Async.h"
#include "net/AnswerCap.h"
#include "net/SafeRequest.h"

namespace vexlane {

QCoro::Task<PostOutcome> postOnce(QNetworkAccessManager* http, QNetworkRequest request,
                                  QByteArray body, qint64 timeoutMs, Clock& clock,
                                  CancellationToken cancel)
{
    if (!SafeRequest::allows(request.url())) {
        body.fill('\0');
        body.clear();
        SafeRequest::checked(request.url());
    }
    CancellationSource linked = CancellationSource::createLinked(cancel);
    linked.cancelAfter(timeoutMs, clock);
    QPointer<QNetworkReply> reply = http->post(request, body);
    // The body may hold a password. The network layer shares its bytes until the reply is
    // gone, so the reply is deleted at once (never from its own signal: this runs from a
    // queued resumption) and the then unshared bytes are overwritten in place.
    const auto release = [&reply, &body] {
        delete reply.data();
        body.fill('\0');
        body.clear();
    };

    PostOutcome outcome;
    const AnswerCap cap(reply);
    try {
        QCoro::Task<void> finished = waitForReply(reply, linked.token(), ReplyWait::Finished);
        co_await std::move(finished);
    } catch (const OperationCanceledException&) {
        outcome.end = cancel.isCancellationRequested() ? PostOutcome::End::Canceled
                                                       : PostOutcome::End::TimedOut;
    } catch (...) {
        release();
        throw;
    }
    if (outcome.end != PostOutcome::End::NoAnswer) {
        release();
        co_return outcome;
    }
    if (!reply) {
        // The network manager went (its owner was disposed) and took the reply with it.
        body.fill('\0');
        body.clear();
        throw OperationCanceledException();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (cap.exceeded()) {
        outcome.end = PostOutcome::End::TooLarge;
        outcome.error = AnswerCap::refusal(u"POST", request.url().path());
    } else if (!status.isValid()) {
        // No answer at all: the connection, name resolution or TLS failed.
        outcome.error = reply->errorString();
    } else {
        outcome.end = PostOutcome::End::Answered;
        outcome.status = status.toInt();
        outcome.body = reply->readAll();
    }
    release();
    co_return outcome;
}

} // namespace vexlane
