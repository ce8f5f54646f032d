// Expected values: worked examples of the money rules, and values computed independently
// with Python's decimal module (exact arithmetic, then rounded half to even into 96 bits and
// at most 28 decimals).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <unordered_map>

#include <QHash>

#include "base/Decimal.h"
#include "base/Error.h"
#include "common/TestSupport.h"

using namespace vexlane;
using namespace Qt::StringLiterals;

namespace {

// Goes through the throwing parse, so a mistyped literal raises an Error rather than giving a
// wrong operand. Operands of rows that expect an OverflowException must themselves fit a Decimal:
// runTable calls D inside the expectation, where an overflow from parsing would count as the
// expected one.
Decimal D(QStringView text)
{
    return Decimal::parse(text);
}

// Results are compared as text because Decimal's equality ignores the scale: 2.0 and 2.00 are
// equal as values, and only their text shows that the wrong number of decimals was kept.
std::string text(const Decimal& d)
{
    return d.toString().toStdString();
}

using test::str;

// The expected text is exact, trailing zeros included, so a row fixes both the value and the
// scale.
struct TextCase {
    const char16_t* in;
    const char16_t* out;
};

TEST(DecimalParse, KeepsTheWrittenScale)
{
    // An exponent shifts the scale of the written digits: 1.0e-3 has one decimal plus three,
    // giving scale 4 and 0.0010, while 1.50E1 has two minus one, giving 15.0. Where the scale
    // would fall below zero, as in 1E3, the digits are filled with zeros up to scale 0, giving
    // 1000.
    const TextCase cases[] = {
        {u"2.50", u"2.50"},
        {u"0", u"0"},
        {u"0.000", u"0.000"},
        {u"-0", u"0"},
        {u"-0.00", u"0.00"},
        {u"+7", u"7"},
        {u".5", u"0.5"},
        {u"5.", u"5"},
        {u"007.10", u"7.10"},
        {u"1E-3", u"0.001"},
        {u"1.0e-3", u"0.0010"},
        {u"1E3", u"1000"},
        {u"1.50E1", u"15.0"},
        {u"1.5e+2", u"150"},
        {u"-12.5e-1", u"-1.25"},
        {u"0E-5", u"0.00000"},
        {u"0e-40", u"0.0000000000000000000000000000"},
        {u"79228162514264337593543950335", u"79228162514264337593543950335"},
        {u"-79228162514264337593543950335", u"-79228162514264337593543950335"},
        {u"7.9228162514264337593543950335", u"7.9228162514264337593543950335"},
        // Past 28 decimals or 96 bits the first dropped digit rounds, ties to even.
        {u"0.12345678901234567890123456785", u"0.1234567890123456789012345678"},
        {u"0.12345678901234567890123456775", u"0.1234567890123456789012345678"},
        {u"0.123456789012345678901234567850001", u"0.1234567890123456789012345679"},
        {u"79228162514264337593543950334.5", u"79228162514264337593543950334"},
        {u"79228162514264337593543950333.5", u"79228162514264337593543950334"},
        {u"1.00000000000000000000000000000000000000000001", u"1.0000000000000000000000000000"},
        {u"0.00000000000000000000000000005", u"0.0000000000000000000000000000"},
        {u"0.000000000000000000000000000051", u"0.0000000000000000000000000001"},
        {u"6E-29", u"0.0000000000000000000000000001"},
        {u"1E-40", u"0.0000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        const auto parsed = Decimal::tryParse(QStringView(c.in));
        // The ASSERT ends the whole test at the first row that does not parse, since the next line
        // reads the optional's value.
        ASSERT_TRUE(parsed.has_value()) << str(c.in);
        EXPECT_EQ(text(*parsed), str(c.out)) << str(c.in);
        // The byte form reads the same.
        const QByteArray utf8 = QString::fromUtf16(c.in).toUtf8();
        // This compares two optionals through Decimal's equality, so it proves the same value but
        // not the same scale; the text check above covers the scale for the UTF-16 form.
        EXPECT_EQ(Decimal::tryParse(std::string_view(utf8.constData(), size_t(utf8.size()))),
                  parsed);
    }
    EXPECT_EQ(D(u"2.50").scale(), 2);
    // A negative zero keeps its sign flag although it prints as 0 and counts as zero, so
    // isNegative alone does not mean less than zero.
    EXPECT_TRUE(D(u"-0").isNegative());
    EXPECT_TRUE(D(u"-0").isZero());
}

TEST(DecimalParse, RecordedMarketImageReadsBackDigitForDigit)
{
    // Every fractional number of a recorded full market image (outside JSON strings): read,
    // written back unchanged, and summed. Count and sum from Python's json module with
    // parse_float=Decimal.
    const QByteArray data =
        test::readFile(test::testData(u"betfair/stream/mcm_SUB_IMAGE_no_market_def.json"_s));
    ASSERT_FALSE(data.isEmpty());
    int count = 0;
    Decimal sum;
    // A small scanner stands in for a JSON parser, because the test needs the original characters
    // of a number. It only has to know whether it is inside a string, where digits are part of
    // names or ids and must be passed over.
    bool inString = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (inString) {
            // The character after a backslash is skipped, so that an escaped quote does not end
            // the string and turn the rest of the scan inside out.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        // Outside strings, JSON uses a minus sign or a digit only to begin a number, so this test
        // is enough to find the start of a token.
        if (!(c == '-' || (c >= '0' && c <= '9')))
            continue;
        qsizetype j = i + 1;
        while (j < data.size() && std::strchr("0123456789.eE+-", data[j]))
            ++j;
        const std::string_view token(data.constData() + i, size_t(j - i));
        // The loop's own increment then lands on j, the first character after the number, which
        // still has to be looked at because it may open a string.
        i = j - 1;
        // Tokens without a decimal point are left out of both the count and the sum, so the two
        // totals below hold for fractional numbers only.
        if (token.find('.') == std::string_view::npos)
            continue;
        const auto value = Decimal::tryParse(token);
        ASSERT_TRUE(value.has_value()) << token;
        std::string back;
        value->appendTo(back);
        // Text equality demands that trailing zeros survive the round trip, which a comparison of
        // values would not notice.
        EXPECT_EQ(back, token);
        sum += *value;
        ++count;
    }
    // The checks in the loop run only for tokens it finds, so without this count a scan that went
    // wrong and found nothing would pass. The sum's two decimals also show the largest scale among
    // the tokens, as adding keeps the larger scale.
    EXPECT_EQ(count, 5569);
    EXPECT_EQ(text(sum), "5707189.34");
}

TEST(DecimalParse, RejectsMalformedAndOverflowingText)
{
    // The default style takes no blanks, thousands separators or parentheses; those need a
    // NumberStyles argument. The last entry is a digit outside ASCII, which is refused too.
    for (const char16_t* bad : {u"", u"-", u"+", u".", u"-.", u"1e", u"1e+", u"E5", u"abc", u" 1",
                                u"1 ", u"1,000", u"--1", u"+-1", u"1.2.3", u"0x10", u"1-", u"(1)",
                                u"NaN", u"Infinity", u"1e5x", u"١"}) {
        EXPECT_FALSE(Decimal::tryParse(QStringView(bad)).has_value())
            << str(bad);
    }
    // These are well formed but too large. The second is a tie just above the maximum:
    // 79228162514264337593543950335 is odd, so rounding to even goes up to a value ending in 336,
    // which no longer fits 96 bits.
    for (const char16_t* big : {u"79228162514264337593543950336", u"79228162514264337593543950335.5",
                                u"1E29", u"-1e100000000", u"100000000000000000000000000000"}) {
        EXPECT_FALSE(Decimal::tryParse(QStringView(big)).has_value())
            << str(big);
        // tryParse reports both kinds of failure as an empty optional; parse tells them apart,
        // with OverflowException for size and FormatException for shape.
        EXPECT_THROW(Decimal::parse(QStringView(big)), OverflowException);
    }
    try {
        Decimal::parse(u"1.2.3");
        // Without this, a parse that accepted the text would skip the catch block and the test
        // would pass.
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), u"The input string '1.2.3' was not in a correct format."_s);
    }
}

