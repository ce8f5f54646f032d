// Expected texts: the worked examples of the report, log, wire and store formats, and the
// .NET en-US patterns written out by hand.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "base/Error.h"
#include "base/format/DateTimeFormat.h"
#include "common/TestSupport.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using test::str;

// The fields are wall-clock time at the given offset, so the UTC instant is the fields minus
// offsetSeconds: 14:07:09 with 3600 is 13:07:09 UTC.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0, int offsetSeconds = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::OffsetFromUTC, offsetSeconds);
}

TEST(FormatDateTime, CustomPatterns)
{
    // t has a fraction and offset zero, march a whole second and +01:00. Only march can show
    // whether a pattern converts to UTC first: "u" and "R" print 13:07:09, while "s" keeps
    // 14:07:09.
    const QDateTime t = at(2024, 5, 1, 13, 4, 5, 123);
    const QDateTime march = at(2025, 3, 5, 14, 7, 9, 0, 3600);
    // Lower-case f pads the fraction, so 123 ms under ffff is 1230. Upper-case F drops trailing
    // zeros, and the dot too once no digit is left. A letter standing alone names a standard
    // pattern: "d" is the whole short date, but inside "d MMM" it is the day. A percent sign
    // forces the custom meaning, as in "%m".
    const std::tuple<QDateTime, const char16_t*, const char16_t*> cases[] = {
        {t, u"yyyy-MM-dd HH:mm:ss", u"2024-05-01 13:04:05"},
        {t, u"yyyyMMdd-HHmmss", u"20240501-130405"},
        {t, u"yyyy-MM-dd HH:mm:ss.ffff", u"2024-05-01 13:04:05.1230"},
        {t, u"yyyy-MM-ddTHH:mm:ssZ", u"2024-05-01T13:04:05Z"},
        {t, u"HH:mm:ss.FFF", u"13:04:05.123"},
        {at(2024, 5, 1, 13, 0, 0), u"HH:mm:ss.FFF", u"13:00:00"},
        {at(2024, 5, 1, 13, 0, 0, 500), u"ss.FFFFFFF", u"00.5"},
        {march, u"HH:mm", u"14:07"},
        {march, u"dd.MM HH:mm", u"05.03 14:07"},
        {march, u"dd.MM.yyyy", u"05.03.2025"},
        {march, u"d MMM yyyy", u"5 Mar 2025"},
        {march, u"d MMM", u"5 Mar"},
        {march, u"ddd d MMM yyyy, HH:mm", u"Wed 5 Mar 2025, 14:07"},
        {march, u"dddd, MMMM d", u"Wednesday, March 5"},
        {march, u"h:mm tt zzz", u"2:07 PM +01:00"},
        {at(2024, 1, 2, 0, 5, 0, 0, -19800), u"h:mm t z zz", u"12:05 A -5 -05"},
        {march, u"'at' HH\\h %m", u"at 14h 7"},
        {march, u"yy/M/d", u"25/3/5"},
        // Standard patterns.
        {t, u"o", u"2024-05-01T13:04:05.1230000+00:00"},
        {march, u"o", u"2025-03-05T14:07:09.0000000+01:00"},
        {march, u"s", u"2025-03-05T14:07:09"},
        {march, u"u", u"2025-03-05 13:07:09Z"},
        {march, u"R", u"Wed, 05 Mar 2025 13:07:09 GMT"},
        {march, u"d", u"3/5/2025"},
        {march, u"G", u"3/5/2025 2:07:09 PM"},
        {march, u"", u"3/5/2025 2:07:09 PM +01:00"},
        {march, u"D", u"Wednesday, March 5, 2025"},
        {march, u"t", u"2:07 PM"},
    };
    for (const auto& [value, format, expected] : cases)
        EXPECT_EQ(str(formatDateTime(value, QStringView(format))), str(expected)) << str(format);
    // A lone "h" fails because a single letter is looked up as a standard pattern and none has
    // that name. The others are an unknown letter, an unclosed quote, an escape or percent sign
    // with nothing after it, and too many fraction digits.
    for (const char16_t* bad : {u"h", u"x", u"'open", u"yyyy\\", u"%", u"fffffffff"})
        EXPECT_THROW(formatDateTime(t, QStringView(bad)), FormatException) << str(bad);
}

