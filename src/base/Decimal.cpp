#include "base/Decimal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

#include <QDebug>

#include "base/Error.h"
#include "base/Decimal_p.h"
#include "base/format/NumberFormat.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

using namespace decimal_detail;

constexpr std::array<double, 29> kDoublePow10 = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14,
    1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28};

[[noreturn]] void throwOverflow()
{
    throw OverflowException(u"Value was either too large or too small for a Decimal."_s);
}

/// kScaleLimit[n]: the largest mantissa that can be multiplied by 10^n and stay below 2^127,
/// so that adding another 96-bit value cannot overflow 128 bits.
constexpr std::array<u128, 29> kScaleLimit = [] {
    std::array<u128, 29> t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = (u128(1) << 127) / kPow10[i];
    return t;
}();

/// 256-bit unsigned integer, enough for a 96-bit mantissa times 10^56 or two mantissas
/// multiplied. Only the operations the arithmetic needs.
struct Wide {
    u128 lo = 0;
    u128 hi = 0;

    static Wide mul(u128 a, u128 b) noexcept
    {
        // a, b < 2^128: schoolbook on 64-bit halves.
        const u128 a0 = quint64(a), a1 = a >> 64, b0 = quint64(b), b1 = b >> 64;
        const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const u128 mid = (p00 >> 64) + quint64(p01) + quint64(p10);
        Wide r;
        r.lo = (mid << 64) | quint64(p00);
        r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
        return r;
    }
    void mulSmall(quint64 m) noexcept
    {
        const Wide l = mul(lo, m);
        hi = hi * m + l.hi;
        lo = l.lo;
    }
    void add(const Wide& o) noexcept
    {
        const u128 old = lo;
        lo += o.lo;
        hi += o.hi + (lo < old ? 1 : 0);
    }
    void sub(const Wide& o) noexcept
    {
        const u128 old = lo;
        lo -= o.lo;
        hi -= o.hi + (lo > old ? 1 : 0);
    }
    /// Divides by d (< 2^64), returns the remainder.
    quint64 divSmall(quint64 d) noexcept
    {
        const u128 parts[4] = {hi >> 64, quint64(hi), lo >> 64, quint64(lo)};
        u128 out[4];
        u128 rem = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 cur = (rem << 64) | parts[i];
            out[i] = cur / d;
            rem = cur % d;
        }
        hi = (out[0] << 64) | out[1];
        lo = (out[2] << 64) | out[3];
        return quint64(rem);
    }
    bool isZero() const noexcept { return lo == 0 && hi == 0; }
    bool fits96() const noexcept { return hi == 0 && lo <= kMaxMantissa; }
    friend bool operator<(const Wide& a, const Wide& b) noexcept
    {
        return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
    }
    friend bool operator==(const Wide& a, const Wide& b) noexcept = default;
};

Wide wideTimesPow10(u128 m, int power) noexcept
{
    Wide w{m, 0};
    while (power > 0) {
        const int step = std::min(power, 19);
        w.mulSmall(quint64(pow10(step)));
        power -= step;
    }
    return w;
}

/// Brings an exact result (v at `scale`, scale >= 0) into a decimal: drops as few digits as
/// needed for the mantissa to fit 96 bits and the scale to be at most 28, rounding half to
/// even over everything dropped. Throws OverflowException when even scale 0 does not fit.
void fitResult(Wide v, int scale, u128& mantissa, int& outScale)
{
    int drop = std::max(0, scale - Decimal::kMaxScale);
    quint64 lastRem = 0;
    quint64 lastPow = 1;
    bool sticky = false;
    auto divide = [&](int digits) {
        const quint64 p = quint64(pow10(digits));
        sticky = sticky || lastRem != 0;
        lastRem = v.divSmall(p);
        lastPow = p;
    };
    for (int left = drop; left > 0;) {
        const int step = std::min(left, 19);
        divide(step);
        left -= step;
    }
    while (!v.fits96()) {
        if (drop >= scale)
            throwOverflow();
        divide(1);
        ++drop;
    }
    u128 q = v.lo;
    if (lastPow > 1) {
        const u128 twice = u128(lastRem) * 2;
        if (twice > lastPow || (twice == lastPow && (sticky || (q & 1) != 0)))
            ++q;
        if (q > kMaxMantissa) {
            // Carried into bit 96: one digit more (the value is 2^96, its last digit a 6).
            if (drop >= scale)
                throwOverflow();
            q = q / 10 + 1;
            ++drop;
        }
    }
    mantissa = q;
    outScale = scale - drop;
}

