/*
 * Checks the parsing of live-match texts: scores, match start times and the venue's millisecond
 * timestamps. Each parser answers with an empty optional when the input is missing or unusable, so
 * callers can tell no value from zero. One case depends on the machine's time zone, which a scoped
 * helper pins and then restores.
 */
#include <gtest/gtest.h>

#include <ctime>

#include <QByteArray>
#include <QDateTime>

#include "polymarket/stock/PolyLiveMap.h"

using namespace vexlane;

namespace {

/// Runs a test under a fixed local time zone and restores the previous one.
class PinnedTimeZone {
public:
    // Whether the variable was set is kept apart from its value, since reading an unset one also
    // gives an empty array. Both are read before the overwrite.
    explicit PinnedTimeZone(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own zone state, which must be reloaded after the variable
        // changes.
        tzset();
    }
    ~PinnedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

TEST(PolyLiveMapTest, ScoresTimesAndVenueTimes)
{
    struct ScoreCase {
        const char* text;
        std::optional<qint32> home;
        std::optional<qint32> away;
    };
    // One bad side voids both, as "2-x" shows, while spaces and a leading plus are accepted.
    const ScoreCase scores[] = {
        {"2-1", 2, 1},   {"10 - 3", 10, 3}, {"-1", {}, {}}, {"21", {}, {}},
        {"2-x", {}, {}}, {"", {}, {}},      {"+3-0", 3, 0}, {"000-000|2-0|Bo3", {}, {}},
    };
    for (const ScoreCase& c : scores) {
        SCOPED_TRACE(c.text);
        const auto [home, away] = PolyLiveMap::splitScore(QString::fromUtf8(c.text));
        EXPECT_EQ(home, c.home);
        EXPECT_EQ(away, c.away);
    }
    EXPECT_FALSE(PolyLiveMap::splitScore(std::nullopt).first);

    // Whole seconds are Unix time in UTC; anything else goes to the date-time parse.
    EXPECT_EQ(PolyLiveMap::parseMatchTime(u"60"_qs),
              QDateTime(QDate(1970, 1, 1), QTime(0, 1), Qt::UTC));
    EXPECT_EQ(PolyLiveMap::parseMatchTime(u"2024-05-01T20:15:00+02:00"_qs),
              QDateTime(QDate(2024, 5, 1), QTime(18, 15), Qt::UTC));
    // Equality of date-times compares instants, so the kept offset needs its own check: 2 * 3600 =
    // 7200.
    EXPECT_EQ(PolyLiveMap::parseMatchTime(u"2024-05-01T20:15:00+02:00"_qs)->offsetFromUtc(), 7200);
    EXPECT_FALSE(PolyLiveMap::parseMatchTime(u"0"_qs));
    {
        // A text without an offset takes the local one: +05:30 all year in this zone.
        const PinnedTimeZone india("Asia/Kolkata");
        const auto local = PolyLiveMap::parseMatchTime(u"5/1/2024 8:15:00 PM"_qs);
        ASSERT_TRUE(local);
        // 20:15 less 5:30 is 14:45 in UTC, and the offset is 5.5 * 3600 = 19800 seconds.
        EXPECT_EQ(*local, QDateTime(QDate(2024, 5, 1), QTime(14, 45), Qt::UTC));
        EXPECT_EQ(local->offsetFromUtc(), 19800);
    }
    EXPECT_FALSE(PolyLiveMap::parseMatchTime(std::nullopt));

    EXPECT_EQ(PolyLiveMap::venueTime(1700000000123),
              QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20, 123), Qt::UTC));
    // Zero and negative values count as no time, not as 1970 or earlier.
    EXPECT_FALSE(PolyLiveMap::venueTime(0));
    EXPECT_FALSE(PolyLiveMap::venueTime(-5));
    EXPECT_FALSE(PolyLiveMap::venueTime(std::nullopt));
}

} // namespace
