// .NET number formatting, en-US: standard and custom format strings over a digit buffer.
#include "base/format/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/Decimal_p.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// Turns numbers into text by way of a digit buffer. A value is first broken into significant
// digits and a decimal scale, the buffer is then rounded in place, and a writer walks it with a
// cursor, supplying zeros once the digits run out. The format string picks the route: a letter
// with an optional precision goes to the standard writers, anything else is read as a custom
// pattern. Doubles are cut to the wanted digits before they enter the buffer, so the shared
// rounding step mostly trims zeros for them. Because rounding and percent scaling change the
// buffer, it serves one formatting and is then spent. Integer parsing at the end goes through
// Decimal instead.
enum class Kind { Integer, Decimal, Double };

/// A number as significant digits: value = 0.d1d2d3... x 10^scale. No leading zeros;
/// no digits at all for zero.
// A double's exact decimal expansion: at most 767 significant digits, 309 before the point
// and 1074 after it.
constexpr int kMaxSignificant = 767;
constexpr int kMaxIntegerDigits = 309;
constexpr int kMaxDecimals = 1074;

// For example 123.45 is held as "12345" with scale 3, and 0.00123 as "123" with scale -2. The
// digits are not null-terminated; only the first `count` entries of `d` mean anything.
struct Digits {
    static constexpr int kCapacity = 800; // kMaxSignificant and a carry, with room to spare
    char d[kCapacity + 1];
    int count = 0;
    int scale = 0;
    bool negative = false;
    Kind kind = Kind::Integer;

    // Past the end this gives '\0', which compares below '5', so rounding at the very end of the
    // digits never rounds up.
    char at(int i) const { return i < count ? d[i] : '\0'; }
};

void fromDecimal(const Decimal& v, Digits& out)
{
    out.kind = Kind::Decimal;
    out.negative = v.isNegative();
    if (v.isZero()) {
        out.count = 0;
        // A zero keeps its decimal places as a negative scale: 0.00 has scale -2, from which
        // formatGeneral writes "0.00".
        out.scale = -v.scale();
        return;
    }
    out.count = decimal_detail::mantissaDigits(decimal_detail::mantissaOf(v), out.d);
    // Trailing zeros of the mantissa stay in the buffer: 1.50 becomes "150" with scale 3 - 2 = 1,
    // so "G" can print it in full.
    out.scale = out.count - v.scale();
}

void fromInt(qint64 v, Digits& out)
{
    out.kind = Kind::Integer;
    out.negative = v < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude does not
    // fit in a qint64.
    quint64 u = v < 0 ? 0ULL - quint64(v) : quint64(v);
    out.count = u == 0 ? 0 : decimal_detail::mantissaDigits(u, out.d);
    out.scale = out.count;
}

/// Collects the digits of `text` (digits with at most one '.', as to_chars writes them) into
/// `out`: leading and trailing zeros dropped, the point's place kept in the scale.
void collectDigits(const char* p, const char* end, Digits& out)
{
    int n = 0;
    int scale = 0;
    bool point = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '.') {
            point = true;
        } else if (c >= '0' && c <= '9') {
            // Leading zeros are not stored, but those after the point lower the scale: "0.00123"
            // gives "123" with scale -2, while the zero before the point changes nothing.
            if (n == 0 && c == '0') {
                if (point)
                    --scale; // a zero between the point and the first significant digit
                continue;
            }
            if (!point)
                ++scale;
            // The scale has already been counted above, so a digit that no longer fits is dropped
            // without moving the point. With at most 767 significant digits in a double, such
            // digits are zeros.
            if (n < Digits::kCapacity)
                out.d[n++] = c;
        } else {
            break;
        }
    }
    // Cutting trailing zeros leaves the scale alone: "1500" becomes "15" with scale 4, and the
    // writers put the zeros back.
    while (n > 0 && out.d[n - 1] == '0')
        --n;
    out.count = n;
    out.scale = n == 0 ? 0 : scale;
}

