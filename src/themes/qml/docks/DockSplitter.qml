pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The bar between two docked panels: transparent, its thickness across the panels' line.
Rectangle {
    id: splitter

    /// How the panels on either side are laid out: Qt.Horizontal (side by side, a
    /// vertical bar) or Qt.Vertical (stacked, a horizontal bar).
    property int orientation: Qt.Horizontal

    readonly property dockSplitterLook look: DockStyle.splitter()

    implicitWidth: orientation === Qt.Horizontal ? look.thickness : 0
    implicitHeight: orientation === Qt.Vertical ? look.thickness : 0
    color: DockStyle.brush(look.background, ThemeRegistry.variant)

    HoverHandler {
        cursorShape: splitter.orientation === Qt.Horizontal ? Qt.SplitHCursor : Qt.SplitVCursor
    }
}
