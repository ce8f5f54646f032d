/*
 * Maps style classes and interaction flags to theme keys; it keeps no state and looks up no theme
 * colour itself. A resolver that takes a panel flag applies its rule only when that flag is set,
 * and returns an empty key or a zero radius when no rule matches. Market states are resolved apart
 * from the classes, to a brush that holds either a fixed colour or a key.
 */
#include "themes/market/MarketLook.h"

namespace vexlane {

using namespace Qt::StringLiterals;

qreal balanceBlurRadius(bool hidden, bool insideMainView)
{
    return hidden && insideMainView ? 12 : 0;
}

QString onIconColour(const QStringList& classes, bool insideMainView)
{
    return insideMainView && classes.contains(u"on"_s) ? u"SemiColorWarning"_s : QString();
}

QString statusDotFill(const QStringList& classes, bool insideMainView)
{
    // "up" counts only together with "pos": {"up"} alone gives an empty key, {"pos", "up"} gives
    // Ladder.GreenPos.
    if (!insideMainView || !classes.contains(u"pos"_s))
        return {};
    // The rule for "pos" and "up" together is declared after the one for "pos".
    return classes.contains(u"up"_s) ? u"Ladder.GreenPos"_s : u"Ladder.CancelBg"_s;
}

QString searchBoxBorder(bool hovered, bool focused, bool focusWithin, bool insideMarketsPanel)
{
    return insideMarketsPanel && (hovered || focused || focusWithin) ? u"SemiColorWarning"_s
                                                                     : QString();
}

QString searchBoxCaret(bool focused, bool insideMarketsPanel)
{
    return insideMarketsPanel && focused ? u"SemiColorWarning"_s : QString();
}

QString dateIconColour(const QStringList& classes, bool insideMarketsPanel)
{
    if (!insideMarketsPanel || !classes.contains(u"dateIcon"_s))
        return {};
    return classes.contains(u"live"_s) ? u"SemiColorSuccess"_s : u"SemiColorWarning"_s;
}

QString liveTextColour(const QStringList& classes, bool insideMarketsPanel)
{
    return insideMarketsPanel && classes.contains(u"live"_s) ? u"SemiColorSuccess"_s : QString();
}

QString treeExpanderColour(bool live, bool insideMarketsPanel)
{
    return insideMarketsPanel && live ? u"Ladder.GreenPos"_s : QString();
}

QString typeTextFontSize(const QStringList& classes, bool insideMarketsPanel)
{
    return insideMarketsPanel && classes.contains(u"type"_s) ? u"FontSizeNormal"_s : QString();
}

StateBrush stateColor(int state, bool inPlay)
{
    switch (state) {
    case 0:
        return {QColor(0xD1, 0x3B, 0x3B), {}};
    case 1:
        // MarketLooks::stateColor prefers a non-empty key to the colour, so state 1 out of play is
        // drawn with the theme brush and the transparent colour here is not used.
        return inPlay ? StateBrush{QColor(0x2E, 0xA0, 0x43), {}}
                      : StateBrush{QColor(Qt::transparent), u"Ladder.PriceText"_s};
    case 2:
        return {QColor(0xE0, 0xA8, 0x0F), {}};
    default:
        return {};
    }
}

} // namespace vexlane
