// Row texts of the Betfair market tree: short amounts and money, start times in a pinned
// zone, sport pictures and flags looked up in the program's assets, country names, and what
// a live-score update shows.
#include <gtest/gtest.h>

#include <QImage>

#include "app/views/markets/betfair/BetfairLabels.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

using test::dec;

// The unit is chosen from the amount before rounding: 999.5 becomes "1000" and not "1K", and
// 999600 becomes "1000K" and not "1M". Thousands are rounded to whole ones, half to even, so 1500
// and 2500 both give "2K". Millions keep one decimal, half away from zero: 1250000 is 1.25 million
// and gives "1.3M", where half to even would give "1.2M". A zero decimal is dropped, as in "1M".
TEST(BetfairLabelsTest, ShortAmountRoundsHalvesToEvenBelowAMillionAndAwayAbove)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"999.4", "999"},
        {"999.5", "1000"},
        {"998.5", "998"},
        {"1000", "1K"},
        {"1500", "2K"},
        {"2500", "2K"},
        {"999600", "1000K"},
        {"1000000", "1M"},
        {"1250000", "1.3M"},
        {"1240000", "1.2M"},
        {"1350000", "1.4M"},
        {"12345678", "12.3M"},
    };
    for (const auto& [amount, text] : cases) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(BetfairLabels::shortAmount(dec(amount)), QString::fromLatin1(text));
    }
}

TEST(BetfairLabelsTest, MoneyPutsTheAccountCurrencySignBeforeTheAmount)
{
    struct Case {
        std::optional<QString> currency;
        const char* amount;
        QString text;
    };
    // Codes match by exact case, so "gbp" is not sterling but an unknown code, which is written
    // out with a space before the amount. An empty code counts as none.
    const Case cases[] = {
        {u"GBP"_s, "1234567", u"£1.2M"_s},   {u"EUR"_s, "1500", u"€2K"_s},
        {u"USD"_s, "12", u"$12"_s},          {u"AUD"_s, "12", u"$12"_s},
        {u"CAD"_s, "12", u"$12"_s},          {u"HKD"_s, "12", u"$12"_s},
        {u"SGD"_s, "12", u"$12"_s},          {u"NOK"_s, "350000", u"NOK 350K"_s},
        {u"gbp"_s, "350000", u"gbp 350K"_s}, {std::nullopt, "350000", u"350K"_s},
        {u""_s, "350000", u"350K"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currency.value_or(u"none"_s).toStdString());
        EXPECT_EQ(BetfairLabels::money(dec(c.amount), c.currency), c.text);
    }
}

TEST(BetfairLabelsTest, WhenShowsOnlyTheTimeOnTheLocalDayOfNow)
{
    // Berlin is an hour ahead of UTC in December: 23:15 UTC is already the next local day.
    const QTimeZone zone("Europe/Berlin");
    // The zone comes from the system's or Qt's time zone data; without it the expectations below
    // would mean nothing, so the test stops here.
    ASSERT_TRUE(zone.isValid());
    // In Berlin this is 23:30 on the 17th, so 22:45 UTC is 23:45 the same day and shows the time
    // only, while 23:15 UTC is 00:15 on the 18th and gets its date.
    const QDateTime now(QDate(2026, 12, 17), QTime(22, 30), Qt::UTC);
    const QDateTime laterToday(QDate(2026, 12, 17), QTime(22, 45), Qt::UTC);
    const QDateTime pastLocalMidnight(QDate(2026, 12, 17), QTime(23, 15), Qt::UTC);
    // 09:05 at five hours behind UTC is 14:05 UTC, hence 15:05 in Berlin: the value's own offset
    // must be converted, not shown.
    const QDateTime withOffset(QDate(2026, 12, 17), QTime(9, 5), QTimeZone(-5 * 3600));
    EXPECT_EQ(BetfairLabels::when(laterToday, now, zone), u"23:45"_s);
    EXPECT_EQ(BetfairLabels::when(pastLocalMidnight, now, zone), u"18.12 00:15"_s);
    EXPECT_EQ(BetfairLabels::when(withOffset, now, zone), u"15:05"_s);
    EXPECT_EQ(BetfairLabels::when(std::nullopt, now, zone), std::nullopt);
}