/// Digits of a finite double from its scientific text: `precision` < 0 gives the shortest
/// round-trip digits, else that many digits after the first, correctly rounded from the
/// exact binary value (an exact tie goes to the even digit).
void fromDouble(double v, int precision, Digits& out)
{
    out.kind = Kind::Double;
    out.negative = std::signbit(v);
    v = std::fabs(v);
    out.count = 0;
    out.scale = 0;
    // The sign is recorded before this return, so negative zero keeps its minus.
    if (v == 0)
        return;
    // A double's exact expansion has at most 767 significant digits: more are zeros.
    char buf[Digits::kCapacity + 16];
    const auto res = precision < 0
                         ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific)
                         : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific,
                                         std::min(precision, kMaxSignificant - 1));
    const char* e = std::find(buf, res.ptr, 'e');
    collectDigits(buf, e, out);
    int exp = 0;
    // from_chars accepts a minus but not a plus, so a '+' after the 'e' has to be stepped over.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, exp);
    // The text has one digit before its point and the buffer has none, hence the extra one:
    // 1.5e+02 is "15" with scale 3. This replaces the scale collectDigits worked out from the
    // mantissa alone.
    if (out.count > 0)
        out.scale = exp + 1;
}

/// Digits of a finite double with `decimals` places after the point, correctly rounded from
/// the exact binary value (an exact tie goes to the even digit): only the digits asked
/// for are made.
void fromDoubleFixed(double v, int decimals, Digits& out)
{
    out.kind = Kind::Double;
    out.negative = std::signbit(v);
    out.count = 0;
    out.scale = 0;
    v = std::fabs(v);
    if (v == 0)
        return;
    // Past 1074 places every double's expansion has ended: more places are zeros.
    char buf[kMaxIntegerDigits + 2 + kMaxDecimals];
    // The longest text is 309 integer digits, a point and 1074 decimals, 1384 characters in all,
    // which fits the buffer. The value is already non-negative, so no sign needs room.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed,
                                   std::min(decimals, kMaxDecimals));
    collectDigits(buf, res.ptr, out);
}

/// Keeps `pos` digits, rounding half up on the digits (away from zero on the value), and
/// drops trailing zeros. A result of zero loses its sign unless it is a double.
void roundDigits(Digits& n, int pos)
{
    int i = 0;
    while (i < pos && i < n.count)
        ++i;
    if (i == pos && n.at(i) >= '5') {
        // A carry runs back over nines, which become trailing zeros and are dropped. 9.96 to one
        // decimal is "996" at pos 2: the 6 rounds up, both nines go, and the buffer ends as "1"
        // with scale 2, printed "10.0".
        while (i > 0 && n.d[i - 1] == '9')
            --i;
        if (i > 0) {
            ++n.d[i - 1];
        } else {
            // Every kept digit was a nine, or none was kept: 0.5 to no decimals has pos 0 and
            // becomes "1" with scale 1.
            ++n.scale;
            n.d[0] = '1';
            i = 1;
        }
    } else {
        while (i > 0 && n.d[i - 1] == '0')
            --i;
    }
    if (i == 0) {
        if (n.kind != Kind::Double)
            n.negative = false;
        // A leftover scale would print as extra digits: case 'P' has already added 2, so a zero
        // would come out as "00.00%".
        n.scale = 0;
    }
    n.count = i;
}

// Writes the part before the point and moves `cur` past the digits used, so the caller can go on
// with the fraction. Digits "12" with scale 4 print as "1,200": the comma follows when three
// places remain, and the missing digits are zeros.
void appendGroupedInteger(QString& out, const Digits& n, int& cur, bool groups)
{
    int digPos = n.scale;
    if (digPos <= 0) {
        out += u'0';
        return;
    }
    while (digPos > 0) {
        out += QLatin1Char(cur < n.count ? n.d[cur++] : '0');
        --digPos;
        if (groups && digPos > 0 && digPos % 3 == 0)
            out += u',';
    }
}

