/*
 * Builds the looks of cards and of the controls on them as plain values: theme keys, sizes and
 * offsets. Each look starts as a default TradingLook and gets only the members a rule applies to,
 * so the others keep the struct's defaults. Keys that depend on the side come mostly from three
 * small helpers, and step and edge buttons on a card share button(). Controls that may stand
 * outside a card take an optional place and have a rule for its absence.
 */
#include "themes/trading/CardLook.h"

namespace vexlane::cardlook {

using namespace Qt::StringLiterals;

namespace {

QString sideText(CardSide side)
{
    return side == CardSide::Back ? u"Ladder.BackText"_s : u"Ladder.LayText"_s;
}

QString sideColumn(CardSide side)
{
    return side == CardSide::Back ? u"Ladder.BackCol"_s : u"Ladder.LayCol"_s;
}

QString sideBest(CardSide side)
{
    return side == CardSide::Back ? u"Cell.BackBest"_s : u"Cell.LayBest"_s;
}

// Step and edge buttons: hover and press take the accent, hover also the best-cell fill.
TradingLook button(CardSide side, bool hovered, bool pressed, qreal height)
{
    TradingLook look;
    look.height = height;
    // A press without hover takes the accent but leaves the background unset.
    look.foreground = hovered || pressed ? u"Icon.On"_s : u"Draft.Text"_s;
    if (hovered)
        look.background = sideBest(side);
    return look;
}

} // namespace

TradingLook card(CardKind kind, CardSide side, bool current, bool unaccepted)
{
    TradingLook look;
    if (kind == CardKind::Draft)
        look.background = side == CardSide::Back ? u"Draft.Back"_s : u"Draft.Lay"_s;
    else
        look.background = sideColumn(side);
    // Unaccepted outranks current: a card that is both gets Ladder.GreenPos, and one that is
    // neither keeps the default border.
    if (unaccepted)
        look.border = u"Ladder.GreenPos"_s;
    else if (current)
        look.border = u"Ladder.Pending"_s;
    return look;
}

TradingLook field(CardKind kind, CardSide side)
{
    TradingLook look;
    look.background = sideColumn(side);
    look.border = sideBest(side);
    look.borderWidth = 1;
    look.radius = 3;
    look.height = 18;
    if (kind == CardKind::Fill) {
        look.height = 16;
        look.verticalMargin = 1;
        look.horizontalPadding = 1;
    }
    return look;
}

TradingLook figure(std::optional<CardPlace> card, bool enabled)
{
    TradingLook look;
    // The side's text colour is for a disabled figure on a card; without a card, `enabled` makes
    // no difference.
    look.foreground = card && !enabled ? sideText(card->side) : u"Draft.Text"_s;
    if (card && card->kind == CardKind::Fill)
        look.shift = 1;
    else
        look.topPadding = 2;
    return look;
}

TradingLook spin(std::optional<CardPlace> card, bool hovered, bool pressed)
{
    if (card)
        return button(card->side, hovered, pressed, 8);
    TradingLook look;
    look.height = 8;
    look.foreground = u"Draft.Text"_s;
    // Press is tested first, since a pressed button is usually hovered too and would otherwise
    // show SemiColorFill1.
    if (pressed)
        look.background = u"SemiColorFill2"_s;
    else if (hovered)
        look.background = u"SemiColorFill1"_s;
    return look;
}

TradingLook edge(CardSide side, bool hovered, bool pressed)
{
    return button(side, hovered, pressed, 18);
}

TradingLook unit(std::optional<CardPlace> card)
{
    TradingLook look;
    look.foreground = u"Draft.Text"_s;
    look.opacity = 0.7;
    // A missing card counts like a card of another kind than Fill: both get the margin of 1.
    look.leftMargin = card && card->kind == CardKind::Fill ? 0 : 1;
    return look;
}

TradingLook mark()
{
    TradingLook look;
    look.foreground = u"Draft.Text"_s;
    look.shift = 1;
    return look;
}

TradingLook invalidField()
{
    TradingLook look;
    look.border = u"Ladder.GreenNeg"_s;
    look.foreground = u"Ladder.GreenNeg"_s;
    look.borderWidth = 1;
    look.radius = 3;
    look.height = 4;
    return look;
}

} // namespace vexlane::cardlook
