pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The marker of an own bet in a rung's price cell: a rounded 1-pixel frame 1 pixel clear
// of the rungs above and below, brighter under the pointer, faded while it is dragged.
// Its fill is the rung's bet colour, given by the view.
Item {
    id: control

    /// The marker's fill.
    property color fill: "transparent"
    /// Set while the user drags the marker to another price.
    property bool moving: false
    /// Shown as under the pointer: follows the pointer unless a view sets it.
    property bool hovered: hover.hovered
    /// What the marker shows (the bet's size, its cancel button).
    default property alias content: frame.data

    readonly property tradingLook _look: TradingStyle.betMarker(hovered, moving)

    implicitWidth: 40
    implicitHeight: 20
    opacity: _look.opacity

    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.topMargin: control._look.verticalMargin
        anchors.bottomMargin: control._look.verticalMargin
        radius: control._look.radius
        color: control.fill
        border.width: control._look.borderWidth
        border.color: TradingStyle.brush(control._look.border, ThemeRegistry.variant)
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