/// kGrowLimit[n]: the largest mantissa that stays within 96 bits when multiplied by 10^n.
constexpr std::array<u128, 10> kGrowLimit = [] {
    std::array<u128, 10> t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = kMaxMantissa / kPow10[i];
    return t;
}();

/// The largest power (<= 9, and not past scale 28) by which the quotient can grow and stay
/// within 96 bits.
int searchScale(u128 q, int scale)
{
    const int cap = std::min(9, Decimal::kMaxScale - scale);
    int n = 0;
    while (n < cap && q <= kGrowLimit[size_t(n + 1)])
        ++n;
    // A full step may leave the scale negative (the next step goes on); a short one must
    // reach scale 0 or the quotient does not fit.
    if (n < 9 && n + scale < 0)
        throwOverflow();
    return n;
}

/// One digit less after the quotient went past 96 bits, rounding half to even.
int overflowUnscale(u128& q, int scale, bool sticky)
{
    if (--scale < 0)
        throwOverflow();
    const unsigned digit = unsigned(q % 10);
    q /= 10;
    if (digit > 5 || (digit == 5 && (sticky || (q & 1) != 0)))
        ++q;
    return scale;
}

void stripTrailingZeros(u128& m, int& scale) noexcept
{
    if (m == 0) {
        scale = 0;
        return;
    }
    if (m <= ~quint64(0)) {
        quint64 s = quint64(m);
        while (scale > 0 && s % 10 == 0) {
            s /= 10;
            --scale;
        }
        m = s;
        return;
    }
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
}

} // namespace

// --- construction ------------------------------------------------------------------------

Decimal::Decimal(quint32 lo, quint32 mid, quint32 hi, bool negative, int scale)
    : m_lo((quint64(mid) << 32) | lo), m_hi(hi), m_scale(quint8(scale)), m_negative(negative)
{
    if (scale < 0 || scale > kMaxScale)
        throw ArgumentOutOfRangeException(
            u"Decimal's scale value must be between 0 and 28, inclusive."_s);
}

Decimal Decimal::fromScaled(qint64 unscaled, int scale)
{
    if (scale < 0 || scale > kMaxScale)
        throw ArgumentOutOfRangeException(
            u"Decimal's scale value must be between 0 and 28, inclusive."_s);
    Decimal d(unscaled);
    d.m_scale = quint8(scale);
    return d;
}

// --- comparison and hash -----------------------------------------------------------------

int Decimal::compare(const Decimal& a, const Decimal& b) noexcept
{
    const bool az = a.isZero(), bz = b.isZero();
    if (az || bz) {
        if (az && bz)
            return 0;
        return az ? (b.m_negative ? 1 : -1) : (a.m_negative ? -1 : 1);
    }
    if (a.m_negative != b.m_negative)
        return a.m_negative ? -1 : 1;
    const int sign = a.m_negative ? -1 : 1;
    u128 ma = mantissaOf(a), mb = mantissaOf(b);
    int diff = int(b.m_scale) - int(a.m_scale);
    if (diff != 0) {
        // Scale the one with fewer decimals up; past 128 bits it is surely the larger.
        u128& up = diff > 0 ? ma : mb;
        const int n = diff > 0 ? diff : -diff;
        if (up > kScaleLimit[size_t(n)])
            return diff > 0 ? sign : -sign;
        up *= pow10(n);
    }
    return ma == mb ? 0 : (ma < mb ? -sign : sign);
}

