#include "DisplayText.h"

#include "base/format/Format.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr int kWholeFrom = 100;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlankOrSign(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'+' || c == u'-';
}

// Commas may only split the whole part into groups of three digits ("1,234,567"): one to
// three digits first, then ",ddd" groups, and nothing but digits around them.
bool commasGroupThousands(QStringView text)
{
    qsizetype point = text.indexOf(u'.');
    if (point < 0)
        point = text.size();
    if (text.indexOf(u',', point) >= 0)
        return false; // no groups in the fraction
    QStringView whole = text.first(point);
    while (!whole.isEmpty() && isBlankOrSign(whole.front()))
        whole = whole.sliced(1);
    while (!whole.isEmpty() && isBlankOrSign(whole.back()))
        whole.chop(1);
    const qsizetype first = whole.indexOf(u',');
    if (first < 1 || first > 3)
        return false;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const bool groupMark = i >= first && (i - first) % 4 == 0;
        if (groupMark ? whole[i] != u',' : !isDigit(whole[i]))
            return false;
    }
    return (whole.size() - first) % 4 == 0;
}

QString signedWith(const Decimal& amount, QStringView prefixPlus, QStringView prefixMinus)
{
    // The sign comes from the unrounded amount: -0.004 stays "-".
    QString text = (amount.sign() < 0 ? prefixMinus : prefixPlus).toString();
    text += formatDecimal(amount.abs(), u"0.00");
    return text;
}

} // namespace

QString sizeText(const Decimal& size)
{
    if (size.sign() <= 0)
        return QString();
    return formatDecimal(size, size < Decimal(kWholeFrom) ? u"0.##" : u"0");
}

QString depthText(const Decimal& size)
{
    if (size.sign() <= 0)
        return QString();
    return formatDecimal(size.ceiling(), u"0");
}

QString cardMoney(const Decimal& amount)
{
    return formatDecimal(amount, u"$0.##");
}

QString money(const Decimal& amount)
{
    return u"$"_s + formatDecimal(amount.abs(), u"0.00");
}

QString signedMoney(const Decimal& amount)
{
    return signedWith(amount, u"+$", u"-$");
}

QString signedPlain(const Decimal& amount)
{
    return signedWith(amount, u"+", u"-");
}

QString fixed2(const Decimal& amount)
{
    return formatDecimal(amount, u"0.00");
}

QString plainPrice(const Decimal& price)
{
    // Two decimals at least, then as many as a decimal can hold (28), trailing zeros dropped.
    return formatDecimal(price, u"0.00##########################");
}

QString compact(const Decimal& value)
{
    static const Decimal thousand(1000);
    static const Decimal million(1000000);
    if (value.sign() <= 0)
        return QString();
    if (value < thousand)
        return formatDecimal(value, u"0");
    if (value < million)
        return formatDecimal(value / thousand, u"0.#") + u'K';
    return formatDecimal(value / million, u"0.#") + u'M';
}

QString countedKey(QStringView key, std::initializer_list<qint64> counts)
{
    QString marks;
    bool anyOne = false;
    for (const qint64 count : counts) {
        anyOne = anyOne || count == 1;
        marks += count == 1 ? u'1' : u'N';
    }
    return anyOne ? key.toString() + u'_' + marks : key.toString();
}

std::optional<Decimal> parseTypedDecimal(QStringView text)
{
    // No price or stake comes near a trillion; below it, the products and sums the cards and
    // the ladder make of typed amounts (profit, liability, the hover's position) all fit.
    static const Decimal kTypedLimit(1'000'000'000'000LL);
    if (text.contains(u',') && !commasGroupThousands(text))
        return std::nullopt;
    const std::optional<Decimal> value = Decimal::tryParse(text, NumberStyles::Number);
    if (value && value->abs() >= kTypedLimit)
        return std::nullopt;
    return value;
}

} // namespace vexlane
