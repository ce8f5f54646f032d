// The table cells' own number and time writers against the general formatters they stand
// in for: the same text for every value, including those the writers hand back to them.
#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "app/docks/tables/DocksRowsText.h"
#include "base/format/DateTimeFormat.h"
#include "base/format/Format.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

// Puts each sample through a cell writer and through its reference, formatDecimal, QString::number
// or formatDateTime, and requires equal text. This function and instants() supply the samples,
// joining hand-picked edge values to a broad sweep, and fixed seeds repeat the same random values
// on every run. The decimals listed here sit at rounding ties, at negative zero and on both sides
// of 18446744073709551615, the largest 64-bit mantissa.
std::vector<Decimal> decimals()
{
    std::vector<Decimal> out;
    for (const char* text : {"0",
                             "-0",
                             "0.00",
                             "-0.0000",
                             "1",
                             "-1",
                             "2.5",
                             "0.125",
                             "-0.125",
                             "0.005",
                             "-0.005",
                             "0.004999",
                             "0.99995",
                             "-0.99995",
                             "9.995",
                             "99.99999",
                             "10.00",
                             "10.5",
                             "1.2345",
                             "1.23456",
                             "1234567.004",
                             "0.00005",
                             "-0.00004",
                             "18446744073709551615",
                             "1844674407370955161.5",
                             "0.0000000000000000005",
                             "0.00000000000000000005",
                             "-0.0000000000000000000000000001",
                             "79228162514264337593543950335",
                             "-79228162514264337593543950.335",
                             "18446744073709551616",
                             "184467440737.09551616"})
        out.push_back(dec(text));
    std::mt19937_64 random(20240305);
    for (int i = 0; i < 3000; ++i) {
        // Mantissas of every length up to 64 bits, scales 0 to 22, either sign.
        const int bits = int(random() % 64) + 1;
        // bits runs from 1 to 64, so the shift is 0 to 63; a shift by the full 64 would be
        // undefined.
        const quint64 mantissa = random() >> (64 - bits);
        const int scale = int(random() % 23);
        const bool negative = random() % 2 != 0;
        // The mantissa is split into its low and middle 32 bits. The high part is 0, so wider
        // mantissas come only from the listed texts.
        out.push_back(Decimal(quint32(mantissa), quint32(mantissa >> 32), 0, negative, scale));
    }
    return out;
}

TEST(DocksRowsTextTest, DecimalsAsTheirPatterns)
{
    struct Pattern {
        int minDecimals;
        int maxDecimals;
        QString pattern;
    };
    // The two counts and the pattern must say the same thing: 2 and 4 go with two zeros and two #
    // signs. A new row has to keep them in step, or the comparison fails for that reason alone.
    const Pattern patterns[] = {{2, 4, u"0.00##"_s},
                                {0, 2, u"0.##"_s},
                                {0, 0, u"0"_s},
                                {3, 3, u"0.000"_s},
                                {0, 8, u"0.########"_s}};
    for (const Decimal& value : decimals()) {
        SCOPED_TRACE(value.toString().toStdString());
        for (const Pattern& p : patterns)
            EXPECT_EQ(decimalCellText(value, p.minDecimals, p.maxDecimals, p.pattern),
                      formatDecimal(value, p.pattern))
                << p.pattern.toStdString();
        // The reference rounds before the pattern picks its section, so -0.00004 becomes zero and
        // takes the third one, giving 0.00 without a minus.
        EXPECT_EQ(
            signedCellText(value),
            formatDecimal(value.round(2, MidpointRounding::AwayFromZero), u"+0.00;-0.00;0.00"));
    }
}

TEST(DocksRowsTextTest, IntegersAsQtWritesThem)
{
    // The smallest qint64 has no positive counterpart, so a writer that simply negated it would
    // overflow.
    std::vector<qint64> values = {0,
                                  1,
                                  -1,
                                  9,
                                  10,
                                  -10,
                                  1'000'000,
                                  std::numeric_limits<qint64>::max(),
                                  std::numeric_limits<qint64>::min()};
    std::mt19937_64 random(7);
    // Shifting by 0 to 63 bits spreads the values over short and long numbers, and the factor adds
    // both signs.
    for (int i = 0; i < 1000; ++i)
        values.push_back(qint64(random() >> (random() % 64)) * (i % 2 ? 1 : -1));
    for (qint64 value : values)
        EXPECT_EQ(integerCellText(value), QString::number(value)) << value;
}

