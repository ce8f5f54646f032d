#pragma once

#include <QStringView>

namespace vexlane {

/// Which theme brush a value of the market windows is drawn with, and the width of a bar
/// for a fraction. The keys are looked up by the caller (`ThemeRegistry::color` in C++,
/// `TradingStyle.brush` in QML), so a variant switch recolours at the next lookup.
namespace brushkeys {

/// The ground of a depth-grid price cell: "Cell.Gap" for a gap on either side; otherwise on
/// the back side (0) "Cell.BackBest" for the best price (with or without size), "Cell.Back"
/// with a size, "Cell.BackEmpty" without; any other side takes the lay keys alike.
QStringView cellSideKey(bool isGap, int side, bool isBest, bool hasSize);

/// The band of a draft: "Draft.Back" or "Draft.Lay".
QStringView backLayKey(bool isBack);

/// The frame of a fill card: "Trade.Maker" when the user's order rested, else "Trade.Taker".
QStringView tradeRoleKey(bool isMaker);

/// The width of a bar showing `fraction` of `width`, capped at `width`; 0 when either is not
/// above 0 (or not a number).
double fractionWidth(double fraction, double width);

} // namespace brushkeys
} // namespace vexlane
