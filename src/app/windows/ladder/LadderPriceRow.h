#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

#include "app/mvvm/ObjectListModel.h"
#include "base/Decimal.h"
#include "themes/trading/BrushKeys.h"

namespace vexlane {

/// The brush of a profit figure of the ladder: "Ladder.GreenNeg" below 0, else
/// "Ladder.GreenPos" (0 counts as a profit).
constexpr QStringView profitBrushKey(bool belowZero)
{
    return belowZero ? u"Ladder.GreenNeg" : u"Ladder.GreenPos";
}

/// One rung of an outcome's ladder column: a tick of the market's tick ladder with the book
/// on both sides, the user's working and matched amounts, the traded volume and the green-up
/// value at that price, and the passing marks (last traded, drag target, dragged order).
///
/// A plain value held by LadderRows. Each setter stores a different value (decimals by
/// value, doubles with NaN equal to NaN, optional values by presence and value), formats the
/// texts that follow from it once, and answers the roles to announce: its own and those of
/// the derived values that go with it; 0 when nothing changed. The derived values are
/// computed on reading, except the texts and brush keys, which are kept.
struct LadderPriceRow {
    using RoleMask = ObjectListModelBase::RoleMask;

    /// The roles in listRoles() order; a role's bit is ObjectListModelBase::roleBit(role).
    enum Role {
        LabelRole,
        BackSizeTextRole,
        LaySizeTextRole,
        BackBarRole,
        LayBarRole,
        HasBackRole,
        HasLayRole,
        HasOwnBackRole,
        HasOwnLayRole,
        HasBetRole,
        BetTextRole,
        BetBrushKeyRole,
        IsLastTradedRole,
        IsDropTargetRole,
        IsMovingRole,
        BackMatchedTextRole,
        LayMatchedTextRole,
        HasBackMatchedRole,
        HasLayMatchedRole,
        TradedTextRole,
        TradedBarRole,
        HasGreenRole,
        GreenTextRole,
        GreenBrushKeyRole,
        RoleCount
    };
    static constexpr RoleMask bit(Role role) { return ObjectListModelBase::roleBit(role); }

    LadderPriceRow() = default;
    LadderPriceRow(const Decimal& price, QString label) : m_price(price), m_label(std::move(label))
    {
    }

    // --- fixed at creation ----------------------------------------------------------------
    const Decimal& price() const { return m_price; }
    /// The price as the ladder prints it ("1.01", "4.1", "5.0", "21").
    const QString& label() const { return m_label; }

    // --- values ---------------------------------------------------------------------------
    const Decimal& backSize() const { return m_backSize; }
    const Decimal& laySize() const { return m_laySize; }
    double backBar() const { return m_backBar; }
    double layBar() const { return m_layBar; }
    const Decimal& ownBack() const { return m_ownBack; }
    const Decimal& ownLay() const { return m_ownLay; }
    const std::optional<QString>& ownBackOrderId() const { return m_ownBackOrderId; }
    const std::optional<QString>& ownLayOrderId() const { return m_ownLayOrderId; }
    bool isLastTraded() const { return m_isLastTraded; }
    bool isDropTarget() const { return m_isDropTarget; }
    bool isMoving() const { return m_isMoving; }
    const Decimal& backMatched() const { return m_backMatched; }
    const Decimal& layMatched() const { return m_layMatched; }
    const Decimal& traded() const { return m_traded; }
    double tradedBar() const { return m_tradedBar; }
    const std::optional<Decimal>& green() const { return m_green; }

    RoleMask setBackSize(const Decimal& value);
    RoleMask setLaySize(const Decimal& value);
    RoleMask setBackBar(double value);
    RoleMask setLayBar(double value);
    RoleMask setOwnBack(const Decimal& value);
    RoleMask setOwnLay(const Decimal& value);
    RoleMask setOwnBackOrderId(const std::optional<QString>& value);
    RoleMask setOwnLayOrderId(const std::optional<QString>& value);
    RoleMask setIsLastTraded(bool value);
    RoleMask setIsDropTarget(bool value);
    RoleMask setIsMoving(bool value);
    RoleMask setBackMatched(const Decimal& value);
    RoleMask setLayMatched(const Decimal& value);
    RoleMask setTraded(const Decimal& value);
    RoleMask setTradedBar(double value);
    RoleMask setGreen(const std::optional<Decimal>& value);

    // --- derived --------------------------------------------------------------------------
    bool hasBack() const { return m_backSize.sign() > 0; }
    bool hasLay() const { return m_laySize.sign() > 0; }
    bool hasOwnBack() const { return m_ownBack.sign() > 0 && m_ownBackOrderId.has_value(); }
    bool hasOwnLay() const { return m_ownLay.sign() > 0 && m_ownLayOrderId.has_value(); }
    bool hasBet() const { return hasOwnBack() || hasOwnLay(); }
    /// The amount on the own-order badge: the back order's when there is one, else the lay's.
    const Decimal& bet() const { return hasOwnBack() ? m_ownBack : m_ownLay; }
    bool hasBackMatched() const { return m_backMatched.sign() > 0; }
    bool hasLayMatched() const { return m_layMatched.sign() > 0; }
    bool hasGreen() const { return m_green.has_value(); }
    /// The id of the rung's own order: the back order's when there is one, else the lay's.
    const std::optional<QString>& betOrderId() const
    {
        return hasOwnBack() ? m_ownBackOrderId : m_ownLayOrderId;
    }

    // --- texts and keys, formatted when their value changes --------------------------------
    /// Book depths rounded up to whole numbers; empty at 0.
    const QString& backSizeText() const { return m_backSizeText; }
    const QString& laySizeText() const { return m_laySizeText; }
    /// The badge amount, matched amounts: up to two decimals below 100; empty at 0.
    const QString& betText() const { return m_betText; }
    const QString& backMatchedText() const { return m_backMatchedText; }
    const QString& layMatchedText() const { return m_layMatchedText; }
    /// Traded volume rounded up to a whole number; empty at 0.
    const QString& tradedText() const { return m_tradedText; }
    /// The green-up value with two decimals; empty without one.
    const QString& greenText() const { return m_greenText; }
    /// "Draft.Back" when the rung has an own back order, else "Draft.Lay".
    QStringView betBrushKey() const { return m_betBrushKey; }
    /// "Ladder.GreenNeg" below 0, else "Ladder.GreenPos" (also without a value).
    QStringView greenBrushKey() const { return m_greenBrushKey; }

    static QList<ListRole<LadderPriceRow>> listRoles();

private:
    RoleMask ownChanged(RoleMask own);

    Decimal m_price;
    QString m_label;
    Decimal m_backSize;
    Decimal m_laySize;
    double m_backBar = 0;
    double m_layBar = 0;
    Decimal m_ownBack;
    Decimal m_ownLay;
    std::optional<QString> m_ownBackOrderId;
    std::optional<QString> m_ownLayOrderId;
    bool m_isLastTraded = false;
    bool m_isDropTarget = false;
    bool m_isMoving = false;
    Decimal m_backMatched;
    Decimal m_layMatched;
    Decimal m_traded;
    double m_tradedBar = 0;
    std::optional<Decimal> m_green;

    QString m_backSizeText;
    QString m_laySizeText;
    QString m_betText;
    QString m_backMatchedText;
    QString m_layMatchedText;
    QString m_tradedText;
    QString m_greenText;
    QStringView m_betBrushKey = brushkeys::backLayKey(false);
    QStringView m_greenBrushKey = profitBrushKey(false);
};

} // namespace vexlane
