pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// The expander of a market tree row: a chevron turned down while open, drawn in the green of
// a position in profit while the row's event is in play.
T.AbstractButton {
    id: control

    /// Whether the row is open.
    property bool expanded: false
    /// Whether the row's node is in play.
    property bool live: false
    /// Whether the expander sits in a market browser, where its look applies.
    property bool insideMarketsPanel: true

    implicitWidth: 16
    implicitHeight: 16
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    contentItem: LineIcon {
        kind: "ChevronRight"
        size: 12
        rotation: control.expanded ? 90 : 0
        color: Theme.brushOr(MarketLooks.treeExpander(control.live, control.insideMarketsPanel),
                             Theme.brush(control.hovered ? "SemiColorText0" : "SemiColorText2"))
    }
    background: Item {}

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
