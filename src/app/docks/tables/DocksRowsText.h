#pragma once

#include <mutex>

#include <QString>
#include <QStringView>
#include <QTimeZone>

#include "base/Decimal.h"

namespace vexlane {

// The number and time texts of the workspace tables, written straight into one string per
// cell. Every function gives exactly the text of the general formatter it stands in for
// (named at each one) and hands a value it cannot write directly to that formatter.

/// A whole number as QString::number writes it.
QString integerCellText(qint64 value);

/// `value` in a custom pattern "0.0…0#…#" of `minDecimals` zeros and `maxDecimals` places
/// in all: what formatDecimal(value, `pattern`) gives ("0.00##" is 2, 4).
QString decimalCellText(const Decimal& value, int minDecimals, int maxDecimals,
                        QStringView pattern);

/// `value` in "+0.00;-0.00;0.00" after rounding to two places half away from zero.
QString signedCellText(const Decimal& value);

/// A time zone's UTC offsets and the clock texts of instants in it. Remembers the span
/// between the zone's transitions around the last instant asked for, so that a table of
/// nearby times looks the zone up once. Safe to use from several threads.
class ZoneClock {
public:
    explicit ZoneClock(QTimeZone zone);

    const QTimeZone& zone() const { return m_zone; }
    /// Whether the clock writes the instant itself: those more than two days inside the
    /// years 1 to 9999. The others go to the general formatter.
    static bool writes(qint64 utcMilliseconds);

    /// "HH:mm:ss" of the instant `utcMilliseconds` in the zone (formatDateTime of the value
    /// turned to the zone).
    QString clock(qint64 utcMilliseconds) const;
    /// "dd.MM HH:mm" of the instant in the zone.
    QString dayTime(qint64 utcMilliseconds) const;

private:
    /// The zone's offset in seconds at the instant; false when the zone cannot say.
    bool offsetAt(qint64 utcMilliseconds, int& seconds) const;
    QString formatted(qint64 utcMilliseconds, QStringView pattern) const;

    QTimeZone m_zone;
    bool m_valid = false;
    bool m_transitions = false;
    // A zone of one fixed offset (one made from an offset, or UTC) keeps it in m_offset.
    bool m_fixed = false;
    mutable std::mutex m_mutex;
    // The offset holds for the instants from m_from up to, not including, m_until.
    mutable qint64 m_from = 0;
    mutable qint64 m_until = 0;
    mutable int m_offset = 0;
};

} // namespace vexlane
