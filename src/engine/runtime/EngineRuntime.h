#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "base/async/Clock.h"

namespace vexlane {

class EngineActivity;

/// The engine's clock and its work counter. Every time stamp the engine writes comes from
/// here, never from the system clock directly. Two runtimes are equal when they share the
/// same clock and the same activity object.
class EngineRuntime {
public:
    EngineRuntime(Clock& clock, EngineActivity& activity) noexcept
        : m_clock(&clock), m_activity(&activity)
    {
    }

    Clock& clock() const noexcept { return *m_clock; }
    EngineActivity& activity() const noexcept { return *m_activity; }

    /// The clock's current time, UTC.
    QDateTime now() const { return m_clock->utcNow(); }
    /// The same as a UTC date-time: creation and closing times, market times.
    QDateTime utcNow() const { return m_clock->utcNow().toUTC(); }
    /// Milliseconds since 1970-01-01 UTC: order, executor, fill, book and action times.
    qint64 nowMilliseconds() const { return m_clock->utcNow().toMSecsSinceEpoch(); }

    /// "EngineRuntime { Now = … }", the time as ISO 8601 to the millisecond.
    QString toString() const
    {
        return QStringLiteral("EngineRuntime { Now = ") + utcNow().toString(Qt::ISODateWithMs) +
               QStringLiteral(" }");
    }

    friend bool operator==(const EngineRuntime&, const EngineRuntime&) = default;

private:
    Clock* m_clock;
    EngineActivity* m_activity;
};

} // namespace vexlane
