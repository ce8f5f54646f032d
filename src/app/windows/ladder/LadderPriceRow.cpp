/*
 * Turns new values of a rung into texts ready to show and into the mask of roles a view has to
 * read again. A setter compares first and answers 0 for an equal value, so nothing is formatted
 * then; otherwise it stores the value, refreshes the texts and keys kept for it and returns their
 * bits. The own-order setters share one badge and refresh it through ownChanged(). listRoles()
 * hands the values to the views on reading.
 */
#include "app/windows/ladder/LadderPriceRow.h"

#include "app/format/DisplayText.h"
#include "base/SetIfChanged.h"

namespace vexlane {

namespace {

using Row = LadderPriceRow;

// The badge shows one order picked from both sides, so a change on either side can alter its
// presence, text and brush. With a lay order of 3 on the badge, a back order of 5 turns it to 5 in
// the back brush.
constexpr Row::RoleMask kBackOrder = Row::bit(Row::HasOwnBackRole) | Row::bit(Row::BetTextRole) |
                                     Row::bit(Row::HasBetRole) | Row::bit(Row::BetBrushKeyRole);
constexpr Row::RoleMask kLayOrder = Row::bit(Row::HasOwnLayRole) | Row::bit(Row::BetTextRole) |
                                    Row::bit(Row::HasBetRole) | Row::bit(Row::BetBrushKeyRole);

/// depthText() written into `text` in place: a book redraw reformats hundreds of these, and
/// the row's text keeps its buffer from change to change (unless a view still shares it).
void writeDepth(QString& text, const Decimal& size)
{
    // A negative size is treated like 0 and leaves the text empty.
    if (size.sign() <= 0) {
        text.resize(0);
        return;
    }
    // Rounding up keeps a small depth visible: 0.3 prints as 1, 12.01 as 13.
    const Decimal whole = size.ceiling(); // scale 0
    // Below this bound a number has at most 18 digits, which fit the buffer, and the low 64 bits
    // hold all of it. Anything larger goes through depthText().
    constexpr quint64 kFast = 1'000'000'000'000'000'000ULL;
    if (whole.mantissaHigh32() != 0 || whole.mantissaLow64() >= kFast) {
        text = depthText(size);
        return;
    }
    char16_t digits[20];
    int count = 0;
    // The digits come out last first, 120 as 0, 2, 1, and are turned round below.
    for (quint64 n = whole.mantissaLow64(); n != 0 || count == 0; n /= 10)
        digits[count++] = char16_t(u'0' + n % 10);
    // Resize before taking the pointer, as it can move the buffer. The non-const data() detaches,
    // so a copy held elsewhere keeps its old text.
    text.resize(count);
    QChar* out = text.data();
    for (int i = 0; i < count; ++i)
        out[i] = QChar(digits[count - 1 - i]);
}

QVariant text(const QString& value)
{
    return QVariant(value);
}

// Only for text that outlives every reader: the variant points at the characters of `value`, and a
// view of a temporary string would be left dangling.
QVariant key(QStringView value)
{
    // The keys are string literals: the text is shared, not copied.
    return QVariant(QString::fromRawData(value.data(), value.size()));
}

} // namespace

// Presence and text are announced together without comparing them: 7.2 to 7.9 leaves "8" in place,
// yet both roles are returned.
Row::RoleMask LadderPriceRow::setBackSize(const Decimal& value)
{
    if (!setIfChanged(m_backSize, value))
        return 0;
    writeDepth(m_backSizeText, value);
    return bit(HasBackRole) | bit(BackSizeTextRole);
}

Row::RoleMask LadderPriceRow::setLaySize(const Decimal& value)
{
    if (!setIfChanged(m_laySize, value))
        return 0;
    writeDepth(m_laySizeText, value);
    return bit(HasLayRole) | bit(LaySizeTextRole);
}

// The bar is not derived from the size, so a caller that changes the size has to set the bar
// itself.
Row::RoleMask LadderPriceRow::setBackBar(double value)
{
    return setIfChanged(m_backBar, value) ? bit(BackBarRole) : 0;
}

Row::RoleMask LadderPriceRow::setLayBar(double value)
{
    return setIfChanged(m_layBar, value) ? bit(LayBarRole) : 0;
}

// Call it after the new value is stored, because bet() and hasOwnBack() read the members. Amount
// and id arrive through separate setters: a back amount of 5 without an id still leaves the lay
// amount on the badge, and the id then brings up the 5.
Row::RoleMask LadderPriceRow::ownChanged(RoleMask roles)
{
    m_betText = sizeText(bet());
    m_betBrushKey = brushkeys::backLayKey(hasOwnBack());
    return roles;
}

Row::RoleMask LadderPriceRow::setOwnBack(const Decimal& value)
{
    return setIfChanged(m_ownBack, value) ? ownChanged(kBackOrder) : 0;
}

// While a back order holds the badge, its text and key come out the same, but their roles are
// announced all the same.
Row::RoleMask LadderPriceRow::setOwnLay(const Decimal& value)
{
    return setIfChanged(m_ownLay, value) ? ownChanged(kLayOrder) : 0;
}

// Clearing the id takes the back order off the badge although its amount stays stored; a lay order
// then takes its place.
Row::RoleMask LadderPriceRow::setOwnBackOrderId(const std::optional<QString>& value)
{
    return setIfChanged(m_ownBackOrderId, value) ? ownChanged(kBackOrder) : 0;
}

Row::RoleMask LadderPriceRow::setOwnLayOrderId(const std::optional<QString>& value)
{
    return setIfChanged(m_ownLayOrderId, value) ? ownChanged(kLayOrder) : 0;
}

Row::RoleMask LadderPriceRow::setIsLastTraded(bool value)
{
    return setIfChanged(m_isLastTraded, value) ? bit(IsLastTradedRole) : 0;
}

Row::RoleMask LadderPriceRow::setIsDropTarget(bool value)
{
    return setIfChanged(m_isDropTarget, value) ? bit(IsDropTargetRole) : 0;
}

Row::RoleMask LadderPriceRow::setIsMoving(bool value)
{
    return setIfChanged(m_isMoving, value) ? bit(IsMovingRole) : 0;
}

// Uses sizeText(), not writeDepth(): matched amounts keep decimals instead of being rounded up.
Row::RoleMask LadderPriceRow::setBackMatched(const Decimal& value)
{
    if (!setIfChanged(m_backMatched, value))
        return 0;
    m_backMatchedText = sizeText(value);
    return bit(HasBackMatchedRole) | bit(BackMatchedTextRole);
}

Row::RoleMask LadderPriceRow::setLayMatched(const Decimal& value)
{
    if (!setIfChanged(m_layMatched, value))
        return 0;
    m_layMatchedText = sizeText(value);
    return bit(HasLayMatchedRole) | bit(LayMatchedTextRole);
}

// No presence role goes with the traded volume; at 0 the empty text is the only sign.
Row::RoleMask LadderPriceRow::setTraded(const Decimal& value)
{
    if (!setIfChanged(m_traded, value))
        return 0;
    writeDepth(m_tradedText, value);
    return bit(TradedTextRole);
}

Row::RoleMask LadderPriceRow::setTradedBar(double value)
{
    return setIfChanged(m_tradedBar, value) ? bit(TradedBarRole) : 0;
}

// No value and 0 differ: without a value the text is empty and hasGreen is false, while 0 prints
// with two decimals. Both take the positive brush.
Row::RoleMask LadderPriceRow::setGreen(const std::optional<Decimal>& value)
{
    if (!setIfChanged(m_green, value))
        return 0;
    m_greenText = value ? fixed2(*value) : QString();
    m_greenBrushKey = profitBrushKey(value && value->sign() < 0);
    return bit(HasGreenRole) | bit(GreenBrushKeyRole) | bit(GreenTextRole);
}

// A new entry needs its enumerator at the same place in Role, or the bits returned by the setters
// would announce another role.
QList<ListRole<LadderPriceRow>> LadderPriceRow::listRoles()
{
    // In Role order: a role's number is its position here.
    return {
        {"label", [](const Row& r) { return text(r.m_label); }},
        {"backSizeText", [](const Row& r) { return text(r.m_backSizeText); }},
        {"laySizeText", [](const Row& r) { return text(r.m_laySizeText); }},
        {"backBar", [](const Row& r) { return QVariant(r.m_backBar); }},
        {"layBar", [](const Row& r) { return QVariant(r.m_layBar); }},
        {"hasBack", [](const Row& r) { return QVariant(r.hasBack()); }},
        {"hasLay", [](const Row& r) { return QVariant(r.hasLay()); }},
        {"hasOwnBack", [](const Row& r) { return QVariant(r.hasOwnBack()); }},
        {"hasOwnLay", [](const Row& r) { return QVariant(r.hasOwnLay()); }},
        {"hasBet", [](const Row& r) { return QVariant(r.hasBet()); }},
        {"betText", [](const Row& r) { return text(r.m_betText); }},
        {"betBrushKey", [](const Row& r) { return key(r.m_betBrushKey); }},
        {"isLastTraded", [](const Row& r) { return QVariant(r.m_isLastTraded); }},
        {"isDropTarget", [](const Row& r) { return QVariant(r.m_isDropTarget); }},
        {"isMoving", [](const Row& r) { return QVariant(r.m_isMoving); }},
        {"backMatchedText", [](const Row& r) { return text(r.m_backMatchedText); }},
        {"layMatchedText", [](const Row& r) { return text(r.m_layMatchedText); }},
        {"hasBackMatched", [](const Row& r) { return QVariant(r.hasBackMatched()); }},
        {"hasLayMatched", [](const Row& r) { return QVariant(r.hasLayMatched()); }},
        {"tradedText", [](const Row& r) { return text(r.m_tradedText); }},
        {"tradedBar", [](const Row& r) { return QVariant(r.m_tradedBar); }},
        {"hasGreen", [](const Row& r) { return QVariant(r.hasGreen()); }},
        {"greenText", [](const Row& r) { return text(r.m_greenText); }},
        {"greenBrushKey", [](const Row& r) { return key(r.m_greenBrushKey); }},
    };
}

} // namespace vexlane