void formatFixed(QString& out, const Digits& n, int decimals, bool groups)
{
    int cur = 0;
    appendGroupedInteger(out, n, cur, groups);
    if (decimals <= 0)
        return;
    out += u'.';
    int digPos = n.scale;
    // A negative scale means zeros between the point and the first digit. 0.0012 with four
    // decimals is "12" with scale -2: two zeros, then the two digits.
    if (digPos < 0) {
        const int zeros = std::min(-digPos, decimals);
        out.append(QString(zeros, u'0'));
        decimals -= zeros;
    }
    for (; decimals > 0; --decimals)
        out += QLatin1Char(cur < n.count ? n.d[cur++] : '0');
}

// `minDigits` pads the exponent with zeros and never shortens it: 5 with three digits and a sign
// gives "E+005". A zero exponent counts as positive for the sign.
void formatExponent(QString& out, int exp, QChar e, int minDigits, bool positiveSign)
{
    out += e;
    if (exp < 0) {
        out += u'-';
        exp = -exp;
    } else if (positiveSign) {
        out += u'+';
    }
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, exp);
    const int len = int(res.ptr - buf);
    for (int i = len; i < minDigits; ++i)
        out += u'0';
    out += QLatin1StringView(buf, len);
}

// Expects digits already rounded to `decimals` + 1 places. 1234.5 with two decimals arrives as
// "123" with scale 4 and prints as 1.23E+003, the exponent being one less than the scale.
void formatScientific(QString& out, const Digits& n, int decimals, QChar e)
{
    int cur = 0;
    out += QLatin1Char(n.count > 0 ? n.d[cur++] : '0');
    if (decimals > 0) {
        out += u'.';
        for (; decimals > 0; --decimals)
            out += QLatin1Char(cur < n.count ? n.d[cur++] : '0');
    }
    formatExponent(out, n.count == 0 ? 0 : n.scale - 1, e, 3, true);
}

void formatGeneral(QString& out, const Digits& n, int maxDigits, QChar e, bool noScientific)
{
    int digPos = n.scale;
    bool scientific = false;
    // Scientific form starts when the integer part needs more than `maxDigits` digits or more than
    // three zeros follow the point: 0.0001 has scale -3 and stays plain, 0.00001 has scale -4 and
    // becomes 1E-05.
    if (!noScientific && (digPos > maxDigits || digPos < -3)) {
        digPos = 1;
        scientific = true;
    }
    int cur = 0;
    if (digPos > 0) {
        do {
            out += QLatin1Char(cur < n.count ? n.d[cur++] : '0');
        } while (--digPos > 0);
    } else {
        out += u'0';
    }
    // The second test is for a zero with decimal places, which has no digits left but still needs
    // its point and zeros.
    if (cur < n.count || digPos < 0) {
        out += u'.';
        for (; digPos < 0; ++digPos)
            out += u'0';
        while (cur < n.count)
            out += QLatin1Char(n.d[cur++]);
    }
    if (scientific)
        formatExponent(out, n.scale - 1, e, 2, true);
}

[[noreturn]] void badFormatSpecifier()
{
    throw FormatException(u"Format specifier was invalid."_s);
}

/// A standard format is a letter and at most nine digits; anything else is custom.
bool parseStandard(QStringView format, char& letter, int& precision)
{
    if (format.isEmpty()) {
        letter = 'G';
        precision = -1;
        return true;
    }
    const char16_t c = format[0].unicode();
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
        return false;
    // A letter and nine digits make ten characters; the limit also keeps the precision below
    // within an int.
    if (format.size() > 10)
        return false;
    int p = -1;
    for (qsizetype i = 1; i < format.size(); ++i) {
        const char16_t d = format[i].unicode();
        if (d < u'0' || d > u'9')
            return false;
        p = (p < 0 ? 0 : p * 10) + int(d - u'0');
    }
    letter = char(c);
    precision = p;
    return true;
}