TEST(DecimalParse, NumberStylesFlavours)
{
    struct Case {
        const char16_t* in;
        NumberStyles styles;
        const char16_t* out;  // nullptr: rejected
    };
    const Case cases[] = {
        // en-US number style: blanks, sign before or after, thousands, no exponent.
        {u"  1,234.50 ", NumberStyles::Number, u"1234.50"},
        {u"5-", NumberStyles::Number, u"-5"},
        // A blank may come before a leading sign and anywhere after the digits, but not
        // between a leading sign and the digits.
        {u" -5", NumberStyles::Number, u"-5"},
        {u"- 5", NumberStyles::Number, nullptr},
        {u" + 5", NumberStyles::Number, nullptr},
        {u"+.5", NumberStyles::Number, u".5" /* replaced below */},
        {u"5.", NumberStyles::Number, u"5"},
        {u" 5 - ", NumberStyles::Number, u"-5"},
        {u"1,,2", NumberStyles::Number, u"12"},
        {u",1", NumberStyles::Number, nullptr},
        {u"1.000,5", NumberStyles::Number, nullptr},
        {u"1e3", NumberStyles::Number, nullptr},
        {u"-5-", NumberStyles::Number, nullptr},
        {u"", NumberStyles::Number, nullptr},
        {u"   ", NumberStyles::Number, nullptr},
        // Any number style of the invariant culture: also exponent, parentheses, currency.
        {u" (1,5.5e1) ", NumberStyles::Any, u"-155"},
        {u"¤3.10", NumberStyles::Any, u"3.10"},
        {u"(5 )", NumberStyles::Any, u"-5"},
        {u"( 5 )", NumberStyles::Any, nullptr},
        {u"-¤ 5", NumberStyles::Any, u"-5"}, // after a currency sign the blank is allowed
        {u"¤- 5", NumberStyles::Any, u"-5"},
        {u"- ¤5", NumberStyles::Any, nullptr},
        {u"0.52", NumberStyles::Any, u"0.52"},
        {u"1.2.3", NumberStyles::Any, nullptr},
        {u"$3", NumberStyles::Any, nullptr},
        {u"(3", NumberStyles::Any, nullptr},
        // Whole numbers only.
        {u" -42 ", NumberStyles::Integer, u"-42"},
        {u"4.0", NumberStyles::Integer, nullptr},
        {u"42-", NumberStyles::Integer, nullptr},
        {u" - 42", NumberStyles::Integer, nullptr},
    };
    for (const auto& c : cases) {
        const auto parsed = Decimal::tryParse(QStringView(c.in), c.styles);
        const std::string label = str(c.in);
        // A null result marks a refusal, and the row must end here because the lines below build a
        // view and a string from that pointer.
        if (!c.out) {
            EXPECT_FALSE(parsed.has_value()) << label;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << label;
        // The row's .5 is compared by content and swapped for 0.5, since the printed form has a
        // zero before the point even when the input had none.
        if (QStringView(c.out) == u".5")
            EXPECT_EQ(text(*parsed), "0.5") << label;
        else
            EXPECT_EQ(text(*parsed), str(c.out)) << label;
    }
}

TEST(DecimalValue, EqualityOrderAndHashIgnoreTheScale)
{
    EXPECT_EQ(D(u"2.0"), D(u"2.00"));
    EXPECT_EQ(D(u"2.0"), Decimal(2));
    EXPECT_EQ(D(u"-0.00"), Decimal());
    EXPECT_NE(D(u"2.01"), D(u"2.0"));
    // Hash containers need equal keys to have equal hashes, so the hash must ignore trailing zeros
    // just as equality does.
    EXPECT_EQ(qHash(D(u"2.0")), qHash(D(u"2.000")));
    EXPECT_EQ(std::hash<Decimal>{}(D(u"-0.0")), std::hash<Decimal>{}(Decimal()));
    // The left side holds mantissa 10000000 at scale 28 and the right side mantissa 1 at scale 21.
    // They are the same number, so the hash cannot be taken from the stored words as they stand.
    EXPECT_EQ(qHash(D(u"1E-28") * Decimal(10000000)), qHash(D(u"0.000000000000000000001")));

    std::unordered_map<Decimal, int> byPrice;
    byPrice[D(u"1.50")] = 1;
    byPrice[D(u"1.5")] += 1;
    byPrice[D(u"1.500000")] += 1;
    EXPECT_EQ(byPrice.size(), 1u);
    // The three spellings of 1.5 share one entry: it is set to 1 and raised twice, giving 3.
    EXPECT_EQ(byPrice[D(u"1.5")], 3);
    QHash<Decimal, int> q;
    q.insert(D(u"10"), 1);
    q.insert(D(u"10.00"), 2);
    EXPECT_EQ(q.size(), 1);

    // Ascending values written with different scales, signs and magnitudes.
    const Decimal ordered[] = {Decimal::minValue(), D(u"-1E10"), D(u"-2.5"), D(u"-2.49999"),
                               D(u"-0.0000000000000000000000000001"), Decimal(), D(u"1E-28"),
                               D(u"0.1"), D(u"0.1000000000000000000000000001"), D(u"1"),
                               D(u"1.0000000000000000000000000001"), D(u"7922816251426433759354395033.4"),
                               D(u"7922816251426433759354395034"), Decimal::maxValue()};
    // Every pair is compared in both directions and with itself, so the array must stay strictly
    // ascending; two equal neighbours would fail. The hard pair is 7922816251426433759354395033.4
    // and 7922816251426433759354395034: bringing the second to one decimal needs the mantissa
    // 79228162514264337593543950340, just past 96 bits, so compare cannot simply align scales
    // within that width.
    for (size_t i = 0; i < std::size(ordered); ++i) {
        for (size_t j = 0; j < std::size(ordered); ++j) {
            EXPECT_EQ(Decimal::compare(ordered[i], ordered[j]), i < j ? -1 : (i > j ? 1 : 0))
                << text(ordered[i]) << " vs " << text(ordered[j]);
        }
    }
    // The same value at every scale it can take hashes and compares alike.
    for (const char16_t* v : {u"1", u"-2.5", u"0.0001", u"123456789.123", u"1E-28", u"-0"}) {
        Decimal widened = D(v);
        // A high word below 0x10000000 means a mantissa below 2^92, and ten times that still fits
        // 96 bits. Without this bound the product could drop decimals, and the scale might stop
        // growing.
        while (widened.scale() < Decimal::kMaxScale
               && widened.mantissaHigh32() < 0x10000000u) {  // room for one more digit
            // Multiplying by 1.0 adds one to the scale and a zero to the mantissa while the value
            // stays: 2.5 becomes 2.50, then 2.500. The value 1E-28 is already at the largest
            // scale, so its loop body does not run.
            widened *= D(u"1.0");
            EXPECT_EQ(widened, D(v)) << text(widened);
            EXPECT_EQ(widened.hash(7), D(v).hash(7)) << text(widened);
        }
    }

    // 2.10 and 2.1 are the same key, so the map keeps the first and drops the second, leaving two
    // entries.
    std::map<Decimal, int> sorted{{D(u"2.10"), 1}, {D(u"2.1"), 2}, {D(u"-3"), 3}};
    EXPECT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted.begin()->first, Decimal(-3));
    EXPECT_EQ(text(Decimal::maxValue()), "79228162514264337593543950335");
    EXPECT_EQ(text(Decimal::minValue()), "-79228162514264337593543950335");
}

