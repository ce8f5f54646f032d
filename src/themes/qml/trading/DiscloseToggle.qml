pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// The toggle that opens a fill card's details: a flat chevron, dimmed at rest, opaque under
// the pointer or when open, turned a quarter clockwise when open; never any fill.
T.Button {
    id: control

    /// Shown as under the pointer: follows the pointer unless a view sets it.
    property bool hot: hovered
    readonly property tradingLook _look: TradingStyle.disclose(hot, checked)

    implicitWidth: 16
    implicitHeight: 16
    padding: 0
    checkable: true
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: _look.opacity

    contentItem: LineIcon {
        kind: "ChevronRight"
        size: 12
        rotation: control._look.rotation
        color: Theme.brush("SemiColorText0")
    }
    background: Rectangle {
        color: TradingStyle.brush(control._look.background, ThemeRegistry.variant)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