/// Standard formats other than D, X and R, over prepared digits.
void formatStandard(QString& out, Digits& n, char letter, int precision)
{
    const bool upper = letter >= 'A' && letter <= 'Z';
    switch (upper ? letter : char(letter - 'a' + 'A')) {
    case 'F':
    case 'N': {
        if (precision < 0)
            precision = 2;
        // The scale is the number of digits before the point, so adding the precision gives the
        // last place to keep.
        roundDigits(n, n.scale + precision);
        if (n.negative)
            out += u'-';
        formatFixed(out, n, precision, letter == 'N' || letter == 'n');
        return;
    }
    case 'P': {
        if (precision < 0)
            precision = 2;
        // Raising the scale by two multiplies by 100 without touching the digits. It has to come
        // before rounding, since the precision counts places of the percentage.
        n.scale += 2;
        roundDigits(n, n.scale + precision);
        if (n.negative)
            out += u'-';
        formatFixed(out, n, precision, true);
        out += u'%';
        return;
    }
    case 'E': {
        if (precision < 0)
            precision = 6;
        roundDigits(n, precision + 1);
        if (n.negative)
            out += u'-';
        formatScientific(out, n, precision, upper ? u'E' : u'e');
        return;
    }
    case 'G': {
        const QChar e = upper ? u'E' : u'e';
        if (precision < 0 && n.kind == Kind::Decimal) {
            // Every digit, trailing zeros included; never scientific; "-0" prints as "0".
            if (n.negative && n.count > 0)
                out += u'-';
            formatGeneral(out, n, 0, e, true);
            return;
        }
        int maxDigits = precision;
        // Without a precision an integer keeps all its digits and so never turns scientific, while
        // a double stays plain up to at least 15 integer digits. With one, 12345 under "G3"
        // becomes "123", its scale 5 exceeds 3, and 1.23E+04 comes out.
        if (maxDigits < 1)
            maxDigits = n.kind == Kind::Double ? std::max(n.count, 15) : n.count;
        roundDigits(n, maxDigits);
        if (n.negative)
            out += u'-';
        formatGeneral(out, n, maxDigits, e, false);
        return;
    }
    default:
        badFormatSpecifier();
    }
}

// --- custom patterns -----------------------------------------------------------------------

/// Start of section `section` (0 positive, 1 negative, 2 zero) of a ';'-separated pattern;
/// 0 when the pattern has no such section or it is empty.
qsizetype findSection(QStringView f, int section)
{
    if (section == 0)
        return 0;
    qsizetype src = 0;
    while (src < f.size()) {
        const QChar ch = f[src++];
        if (ch == u'\'' || ch == u'"') {
            while (src < f.size() && f[src++] != ch) {
            }
        } else if (ch == u'\\') {
            if (src < f.size())
                ++src;
        } else if (ch == u';') {
            if (--section != 0)
                continue;
            if (src < f.size() && f[src] != u';')
                return src;
            return 0;
        }
    }
    return 0;
}

