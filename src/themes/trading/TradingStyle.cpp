/*
 * Gives QML one object through which to ask for looks, keys and bar widths. Enum arguments arrive
 * as plain ints; the helpers below turn them into valid enum values or an empty place before the
 * call goes on to the look functions. The returned looks carry colour keys, which QML passes back
 * to brush() to get a colour. The object holds no data of its own, so the calls may come in any
 * order.
 */
#include "themes/trading/TradingStyle.h"

#include "themes/ThemeRegistry.h"
#include "themes/trading/BrushKeys.h"
#include "themes/trading/CardLook.h"
#include "themes/trading/LadderLook.h"
#include "themes/trading/OrdersLook.h"
#include "themes/trading/ToolbarLook.h"

namespace vexlane {

namespace {

// QML hands enums over as numbers: anything out of range takes the first value.
CardKind toKind(int kind)
{
    // Compares with the known values before casting, so a number such as 7 becomes Draft and never
    // an enum value without a name.
    return kind == int(CardKind::Own) || kind == int(CardKind::Fill) ? CardKind(kind)
                                                                     : CardKind::Draft;
}

CardSide toSide(int side)
{
    // Only the exact value of Lay selects Lay; a negative or too large number gives Back.
    return side == int(CardSide::Lay) ? CardSide::Lay : CardSide::Back;
}

// A negative kind: the part stands on no card.
std::optional<CardPlace> toPlace(int kind, int side)
{
    // Tested before toKind(), which would turn a negative number into Draft and so put the part on
    // a draft card. The side is ignored in this case.
    if (kind < 0)
        return std::nullopt;
    return CardPlace{toKind(kind), toSide(side)};
}

BandState toState(int state)
{
    // The range test relies on Live, Open and Shut standing next to each other in that order in
    // BandState. A new state placed after Shut would come out as None until the upper bound is
    // moved.
    return state >= int(BandState::Live) && state <= int(BandState::Shut) ? BandState(state)
                                                                          : BandState::None;
}

} // namespace

TradingStyle::TradingStyle(QObject* parent) : QObject(parent) {}

QColor TradingStyle::brush(const QString& key, ThemeVariant variant, const QColor& fallback) const
{
    // An empty key is how a look says that no colour is set, so it never reaches the registry. The
    // fallback serves this case only; a non-empty key gets whatever the registry returns.
    if (key.isEmpty())
        return fallback;
    return ThemeRegistry::instance().brushIn(key, variant);
}

TradingLook TradingStyle::cell(bool hovered) const
{
    return ladderlook::cell(hovered);
}

TradingLook TradingStyle::killButton(bool hovered, bool pressed) const
{
    return ladderlook::killButton(hovered, pressed);
}

TradingLook TradingStyle::betMarker(bool hovered, bool moving) const
{
    return ladderlook::betMarker(hovered, moving);
}

TradingLook TradingStyle::dropHighlight() const
{
    return ladderlook::dropHighlight();
}

TradingLook TradingStyle::gridCell(bool header) const
{
    return ladderlook::gridCell(header);
}

QString TradingStyle::cancelGlyph() const
{
    // The glyph is stored as a string view; toString() makes the owned QString that QML needs.
    return ladderlook::kCancelGlyph.toString();
}

TradingLook TradingStyle::card(int kind, int side, bool current, bool unaccepted) const
{
    return cardlook::card(toKind(kind), toSide(side), current, unaccepted);
}

TradingLook TradingStyle::field(int kind, int side) const
{
    return cardlook::field(toKind(kind), toSide(side));
}

TradingLook TradingStyle::figure(int kind, int side, bool enabled) const
{
    return cardlook::figure(toPlace(kind, side), enabled);
}

TradingLook TradingStyle::spin(int kind, int side, bool hovered, bool pressed) const
{
    return cardlook::spin(toPlace(kind, side), hovered, pressed);
}

TradingLook TradingStyle::edge(int side, bool hovered, bool pressed) const
{
    return cardlook::edge(toSide(side), hovered, pressed);
}

TradingLook TradingStyle::unit(int kind) const
{
    // The look takes a whole place but this call has no side to give, so Back fills the gap. A
    // negative kind still yields no place at all.
    return cardlook::unit(toPlace(kind, int(CardSide::Back)));
}

TradingLook TradingStyle::mark() const
{
    return cardlook::mark();
}

TradingLook TradingStyle::invalidField() const
{
    return cardlook::invalidField();
}

TradingLook TradingStyle::band(int state) const
{
    return toolbarlook::band(toState(state));
}

TradingLook TradingStyle::lamp(bool lit) const
{
    return toolbarlook::lamp(lit);
}

int TradingStyle::lampFadeMs() const
{
    return toolbarlook::kLampFadeMs;
}

TradingLook TradingStyle::modeButton(bool hovered) const
{
    return toolbarlook::modeButton(hovered);
}

TradingLook TradingStyle::stakeField() const
{
    return toolbarlook::stakeField();
}

QString TradingStyle::chevronKind(bool checked) const
{
    return toolbarlook::chevronKind(checked);
}

TradingLook TradingStyle::text(bool side, bool buy, bool pnl, bool up) const
{
    return orderslook::text(side, buy, pnl, up);
}

TradingLook TradingStyle::disclose(bool hovered, bool checked) const
{
    return orderslook::disclose(hovered, checked);
}

TradingLook TradingStyle::total(bool hovered, bool focused) const
{
    return orderslook::total(hovered, focused);
}

QString TradingStyle::cellSideKey(bool isGap, int side, bool isBest, bool hasSize) const
{
    // The side goes on as the raw number here, without the toSide() clamp that the card functions
    // use.
    return brushkeys::cellSideKey(isGap, side, isBest, hasSize).toString();
}

QString TradingStyle::backLayKey(bool isBack) const
{
    return brushkeys::backLayKey(isBack).toString();
}

QString TradingStyle::tradeRoleKey(bool isMaker) const
{
    return brushkeys::tradeRoleKey(isMaker).toString();
}

double TradingStyle::fractionWidth(double fraction, double width) const
{
    return brushkeys::fractionWidth(fraction, width);
}

} // namespace vexlane
