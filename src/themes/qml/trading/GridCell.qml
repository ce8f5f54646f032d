pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A cell of a table: the grid line on its right and bottom edges only, so neighbouring
// cells share one line; the content fills the cell.
Item {
    id: control

    /// What the cell shows, stretched over it.
    default property alias content: body.data

    /// Set by GridHeader: the header's height.
    property bool _header: false
    readonly property tradingLook _look: TradingStyle.gridCell(_header)
    readonly property color _line: TradingStyle.brush(_look.border, ThemeRegistry.variant)

    implicitWidth: 60
    implicitHeight: _look.height

    Item {
        id: body
        anchors.fill: parent
        anchors.rightMargin: control._look.borderWidth
        anchors.bottomMargin: control._look.borderWidth
    }
    Rectangle {
        anchors.right: parent.right
        width: control._look.borderWidth
        height: parent.height
        color: control._line
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: control._look.borderWidth
        color: control._line
    }
}