struct BinaryCase {
    const char16_t* a;
    const char16_t* b;
    const char16_t* result;  // nullptr: OverflowException
};

// Runs one operator over a table and names the row in each failure, so that a broken row can be
// found without a debugger.
template <typename Op>
void runTable(const char* name, const BinaryCase* begin, const BinaryCase* end, Op op)
{
    for (auto c = begin; c != end; ++c) {
        const std::string label = std::string(name) + " " + str(c->a) + " " + str(c->b);
        if (!c->result) {
            EXPECT_THROW(op(D(c->a), D(c->b)), OverflowException) << label;
            continue;
        }
        // An unexpected Error is turned into a failure of this row, so the remaining rows still
        // run instead of the test ending here.
        try {
            EXPECT_EQ(text(op(D(c->a), D(c->b))), str(c->result)) << label;
        } catch (const Error& e) {
            ADD_FAILURE() << label << ": " << e.toString().toStdString();
        }
    }
}

TEST(DecimalArithmetic, AddAndSubtractKeepTheLargerScale)
{
    // Operands are brought to the larger scale first: 1.1 and 2.20 become 110 and 220 hundredths,
    // giving 3.30. When the result is too wide, decimals go before an overflow is raised: the
    // largest value plus 0.4 rounds back to itself, while plus 0.5 is a tie that goes up to an
    // even number and no longer fits.
    const BinaryCase adds[] = {
        {u"1.1", u"2.20", u"3.30"},
        {u"10", u"1.15", u"11.15"},
        {u"0.1", u"0.2", u"0.3"},
        {u"-1.5", u"1.5", u"0.0"},
        {u"1.50", u"-1.5", u"0.00"},
        {u"-2.005", u"1", u"-1.005"},
        {u"1", u"0.0000000000000000000000000001", u"1.0000000000000000000000000001"},
        {u"79228162514264337593543950335", u"-1", u"79228162514264337593543950334"},
        // The exact sum needs more than 96 bits: decimals are dropped, ties to even.
        {u"7922816251426433759354395033.5", u"0.04", u"7922816251426433759354395033.5"},
        {u"79228162514264337593543950334", u"0.5", u"79228162514264337593543950334"},
        {u"79228162514264337593543950334", u"0.6", u"79228162514264337593543950335"},
        {u"79228162514264337593543950335", u"0.4", u"79228162514264337593543950335"},
        {u"79228162514264337593543950335", u"1", nullptr},
        {u"79228162514264337593543950335", u"0.5", nullptr},
        {u"-79228162514264337593543950335", u"-1", nullptr},
    };
    runTable("add", std::begin(adds), std::end(adds), [](Decimal a, Decimal b) { return a + b; });

    const BinaryCase subs[] = {
        {u"1.1", u"2.20", u"-1.10"},
        {u"10", u"1.15", u"8.85"},
        {u"1.50", u"-1.5", u"3.00"},
        {u"1", u"0.0000000000000000000000000001", u"0.9999999999999999999999999999"},
        {u"79228162514264337593543950334", u"0.6", u"79228162514264337593543950333"},
        {u"-79228162514264337593543950335", u"1", nullptr},
    };
    runTable("sub", std::begin(subs), std::end(subs), [](Decimal a, Decimal b) { return a - b; });

    Decimal sum;
    for (const char16_t* s : {u"0.1", u"0.2", u"-0.30"})
        sum += D(s);
    // The sum starts at scale 0 and takes scale 2 from -0.30, so a zero result still shows two
    // decimals.
    EXPECT_EQ(text(sum), "0.00");
    EXPECT_TRUE(sum.isZero());
}

