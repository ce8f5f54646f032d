/*
 * Picks theme brush keys by a fixed precedence and sizes bars; the returned views refer to string
 * literals, so they stay valid.
 */
#include "themes/trading/BrushKeys.h"

#include <algorithm>

namespace vexlane::brushkeys {

QStringView cellSideKey(bool isGap, int side, bool isBest, bool hasSize)
{
    if (isGap)
        return u"Cell.Gap";
    if (side != 0) {
        if (isBest)
            return u"Cell.LayBest";
        return hasSize ? u"Cell.Lay" : u"Cell.LayEmpty";
    }
    if (isBest)
        return u"Cell.BackBest";
    return hasSize ? u"Cell.Back" : u"Cell.BackEmpty";
}

QStringView backLayKey(bool isBack)
{
    return isBack ? u"Draft.Back" : u"Draft.Lay";
}

QStringView tradeRoleKey(bool isMaker)
{
    return isMaker ? u"Trade.Maker" : u"Trade.Taker";
}

double fractionWidth(double fraction, double width)
{
    // Written so that a NaN on either side fails the test and gives 0.
    if (!(fraction > 0) || !(width > 0))
        return 0;
    // A fraction above 1 fills the bar: 1.5 of 200 would be 300 and gives 200, while 0.25 gives
    // 50.
    return std::min(fraction * width, width);
}

} // namespace vexlane::brushkeys
