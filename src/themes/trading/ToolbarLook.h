#pragma once

#include <QString>

#include "themes/trading/TradingLook.h"

namespace vexlane {

/// The looks of the ladder window's chrome: the market state band and status lamp of a
/// ladder tab, and the toolbar of the orders and trades strip.
namespace toolbarlook {

/// The state band and its text: live, before the off and not trading each have their ground
/// and text colour; without a state the band keeps no ground and the text its own colour.
TradingLook band(BandState state);

/// The status lamp (its fill is `background`): dimmed grey while off, full green while on.
TradingLook lamp(bool lit);

/// How long the lamp takes to fade between its two opacities, in milliseconds.
inline constexpr int kLampFadeMs = 180;

/// A stake-mode, keep-in-play or cancel-unmatched button: a light fill under the pointer.
TradingLook modeButton(bool hovered);

/// The frame of the toolbar's stake field (a figure field in the toolbar's colours).
TradingLook stakeField();

/// The line icon of the presets chevron: down while the presets are hidden, up while shown.
QString chevronKind(bool checked);

} // namespace toolbarlook
} // namespace vexlane
