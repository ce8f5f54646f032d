// Expected texts: the worked examples of the money and statistics texts, and values computed
// independently with Python's decimal module (exact value, quantize ROUND_HALF_UP, grouping
// with "{:,}"; doubles in standard formats: Decimal(float) quantized ROUND_HALF_EVEN).
#include <gtest/gtest.h>

#include <limits>

#include "base/Decimal.h"
#include "base/Error.h"
#include "base/format/Format.h"
#include "common/TestSupport.h"

using namespace vexlane;
using namespace Qt::StringLiterals;

namespace {

using test::str;

// The value is held as text because Decimal keeps the digits as written, trailing zeros included;
// a double literal could not tell 2.50 from 2.5.
struct DecimalCase {
    const char16_t* value;
    const char16_t* format;
    const char16_t* expected;
};

// Taking the array by reference lets N be deduced, so each table may have its own length and the
// loop still knows where it ends.
template <size_t N>
void expectFormats(const DecimalCase (&cases)[N])
{
    for (const auto& c : cases) {
        EXPECT_EQ(str(formatDecimal(Decimal::parse(QStringView(c.value)), QStringView(c.format))),
                  str(c.expected))
            << str(c.value) << " with " << str(c.format);
    }
}

TEST(FormatDecimal, CustomPatterns)
{
    // The sign is decided after rounding: -0.004 under "0.##" is 0, but -0.005 under "0.00" is
    // -0.01. A "#" shows nothing for a missing digit, so zero under "#" is an empty text. Two
    // commas after the last digit place divide by a million (1234567890 gives 1235), and a percent
    // sign multiplies by 100 before rounding. The negative section replaces the minus with its own
    // text; when it is empty, the first section is used with the minus.
    const DecimalCase cases[] = {
        // "0.##": at most two decimals, trailing zeros dropped, halves away from zero.
        {u"12.456", u"0.##", u"12.46"},
        {u"12", u"0.##", u"12"},
        {u"12.50", u"0.##", u"12.5"},
        {u"0.125", u"0.##", u"0.13"},
        {u"1.333", u"0.##", u"1.33"},
        {u"12.345", u"0.##", u"12.35"},
        {u"-12.345", u"0.##", u"-12.35"},
        {u"0.004", u"0.##", u"0"},
        {u"-0.004", u"0.##", u"0"},
        {u"2.005", u"0.##", u"2.01"},  // formatting rounds away, unlike round()
        // "0.00" and friends.
        {u"2.5", u"0.00", u"2.50"},
        {u"3", u"0.00", u"3.00"},
        {u"3.456", u"0.00", u"3.46"},
        {u"1.234", u"0.00", u"1.23"},
        {u"-0.001", u"0.00", u"0.00"},
        {u"-0.005", u"0.00", u"-0.01"},
        {u"999.995", u"0.00", u"1000.00"},
        {u"0", u"0.00", u"0.00"},
        {u"0.000", u"0.00", u"0.00"},
        {u"2.5", u"0.00##", u"2.50"},
        {u"1.2345", u"0.00##", u"1.2345"},
        {u"1.23456", u"0.00##", u"1.2346"},
        {u"0.05", u"0.0", u"0.1"},
        {u"0.04", u"0.#", u"0"},
        {u"100.5", u"0", u"101"},
        {u"99.4", u"0", u"99"},
        {u"2.5", u"$0.##", u"$2.5"},
        {u"1.5", u"00.00", u"01.50"},
        {u"0.5", u"#.##", u".5"},
        {u"0", u"#", u""},
        {u"1234567", u"#,##0", u"1,234,567"},
        {u"-1234567.891", u"#,##0.00", u"-1,234,567.89"},
        {u"1234567890", u"0,,", u"1235"},
        {u"0.256", u"0%", u"26%"},
        {u"12345", u"0.00E+00", u"1.23E+04"},
        {u"0.00012345", u"0.0e0", u"1.2e-4"},
        {u"5", u"0 'kg'", u"5 kg"},
        {u"5", u"\\#0", u"#5"},
        // Sections: positive;negative;zero. A value that rounds to zero takes the zero one.
        {u"1234.5", u"#,##0.00;(#,##0.00);zero", u"1,234.50"},
        {u"-1234.5", u"#,##0.00;(#,##0.00);zero", u"(1,234.50)"},
        {u"0", u"#,##0.00;(#,##0.00);zero", u"zero"},
        {u"-0.001", u"0.00;(0.00);zero", u"zero"},
        {u"-5", u"0;;zero", u"-5"},
    };
    expectFormats(cases);
}

TEST(FormatDecimal, StandardFormats)
{
    // N and P without a number show two decimals. G keeps the value's own trailing zeros, and with
    // a number it counts significant digits, so G5 turns 1234.5678 into 1234.6. E writes at least
    // three exponent digits, unlike the custom E+00. As in the custom patterns, a result of zero
    // carries no minus.
    const DecimalCase cases[] = {
        {u"1234567.891", u"N2", u"1,234,567.89"},
        {u"-1234567.895", u"N2", u"-1,234,567.90"},
        {u"1234", u"N0", u"1,234"},
        {u"1234.5", u"N0", u"1,235"},
        {u"1048576.05", u"N1", u"1,048,576.1"},
        {u"0.125", u"N2", u"0.13"},
        {u"-0.004", u"N2", u"0.00"},
        {u"999", u"N", u"999.00"},
        {u"2.005", u"F2", u"2.01"},
        {u"-0.004", u"F2", u"0.00"},
        {u"-0.005", u"F2", u"-0.01"},
        {u"1234.5", u"F2", u"1234.50"},
        {u"0", u"F6", u"0.000000"},
        {u"1.23456789", u"F6", u"1.234568"},
        {u"2.5", u"F0", u"3"},
        {u"0.75", u"P0", u"75%"},
        {u"0.5", u"P0", u"50%"},
        {u"-0.1234", u"P1", u"-12.3%"},
        {u"12.3456", u"P", u"1,234.56%"},
        {u"1234.5678", u"E3", u"1.235E+003"},
        {u"-0.00012", u"e2", u"-1.20e-004"},
        {u"2.50", u"G", u"2.50"},
        {u"-0.00", u"G", u"0.00"},
        {u"1234.5678", u"G5", u"1234.6"},
        {u"2.50", u"", u"2.50"},
    };
    expectFormats(cases);
    // X and D are integer formats, accepted by formatInt below but refused for a Decimal even when
    // its value is whole.
    EXPECT_THROW(formatDecimal(Decimal(1), u"X8"), FormatException);
    EXPECT_THROW(formatDecimal(Decimal(1), u"D2"), FormatException);
    EXPECT_THROW(formatDecimal(Decimal(1), u"K"), FormatException);
}

TEST(FormatInt, StandardAndCustom)
{
    // D counts digits without the sign, so -42 under D5 is -00042. X prints the 64-bit two's
    // complement pattern, which makes -1 sixteen Fs. The smallest qint64 has no positive
    // counterpart in the type, so a formatter that negates first would overflow on it.
    const std::tuple<qint64, const char16_t*, const char16_t*> cases[] = {
        {1234567, u"N0", u"1,234,567"},
        {-1234567, u"N2", u"-1,234,567.00"},
        {42, u"D5", u"00042"},
        {-42, u"D5", u"-00042"},
        {255, u"X8", u"000000FF"},
        {255, u"x", u"ff"},
        {-1, u"X", u"FFFFFFFFFFFFFFFF"},
        {7, u"F2", u"7.00"},
        {3, u"P0", u"300%"},
        {0, u"0.##", u"0"},
        {5, u"00", u"05"},
        {1234, u"#,##0", u"1,234"},
        {-5, u"", u"-5"},
        {std::numeric_limits<qint64>::min(), u"N0", u"-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, format, expected] : cases)
        EXPECT_EQ(str(formatInt(value, QStringView(format))), str(expected)) << value << " "
                                                                             << str(format);
}

TEST(FormatDouble, StandardFormatsRoundTheExactValueHalfToEven)
{
    // A real tie needs a value that binary holds exactly: 0.125 is 1/8 and goes to the even digit,
    // 0.12, where the Decimal 0.125 gives 0.13. For P the tie is judged after multiplying by 100:
    // 0.0625 is 6.25 percent and becomes 6.2%.
    const std::tuple<double, const char16_t*, const char16_t*> cases[] = {
        // Exact binary ties go to the even digit.
        {0.125, u"N2", u"0.12"},
        {0.375, u"N2", u"0.38"},
        {2.5, u"N0", u"2"},
        {3.5, u"N0", u"4"},
        {2.5, u"F0", u"2"},
        {1234.5, u"N0", u"1,234"},
        {0.5, u"F0", u"0"},
        {0.125, u"P0", u"12%"},
        {0.0625, u"P1", u"6.2%"},
        {0.125, u"E1", u"1.2E-001"},
        {2.5, u"e0", u"2e+000"},
        {0.375, u"G2", u"0.38"},
        {0.125, u"G2", u"0.12"},
        // Not ties: the exact value lies below or above the midpoint.
        {1.005, u"F2", u"1.00"}, // 1.00499999999999989...
        {0.615, u"F2", u"0.61"}, // 0.61499999999999999...
        {2.675, u"N2", u"2.67"}, // 2.67499999999999982...
        {0.005, u"N2", u"0.01"}, // 0.00500000000000000010...
        {1234.5678, u"N1", u"1,234.6"},
        {-0.004, u"F2", u"-0.00"}, // a double keeps its sign
        {-0.0, u"F2", u"-0.00"},
        {0.0, u"F6", u"0.000000"},
        {0.75, u"P0", u"75%"},
        {1234.5678, u"E3", u"1.235E+003"},
        // More places than the shortest text: the digits of the exact binary value.
        {0.1, u"F20", u"0.10000000000000000555"},
        {1e23, u"N0", u"99,999,999,999,999,991,611,392"},
        {1e-300, u"F2", u"0.00"},
        // Plain text: shortest round trip, exponent from 1E+15 and below 1E-04.
        {1.5, u"", u"1.5"},
        {2.0, u"", u"2"},
        {1e3, u"", u"1000"},
        {0.1 + 0.2, u"", u"0.30000000000000004"},
        {1e15, u"", u"1E+15"},
        {123456789012345.0, u"", u"123456789012345"},
        {0.0001, u"", u"0.0001"},
        {0.00001, u"", u"1E-05"},
        {-0.0, u"", u"-0"},
        {1.5, u"R", u"1.5"},
        {std::numeric_limits<double>::quiet_NaN(), u"N2", u"NaN"},
        {-std::numeric_limits<double>::infinity(), u"", u"-∞"},
    };
    for (const auto& [value, format, expected] : cases)
        EXPECT_EQ(str(formatDouble(value, QStringView(format))), str(expected)) << value << " "
                                                                                << str(format);
}

TEST(FormatDouble, CustomPatternsSee15SignificantDigits)
{
    // The value is first cut down to 15 significant digits, and only then rounded to the pattern.
    // The double 1.005 lies just below its decimal text, yet 15 digits restore 1.005, which rounds
    // to 1.01; F2 above works on the exact value and gives 1.00. The minus of a value rounded to
    // zero stays, unlike with Decimal.
    const std::tuple<double, const char16_t*, const char16_t*> cases[] = {
        {1.005, u"0.00", u"1.01"},
        {2.675, u"0.##", u"2.68"},
        {0.25, u"0.#", u"0.3"},
        {100.0, u"0.#", u"100"},
        {-0.001, u"0.00", u"-0.00"},
        {12.5, u"0.00", u"12.50"},
        // Ties of the 15 digits go away from zero, unlike the standard formats.
        {0.125, u"0.00", u"0.13"},
        {2.5, u"0", u"3"},
        {-2.5, u"0", u"-3"},
    };
    for (const auto& [value, format, expected] : cases)
        EXPECT_EQ(str(formatDouble(value, QStringView(format))), str(expected)) << value << " "
                                                                                << str(format);
}

TEST(FormatComposite, ItemsAlignmentAndEscapes)
{
    // Doubled braces stand for one literal brace, and the text after the colon is handed to the
    // formatter of the argument's own kind.
    EXPECT_EQ(str(formatComposite(u"{0} of {1:N2} {{x}}", {5, Decimal::parse(u"1234.5")})),
              "5 of 1,234.50 {x}");
    // The number after the comma is a minimum width: positive aligns right, negative aligns left.
    // Longer text is kept whole, so "long text" overflows its width of 3.
    EXPECT_EQ(str(formatComposite(u"[{0,5}|{0,-5}|{1,3}]", {42, u"long text"})),
              "[   42|42   |long text]");
    EXPECT_EQ(str(formatComposite(u"${0:0.##} moved, {1:P0}", {Decimal::parse(u"12.456"), 0.75})),
              "$12.46 moved, 75%");
    EXPECT_EQ(str(formatComposite(u"Timed out after {0:0.#}s on {1} {2}",
                                  {100.0, u"GET", u"/x"})),
              "Timed out after 100s on GET /x");
    // An argument without a value prints as nothing, which leaves the two slashes side by side,
    // and a bool prints with a capital letter.
    EXPECT_EQ(str(formatComposite(u"{0}/{1}/{2}/{3}", {true, FormatArg(), 2.5, qint64(-7)})),
              "True//2.5/-7");
    // The first closing brace ends the item, and the two after it form one escaped brace.
    EXPECT_EQ(str(formatComposite(u"{0:00}}}", {7})), "07}");
    EXPECT_EQ(str(formatComposite(u"{0}", {std::optional<Decimal>()})), "");
    EXPECT_EQ(str(formatComposite(u"{0}", {std::optional<Decimal>(Decimal::parse(u"2.50"))})),
              "2.50");
    // A brace left open or standing alone is an error, and so is an item whose index is not plain
    // digits straight after the brace or whose comma has no width after it.
    for (const char16_t* bad : {u"{", u"}", u"{a}", u"{0", u"{0:N2", u"{-1}", u"{0,}", u"x}y",
                                u"{ 0}"}) {
        EXPECT_THROW(formatComposite(QStringView(bad), {1}), FormatException) << str(bad);
    }
    // With two arguments the valid indexes are 0 and 1, so {2} fails at run time. The try block is
    // there to compare the message itself, which EXPECT_THROW cannot do.
    try {
        formatComposite(u"{0} {2}", {1, 2});
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), u"Index (zero based) must be greater than or equal to zero and "
                               u"less than the size of the argument list."_s);
    }
}

TEST(ParseInteger, StylesAndRange)
{
    // Integer allows a sign and blanks around the digits. Number also takes grouping commas and a
    // decimal point, provided the fraction is zero: 4.00 gives 4, 4.5 gives nothing. A value past
    // either end of qint64 yields an empty result instead of wrapping.
    const std::tuple<const char16_t*, NumberStyles, std::optional<qint64>> cases[] = {
        {u" -42 ", NumberStyles::Integer, -42},
        {u"+7", NumberStyles::Integer, 7},
        {u"60", NumberStyles::Integer, 60},
        {u"4.0", NumberStyles::Integer, std::nullopt},
        {u"1,000", NumberStyles::Integer, std::nullopt},
        {u"", NumberStyles::Integer, std::nullopt},
        {u"x1", NumberStyles::Integer, std::nullopt},
        {u"9223372036854775807", NumberStyles::Integer, std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808", NumberStyles::Integer, std::numeric_limits<qint64>::min()},
        {u"9223372036854775808", NumberStyles::Integer, std::nullopt},
        {u"99999999999999999999999999999999", NumberStyles::Integer, std::nullopt},
        {u"1,000", NumberStyles::Number, 1000},
        {u"4.00", NumberStyles::Number, 4},
        {u"4.5", NumberStyles::Number, std::nullopt},
    };
    for (const auto& [in, styles, expected] : cases)
        EXPECT_EQ(tryParseInt64(QStringView(in), styles), expected) << str(in);
    // The largest qint32 and the number after it: the narrower reader must check its own range,
    // since both fit in 64 bits.
    EXPECT_EQ(tryParseInt32(u"2147483647"), 2147483647);
    EXPECT_EQ(tryParseInt32(u"2147483648"), std::nullopt);
}

} // namespace