TEST(DecimalArithmetic, MultiplyAddsScales)
{
    // The result's scale is the sum of both scales, so 10 times 1.15 gives 11.50. Squaring
    // 1.000000000000000000000000001 would need 54 decimals; at 28 the last part vanishes and 2E-27
    // remains, printed as the final 20. Overflow is left for products whose whole part alone is
    // too large.
    const BinaryCase muls[] = {
        {u"10", u"1.15", u"11.50"},
        {u"1.5", u"1.5", u"2.25"},
        {u"-0.25", u"4", u"-1.00"},
        {u"0.00", u"5", u"0.00"},
        {u"1.1", u"1.1", u"1.21"},
        {u"2.50", u"-0.2", u"-0.500"},
        // Scale past 28: rounded to 28 decimals.
        {u"0.0000000000001", u"0.0000000000000001", u"0.0000000000000000000000000000"},
        {u"0.00000000000001", u"0.000000000000000051", u"0.0000000000000000000000000000"},
        {u"0.00000000000001", u"0.000000000000000051", u"0.0000000000000000000000000000"},
        {u"1.000000000000000000000000001", u"1.000000000000000000000000001",
         u"1.0000000000000000000000000020"},
        // Mantissa past 96 bits: decimals dropped, ties to even.
        {u"79228162514264337593543950335", u"0.1", u"7922816251426433759354395033.5"},
        {u"7.9228162514264337593543950335", u"7.9228162514264337593543950335",
         u"62.771017353866807638357894230"},
        {u"123456789012345678", u"1000000000000.5", nullptr},
        {u"79228162514264337593543950335", u"2", nullptr},
        {u"-79228162514264337593543950335", u"1.1", nullptr},
    };
    runTable("mul", std::begin(muls), std::end(muls), [](Decimal a, Decimal b) { return a * b; });
}