// Works in two stages: a scan of the chosen section counts placeholders and settles scaling and
// rounding, then a second walk over the same section writes the text. `n` is scaled and rounded on
// the way.
void formatCustom(QString& out, Digits& n, QStringView f)
{
    qsizetype section = findSection(f, n.count == 0 ? 2 : (n.negative ? 1 : 0));
    int digitCount, decimalPos, firstDigit, lastDigit, scaleAdjust;
    bool thousandSeps, scientific;
    // Runs at most twice. It repeats only when rounding leaves zero and another section applies,
    // and the second pass then finds no digits and leaves the loop.
    for (;;) {
        // Places are first counted in placeholders from the left. "#,##0.00" gives digitCount 6,
        // decimalPos 4, firstDigit 3 (placeholders before the first '0') and lastDigit 6
        // (placeholders up to the last '0').
        digitCount = 0;
        decimalPos = -1;
        firstDigit = 0x7FFFFFFF;
        lastDigit = 0;
        scaleAdjust = 0;
        thousandSeps = false;
        scientific = false;
        int thousandPos = -1, thousandCount = 0;
        qsizetype src = section;
        while (src < f.size()) {
            const QChar ch = f[src++];
            if (ch == u';')
                break;
            switch (ch.unicode()) {
            case u'#':
                ++digitCount;
                break;
            case u'0':
                if (firstDigit == 0x7FFFFFFF)
                    firstDigit = digitCount;
                ++digitCount;
                lastDigit = digitCount;
                break;
            case u'.':
                if (decimalPos < 0)
                    decimalPos = digitCount;
                break;
            case u',':
                // A comma counts only after a placeholder and before the point. Its place is kept
                // because its meaning depends on what follows: more placeholders make it a group
                // separator, the point or the end makes it a division by 1000.
                if (digitCount > 0 && decimalPos < 0) {
                    if (thousandPos >= 0) {
                        if (thousandPos == digitCount) {
                            ++thousandCount;
                            break;
                        }
                        thousandSeps = true;
                    }
                    thousandPos = digitCount;
                    thousandCount = 1;
                }
                break;
            case u'%':
                scaleAdjust += 2;
                break;
            case 0x2030:
                scaleAdjust += 3;
                break;
            case u'\'':
            case u'"':
                while (src < f.size() && f[src++] != ch) {
                }
                break;
            case u'\\':
                if (src < f.size())
                    ++src;
                break;
            case u'E':
            case u'e':
                // An 'E' is an exponent only when a zero follows, with or without a sign between.
                // Its zeros are consumed here so that they are not counted as digit placeholders.
                if ((src < f.size() && f[src] == u'0')
                    || (src + 1 < f.size() && (f[src] == u'+' || f[src] == u'-')
                        && f[src + 1] == u'0')) {
                    while (++src < f.size() && f[src] == u'0') {
                    }
                    scientific = true;
                }
                break;
            default:
                break;
            }
        }
        if (decimalPos < 0)
            decimalPos = digitCount;
        if (thousandPos >= 0) {
            // "0,," has two commas right at the end of the integer part, so the scale drops by 6
            // and 1234567 prints as 1. In "#,##0" the comma sits at 1 and the point at 4, so
            // digits are grouped.
            if (thousandPos == decimalPos)
                scaleAdjust -= thousandCount * 3;
            else
                thousandSeps = true;
        }
        if (n.count != 0) {
            // The adjustment is applied once, since a repeated pass arrives here with no digits.
            n.scale += scaleAdjust;
            // Plain patterns keep all integer digits and as many decimals as there are
            // placeholders after the point; scientific ones keep one digit per placeholder.
            const int pos = scientific ? digitCount : n.scale + digitCount - decimalPos;
            roundDigits(n, pos);
            if (n.count == 0) {
                // A value that rounds to zero is shown by the zero section, or by the first one if
                // there is none, and not by the section its sign chose.
                const qsizetype zero = findSection(f, 2);
                if (zero != section) {
                    section = zero;
                    continue;
                }
            }
        } else {
            if (n.kind != Kind::Double)
                n.negative = false;
            n.scale = 0;
        }
        break;
    }

    // From here on places are counted from the point: the units digit is 1, the first decimal 0,
    // the next -1. For "#,##0.00" firstDigit becomes 1 and lastDigit -2, the bounds within which
    // zeros are forced.
    firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
    lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
    int digPos, adjust;
    if (scientific) {
        digPos = decimalPos;
        adjust = 0;
    } else {
        digPos = std::max(n.scale, decimalPos);
        // Positive when the number has more integer digits than the pattern has placeholders,
        // negative when it has fewer: 1234 under "0.0" gives 3, 5 under "000" gives -2.
        adjust = n.scale - decimalPos;
    }
    // Where group separators go: after the digit whose position (from the point) is a
    // multiple of three.
    auto groupAfter = [&](int position) {
        // The test for a position above 1 keeps a comma from following the units digit or a
        // decimal.
        return thousandSeps && position > 1 && (position - 1) % 3 == 0;
    };
    const qsizetype start = out.size();
    // Only the first section gets an automatic minus; a section for negative numbers shows the
    // sign in its own way. Scale 0 waits until the end, when it is known whether anything was
    // written.
    if (n.negative && section == 0 && n.scale != 0)
        out += u'-';
    bool decimalWritten = false;
    int cur = 0;
    qsizetype src = section;
    while (src < f.size()) {
        QChar ch = f[src++];
        if (ch == u';')
            break;
        // Surplus integer digits go out before the first placeholder or point, so no digit is
        // lost: 1234 under "0.0" writes 123 here and the 4 at its placeholder.
        if (adjust > 0 && (ch == u'#' || ch == u'0' || ch == u'.')) {
            while (adjust > 0) {
                out += QLatin1Char(cur < n.count ? n.d[cur++] : '0');
                if (groupAfter(digPos))
                    out += u',';
                --digPos;
                --adjust;
            }
        }
        switch (ch.unicode()) {
        case u'#':
        case u'0': {
            char c;
            // While the number is shorter than the pattern, a placeholder yields a zero or
            // nothing. For 5 under "000" the first two places print zeros, giving "005"; under
            // "##0" they print nothing.
            if (adjust < 0) {
                ++adjust;
                c = digPos <= firstDigit ? '0' : '\0';
            } else {
                c = cur < n.count ? n.d[cur++] : (digPos > lastDigit ? '0' : '\0');
            }
            if (c != '\0') {
                out += QLatin1Char(c);
                if (groupAfter(digPos))
                    out += u',';
            }
            --digPos;
            break;
        }
        case u'.':
            if (digPos != 0 || decimalWritten)
                break;
            // The point is written only if a decimal will follow, so 5 under "0.##" prints as "5".
            if (lastDigit < 0 || (decimalPos < digitCount && cur < n.count)) {
                out += u'.';
                decimalWritten = true;
            }
            break;
        case 0x2030:
            out += QChar(0x2030);
            break;
        case u'%':
            out += u'%';
            break;
        case u',':
            break;
        case u'\'':
        case u'"':
            while (src < f.size() && f[src] != ch)
                out += f[src++];
            if (src < f.size())
                ++src;
            break;
        case u'\\':
            if (src < f.size())
                out += f[src++];
            break;
        case u'E':
        case u'e': {
            bool positiveSign = false;
            int zeros = 0;
            if (scientific) {
                if (src < f.size() && f[src] == u'0') {
                    ++zeros;
                } else if (src + 1 < f.size() && f[src] == u'+' && f[src + 1] == u'0') {
                    positiveSign = true;
                } else if (src + 1 < f.size() && f[src] == u'-' && f[src + 1] == u'0') {
                } else {
                    out += ch;
                    break;
                }
                while (++src < f.size() && f[src] == u'0')
                    ++zeros;
                zeros = std::min(zeros, 10);
                // The placeholders before the point take that many digits, so they come off the
                // exponent: 1234.5 under "0.00E+00" has scale 4 and one such placeholder, giving
                // 1.23E+03.
                const int exp = n.count == 0 ? 0 : n.scale - decimalPos;
                formatExponent(out, exp, ch, zeros, positiveSign);
                // Only the first exponent is filled in; a later one is copied as plain text
                // together with its sign and zeros.
                scientific = false;
            } else {
                out += ch;
                if (src < f.size() && (f[src] == u'+' || f[src] == u'-'))
                    out += f[src++];
                while (src < f.size() && f[src] == u'0')
                    out += f[src++];
            }
            break;
        }
        default:
            out += ch;
            break;
        }
    }
    // Covers values such as -0.5 and a double's negative zero. An empty result, as zero gives
    // under "#", gets no lone minus.
    if (n.negative && section == 0 && n.scale == 0 && out.size() > start)
        out.insert(start, u'-');
}

