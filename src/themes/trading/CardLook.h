#pragma once

#include <optional>

#include "themes/trading/TradingLook.h"

namespace vexlane {

/// The looks of the order cards (draft, working order, fill) and of their parts. The
/// parts' base looks stand after the side-specific ones, so at rest a figure, step button,
/// edge button, unit and mark take the draft text colour on either side; the side's text
/// colour shows only on a disabled figure.
namespace cardlook {

/// The card's ground and frame colour. A working order that rests (`current`) is framed in
/// the pending colour, one that is pending or failed (`unaccepted`) in green; the latter
/// wins when both are set. Without either the frame is transparent.
TradingLook card(CardKind kind, CardSide side, bool current, bool unaccepted);

/// The frame around a price or size figure: 18 high, radius 3, in the side's best-cell
/// colour on the side's column colour; on a fill card 16 high with 1 pixel clear above and
/// below and 1 pixel of padding left and right.
TradingLook field(CardKind kind, CardSide side);

/// The price or size figure in a field: never any fill; the draft text colour, or on a card
/// the side's text colour at full opacity while disabled; right-aligned 2 pixels from the
/// top, or on a fill card without padding and drawn 1 pixel lower.
TradingLook figure(std::optional<CardPlace> card, bool enabled);

/// A step button beside a figure (8 high): on a card the accent colour under the pointer and
/// while pressed, on the side's best-cell colour under the pointer; off a card the base
/// button's light fills.
TradingLook spin(std::optional<CardPlace> card, bool hovered, bool pressed);

/// A small button at an end of the card (18 high), coloured as a step button.
TradingLook edge(CardSide side, bool hovered, bool pressed);

/// The currency text before a size figure: dimmed draft text, 1 pixel from the figure's
/// frame except on a fill card.
TradingLook unit(std::optional<CardPlace> card);

/// A figure text outside the fields (profit, delay), drawn 1 pixel lower.
TradingLook mark();

/// The mark over a field whose typed text is no number: a frame in the loss colour over the
/// field's own, 1 pixel wide with the field's radius, and a dot of that colour (4 across)
/// on its top left corner.
TradingLook invalidField();

/// Width of the panel that stacks the two step buttons.
inline constexpr qreal kSpinnerWidth = 13;

} // namespace cardlook
} // namespace vexlane
