/*
 * Builds the ladder's looks: each function starts from a default TradingLook and sets only what
 * its part and state need, so nothing is remembered between calls. Colours leave as theme keys,
 * not as resolved colours.
 */
#include "themes/trading/LadderLook.h"

namespace vexlane::ladderlook {

using namespace Qt::StringLiterals;

TradingLook cell(bool hovered)
{
    TradingLook look;
    look.borderWidth = 1;
    if (hovered)
        look.border = u"Icon.On"_s;
    return look;
}

TradingLook killButton(bool, bool)
{
    // No state changes anything: the base button's hover and pressed fills are overruled.
    return {};
}

TradingLook betMarker(bool hovered, bool moving)
{
    TradingLook look;
    look.borderWidth = 1;
    look.radius = 2;
    look.verticalMargin = 1;
    look.border = hovered ? u"Bet.FrameHot"_s : u"Bet.Frame"_s;
    // Dragging changes only the opacity, independent of the frame colour: hovered and moving
    // together give Bet.FrameHot at 0.45.
    if (moving)
        look.opacity = 0.45;
    return look;
}

TradingLook dropHighlight()
{
    TradingLook look;
    look.background = u"Ladder.CellHover"_s;
    look.border = u"Ladder.GreenPos"_s;
    look.borderWidth = 1;
    return look;
}

TradingLook gridCell(bool header)
{
    TradingLook look;
    look.border = u"Ladder.GridLine"_s;
    look.borderWidth = 1;
    look.height = header ? 26 : 20;
    return look;
}

} // namespace vexlane::ladderlook