TEST(DecimalArithmetic, DivideIsExactOrRoundsTo28Or29Digits)
{
    // For 1.0000 / 8 the natural scale 4 holds the quotient, so the zero stays in 0.1250; for 1 /
    // 4 the natural scale 0 does not, so it grows to 2. The quotient of 1 / 81 has a zero as its
    // 28th decimal, which is dropped as a trailing zero of an inexact result, leaving 27.
    const BinaryCase divs[] = {
        // Exact quotients: the natural scale (dividend minus divisor), or the fewest
        // decimals that hold the quotient.
        {u"1", u"4", u"0.25"},
        {u"10", u"4", u"2.5"},
        {u"6", u"2", u"3"},
        {u"6.00", u"2", u"3.00"},
        {u"1.000", u"8", u"0.125"},
        {u"1.0000", u"8", u"0.1250"},
        {u"2.50", u"1", u"2.50"},
        {u"1", u"0.01", u"100"},
        {u"0.00", u"3", u"0.00"},
        {u"-7.5", u"2.5", u"-3"},
        // Inexact: 28-29 significant digits, half to even, trailing zeros dropped.
        {u"1", u"3", u"0.3333333333333333333333333333"},
        {u"2", u"3", u"0.6666666666666666666666666667"},
        {u"10", u"3", u"3.3333333333333333333333333333"},
        {u"100", u"3", u"33.333333333333333333333333333"},
        {u"1", u"0.47", u"2.1276595744680851063829787234"},
        {u"1", u"7", u"0.1428571428571428571428571429"},
        {u"-5", u"3", u"-1.6666666666666666666666666667"},
        {u"1", u"81", u"0.012345679012345679012345679"},
        {u"7.5", u"1.1", u"6.8181818181818181818181818182"},
        // Divisors with many digits: the quotient first grows past a negative scale.
        {u"0.57", u"-2.588948582914919281", u"-0.2201665972671547383895159266"},
        {u"1", u"261571.68390052552283568152020", u"0.0000038230437832112411736097"},
        {u"-1683.1", u"-999.71533449459913", u"1.6835792569400592631416016935"},
        {u"0.04176873", u"-49787731910776870349920551822", u"0"},
        {u"79228162514264337593543950335", u"0.9999999999999999999999999999", nullptr},
        {u"10000000000000000000000000000", u"0.1", nullptr},
    };
    runTable("div", std::begin(divs), std::end(divs), [](Decimal a, Decimal b) { return a / b; });
    EXPECT_THROW(Decimal(1) / Decimal(), DivideByZeroException);
    EXPECT_THROW(D(u"1.5") / D(u"0.00"), DivideByZeroException);
    EXPECT_THROW(D(u"1.5") % D(u"0.00"), DivideByZeroException);
    // The catch blocks here only look at the error's name and message. That these operations throw
    // at all is proved by the expectations above and by the overflow rows of the addition test, so
    // no FAIL is needed.
    try {
        (void)(Decimal(1) / Decimal());
    } catch (const Error& e) {
        EXPECT_EQ(e.typeName(), u"DivideByZeroException"_s);
    }
    try {
        (void)(Decimal::maxValue() + Decimal(1));
    } catch (const Error& e) {
        EXPECT_EQ(e.typeName(), u"OverflowException"_s);
        EXPECT_EQ(e.message(), u"Value was either too large or too small for a Decimal."_s);
    }
}

