#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace vexlane {

/// What a date and time says about its zone, and so how its text is written: a UTC time
/// ends in "Z", a local time carries the local offset, an unspecified one has neither.
enum class DateTimeKind : quint8 { Unspecified = 0, Utc = 1, Local = 2 };

/// A date and time that keeps its kind from reading to writing. `value` holds the instant
/// in UTC for Utc, in the local zone for Local, and the bare clock fields (as a UTC
/// QDateTime) for Unspecified. Millisecond resolution, as QDateTime.
struct EngineDateTime {
    QDateTime value = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    DateTimeKind kind = DateTimeKind::Unspecified;

    /// 0001-01-01T00:00:00, unspecified: the start time of a market that has none.
    static EngineDateTime zero() { return {}; }
    /// The instant `t`, kept as UTC.
    static EngineDateTime utc(const QDateTime& t) { return {t.toUTC(), DateTimeKind::Utc}; }
    /// The instant `t` in the local zone.
    static EngineDateTime local(const QDateTime& t)
    {
        return {t.toLocalTime(), DateTimeKind::Local};
    }
    /// A clock time without a zone.
    static EngineDateTime unspecified(QDate date, QTime time)
    {
        return {QDateTime(date, time, Qt::UTC), DateTimeKind::Unspecified};
    }

    friend bool operator==(const EngineDateTime&, const EngineDateTime&) = default;
};

} // namespace vexlane
