#include "app/docks/tables/DocksRowsText.h"

#include <bit>
#include <limits>
#include <memory>

#include <QDateTime>

#include "base/format/DateTimeFormat.h"
#include "base/format/Format.h"

namespace vexlane {

namespace {

constexpr quint64 kPow10[] = {1ULL,
                              10ULL,
                              100ULL,
                              1'000ULL,
                              10'000ULL,
                              100'000ULL,
                              1'000'000ULL,
                              10'000'000ULL,
                              100'000'000ULL,
                              1'000'000'000ULL,
                              10'000'000'000ULL,
                              100'000'000'000ULL,
                              1'000'000'000'000ULL,
                              10'000'000'000'000ULL,
                              100'000'000'000'000ULL,
                              1'000'000'000'000'000ULL,
                              10'000'000'000'000'000ULL,
                              100'000'000'000'000'000ULL,
                              1'000'000'000'000'000'000ULL,
                              10'000'000'000'000'000'000ULL};
constexpr int kMaxScale = int(std::size(kPow10)) - 1;
constexpr int kMaxDecimals = 8;
// Sign, 20 integer digits, the point and the decimals.
constexpr int kNumberRoom = 1 + 20 + 1 + kMaxDecimals;

QString textOf(const char16_t* begin, const char16_t* end)
{
    return QString(reinterpret_cast<const QChar*>(begin), qsizetype(end - begin));
}

/// Writes the magnitude of `value` with `minDecimals` to `maxDecimals` places, rounded half
/// away from zero and trailing zeros dropped down to `minDecimals`, so that it ends just
/// before `end`. Gives the first character, or nullptr for a mantissa wider than 64 bits
/// or a scale above 19. `zero` tells whether the written number is 0.
char16_t* writeFixed(const Decimal& value, int minDecimals, int maxDecimals, char16_t* end,
                     bool& zero)
{
    int scale = value.scale();
    if (value.mantissaHigh32() != 0 || scale > kMaxScale)
        return nullptr;
    quint64 m = value.mantissaLow64();
    if (scale > maxDecimals) {
        // The dropped part is a power of ten of at least 10, so half of it is exact.
        const quint64 unit = kPow10[scale - maxDecimals];
        const quint64 rest = m % unit;
        m /= unit;
        if (rest >= unit / 2)
            ++m;
        scale = maxDecimals;
    }
    while (scale > minDecimals && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    zero = m == 0;
    char16_t* p = end;
    for (int i = scale; i < minDecimals; ++i)
        *--p = u'0';
    for (int i = 0; i < scale; ++i) {
        *--p = char16_t(u'0' + m % 10);
        m /= 10;
    }
    if (scale > 0 || minDecimals > 0)
        *--p = u'.';
    do {
        *--p = char16_t(u'0' + m % 10);
        m /= 10;
    } while (m != 0);
    return p;
}

constexpr qint64 kDayMs = 86'400'000;
// The instants whose clock time in any zone (offsets up to a day) lies within the years
// 1 to 9999, which the general formatter writes; the others go to it.
constexpr qint64 kFirstFastMs = -62'135'596'800'000 + 2 * kDayMs;
constexpr qint64 kLastFastMs = 253'402'300'799'999 - 2 * kDayMs;
constexpr qint64 kJulianDayOfEpoch = 2'440'588;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

char16_t* twoDigits(char16_t* p, int value)
{
    p[0] = char16_t(u'0' + value / 10);
    p[1] = char16_t(u'0' + value % 10);
    return p + 2;
}

/// The texts of a pure function remembered by argument: one slot per hash value, holding
/// the last argument that fell on it. Tables show the same prices, sizes and ids on many
/// rows; a remembered text is shared instead of written again, and a sync finds it equal
/// without reading it. One per thread, so no lock is needed.
template <typename Key, size_t Slots> class TextMemo {
public:
    template <typename Make> QString text(const Key& key, quint64 hash, Make&& make)
    {
        if (!m_slots)
            m_slots = std::make_unique<Slot[]>(Slots);
        Slot& slot = m_slots[(hash * 0x9E3779B97F4A7C15ULL) >> (64 - kBits)];
        if (!slot.used || !(slot.key == key)) {
            slot.text = make();
            slot.key = key;
            slot.used = true;
        }
        return slot.text;
    }

private:
    static constexpr int kBits = std::countr_zero(Slots);
    static_assert((size_t(1) << kBits) == Slots, "a power of two");
    struct Slot {
        Key key{};
        QString text;
        bool used = false;
    };
    std::unique_ptr<Slot[]> m_slots;
};

/// A decimal exactly as written (its scale included) and the places of its pattern.
struct DecimalKey {
    quint64 low = 0;
    quint32 high = 0;
    quint8 scale = 0;
    bool negative = false;
    quint8 minDecimals = 0;
    quint8 maxDecimals = 0;

    friend bool operator==(const DecimalKey&, const DecimalKey&) = default;
};

QString writeInteger(qint64 value)
{
    char16_t buffer[24];
    char16_t* const end = buffer + std::size(buffer);
    char16_t* p = end;
    quint64 u = value < 0 ? 0ULL - quint64(value) : quint64(value);
    do {
        *--p = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (value < 0)
        *--p = u'-';
    return textOf(p, end);
}

QString writeDecimal(const Decimal& value, int minDecimals, int maxDecimals, QStringView pattern)
{
    char16_t buffer[kNumberRoom];
    char16_t* const end = buffer + std::size(buffer);
    bool zero = false;
    char16_t* p = writeFixed(value, minDecimals, maxDecimals, end, zero);
    if (!p)
        return formatDecimal(value, pattern);
    // A value that rounds to zero is written without its sign.
    if (value.isNegative() && !zero)
        *--p = u'-';
    return textOf(p, end);
}

} // namespace

QString integerCellText(qint64 value)
{
    thread_local TextMemo<qint64, 4096> memo;
    return memo.text(value, quint64(value), [&] { return writeInteger(value); });
}

QString decimalCellText(const Decimal& value, int minDecimals, int maxDecimals, QStringView pattern)
{
    Q_ASSERT(0 <= minDecimals && minDecimals <= maxDecimals && maxDecimals <= kMaxDecimals);
    thread_local TextMemo<DecimalKey, 8192> memo;
    const DecimalKey key{value.mantissaLow64(), value.mantissaHigh32(), quint8(value.scale()),
                         value.isNegative(),    quint8(minDecimals),    quint8(maxDecimals)};
    const quint64 hash = key.low ^ (quint64(key.high) << 20) ^ (quint64(key.scale) << 40) ^
                         (quint64(key.negative) << 48) ^ (quint64(minDecimals) << 52) ^
                         (quint64(maxDecimals) << 58);
    return memo.text(key, hash,
                     [&] { return writeDecimal(value, minDecimals, maxDecimals, pattern); });
}

QString signedCellText(const Decimal& value)
{
    char16_t buffer[kNumberRoom];
    char16_t* const end = buffer + std::size(buffer);
    bool zero = false;
    char16_t* p = writeFixed(value, 2, 2, end, zero);
    if (!p)
        return formatDecimal(value.round(2, MidpointRounding::AwayFromZero), u"+0.00;-0.00;0.00");
    if (!zero)
        *--p = value.isNegative() ? u'-' : u'+';
    return textOf(p, end);
}

// ---- ZoneClock

ZoneClock::ZoneClock(QTimeZone zone)
    : m_zone(std::move(zone)), m_valid(m_zone.isValid()),
      m_transitions(m_valid && m_zone.hasTransitions())
{
    if (m_valid && !m_transitions) {
        const int offset = m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
        m_fixed = m_zone == QTimeZone(offset);
        m_offset = offset;
    }
}

bool ZoneClock::writes(qint64 utcMilliseconds)
{
    return kFirstFastMs <= utcMilliseconds && utcMilliseconds <= kLastFastMs;
}

bool ZoneClock::offsetAt(qint64 utcMilliseconds, int& seconds) const
{
    if (!m_valid || !writes(utcMilliseconds))
        return false;
    if (m_fixed) {
        seconds = m_offset;
        return true;
    }
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMilliseconds, Qt::UTC);
    if (!m_transitions) {
        seconds = m_zone.offsetFromUtc(at);
        return true;
    }
    const std::lock_guard lock(m_mutex);
    if (m_from <= utcMilliseconds && utcMilliseconds < m_until) {
        seconds = m_offset;
        return true;
    }
    seconds = m_zone.offsetFromUtc(at);
    // The last transition at or before the instant and the first one after it bound the
    // span of this offset. Some zone data answer "none after" when asked exactly at their
    // last listed transition, though rules follow it: a millisecond later they answer.
    const QTimeZone::OffsetData before = m_zone.previousTransition(at.addMSecs(1));
    QTimeZone::OffsetData after = m_zone.nextTransition(at);
    if (!after.atUtc.isValid())
        after = m_zone.nextTransition(at.addMSecs(1));
    const qint64 from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch()
                                               : std::numeric_limits<qint64>::min();
    const qint64 until = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch()
                                               : std::numeric_limits<qint64>::max();
    // Kept only when the zone's own figures agree: the offset holds at both ends.
    const auto holds = [&](qint64 ms) {
        return m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)) == seconds;
    };
    const bool agrees = from <= utcMilliseconds && utcMilliseconds < until &&
                        (!before.atUtc.isValid() || holds(from)) &&
                        (!after.atUtc.isValid() || holds(until - 1)) && holds(utcMilliseconds + 1);
    m_from = agrees ? from : 0;
    m_until = agrees ? until : 0;
    m_offset = seconds;
    return true;
}

