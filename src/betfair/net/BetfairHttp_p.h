#pragma once

// The one HTTP exchange of the requests that bypass the REST base's send path (identity and
// sign-in telemetry).

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "base/async/Clock.h"

class QNetworkAccessManager;

namespace vexlane {

/// How one POST ended.
struct PostOutcome {
    /// TooLarge: the answer passed AnswerCap::kMaxBytes, and nothing of it was kept.
    enum class End { Answered, NoAnswer, TimedOut, Canceled, TooLarge };
    End end = End::NoAnswer;
    int status = 0;  ///< Answered: the HTTP status
    QByteArray body; ///< Answered: the whole answer
    QString error;   ///< NoAnswer: the network layer's message; TooLarge: the refusal
};

/// Posts `body` to the address of `request` (refused as SafeRequest refuses it: nothing is
/// sent) and reads the whole answer, up to AnswerCap's bound, under `timeoutMs` of `clock`
/// and the caller's `cancel`. The reply is deleted and the body's bytes overwritten on every
/// path.
QCoro::Task<PostOutcome> postOnce(QNetworkAccessManager* http, QNetworkRequest request,
                                  QByteArray body, qint64 timeoutMs, Clock& clock,
                                  CancellationToken cancel);

} // namespace vexlane