TEST(DecimalArithmetic, RemainderTakesTheDividendsSign)
{
    // The quotient is cut toward zero, so -7.5 is -3 times 2 with -1.5 left over. The result takes
    // the larger scale, as in 7 % 2.50 giving 2.00. In the last two rows the quotient is far
    // beyond 96 bits, so a remainder worked out through a / b would overflow.
    const BinaryCase mods[] = {
        {u"7.5", u"2", u"1.5"},
        {u"-7.5", u"2", u"-1.5"},
        {u"7", u"2.50", u"2.00"},
        {u"4.00", u"2", u"0.00"},
        {u"10", u"-3", u"1"},
        {u"0.5", u"2.00", u"0.5"},  // smaller than the divisor: the dividend as it is
        {u"79228162514264337593543950335", u"0.0000000000000000000000000003",
         u"0.0000000000000000000000000000"},
        {u"79228162514264337593543950335", u"0.0000000000000000000000000011",
         u"0.0000000000000000000000000008"},
    };
    runTable("mod", std::begin(mods), std::end(mods), [](Decimal a, Decimal b) { return a % b; });
}

TEST(DecimalArithmetic, MixesWithWholeNumbers)
{
    Decimal stake = D(u"2.50");
    // A whole number joins in with scale 0, so the stake's two decimals carry through: 2.50 times
    // 2 is 5.00.
    EXPECT_EQ(text(stake * 2), "5.00");
    EXPECT_EQ(text(3 - stake), "0.50");
    EXPECT_TRUE(stake > 2 && stake < 3 && 2 < stake && stake != 0);
    // The increment changes stake itself, and the lines after it rely on 3.50: the negated text
    // and the subtraction that brings it to zero.
    EXPECT_EQ(text(++stake), "3.50");
    EXPECT_EQ(text(-stake), "-3.50");
    EXPECT_EQ(text(D(u"-3.50").abs()), "3.50");
    stake -= D(u"3.5");
    EXPECT_TRUE(stake.isZero());
    EXPECT_EQ(stake.sign(), 0);
    EXPECT_EQ(text(D(u"1.15") * qint64(10)), "11.50");
    // Formatting with a pattern rounds the tie away from zero, to 0.13; round with its default
    // mode would take 0.125 to the even 0.12.
    EXPECT_EQ(D(u"0.125").toString(u"0.##").toStdString(), "0.13");
}