QString ZoneClock::formatted(qint64 utcMilliseconds, QStringView pattern) const
{
    return formatDateTime(
        QDateTime::fromMSecsSinceEpoch(utcMilliseconds, Qt::UTC).toTimeZone(m_zone), pattern);
}

QString ZoneClock::clock(qint64 utcMilliseconds) const
{
    int offset = 0;
    if (!offsetAt(utcMilliseconds, offset))
        return formatted(utcMilliseconds, u"HH:mm:ss");
    const qint64 local = utcMilliseconds + qint64(offset) * 1000;
    const int second = int((local - floorDiv(local, kDayMs) * kDayMs) / 1000);
    // The text of a second of the day, whatever the zone and day.
    thread_local TextMemo<int, 16384> memo;
    return memo.text(second, quint64(second), [second] {
        char16_t text[8];
        twoDigits(text, second / 3600);
        text[2] = u':';
        twoDigits(text + 3, second / 60 % 60);
        text[5] = u':';
        twoDigits(text + 6, second % 60);
        return textOf(text, text + 8);
    });
}

QString ZoneClock::dayTime(qint64 utcMilliseconds) const
{
    int offset = 0;
    if (!offsetAt(utcMilliseconds, offset))
        return formatted(utcMilliseconds, u"dd.MM HH:mm");
    const qint64 local = utcMilliseconds + qint64(offset) * 1000;
    const qint64 day = floorDiv(local, kDayMs);
    const int second = int((local - day * kDayMs) / 1000);
    const QDate date = QDate::fromJulianDay(day + kJulianDayOfEpoch);
    char16_t text[11];
    twoDigits(text, date.day());
    text[2] = u'.';
    twoDigits(text + 3, date.month());
    text[5] = u' ';
    twoDigits(text + 6, second / 3600);
    text[8] = u':';
    twoDigits(text + 9, second / 60 % 60);
    return textOf(text, text + 11);
}

} // namespace vexlane