TEST(FormatTimeSpan, HoursOfTheDayAndStandardForms)
{
    // The sum is 26 hours and a bit, that is 1 day 2:03:04.5, so "h" has to give 2 and "d" has to
    // give 1.
    const auto span = 24h + 2h + 3min + 4s + 500ms;
    // Custom patterns print no sign, so -90 s comes out as 0:01:30, while "c" and "g" put the
    // minus in front. Seconds are cut, not rounded: 59.999 s stays 0:00:59.
    const std::tuple<std::chrono::nanoseconds, const char16_t*, const char16_t*> cases[] = {
        {span, u"h\\:mm\\:ss", u"2:03:04"},  // whole days are not shown
        {span, u"h:mm:ss", u"2:03:04"},
        {0s, u"h\\:mm\\:ss", u"0:00:00"},
        {59s + 999ms, u"h\\:mm\\:ss", u"0:00:59"},
        {span, u"hh\\:mm\\:ss\\.fff", u"02:03:04.500"},
        {span, u"d\\.hh\\:mm\\:ss\\.FF", u"1.02:03:04.5"},
        {span, u"dd' days'", u"01 days"},
        {-90s, u"h\\:mm\\:ss", u"0:01:30"},
        {span, u"c", u"1.02:03:04.5000000"},
        {span, u"", u"1.02:03:04.5000000"},
        {-90s, u"c", u"-00:01:30"},
        {-90s, u"g", u"-0:01:30"},
        {span, u"g", u"1:2:03:04.5"},
        {90s, u"G", u"0:00:01:30.0000000"},
    };
    for (const auto& [value, format, expected] : cases)
        EXPECT_EQ(str(formatTimeSpan(value, QStringView(format))), str(expected)) << str(format);
    // Literal text other than the colon must be quoted or escaped, hence the refusal of "h-mm".
    // "%c" fails because the percent sign asks for a custom letter and c is only a standard form.
    for (const char16_t* bad : {u"hhh", u"x", u"h-mm", u"fffffffff", u"%c"})
        EXPECT_THROW(formatTimeSpan(span, QStringView(bad)), FormatException) << str(bad);
}

