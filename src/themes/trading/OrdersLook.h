#pragma once

#include "themes/trading/TradingLook.h"

namespace vexlane {

/// The looks of the fill cards' captions and toggle and of the portfolio rows' texts.
namespace orderslook {

/// The colour classes of a row's text: `side` (lay) and `buy` (back) mark an order's side,
/// `pnl` a profit (red) and `up` a gain (green). A profit colour wins over a side colour;
/// `up` or `buy` alone change nothing (empty foreground: the text's own colour).
TradingLook text(bool side, bool buy, bool pnl, bool up);

/// The fill card's disclosure toggle: dimmed at rest, opaque under the pointer or when open,
/// its chevron a quarter turn clockwise when open; never any fill.
TradingLook disclose(bool hovered, bool checked);

/// The compact total box: a thin flat frame that keeps its colour under the pointer and on
/// focus, on a transparent ground.
TradingLook total(bool hovered, bool focused);

} // namespace orderslook
} // namespace vexlane
