#pragma once

#include <QString>
#include <QStringList>

namespace vexlane {

// The looks of the main view (balance strip, tab icons, status dots) and of the market
// browsers (search box, date icons, live texts, tree expanders). Colours are theme keys; an
// empty key leaves the control its own colour. `insideMainView` and `insideMarketsPanel`
// tell where the control sits: the rules hold only there.

/// Blur radius of the balance values: 12 while they are hidden in the main view; 0 (sharp)
/// otherwise.
qreal balanceBlurRadius(bool hidden, bool insideMainView);

/// A line icon with the class "on" in the main view: the warning (accent) colour.
QString onIconColour(const QStringList& classes, bool insideMainView);

/// A status dot (an ellipse with the class "pos") in the main view: the cancel colour, the
/// green of a position in profit with "up" as well.
QString statusDotFill(const QStringList& classes, bool insideMainView);

/// The border of a browser's search box: the warning colour under the pointer and while the
/// box or something inside it has the focus.
QString searchBoxBorder(bool hovered, bool focused, bool focusWithin, bool insideMarketsPanel);

/// The caret of a browser's search box: the warning colour while it has the focus.
QString searchBoxCaret(bool focused, bool insideMarketsPanel);

/// A line icon with the class "dateIcon" in a browser: the warning colour, the success
/// colour with "live" as well.
QString dateIconColour(const QStringList& classes, bool insideMarketsPanel);

/// A text block with the class "live" in a browser: the success colour.
QString liveTextColour(const QStringList& classes, bool insideMarketsPanel);

/// The expander of a market tree row whose node is in play ("live"): the green of a
/// position in profit.
QString treeExpanderColour(bool live, bool insideMarketsPanel);

/// The font size key of a text block with the class "type" in a browser: FontSizeNormal.
QString typeTextFontSize(const QStringList& classes, bool insideMarketsPanel);

} // namespace vexlane