/// Instants through the years 1900, 1970, 2024, 2037 and 2100, a millisecond before, at and
/// after each of the zone's transitions in them, and at the ends of the range.
std::vector<qint64> instants(const QTimeZone& zone)
{
    std::vector<qint64> out;
    for (int year : {1900, 1970, 2024, 2037, 2100}) {
        const QDateTime start(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime end = start.addYears(1);
        // The step is 25 hours and 7 ms, so the time of day moves on by about an hour with each
        // sample and the year is crossed in about 350 of them.
        for (qint64 t = start.toMSecsSinceEpoch(); t < end.toMSecsSinceEpoch(); t += 90'000'007)
            out.push_back(t);
        // An invalid zone or one with a fixed offset has no transitions to ask for and keeps just
        // the sweep.
        if (!zone.isValid() || !zone.hasTransitions())
            continue;
        for (const QTimeZone::OffsetData& change : zone.transitions(start, end)) {
            const qint64 at = change.atUtc.toMSecsSinceEpoch();
            // at - 1 still has the old offset and at already has the new one, so an error of one
            // millisecond in a span's border shows.
            out.insert(out.end(), {at - 1, at, at + 1});
        }
    }
    // The first millisecond of year 1 and the last of year 9999, in UTC. Close to them a zone's
    // offset can move the local time past the end of the range, which is why samples up to three
    // days inside are added.
    const qint64 first = -62'135'596'800'000;
    const qint64 last = 253'402'300'799'999;
    for (qint64 d :
         {0LL, 1LL, 999LL, 3'600'000LL, 86'400'000LL, 2 * 86'400'000LL, 3 * 86'400'000LL - 1})
        out.insert(out.end(), {first + d, last - d});
    // The transitions and the range ends were appended after the sweep, and the caller needs
    // ascending order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DocksRowsTextTest, ClockTextsInAnyZone)
{
    // Besides whole hours these cover a negative offset with a half hour, the machine's own zone
    // and a default-constructed zone, which is invalid.
    std::vector<QTimeZone> zones = {
        QTimeZone(2 * 3600), QTimeZone(-(5 * 3600 + 1800)), QTimeZone(0),
        QTimeZone::utc(),    QTimeZone::systemTimeZone(),   QTimeZone()};
    for (const char* id :
         {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Pacific/Apia",
          "Asia/Kolkata", "America/Sao_Paulo", "Africa/Casablanca", "Europe/Dublin"}) {
        const QTimeZone zone(id);
        // Named zones come from the system's zone data, so one that is not installed is skipped
        // instead of failing the test.
        if (zone.isValid())
            zones.push_back(zone);
    }
    for (const QTimeZone& zone : zones) {
        SCOPED_TRACE(zone.id().toStdString());
        const std::vector<qint64> ascending = instants(zone);
        const std::vector<qint64> descending(ascending.rbegin(), ascending.rend());
        std::vector<qint64> shuffled = ascending;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937_64(11));
        // One clock serves all three passes, so what it remembers from one order is still there
        // when the next begins.
        const ZoneClock clock(zone);
        // Backwards, at random and forwards: the remembered span of an offset must never
        // serve an instant outside it.
        const std::vector<qint64>* const orders[] = {&descending, &shuffled, &ascending};
        for (const std::vector<qint64>* order : orders) {
            for (qint64 ms : *order) {
                const QDateTime there =
                    QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toTimeZone(zone);
                // An assertion stops at the first wrong instant; otherwise one bad offset could
                // report thousands of lines.
                ASSERT_EQ(clock.clock(ms), formatDateTime(there, u"HH:mm:ss")) << ms;
                ASSERT_EQ(clock.dayTime(ms), formatDateTime(there, u"dd.MM HH:mm")) << ms;
            }
        }
    }
}

} // namespace
} // namespace vexlane
