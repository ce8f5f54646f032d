// The number texts of the market windows and the parsing of typed amounts. Expected texts
// come from Python's decimal module (ROUND_HALF_UP, ROUND_CEILING).
#include <gtest/gtest.h>

#include "app/format/DisplayText.h"
#include "app/localization/Loc.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;

// Checks the functions that turn decimals into the short texts of the market windows, and the
// parser that goes the other way, from typed text to a decimal. Each test walks a table of inputs
// and expected texts and names the current input with SCOPED_TRACE, so a failure shows its row.
// Numbers are written as strings and turned into decimals by dec, which keeps binary floating
// point out of the expectations. The test of counted keys also looks its result up in the
// program's own Loc, so it depends on the real English strings and on English being the current
// language.
struct TextCase {
    const char* value;
    const char* text;
};

TEST(DisplayTextTest, SizeAndDepthTexts)
{
    const TextCase sizes[] = {
        {"2.5", "2.5"},   {"2.345", "2.35"},  {"0.004", "0"}, {"99.995", "100"}, {"100", "100"},
        {"100.5", "101"}, {"1234.4", "1234"}, {"0", ""},      {"-3", ""},        {"2.50", "2.5"},
    };
    for (const TextCase& c : sizes) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(sizeText(dec(c.value)), QString::fromUtf8(c.text));
    }
    const TextCase depths[] = {
        {"0.01", "1"}, {"12", "12"}, {"12.01", "13"}, {"0", ""}, {"-0.5", ""}, {"12345.2", "12346"},
    };
    for (const TextCase& c : depths) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(depthText(dec(c.value)), QString::fromUtf8(c.text));
    }
}

// Equal prices read alike whatever scale the venue sent, and no digit of a price is cut.
TEST(DisplayTextTest, PlainPrices)
{
    // Two decimals are the minimum and not a limit: 3 is padded to 3.00, while 0.455 keeps its
    // third digit. Zeros past the second decimal go, so 1.0101010 becomes 1.010101.
    const TextCase cases[] = {
        {"2.5", "2.50"},         {"2.50", "2.50"},   {"2.500", "2.50"},
        {"2.52", "2.52"},        {"3", "3.00"},      {"1000", "1000.00"},
        {"0.455", "0.455"},      {"11.111111", "11.111111"},
        {"1.0101010", "1.010101"},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(plainPrice(dec(c.value)), QString::fromUtf8(c.text));
    }
}

TEST(DisplayTextTest, CompactTexts)
{
    // The suffix is chosen before rounding. 999.6 is below 1000, so it rounds to a plain 1000 and
    // not to 1K, and 999960 becomes 999.96 thousands, which rounds to 1000K and not 1M. With a
    // suffix one decimal is kept, half up, and a zero decimal is dropped: 1050 gives 1.1K, 12000
    // gives 12K.
    const TextCase cases[] = {
        {"0", ""},           {"-5", ""},          {"0.4", "0"},        {"999", "999"},
        {"999.6", "1000"},   {"1000", "1K"},      {"1050", "1.1K"},    {"1250", "1.3K"},
        {"12000", "12K"},    {"999960", "1000K"}, {"999999", "1000K"}, {"1000000", "1M"},
        {"1250000", "1.3M"}, {"3540000", "3.5M"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(compact(dec(c.value)), QString::fromUtf8(c.text));
    }
}

TEST(DisplayTextTest, MoneyTexts)
{
    // One value through five formats. For -3.456, money drops the sign and shows $3.46, so a
    // caller that needs the direction must use one of the other four. The signed formats put a
    // plus on zero as well.
    struct MoneyCase {
        const char* value;
        const char* card;
        const char* money;
        const char* signedMoney;
        const char* signedPlain;
        const char* fixed2;
    };
    const MoneyCase cases[] = {
        {"6", "$6", "$6.00", "+$6.00", "+6.00", "6.00"},
        {"4.665", "$4.67", "$4.67", "+$4.67", "+4.67", "4.67"},
        {"12.5", "$12.5", "$12.50", "+$12.50", "+12.50", "12.50"},
        {"0", "$0", "$0.00", "+$0.00", "+0.00", "0.00"},
        {"-3.456", "-$3.46", "$3.46", "-$3.46", "-3.46", "-3.46"},
        // Rounds to zero: the plain formats drop the minus, the signed ones keep it.
        {"-0.004", "$0", "$0.00", "-$0.00", "-0.00", "0.00"},
        {"1234567.891", "$1234567.89", "$1234567.89", "+$1234567.89", "+1234567.89", "1234567.89"},
    };
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(c.value);
        const Decimal value = dec(c.value);
        EXPECT_EQ(cardMoney(value), QString::fromUtf8(c.card));
        EXPECT_EQ(money(value), QString::fromUtf8(c.money));
        EXPECT_EQ(signedMoney(value), QString::fromUtf8(c.signedMoney));
        EXPECT_EQ(signedPlain(value), QString::fromUtf8(c.signedPlain));
        EXPECT_EQ(fixed2(value), QString::fromUtf8(c.fixed2));
    }
}