size_t Decimal::hash(size_t seed) const noexcept
{
    if (isZero())
        return seed ^ 0x9e3779b97f4a7c15ULL;
    u128 m = mantissaOf(*this);
    int scale = m_scale;
    if ((quint64(m) & 1) == 0)
        stripTrailingZeros(m, scale);
    quint64 h = quint64(m) * 0x9e3779b97f4a7c15ULL;
    h ^= quint64(m >> 64) * 0xc2b2ae3d27d4eb4fULL;
    h ^= (quint64(scale) << 1 | (m_negative ? 1 : 0)) * 0x165667b19e3779f9ULL;
    h ^= h >> 29;
    return size_t(h ^ (seed + 0x7f4a7c15ULL + (seed << 6) + (seed >> 2)));
}

// --- arithmetic --------------------------------------------------------------------------

Decimal Decimal::operator-() const noexcept
{
    Decimal r = *this;
    r.m_negative = !r.m_negative;
    return r;
}

Decimal Decimal::abs() const noexcept
{
    Decimal r = *this;
    r.m_negative = false;
    return r;
}

namespace {

Decimal addSigned(const Decimal& a, const Decimal& b, bool negateB)
{
    const bool sa = a.isNegative();
    const bool sb = b.isNegative() != negateB;
    const u128 ma = mantissaOf(a), mb = mantissaOf(b);
    const int scaleA = a.scale(), scaleB = b.scale();

    if (scaleA == scaleB) {
        if (sa == sb) {
            const u128 sum = ma + mb;
            if (sum <= kMaxMantissa)
                return makeDecimal(sum, scaleA, sa);
            u128 m;
            int s;
            fitResult(Wide{sum, 0}, scaleA, m, s);
            return makeDecimal(m, s, sa);
        }
        // A zero difference keeps the sign of the left operand.
        return ma >= mb ? makeDecimal(ma - mb, scaleA, sa) : makeDecimal(mb - ma, scaleA, sb);
    }

    // Align the operand with fewer decimals (L) to the other one (H).
    const bool aIsLow = scaleA < scaleB;
    const u128 ml = aIsLow ? ma : mb, mh = aIsLow ? mb : ma;
    const bool sl = aIsLow ? sa : sb, sh = aIsLow ? sb : sa;
    const int scale = std::max(scaleA, scaleB);
    const int diff = scale - std::min(scaleA, scaleB);
    if (ml == 0)
        return makeDecimal(mh, scale, sh);

    if (ml <= kScaleLimit[size_t(diff)]) {
        const u128 scaled = ml * pow10(diff);
        u128 result;
        bool negative;
        if (sl == sh) {
            result = scaled + mh;
            negative = sl;
        } else if (scaled >= mh) {
            result = scaled - mh;
            negative = sl;
        } else {
            result = mh - scaled;
            negative = sh;
        }
        if (result <= kMaxMantissa)
            return makeDecimal(result, scale, negative);
        u128 m;
        int s;
        fitResult(Wide{result, 0}, scale, m, s);
        return makeDecimal(m, s, negative);
    }

    Wide scaled = wideTimesPow10(ml, diff);
    const Wide high{mh, 0};
    bool negative = sl;
    if (sl == sh) {
        scaled.add(high);
    } else if (high < scaled || high == scaled) {
        scaled.sub(high);
    } else {
        Wide r = high;
        r.sub(scaled);
        scaled = r;
        negative = sh;
    }
    u128 m;
    int s;
    fitResult(scaled, scale, m, s);
    return makeDecimal(m, s, negative);
}

} // namespace

