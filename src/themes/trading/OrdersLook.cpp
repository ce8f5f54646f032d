/*
 * Turns the state flags of order rows, the disclosure toggle and the total box into TradingLook
 * values, each built afresh from the defaults.
 */
#include "themes/trading/OrdersLook.h"

namespace vexlane::orderslook {

using namespace Qt::StringLiterals;

TradingLook text(bool side, bool buy, bool pnl, bool up)
{
    TradingLook look;
    if (side)
        look.foreground = buy ? u"Ladder.BackMatchedText"_s : u"Ladder.LayMatchedText"_s;
    // Must follow the side test, since it overwrites the foreground: side, buy and pnl without up
    // end as Ladder.CancelBg.
    if (pnl)
        look.foreground = up ? u"Ladder.GreenPos"_s : u"Ladder.CancelBg"_s;
    return look;
}

TradingLook disclose(bool hovered, bool checked)
{
    TradingLook look;
    look.opacity = hovered || checked ? 1 : 0.55;
    look.rotation = checked ? 90 : 0;
    return look;
}

TradingLook total(bool, bool)
{
    TradingLook look;
    look.border = u"SemiColorBorder"_s;
    look.borderWidth = 1;
    look.radius = 3;
    return look;
}

} // namespace vexlane::orderslook
