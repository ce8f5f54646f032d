#pragma once

#include <QStringView>

#include "themes/trading/TradingLook.h"

namespace vexlane {

/// The looks of the ladder grid: its clickable cells, own-bet markers with their cancel
/// buttons, the drop highlight of a dragged bet, and the table's cells and headers.
namespace ladderlook {

/// A back, lay or green-up cell of a rung: its 1-pixel frame is there at rest too
/// (transparent), so showing the hover colour never moves the content.
TradingLook cell(bool hovered);

/// The 7 by 7 cancel button beside an own bet: flat and fully opaque in every state.
TradingLook killButton(bool hovered, bool pressed);

/// An own-bet marker (its fill comes from the rung): a rounded frame 1 pixel clear of the
/// rungs above and below, brighter under the pointer, faded while it is dragged.
TradingLook betMarker(bool hovered, bool moving);

/// The rung under a dragged bet.
TradingLook dropHighlight();

/// A cell or column header of a table: the grid line on its right and bottom edges only
/// (`borderWidth` is that line's width), 20 or 26 high.
TradingLook gridCell(bool header);

/// The cancel glyph: a 64 by 64 disc with a diagonal cross cut out (even-odd filling).
inline constexpr QStringView kCancelGlyph =
    u"M19.85228,12.08996L12.093,19.849201 24.242323,31.997846 12.094,44.145998 19.852051,"
    u"51.904958 32.001186,39.756277 44.150543,51.904958 51.909,44.145994 39.760246,31.997501 "
    u"51.909,19.849201 44.15049,12.08996 32.001431,24.238849z M32,0C49.671021,0 64,14.329407 "
    u"64,31.998501 64,49.677606 49.671021,63.997003 32,63.997003 14.328003,63.997003 0,"
    u"49.677606 0,31.998501 0,14.329407 14.328003,0 32,0z";

} // namespace ladderlook
} // namespace vexlane