TEST(DecimalRounding, EveryModeOnTies)
{
    struct Case {
        const char16_t* value;
        int places;
        const char16_t* expected[5];  // ToEven, AwayFromZero, ToZero, Floor, Ceiling
    };
    const Case cases[] = {
        {u"2.5", 0, {u"2", u"3", u"2", u"2", u"3"}},
        {u"3.5", 0, {u"4", u"4", u"3", u"3", u"4"}},
        {u"-2.5", 0, {u"-2", u"-3", u"-2", u"-3", u"-2"}},
        {u"-3.5", 0, {u"-4", u"-4", u"-3", u"-4", u"-3"}},
        {u"2.005", 2, {u"2.00", u"2.01", u"2.00", u"2.00", u"2.01"}},
        {u"2.015", 2, {u"2.02", u"2.02", u"2.01", u"2.01", u"2.02"}},
        {u"-2.015", 2, {u"-2.02", u"-2.02", u"-2.01", u"-2.02", u"-2.01"}},
        {u"1.2345", 2, {u"1.23", u"1.23", u"1.23", u"1.23", u"1.24"}},
        {u"-1.2345", 2, {u"-1.23", u"-1.23", u"-1.23", u"-1.24", u"-1.23"}},
        {u"2.0051", 2, {u"2.01", u"2.01", u"2.00", u"2.00", u"2.01"}},
        {u"2.00500000000000000000000001", 2, {u"2.01", u"2.01", u"2.00", u"2.00", u"2.01"}},
        {u"-0.001", 2, {u"0.00", u"0.00", u"0.00", u"-0.01", u"0.00"}},
        // Never adds decimals.
        {u"10", 2, {u"10", u"10", u"10", u"10", u"10"}},
        {u"1.20", 5, {u"1.20", u"1.20", u"1.20", u"1.20", u"1.20"}},
        {u"79228162514264337593543950335", 0,
         {u"79228162514264337593543950335", u"79228162514264337593543950335",
          u"79228162514264337593543950335", u"79228162514264337593543950335",
          u"79228162514264337593543950335"}},
    };
    // The order must match the expected columns in the cases, because the loop uses one index for
    // both.
    const MidpointRounding modes[] = {MidpointRounding::ToEven, MidpointRounding::AwayFromZero,
                                      MidpointRounding::ToZero, MidpointRounding::Floor,
                                      MidpointRounding::Ceiling};
    for (const auto& c : cases) {
        for (int m = 0; m < 5; ++m) {
            // A tie is judged on all dropped digits, not just the first: 2.005 to two places is a
            // tie and goes to the even 2.00, but 2.0051 is past the middle and goes to 2.01. A
            // negative value rounded to zero, such as -0.001, prints without a minus sign.
            EXPECT_EQ(text(D(c.value).round(c.places, modes[m])), str(c.expected[m]))
                << str(c.value) << " mode " << m;
        }
    }
    EXPECT_EQ(text(D(u"2.5").round(0)), "2");  // ToEven by default
    // The number of places must lie from 0 to 28, the range of the scale itself, and is checked
    // even when the value has no decimals to drop.
    EXPECT_THROW(D(u"1").round(29), ArgumentOutOfRangeException);
    EXPECT_THROW(D(u"1").round(-1), ArgumentOutOfRangeException);
}