Decimal operator+(const Decimal& a, const Decimal& b)
{
    return addSigned(a, b, false);
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    return addSigned(a, b, true);
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    const bool negative = a.isNegative() != b.isNegative();
    int scale = a.scale() + b.scale();
    const u128 ma = mantissaOf(a), mb = mantissaOf(b);
    constexpr u128 k32 = 0xFFFFFFFFu;
    if (ma <= k32 && mb <= k32) {
        quint64 p = quint64(ma) * quint64(mb);
        if (scale > Decimal::kMaxScale) {
            // Past 19 extra digits a 64-bit product rounds to nothing.
            if (scale > Decimal::kMaxScale + 19)
                return {};
            const quint64 power = quint64(pow10(scale - Decimal::kMaxScale));
            const quint64 rem = p % power;
            p /= power;
            const quint64 half = power / 2;
            if (rem > half || (rem == half && (p & 1) != 0))
                ++p;
            scale = Decimal::kMaxScale;
        }
        return makeDecimal(p, scale, negative);
    }
    const Wide product = Wide::mul(ma, mb);
    if (product.isZero())
        return {};
    if (product.fits96() && scale <= Decimal::kMaxScale)
        return makeDecimal(product.lo, scale, negative);
    u128 m;
    int s;
    fitResult(product, scale, m, s);
    return makeDecimal(m, s, negative);
}

Decimal operator/(const Decimal& a, const Decimal& b)
{
    const u128 den = mantissaOf(b);
    if (den == 0)
        throw DivideByZeroException(u"Attempted to divide by zero."_s);
    int scale = a.scale() - b.scale();
    const u128 num = mantissaOf(a);
    u128 q = num / den;
    u128 rem = num % den;
    bool unscale = false;
    for (;;) {
        int step;
        if (rem == 0) {
            if (scale >= 0)
                break;
            step = std::min(9, -scale);
        } else {
            unscale = true;
            if (scale == Decimal::kMaxScale || (step = searchScale(q, scale)) == 0) {
                const u128 twice = rem * 2;  // rem < 2^96: no overflow
                if (twice > den || (twice == den && (q & 1) != 0)) {
                    ++q;
                    if (q > kMaxMantissa)
                        scale = overflowUnscale(q, scale, true);
                }
                break;
            }
        }
        const u128 power = pow10(step);
        scale += step;
        if (q > kGrowLimit[size_t(step)])
            throwOverflow();
        q *= power;
        const u128 scaledRem = rem * power;  // < 2^96 * 10^9 < 2^128
        q += scaledRem / den;
        rem = scaledRem % den;
        if (q > kMaxMantissa) {
            scale = overflowUnscale(q, scale, rem != 0);
            break;
        }
    }
    if (unscale)
        stripTrailingZeros(q, scale);
    return makeDecimal(q, scale, a.isNegative() != b.isNegative());
}

Decimal operator%(const Decimal& a, const Decimal& b)
{
    if (b.isZero())
        throw DivideByZeroException(u"Attempted to divide by zero."_s);
    if (a.isZero())
        return a;
    const int c = Decimal::compare(a.abs(), b.abs());
    const int scale = std::max(a.scale(), b.scale());
    if (c == 0)
        return makeDecimal(0, scale, a.isNegative());
    if (c < 0)
        return a;
    // Both at the larger scale; the remainder is below |b| there, so it fits 96 bits.
    const Wide x = wideTimesPow10(mantissaOf(a), scale - a.scale());
    const Wide y = wideTimesPow10(mantissaOf(b), scale - b.scale());
    u128 r;
    if (x.hi == 0 && y.hi == 0) {
        r = x.lo % y.lo;
    } else {
        // y < 2^96 * 10^28 < 2^190; long division by shift and subtract.
        Wide rem{};
        for (int bit = 255; bit >= 0; --bit) {
            rem.hi = (rem.hi << 1) | (rem.lo >> 127);
            rem.lo <<= 1;
            const u128 word = bit >= 128 ? x.hi : x.lo;
            rem.lo |= (word >> (bit & 127)) & 1;
            if (!(rem < y))
                rem.sub(y);
        }
        r = rem.lo;
    }
    return makeDecimal(r, scale, a.isNegative());
}