// Every language file holds the English keys (StringFilesTest), so each variant exists in each.
TEST(DisplayTextTest, ACountOfOnePicksTheSingularVariant)
{
    // The arrays behind these lists live as long as the table, because brace initialisation of an
    // aggregate extends them. Filling the member through a constructor would leave it dangling.
    const struct {
        std::initializer_list<qint64> counts;
        const char16_t* key;
        const char16_t* english;
    } cases[] = {
        {{0, 0}, u"Bot_Summary", u"0 tasks · 0 workers"},
        {{1, 1}, u"Bot_Summary_11", u"1 task · 1 worker"},
        {{1, 2}, u"Bot_Summary_1N", u"1 task · 2 workers"},
        {{3, 1}, u"Bot_Summary_N1", u"3 tasks · 1 worker"},
        {{-1, 11}, u"Bot_Summary", u"-1 tasks · 11 workers"},
    };
    Loc& loc = Loc::instance();
    for (const auto& c : cases) {
        // Each count adds 1 or N to the key, in order, and the bare key stands for no count of
        // one. So {1, 2} gives _1N and {3, 1} gives _N1, while -1 and 11 both count as plural.
        const QString key = countedKey(u"Bot_Summary", c.counts);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(key, QString::fromUtf16(c.key));
        const qint64 tasks = *c.counts.begin();
        const qint64 workers = *(c.counts.begin() + 1);
        EXPECT_EQ(loc.t(key, tasks, workers), QString::fromUtf16(c.english));
    }
}

TEST(DisplayTextTest, TypedNumbers)
{
    struct ParseCase {
        const char* text;
        const char* value; // nullptr: refused; else the exact text of the value, scale kept
    };
    const ParseCase cases[] = {
        {" 2.50 ", "2.50"},
        {"5-", "-5"},
        {"+3", "3"},
        {"1,250.5", "1250.5"},
        {"1,234,567.8", "1234567.8"},
        {"12,345", "12345"},
        {"-1,000", "-1000"},
        {".5", "0.5"},
        // A comma that is not a group separator of three digits: a decimal comma or a typo.
        {"2,5", nullptr},
        {"12,34", nullptr},
        {",5", nullptr},
        {"1,2345", nullptr},
        {"1234,567", nullptr},
        {"1,,234", nullptr},
        {"1,234.5,6", nullptr},
        {"1,234,", nullptr},
        {"1e3", nullptr},
        {"$5", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"1.2.3", nullptr},
        {"abc", nullptr},
        // Below a trillion either way; beyond it, and beyond the decimal's range, refused.
        {"999,999,999,999.99", "999999999999.99"},
        {"-999999999999.99", "-999999999999.99"},
        {"1,000,000,000,000", nullptr},
        {"-1000000000000", nullptr},
        {"12345678901234567890123456789", nullptr},
        {"99999999999999999999999999999", nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Decimal> parsed = parseTypedDecimal(QString::fromUtf8(c.text));
        if (!c.value) {
            // The streamed text is evaluated only when the check fails, which is just when parsed
            // holds a value to print.
            EXPECT_FALSE(parsed.has_value()) << parsed->toString().toStdString();
            continue;
        }
        // Leaves the whole test on a wrongly refused text, since the next line reads the value.
        ASSERT_TRUE(parsed.has_value());
        // Compares texts and not values, so a lost scale shows: 2.5 equals 2.50 as a number but
        // not here.
        EXPECT_EQ(parsed->toString(), QString::fromUtf8(c.value));
    }
}

} // namespace
} // namespace vexlane
