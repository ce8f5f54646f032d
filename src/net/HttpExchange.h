#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "net/AnswerCap.h"

class QNetworkAccessManager;

namespace vexlane {

/// How one exchange of HttpExchange ended.
struct HttpOutcome {
    /// TooLarge: the answer passed its bound, and nothing of it was kept.
    enum class End { Answered, NoAnswer, TimedOut, Canceled, TooLarge };
    End end = End::NoAnswer;
    int status = 0;  ///< Answered: the HTTP status
    QString reason;  ///< Answered: the HTTP reason phrase
    QByteArray body; ///< Answered: the whole answer
    /// NoAnswer: the network layer's message; TooLarge: the refusal; Answered: the network
    /// layer's message for a failed status, else empty.
    QString error;
};

/// The one exchange of the requests past the REST base (the Betfair login and sign-in
/// telemetry, the terms, usage telemetry, icons, the update check): the address rule
/// (SafeRequest::checked, which throws before anything is sent), the answer's bound
/// (AnswerCap), the time-out on the caller's Clock beside its cancellation, the reply deleted
/// on every path, and a body that may hold a secret overwritten once the network layer lets
/// go of it. The thread of `http`.
class HttpExchange {
public:
    enum class Verb { Get, Post };

    /// Sends `body` (none for Get) to the address of `request` and reads the whole answer,
    /// up to `answerLimit` bytes, within `timeoutMs` of `clock` and until `cancel`. Throws
    /// InvalidOperationException for an address SafeRequest refuses (nothing is sent) and
    /// OperationCanceledException when `http` went meanwhile; every other end is the outcome.
    static QCoro::Task<HttpOutcome> sendAsync(QNetworkAccessManager* http, Verb verb,
                                              QNetworkRequest request, QByteArray body,
                                              qint64 timeoutMs, Clock& clock,
                                              CancellationToken cancel,
                                              qint64 answerLimit = AnswerCap::kMaxBytes);
};

} // namespace vexlane
