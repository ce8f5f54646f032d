// Exchange brands and sport artwork: names and logos by exchange kind; sport names matched
// word by word to a line icon (first match in table order) and a picture (longest match).
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>

#include "app/views/markets/SportIcons.h"
#include "app/windows/main/StockBrand.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

TEST(StockBrandTest, NamesAndLogosByKind)
{
    struct BrandCase {
        const char* name;
        std::optional<StockType> kind;
        const char* brand;
        const char* logo;
    };
    const std::optional<StockType> other = static_cast<StockType>(42);
    const BrandCase cases[] = {
        {"BetDex", StockType::BetDex, "BETDEX", "betdex-logo.svg"},
        {"BetSx", StockType::BetSx, "SX Bet", "polymarket-logo.svg"},
        {"Polymarket", StockType::Polymarket, "Polymarket", "polymarket-logo.svg"},
        {"Kind4", StockType::Kraken, "Polymarket", "polymarket-logo.svg"},
        {"Betfair", StockType::Betfair, "Betfair", "betfair-logo.svg"},
        {"Unknown", other, "Polymarket", "polymarket-logo.svg"},
        {"None", std::nullopt, "Polymarket", "polymarket-logo.svg"},
    };
    for (const BrandCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StockBrand::name(c.kind), QString::fromLatin1(c.brand));
        EXPECT_EQ(StockBrand::logo(c.kind),
                  u"qrc:/Vexlane/App/assets/Stocks/"_s + QString::fromLatin1(c.logo));
    }
}

TEST(StockBrandTest, EveryLogoIsAPictureOfTheProgram)
{
    for (const StockType kind : {StockType::BetDex, StockType::Polymarket, StockType::Betfair}) {
        const QString address = StockBrand::logo(kind);
        EXPECT_TRUE(QFile::exists(address.mid(3))) << address.toStdString(); // "qrc" → ":"
    }
}

TEST(SportIconsTest, IconsAndPicturesOfSportNames)
{
    struct SportCase {
        std::optional<QString> name;
        const char* icon;
        const char* picture; // picture id; null: none
    };
    const SportCase cases[] = {
        {u"Soccer"_s, "Goal", "1"},
        {u"Football"_s, "Goal", nullptr},
        {u"American Football"_s, "Goal", "6423"},
        {u"Tennis"_s, "CircleDot", "2"},
        {u"Table Tennis"_s, "CircleDot", "72382"},
        {u"Horse Racing"_s, "CarFront", "8"},
        {u"Greyhound Racing"_s, "CarFront", "4339"},
        {u"Ice Hockey"_s, "Disc3", "7524"},
        {u"Handball"_s, "CircleDot", "1477"},
        {u"Esports"_s, "Gamepad2", "27454571"},
        {u"Politics"_s, "Landmark", nullptr},
        {u"Geopolitics"_s, "Globe", nullptr},
        {u"Financial Bets"_s, "CircleDot", "6231"},
        {u"Economy"_s, "Banknote", nullptr},
        {u"1"_s, "CircleDot", nullptr},
        {u""_s, "CircleDot", nullptr},
        {u"  \t "_s, "CircleDot", nullptr},
        {std::nullopt, "CircleDot", nullptr},
        // Case and punctuation do not matter.
        {u"SOCCER!"_s, "Goal", "1"},
        {u"HORSE_RACING"_s, "CarFront", "8"},
        {u"Rugby-Union 7s"_s, "Egg", "5"},
        // A pattern must begin a word: "football" begins Footballers, not Netfootball.
        {u"Footballers"_s, "Goal", nullptr},
        {u"Netfootball"_s, "CircleDot", nullptr},
        // The icon table in order: "sports" comes long after the sports themselves.
        {u"Winter Sports"_s, "Trophy", nullptr},
        {u"Motor Sports"_s, "CarFront", "8"},
        // Two words must stand together, the second as a prefix.
        {u"American Footballs"_s, "Goal", "6423"},
        {u"Football, American"_s, "Goal", nullptr},
        // "horse" and "darts" are as long as each other: the earlier picture entry wins,
        // wherever the words stand in the name.
        {u"Darts Horse"_s, "CircleDot", "7"},
        // Equal length again: "tennis" (earlier) over "racing".
        {u"Horse Racing Tennis"_s, "CircleDot", "2"},
        {u"Boxing and UFC"_s, "Swords", "6"},
    };
    for (const SportCase& c : cases) {
        SCOPED_TRACE(c.name.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(SportIcons::resolve(c.name), QString::fromLatin1(c.icon));
        const std::optional<QString> expected =
            c.picture ? std::optional(u"qrc:/Vexlane/App/assets/Sport/"_s +
                                      QString::fromLatin1(c.picture) + u".svg"_s)
                      : std::nullopt;
        EXPECT_EQ(SportIcons::picture(c.name), expected);
    }
}

TEST(SportIconsTest, EveryPictureIsADrawableSquareOfTheProgram)
{
    // Each pattern of the picture table, named on its own, reaches its entry.
    const QStringList names =
        u"soccer|tennis|table tennis|golf|cricket|rugby|boxing|mma|ufc|horse|motor|formula|"
        u"racing|handball|darts|greyhound|snooker|nfl|american football|baseball|basketball|"
        u"hockey|esport|gaming|volleyball|financ"_s.split(u'|');
    QSet<QString> seen;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QString> address = SportIcons::picture(name);
        ASSERT_TRUE(address);
        ASSERT_TRUE(address->startsWith(u"qrc:"_s));
        const QString resource = address->mid(3); // "qrc" → ":"
        if (seen.contains(resource))
            continue;
        seen.insert(resource);
        ASSERT_TRUE(QFile::exists(resource)) << resource.toStdString();
        const QImage image(resource);
        ASSERT_FALSE(image.isNull()) << resource.toStdString();
        EXPECT_EQ(image.size(), QSize(24, 24));
    }
    EXPECT_EQ(seen.size(), 20);
}

TEST(SportIconsTest, WordsAreLowerCasedRunsOfLettersAndDigits)
{
    EXPECT_EQ(SportIcons::words(u"Rugby-Union 7s"), (QStringList{u"rugby"_s, u"union"_s, u"7s"_s}));
    EXPECT_EQ(SportIcons::words(u"HORSE_RACING"), (QStringList{u"horse"_s, u"racing"_s}));
    EXPECT_EQ(SportIcons::words(u"  --  "), QStringList());
    EXPECT_EQ(SportIcons::words(u"Ski\u00E9s/ẞki"), (QStringList{u"skiés"_s, u"ßki"_s}));
}

TEST(SportIconsTest, PatternsMatchWholeWordsInARow)
{
    struct MatchCase {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const MatchCase cases[] = {
        {"Esports", "esport", true},
        {"American Footballs", "american football", true},
        {"Football, American", "american football", false},
        {"Table Tennis", "table  tennis", true}, // empty pieces of the pattern are dropped
        {"Tennis", "table tennis", false},       // fewer name words than pattern words
        {"Soccer", "Soccer", false},             // the pattern is not lower-cased
        {"   ", "soccer", false},
        {"Soccer", "", false},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.pattern);
        EXPECT_EQ(SportIcons::matches(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)),
                  c.matches);
    }
    EXPECT_FALSE(SportIcons::matches(std::nullopt, u"soccer"));
}

} // namespace
} // namespace vexlane