TEST(BetfairLabelsTest, ArtTakesTheIdsPictureWhenTheAssetsHoldOneElseTheNames)
{
    // The test program carries a picture 900001 that no sport name leads to.
    const QString folder = u"qrc:/Vexlane/App/assets/Sport/"_s;
    EXPECT_EQ(BetfairLabels::art(u"900001"_s, u"Curling"_s), folder + u"900001.svg"_s);
    EXPECT_EQ(BetfairLabels::art(u"7"_s, u"Anything"_s), folder + u"7.svg"_s);
    // No picture has the id 900002, so the name decides, and "Darts" leads to the picture of 3503.
    EXPECT_EQ(BetfairLabels::art(u"900002"_s, u"Darts"_s), folder + u"3503.svg"_s);
    EXPECT_EQ(BetfairLabels::art(u"900002"_s, u"Curling"_s), std::nullopt);
    EXPECT_EQ(BetfairLabels::art(u"900002"_s, std::nullopt), std::nullopt);
    // Only decimal digits name an asset.
    EXPECT_EQ(BetfairLabels::art(u"../Sport/900001"_s, u"Curling"_s), std::nullopt);
    EXPECT_EQ(BetfairLabels::art(u" 900001"_s, u"Curling"_s), std::nullopt);
}

// Every event type the program carries a picture for is found by its id alone, and each
// picture draws at 24 by 24.
TEST(BetfairLabelsTest, EveryEventTypeOfTheAssetPackHasItsPicture)
{
    const QStringList ids =
        u"1 2 3 4 5 6 7 8 10 11 1477 3503 4339 6231 6422 6423 7511 7522 7523 "
        u"7524 72382 300000 315220 451485 468328 998917 2378961 27454571"_s.split(u' ');
    // Guards the list itself: a lost or doubled space would change the count.
    ASSERT_EQ(ids.size(), 28);
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        // No name is passed, so the fallback by name cannot hide a missing picture.
        const std::optional<QString> path = BetfairLabels::art(id, std::nullopt);
        // A fatal check, because the path is dereferenced on the next line.
        ASSERT_EQ(path, BetfairLabels::sportFolder() + id + u".svg"_s);
        const QImage image(path->mid(3)); // "qrc:/x" is ":/x" to the file system
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(24, 24));
    }
}

TEST(BetfairLabelsTest, FlagNeedsATwoLetterCodeWithAnAsset)
{
    const QString gb = u"qrc:/Vexlane/App/assets/flags/gb.svg"_s;
    EXPECT_EQ(BetfairLabels::flag(u"GB"_s), gb);
    EXPECT_EQ(BetfairLabels::flag(u"gb"_s), gb);
    EXPECT_EQ(BetfairLabels::flag(u"Ie"_s), u"qrc:/Vexlane/App/assets/flags/ie.svg"_s);
    // "ZZ" is well formed but has no asset; the rest fail on length or on a character that is not
    // a letter.
    for (const QString& code : {u"ZZ"_s, u"GBR"_s, u"G"_s, u""_s, u"g1"_s, u"../gb"_s}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(BetfairLabels::flag(code), std::nullopt);
    }
}

TEST(BetfairLabelsTest, CountryNameIsTheEnglishTerritoryElseTheCode)
{
    // Lower case is accepted for a known territory, and whatever is not a known two-letter code
    // comes back unchanged, the empty text included.
    const std::pair<QString, QString> cases[] = {
        {u"GB"_s, u"United Kingdom"_s},
        {u"ie"_s, u"Ireland"_s},
        {u"FR"_s, u"France"_s},
        {u"GBR"_s, u"GBR"_s},
        {u""_s, u""_s},
        {u"826"_s, u"826"_s},
        {u"Q1"_s, u"Q1"_s},
    };
    for (const auto& [code, name] : cases) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(BetfairLabels::countryName(code), name);
    }
}

TEST(BetfairLabelsTest, GameShowsFinishedThePeriodOrTheMinute)
{
    struct Case {
        const char* name;
        bool finished;
        std::optional<QString> period;
        std::optional<QString> elapsed;
        std::optional<QString> clock;
        bool stopped;
    };
    // Finished wins over the period, and the period over the minute. A plain minute is trimmed and
    // gets a prime, " 45 " giving "45'", while "45+2" stays as it is. Empty texts count as missing
    // ones.
    const Case cases[] = {
        {"Finished", true, std::nullopt, u"90"_s, u"FIN"_s, true},
        {"FinishedInABreak", true, u"HT"_s, u"45"_s, u"FIN"_s, true},
        {"Break", false, u"HT"_s, u"45"_s, u"HT"_s, true},
        {"PaddedMinute", false, std::nullopt, u" 45 "_s, u"45'"_s, false},
        {"StoppageTime", false, std::nullopt, u"45+2"_s, u"45+2"_s, false},
        {"Nothing", false, std::nullopt, std::nullopt, std::nullopt, false},
        {"EmptyTexts", false, u""_s, u""_s, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StockGameUpdate update;
        update.summary = u"2 - 1"_s;
        update.isFinished = c.finished;
        update.period = c.period;
        update.elapsed = c.elapsed;
        const BetfairGameShow show = BetfairLabels::game(update);
        EXPECT_EQ(show.scoreText, u"2 - 1"_s);
        EXPECT_EQ(show.clock, c.clock);
        EXPECT_EQ(show.clockStopped, c.stopped);
    }
}

} // namespace
} // namespace vexlane