TEST(DecimalRounding, FloorCeilingTruncate)
{
    struct Case {
        const char16_t* value;
        const char16_t* floor;
        const char16_t* ceiling;
        const char16_t* truncate;
    };
    // All three results have no decimals left, even for 5.000. They part on negatives: floor takes
    // -2.7 down to -3, while ceiling and truncate move toward zero to -2.
    const Case cases[] = {
        {u"2.7", u"2", u"3", u"2"},
        {u"-2.7", u"-3", u"-2", u"-2"},
        {u"-0.5", u"-1", u"0", u"0"},
        {u"5.000", u"5", u"5", u"5"},
        {u"0.0000000000000000000000000001", u"0", u"1", u"0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(D(c.value).floor()), str(c.floor));
        EXPECT_EQ(text(D(c.value).ceiling()), str(c.ceiling));
        EXPECT_EQ(text(D(c.value).truncate()), str(c.truncate));
    }
}

TEST(DecimalConversion, FromDoubleKeeps15SignificantDigits)
{
    // Fifteen digits hide the noise of binary fractions, so 0.30000000000000004 becomes 0.3. The
    // same limit applies to whole digits: 1234567890123456789.0 keeps 123456789012346 and is
    // filled up with zeros. Values too small for 28 decimals become 0 without an error.
    const std::pair<double, const char16_t*> cases[] = {
        {0.1, u"0.1"},
        {1.0 / 3.0, u"0.333333333333333"},
        {123456789.123456789, u"123456789.123457"},
        {1e-20, u"0.00000000000000000001"},
        {2.5e-5, u"0.000025"},
        {1e28, u"10000000000000000000000000000"},
        {7.9e28, u"79000000000000000000000000000"},
        {-2.5, u"-2.5"},
        {100.0, u"100"},
        {0.30000000000000004, u"0.3"},
        {1234567890123456789.0, u"1234567890123460000"},
        {0.0, u"0"},
        {1e-40, u"0"},
    };
    for (const auto& [v, expected] : cases)
        EXPECT_EQ(text(Decimal::fromDouble(v)), str(expected)) << v;
    // Infinity and NaN have no Decimal form and raise the same OverflowException as a number that
    // is too large.
    for (double bad : {8e28, -1e30, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(Decimal::fromDouble(bad), OverflowException) << bad;
}

TEST(DecimalConversion, ToDoubleAndIntegers)
{
    EXPECT_EQ(D(u"2.50").toDouble(), 2.5);
    EXPECT_EQ(D(u"-0.1").toDouble(), -0.1);
    EXPECT_EQ(D(u"79228162514264337593543950335").toDouble(), 7.922816251426434e28);
    EXPECT_EQ(D(u"2.9").toInt64(), 2);
    EXPECT_EQ(D(u"-2.9").toInt64(), -2);
    // The fraction is cut off before the range is checked, so a value up to almost one beyond the
    // limit still converts; the next whole number is the first to throw. The same holds at the
    // negative end.
    EXPECT_EQ(D(u"9223372036854775807.9").toInt64(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(D(u"-9223372036854775808.9").toInt64(), std::numeric_limits<qint64>::min());
    EXPECT_THROW(D(u"9223372036854775808").toInt64(), OverflowException);
    EXPECT_THROW(D(u"-9223372036854775809").toInt64(), OverflowException);
    EXPECT_EQ(D(u"-2147483648").toInt32(), std::numeric_limits<qint32>::min());
    EXPECT_THROW(D(u"2147483648").toInt32(), OverflowException);
    try {
        (void)D(u"-9223372036854775809").toInt64();
    } catch (const OverflowException& e) {
        // The message names the target type, unlike the one for arithmetic, which speaks of a
        // Decimal.
        EXPECT_EQ(e.message(), u"Value was either too large or too small for an Int64."_s);
    }
    // The magnitude of the smallest qint64 is 2^63, which qint64 itself cannot hold, so the
    // constructor must not get it by plain negation in that type.
    EXPECT_EQ(text(Decimal(std::numeric_limits<qint64>::min())), "-9223372036854775808");
    EXPECT_EQ(text(Decimal(std::numeric_limits<quint64>::max())), "18446744073709551615");
    EXPECT_EQ(text(Decimal::fromScaled(-250, 2)), "-2.50");
    // The words run from low to high: 3 times 2^64 plus 2 times 2^32 plus 1 is
    // 55340232229718589441, and scale 5 puts the point before the last five digits.
    EXPECT_EQ(text(Decimal(0x1u, 0x2u, 0x3u, true, 5)), "-553402322297185.89441");
    EXPECT_EQ(text(D(u"2.500").normalized()), "2.5");
    EXPECT_EQ(text(D(u"0.000").normalized()), "0");
    std::ostringstream printed;
    printed << D(u"-2.50");
    EXPECT_EQ(printed.str(), "-2.50");
    std::string bytes = "p=";
    D(u"-0.0012").appendTo(bytes);
    // appendTo adds to what the string already holds, so a caller can build a longer text in one
    // buffer.
    EXPECT_EQ(bytes, "p=-0.0012");
}

} // namespace