// --- rounding ----------------------------------------------------------------------------

Decimal Decimal::round(int decimals, MidpointRounding mode) const
{
    if (decimals < 0 || decimals > kMaxScale)
        throw ArgumentOutOfRangeException(
            u"Decimal can only round to between 0 and 28 digits of precision."_s);
    if (m_scale <= decimals)
        return *this;
    u128 m = mantissaOf(*this);
    const int drop = m_scale - decimals;
    const u128 power = pow10(drop);
    const u128 rem = m % power;
    m /= power;
    bool up = false;
    switch (mode) {
    case MidpointRounding::ToEven:
        up = rem * 2 > power || (rem * 2 == power && (m & 1) != 0);
        break;
    case MidpointRounding::AwayFromZero:
        up = rem * 2 >= power;
        break;
    case MidpointRounding::ToZero:
        break;
    case MidpointRounding::Floor:
        up = rem != 0 && m_negative;
        break;
    case MidpointRounding::Ceiling:
        up = rem != 0 && !m_negative;
        break;
    }
    if (up)
        ++m;
    return makeDecimal(m, decimals, m_negative);
}

Decimal Decimal::floor() const
{
    return round(0, MidpointRounding::Floor);
}

Decimal Decimal::ceiling() const
{
    return round(0, MidpointRounding::Ceiling);
}

Decimal Decimal::truncate() const
{
    return round(0, MidpointRounding::ToZero);
}

Decimal Decimal::normalized() const noexcept
{
    u128 m = mantissaOf(*this);
    int scale = m_scale;
    stripTrailingZeros(m, scale);
    if (m == 0)
        scale = 0;
    return makeDecimal(m, scale, m_negative);
}

// --- conversions -------------------------------------------------------------------------

Decimal Decimal::fromDouble(double v)
{
    // 15 significant digits, as much as a double holds reliably.
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int exp = int((bits >> 52) & 0x7FF) - 1022;
    if (exp < -94)
        return {};  // rounds to zero even at scale 28
    if (exp > 96)
        throwOverflow();
    const bool negative = v < 0;
    double dbl = std::fabs(v);
    int power = 14 - ((exp * 19728) >> 16);
    if (power >= 0) {
        power = std::min(power, kMaxScale);
        dbl *= kDoublePow10[size_t(power)];
    } else if (power != -1 || dbl >= 1e15) {
        dbl /= kDoublePow10[size_t(-power)];
    } else {
        power = 0;
    }
    if (dbl < 1e14 && power < kMaxScale) {
        dbl *= 10;
        ++power;
    }
    quint64 mant = quint64(std::nearbyint(dbl));  // ties to even
    if (mant == 0)
        return {};
    if (power < 0) {
        const u128 m = u128(mant) * pow10(-power);
        if (m > kMaxMantissa)
            throwOverflow();
        return makeDecimal(m, 0, negative);
    }
    int lmax = std::min(power, 14);
    while (lmax > 0 && mant % 10 == 0) {
        mant /= 10;
        --power;
        --lmax;
    }
    return makeDecimal(mant, power, negative);
}

double Decimal::toDouble() const noexcept
{
    const double d = (double(m_lo) + double(m_hi) * 18446744073709551616.0) / kDoublePow10[m_scale];
    return m_negative ? -d : d;
}

namespace {

/// The integer part of d when it fits a signed integer of `bits` bits, else OverflowException
/// naming the .NET type.
qint64 wholePart(const Decimal& d, int bits, QStringView typeName)
{
    const u128 whole = mantissaOf(d) / pow10(d.scale());
    const u128 limit = u128(1) << (bits - 1);
    if (d.isNegative() ? whole > limit : whole >= limit)
        throw OverflowException(u"Value was either too large or too small for an "_s + typeName
                                + u'.');
    return d.isNegative() ? qint64(0ULL - quint64(whole)) : qint64(whole);
}

} // namespace

