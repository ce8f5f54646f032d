#pragma once

#include <QColor>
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

/// The colour of a market's state: a fixed colour, or a theme brush looked up in the
/// current variant.
struct StateBrush {
    /// The colour when `key` is empty; transparent for no mark.
    QColor color = QColor(Qt::transparent);
    /// A theme brush key; empty for the fixed colour.
    QString key;

    bool operator==(const StateBrush&) const = default;
};

/// The market-state brush of trees, lists and the ladder, by the state's number (closed 0,
/// open 1, suspended 2): closed red, open green while in play and the ladder's price text
/// colour otherwise, suspended amber; any other number (-1 for none) transparent.
StateBrush stateColor(int state, bool inPlay);

} // namespace vexlane
