#pragma once

// What several of the program's sources share: the program log, blank text, whole pixels
// and the release of a network reply.

#include <cmath>

#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include "base/Logger.h"

namespace vexlane::appshared {

/// The program's own log, "Vexlane.App.Program".
inline const Logger& programLog()
{
    static const Logger log(QStringLiteral("Vexlane.App.Program"));
    return log;
}

/// Whether `text` is empty or only white space.
inline bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

/// `value` truncated toward zero.
inline int truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

/// Deletes the reply when the request ends, however it ends.
struct ReplyRelease {
    QPointer<QNetworkReply> reply;
    ~ReplyRelease() { delete reply.data(); }
};

} // namespace vexlane::appshared