// D, X and R must be dealt with before this call, because formatStandard rejects them.
QString formatDigits(Digits& n, QStringView format)
{
    QString out;
    out.reserve(24);
    char letter;
    int precision;
    if (parseStandard(format, letter, precision))
        formatStandard(out, n, letter, precision);
    else
        formatCustom(out, n, format);
    return out;
}

} // namespace

QString formatDecimal(const Decimal& value, QStringView format)
{
    if (format.isEmpty())
        return value.toString();
    Digits n;
    fromDecimal(value, n);
    char letter;
    int precision;
    if (parseStandard(format, letter, precision) && (letter == 'R' || letter == 'r' || letter == 'D'
                                                     || letter == 'd' || letter == 'X' || letter == 'x'))
        badFormatSpecifier();
    return formatDigits(n, format);
}

QString formatInt(qint64 value, QStringView format)
{
    char letter;
    int precision;
    if (format.isEmpty())
        return QString::number(value);
    if (parseStandard(format, letter, precision)) {
        if (letter == 'D' || letter == 'd') {
            // The precision counts digits without the sign: -42 under "D5" is "-00042".
            QString digits = QString::number(value < 0 ? 0ULL - quint64(value) : quint64(value));
            if (digits.size() < precision)
                digits.prepend(QString(precision - digits.size(), u'0'));
            return value < 0 ? u'-' + digits : digits;
        }
        if (letter == 'X' || letter == 'x') {
            // A negative value is written as its 64-bit two's complement, so -1 under "X" gives
            // sixteen F's.
            QString digits = QString::number(quint64(value), 16);
            if (letter == 'X')
                digits = digits.toUpper();
            if (digits.size() < precision)
                digits.prepend(QString(precision - digits.size(), u'0'));
            return digits;
        }
        if (letter == 'R' || letter == 'r')
            badFormatSpecifier();
    }
    Digits n;
    fromInt(value, n);
    return formatDigits(n, format);
}