qint64 Decimal::toInt64() const
{
    return wholePart(*this, 64, u"Int64");
}

qint32 Decimal::toInt32() const
{
    return qint32(wholePart(*this, 32, u"Int32"));
}

// --- text --------------------------------------------------------------------------------

namespace {

template <typename Out>
void writeInvariant(const Decimal& d, Out&& put)
{
    char digits[40];
    const int n = mantissaDigits(mantissaOf(d), digits);
    const int scale = d.scale();
    if (d.isNegative() && !d.isZero())
        put('-');
    if (n <= scale) {
        put('0');
        put('.');
        for (int i = n; i < scale; ++i)
            put('0');
        for (int i = 0; i < n; ++i)
            put(digits[i]);
        return;
    }
    for (int i = 0; i < n - scale; ++i)
        put(digits[i]);
    if (scale > 0) {
        put('.');
        for (int i = n - scale; i < n; ++i)
            put(digits[i]);
    }
}

} // namespace

QString Decimal::toString() const
{
    QChar buf[64];
    int len = 0;
    writeInvariant(*this, [&](char c) { buf[len++] = QLatin1Char(c); });
    return QString(buf, len);
}

QString Decimal::toString(QStringView format) const
{
    return formatDecimal(*this, format);
}

void Decimal::appendTo(std::string& out) const
{
    writeInvariant(*this, [&](char c) { out.push_back(c); });
}

std::ostream& operator<<(std::ostream& out, const Decimal& d)
{
    std::string text;
    d.appendTo(text);
    return out << text;
}

QDebug operator<<(QDebug out, const Decimal& d)
{
    QDebugStateSaver saver(out);
    out.noquote() << d.toString();
    return out;
}

// --- parsing -----------------------------------------------------------------------------