TEST(IsoDateTime, ReadsUtcDesignatorOffsetsFractionsAndDates)
{
    // Instant and offset are kept apart because equal instants can differ in offset: 15:00+02:00
    // and 13:00Z both give base, but with 7200 and 0.
    struct Case {
        const char16_t* text;
        qint64 utcMs;  // milliseconds since the epoch
        int offset;    // seconds
    };
    const qint64 base = 1714568400000;  // 2024-05-01T13:00:00Z
    // Fraction digits past the milliseconds are cut, so .1234567 adds 123. A date alone means
    // midnight, 13 hours before base.
    const Case cases[] = {
        {u"2024-05-01T13:00:00.000Z", base, 0},
        {u"2024-05-01T15:00:00+02:00", base, 7200},
        {u"2024-05-01T13:00:00Z", base, 0},
        {u"2024-05-01T13:00Z", base, 0},
        {u"2024-05-01T08:00:00-05:00", base, -18000},
        {u"2024-05-01T18:30:00+0530", base, 19800},
        {u"2024-05-01T16:00:00+03", base, 10800},
        {u"2024-05-01T13:00:00.1234567Z", base + 123, 0},
        {u"2024-05-01T13:00:00.5+00:00", base + 500, 0},
        {u"2024-05-01T13:00:00.123456789012Z", base + 123, 0},
        {u"2024-05-01T13:00:00", base, 0},  // read as UTC here
        {u"2024-05-01", base - 13 * 3600 * 1000, 0},
        {u"2024-02-29T00:00:00Z", 1709164800000, 0},
    };
    for (const auto& c : cases) {
        const auto t = parseIsoDateTime(QStringView(c.text), MissingOffset::Utc);
        // The fatal check has to come first, since the lines below dereference the optional.
        ASSERT_TRUE(t.has_value()) << str(c.text);
        EXPECT_EQ(t->toMSecsSinceEpoch(), c.utcMs) << str(c.text);
        EXPECT_EQ(t->offsetFromUtc(), c.offset) << str(c.text);
    }
    // The ISO reader is strict about form: two-digit fields, capital T and Z, no blanks around the
    // text, minutes after the hour, digits after a dot. It also checks the calendar (29 February
    // 2023), hour 24, year 0 and an offset as large as 15 hours.
    for (const char16_t* bad :
         {u"", u"2024-05-01 13:00:00Z", u"2024-5-1", u"2024-02-30", u"2023-02-29",
          u"2024-05-01T24:00:00Z", u"2024-05-01T13:60:00Z", u"2024-05-01T13:00:00+15:00",
          u"2024-05-01T13:00:00Z ", u" 2024-05-01", u"2024-05-01T13:00:00.Z", u"1714568400",
          u"2024-05-01T13Z", u"2024-05-01t13:00:00z", u"0000-01-01", u"2024-05-01T13:00:00+2:00"}) {
        EXPECT_FALSE(parseIsoDateTime(QStringView(bad)).has_value()) << str(bad);
    }
    // Without an offset, the local zone's offset at that moment.
    const auto local = parseIsoDateTime(u"2024-07-01T12:00:00", MissingOffset::Local);
    ASSERT_TRUE(local.has_value());
    // Built with Qt::LocalTime so that the expected offset follows the zone of the machine running
    // the test, including any summer time in force on 1 July.
    const QDateTime expected(QDate(2024, 7, 1), QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(local->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    EXPECT_EQ(local->offsetFromUtc(), expected.offsetFromUtc());
}

TEST(IsoDateTime, ReadsEnUsForms)
{
    const qint64 base = 1714568400000;  // 2024-05-01T13:00:00Z
    // The month comes first, so 5/1 is 1 May. Without AM or PM the hour is on the 24-hour clock,
    // and 12:00:00 AM is midnight, the same instant as the bare date. ISO texts are accepted as
    // well, also with a blank in place of the T.
    const std::pair<const char16_t*, qint64> cases[] = {
        {u"5/1/2024 1:00:00 PM", base},
        {u"05/01/2024 13:00", base},
        {u" 5/1/2024 1:00 pm +00:00 ", base},
        {u"5/1/2024 3:00:00 PM +02:00", base},
        {u"5/1/2024 1:00:00 PM GMT", base},
        {u"5/1/2024", base - 13 * 3600 * 1000},
        {u"2024-05-01 13:00:00", base},
        {u"2024-05-01T13:00:00Z", base},
        {u"5/1/2024 12:00:00 AM", base - 13 * 3600 * 1000},
    };
    for (const auto& [text, ms] : cases) {
        const auto t = parseDateTimeEnUs(QStringView(text), MissingOffset::Utc);
        ASSERT_TRUE(t.has_value()) << str(text);
        EXPECT_EQ(t->toMSecsSinceEpoch(), ms) << str(text);
    }
    // Month 13 is refused rather than retried as a day, and an hour of 13 cannot stand with PM.
    for (const char16_t* bad : {u"", u"13/1/2024", u"5/1/24", u"5/1/2024 13:00 PM", u"tomorrow",
                                u"5/1/2024 1:00 PM +02:00 x"})
        EXPECT_FALSE(parseDateTimeEnUs(QStringView(bad)).has_value()) << str(bad);
}

TEST(IsoDateTime, WritesTheNamedForms)
{
    const QDateTime t = at(2024, 5, 1, 13, 0, 0);
    const QDateTime plus2 = at(2024, 5, 1, 15, 0, 0, 0, 7200);
    const QDateTime frac = at(2026, 1, 2, 3, 4, 5, 120);
    // IsoZone::Utc converts before writing, so 15:00 at +02:00 becomes 13:00:00Z, while Offset
    // keeps the clock time. For 120 ms, Trimmed writes .12, Seven writes .1200000 and None drops
    // the fraction.
    const std::tuple<QDateTime, IsoFraction, IsoZone, const char16_t*> cases[] = {
        {t, IsoFraction::Trimmed, IsoZone::Offset, u"2024-05-01T13:00:00+00:00"},
        {plus2, IsoFraction::Trimmed, IsoZone::Offset, u"2024-05-01T15:00:00+02:00"},
        {plus2, IsoFraction::Trimmed, IsoZone::Utc, u"2024-05-01T13:00:00Z"},
        {frac, IsoFraction::Trimmed, IsoZone::Offset, u"2026-01-02T03:04:05.12+00:00"},
        {frac, IsoFraction::None, IsoZone::Utc, u"2026-01-02T03:04:05Z"},
        {at(2026, 1, 2, 3, 4, 5), IsoFraction::Seven, IsoZone::Utc, u"2026-01-02T03:04:05.0000000Z"},
        {frac, IsoFraction::Seven, IsoZone::Offset, u"2026-01-02T03:04:05.1200000+00:00"},
        {at(2024, 1, 2, 0, 5, 0, 0, -19800), IsoFraction::Trimmed, IsoZone::Offset,
         u"2024-01-02T00:05:00-05:30"},
    };
    for (const auto& [value, fraction, zone, expected] : cases)
        EXPECT_EQ(str(writeIsoDateTime(value, fraction, zone)), str(expected));
    // What is written reads back as the same instant and offset.
    const auto back = parseIsoDateTime(writeIsoDateTime(frac, IsoFraction::Seven));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, frac);
}

TEST(UnixTime, SecondsAndMilliseconds)
{
    EXPECT_EQ(str(writeIsoDateTime(fromUnixSeconds(60))), "1970-01-01T00:01:00+00:00");
    EXPECT_EQ(str(writeIsoDateTime(fromUnixMilliseconds(1714568400123))),
              "2024-05-01T13:00:00.123+00:00");
    EXPECT_EQ(fromUnixSeconds(60).offsetFromUtc(), 0);
    // 15:00 at +02:00 is 13:00 UTC; the 999 ms vanish in whole seconds and stay in milliseconds.
    EXPECT_EQ(toUnixSeconds(at(2024, 5, 1, 15, 0, 0, 999, 7200)), 1714568400);
    EXPECT_EQ(toUnixMilliseconds(at(2024, 5, 1, 15, 0, 0, 999, 7200)), 1714568400999);
    // Plain integer division would turn -1 ms into second 0, which lies after the moment.
    EXPECT_EQ(toUnixSeconds(fromUnixMilliseconds(-1)), -1);  // rounds toward the past
    // The lowest accepted second, at the start of year 1, must survive the round trip; one second
    // earlier throws. At the upper end the first refused second is the start of year 10000.
    EXPECT_EQ(toUnixSeconds(fromUnixSeconds(-62135596800)), -62135596800);
    EXPECT_THROW(fromUnixSeconds(-62135596801), ArgumentOutOfRangeException);
    EXPECT_THROW(fromUnixSeconds(253402300800), ArgumentOutOfRangeException);
    EXPECT_THROW(fromUnixMilliseconds(253402300800000), ArgumentOutOfRangeException);
}

} // namespace