QString formatDouble(double value, QStringView format)
{
    // NaN and the infinities have no digits to collect, so they return here whatever the format,
    // even an invalid one.
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"∞"_s : u"-∞"_s;
    char letter;
    int precision;
    Digits n;
    if (!parseStandard(format, letter, precision)) {
        // Custom patterns see 15 significant digits and round those half away from zero.
        fromDouble(value, 14, n);
        QString out;
        formatCustom(out, n, format);
        return out;
    }
    // Standard formats get exactly the digits they show, rounded from the exact binary
    // value, so nothing is rounded twice (0.125 with "N2" is 0.12, 2.5 with "N0" is 2).
    switch (letter) {
    case 'R':
    case 'r':
        // "R" ignores any precision and continues as "G", which would otherwise reject the letter.
        fromDouble(value, -1, n);
        return formatDigits(n, u"G");
    case 'G':
    case 'g':
        if (precision <= 0) {
            fromDouble(value, -1, n); // shortest round-trip digits
            return formatDigits(n, letter == 'G' ? u"G" : u"g");
        }
        fromDouble(value, precision - 1, n);
        break;
    case 'E':
    case 'e':
        fromDouble(value, precision < 0 ? 6 : precision, n);
        break;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        fromDoubleFixed(value, precision < 0 ? 2 : precision, n);
        break;
    case 'P':
    case 'p':
        // Two more places of the value are the places of its percentage.
        fromDoubleFixed(value, (precision < 0 ? 2 : precision) + 2, n);
        break;
    default:
        badFormatSpecifier();
    }
    // The digits are already cut to the places shown, so the rounding in formatStandard finds
    // nothing to round and only trims zeros.
    return formatDigits(n, format);
}

// --- integer parsing ---------------------------------------------------------------------

std::optional<qint64> tryParseInt64(QStringView text, NumberStyles styles)
{
    const auto d = Decimal::tryParse(text, styles);
    // Comparing with the truncated value rejects fractions, and the range is checked as Decimal so
    // that toInt64 is called only for whole numbers that fit.
    if (!d || d->truncate() != *d || *d > Decimal(std::numeric_limits<qint64>::max())
        || *d < Decimal(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return d->toInt64();
}

std::optional<qint32> tryParseInt32(QStringView text, NumberStyles styles)
{
    const auto v = tryParseInt64(text, styles);
    // The range test must come before the cast, which would otherwise silently drop the upper
    // bits.
    if (!v || *v < std::numeric_limits<qint32>::min() || *v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*v);
}

} // namespace vexlane