namespace {

bool isBlankChar(char32_t c) noexcept
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

/// The significant digits of a number text, as the parser collects them.
struct DigitRun {
    static constexpr int kKeep = 40;
    char digits[kKeep];
    int count = 0;          // digits kept
    bool nonZeroTail = false;  // a non-zero digit past the kept ones
    int pointPos = 0;       // value = 0.d1d2d3... x 10^pointPos
};

/// Scans `text` with the allowed `styles` (the .NET number grammar for the invariant and
/// en-US cultures). On success fills `run` and `negative`.
template <typename Ch>
bool scanNumber(const Ch* p, const Ch* end, NumberStyles styles, DigitRun& run, bool& negative)
{
    auto at = [&](char c) { return p < end && *p == Ch(c); };
    const bool currency = hasStyle(styles, NumberStyles::AllowCurrencySymbol);
    auto isCurrency = [&] { return currency && p < end && char32_t(*p) == 0xA4; };
    auto skipBlanks = [&](NumberStyles allowed) {
        if (hasStyle(styles, allowed))
            while (p < end && isBlankChar(char32_t(*p)))
                ++p;
    };
    bool signSeen = false, parens = false, currencySeen = false;
    negative = false;
    // Sign, parenthesis and currency sign before or after the digits, in any order, with
    // blanks between them where allowed.
    auto takeAffixes = [&](bool before) {
        const NumberStyles white =
            before ? NumberStyles::AllowLeadingWhite : NumberStyles::AllowTrailingWhite;
        const NumberStyles sign =
            before ? NumberStyles::AllowLeadingSign : NumberStyles::AllowTrailingSign;
        skipBlanks(white);
        for (;;) {
            if (!signSeen && hasStyle(styles, sign) && (at('+') || at('-'))) {
                negative = *p == Ch('-');
                signSeen = true;
            } else if (before && !signSeen && hasStyle(styles, NumberStyles::AllowParentheses)
                       && at('(')) {
                negative = signSeen = parens = true;
            } else if (!before && parens && at(')')) {
                parens = false;
            } else if (!currencySeen && isCurrency()) {
                currencySeen = true;
            } else {
                break;
            }
            ++p;
            // Before the digits a blank may not follow a sign or '(' ("- 5" is refused)
            // unless a currency sign came too ("-¤ 5"); after the digits blanks go anywhere.
            if (!before || !signSeen || currencySeen)
                skipBlanks(white);
        }
    };
    takeAffixes(true);

    bool anyDigit = false, pointSeen = false;
    bool leading = true;     // still in leading zeros
    int integerDigits = 0;   // significant digits before the point
    int fractionZeros = 0;   // zeros after the point before the first significant digit
    for (; p < end; ++p) {
        const char32_t c = char32_t(*p);
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (leading && c == '0') {
                if (pointSeen)
                    ++fractionZeros;
                continue;
            }
            leading = false;
            if (run.count < DigitRun::kKeep)
                run.digits[run.count++] = char(c);
            else if (c != '0')
                run.nonZeroTail = true;
            if (!pointSeen)
                ++integerDigits;
        } else if (c == '.' && !pointSeen && hasStyle(styles, NumberStyles::AllowDecimalPoint)) {
            pointSeen = true;
        } else if (c == ',' && anyDigit && !pointSeen
                   && hasStyle(styles, NumberStyles::AllowThousands)) {
            continue;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    // Zeros after the point stay digits (they make the scale); a number without significant
    // digits keeps the count of its written decimals.
    run.pointPos = integerDigits > 0 ? integerDigits : -fractionZeros;

    if (hasStyle(styles, NumberStyles::AllowExponent) && (at('e') || at('E'))) {
        const Ch* save = p;
        ++p;
        bool expNegative = false;
        if (at('+') || at('-')) {
            expNegative = *p == Ch('-');
            ++p;
        }
        if (p < end && *p >= Ch('0') && *p <= Ch('9')) {
            int exp = 0;
            for (; p < end && *p >= Ch('0') && *p <= Ch('9'); ++p)
                if (exp < 100000)
                    exp = exp * 10 + int(*p - Ch('0'));
            run.pointPos += expNegative ? -exp : exp;
        } else {
            p = save;  // not an exponent after all
        }
    }

    takeAffixes(false);
    return p == end && !parens;
}

enum class BuildResult { Ok, Overflow };

/// Turns collected digits into a decimal: at most 28 decimals and 96 bits, the first digit
/// that does not fit decides the rounding (half to even, the rest of the digits as tie
/// breaker). Overflow when the whole part does not fit.
BuildResult buildDecimal(const DigitRun& run, bool negative, Decimal& out)
{
    if (run.count == 0) {
        out = makeDecimal(0, std::clamp(-run.pointPos, 0, Decimal::kMaxScale), negative);
        return BuildResult::Ok;
    }
    // Common case: at most 19 digits and 28 decimals, no rounding.
    if (run.count <= 19 && run.pointPos <= 19 && run.count - run.pointPos <= Decimal::kMaxScale
        && !run.nonZeroTail) {
        quint64 v = 0;
        for (int k = 0; k < run.count; ++k)
            v = v * 10 + quint64(run.digits[k] - '0');
        int scale = run.count - run.pointPos;
        if (scale < 0) {
            v *= quint64(pow10(-scale));
            scale = 0;
        }
        out = makeDecimal(v, scale, negative);
        return BuildResult::Ok;
    }
    int e = run.pointPos;
    if (e > 29)
        return BuildResult::Overflow;
    constexpr u128 kTenth = kMaxMantissa / 10;  // 7922816251426433759354395033, remainder 5
    u128 m = 0;
    int i = 0;
    auto digitAt = [&](int k) { return k < run.count ? run.digits[k] - '0' : -1; };
    // Take digits while the position is above 10^-28 and the mantissa still fits.
    while (e > -Decimal::kMaxScale || (e > 0)) {
        int d = digitAt(i);
        if (d < 0) {
            if (e <= 0)
                break;
            d = 0;  // whole-number zeros implied by the exponent
        }
        if (m > kTenth || (m == kTenth && d > 5))
            break;
        m = m * 10 + u128(d);
        --e;
        ++i;
    }
    const int next = digitAt(i);
    if (next >= 5) {
        bool up = true;
        if (next == 5 && (m & 1) == 0) {
            bool tail = run.nonZeroTail;
            for (int k = i + 1; k < run.count && !tail; ++k)
                tail = run.digits[k] != '0';
            up = tail;
        }
        if (up && ++m > kMaxMantissa) {
            m = kMaxMantissa / 10 + 1;
            ++e;
        }
    }
    if (e > 0)
        return BuildResult::Overflow;
    if (e <= -(Decimal::kMaxScale + 1)) {
        out = makeDecimal(0, Decimal::kMaxScale, negative);
        return BuildResult::Ok;
    }
    out = makeDecimal(m, -e, negative);
    return BuildResult::Ok;
}

template <typename Ch>
std::optional<Decimal> parseChars(const Ch* p, const Ch* end, NumberStyles styles,
                                  bool* overflow = nullptr) noexcept
{
    DigitRun run;
    bool negative = false;
    if (!scanNumber(p, end, styles, run, negative))
        return std::nullopt;
    Decimal d;
    if (buildDecimal(run, negative, d) == BuildResult::Overflow) {
        if (overflow)
            *overflow = true;
        return std::nullopt;
    }
    return d;
}

} // namespace

namespace {

/// The usual shape of prices and sizes on the wire: an optional '-', at most 19 digits
/// with at most one '.', nothing else. Returns false to leave other text to the full scanner.
template <typename Ch>
bool parsePlain(const Ch* p, const Ch* end, Decimal& out) noexcept
{
    const bool negative = p < end && *p == Ch('-');
    if (negative)
        ++p;
    if (end - p > 20 || p == end)
        return false;
    quint64 m = 0;
    int digits = 0;
    int decimals = -1;  // -1: no point yet
    for (; p < end; ++p) {
        const Ch c = *p;
        if (c >= Ch('0') && c <= Ch('9')) {
            m = m * 10 + quint64(c - Ch('0'));
            ++digits;
            if (decimals >= 0)
                ++decimals;
        } else if (c == Ch('.') && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 19)
        return false;
    out = makeDecimal(m, std::max(decimals, 0), negative);
    return true;
}

} // namespace

std::optional<Decimal> Decimal::tryParse(QStringView text) noexcept
{
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    Decimal d;
    if (parsePlain(p, p + text.size(), d))
        return d;
    return parseChars(p, p + text.size(), NumberStyles::Json);
}

std::optional<Decimal> Decimal::tryParse(std::string_view utf8) noexcept
{
    Decimal d;
    if (parsePlain(utf8.data(), utf8.data() + utf8.size(), d))
        return d;
    return parseChars(utf8.data(), utf8.data() + utf8.size(), NumberStyles::Json);
}

std::optional<Decimal> Decimal::tryParse(QStringView text, NumberStyles styles) noexcept
{
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    return parseChars(p, p + text.size(), styles);
}

std::optional<Decimal> Decimal::tryParse(std::string_view utf8, NumberStyles styles) noexcept
{
    return parseChars(utf8.data(), utf8.data() + utf8.size(), styles);
}

Decimal Decimal::parse(QStringView text)
{
    bool overflow = false;
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    if (auto d = parseChars(p, p + text.size(), NumberStyles::Json, &overflow))
        return *d;
    if (overflow)
        throwOverflow();
    throw FormatException(u"The input string '"_s + text.toString()
                          + u"' was not in a correct format."_s);
}

Decimal Decimal::parse(std::string_view utf8)
{
    return parse(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

} // namespace vexlane
