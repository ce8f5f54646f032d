/*
 * Maps the state of the ladder window's band, lamp, toolbar buttons and stake field to theme keys
 * and sizes, and picks the icon name for the presets chevron. The functions share no state and
 * leave untouched fields at the TradingLook defaults.
 */
#include "themes/trading/ToolbarLook.h"

namespace vexlane::toolbarlook {

using namespace Qt::StringLiterals;

TradingLook band(BandState state)
{
    TradingLook look;
    switch (state) {
    case BandState::Live:
        look.background = u"Ladder.LiveBg"_s;
        look.foreground = u"Ladder.LiveText"_s;
        break;
    case BandState::Open:
        look.background = u"Ladder.OpenBg"_s;
        look.foreground = u"Ladder.OpenText"_s;
        break;
    case BandState::Shut:
        look.background = u"Ladder.ShutBg"_s;
        look.foreground = u"Ladder.ShutText"_s;
        break;
    // Leaves both keys empty, which the component reads as a transparent ground and its own text
    // colour.
    case BandState::None:
        break;
    }
    return look;
}

TradingLook lamp(bool lit)
{
    TradingLook look;
    look.background = lit ? u"Ladder.GreenPos"_s : u"SemiColorBackground4"_s;
    // Colour and opacity change together, so a lamp going off takes the grey key while its opacity
    // target drops from 1 to 0.45.
    look.opacity = lit ? 1 : 0.45;
    return look;
}

TradingLook modeButton(bool hovered)
{
    TradingLook look;
    if (hovered)
        look.background = u"SemiColorFill1"_s;
    return look;
}

TradingLook stakeField()
{
    TradingLook look;
    look.background = u"SemiColorBackground2"_s;
    look.border = u"SemiColorBackground4"_s;
    // The frame is also a figure field: 1 pixel wide, radius 3, 18 high.
    look.borderWidth = 1;
    look.radius = 3;
    look.height = 18;
    return look;
}

QString chevronKind(bool checked)
{
    return checked ? u"ChevronUp"_s : u"ChevronDown"_s;
}

} // namespace vexlane::toolbarlook
