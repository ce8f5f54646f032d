pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// The frame of the orders and trades toolbar's stake field (a CardFigure and a CardSpinner
// that name no card): 18 high, radius 3.
Rectangle {
    id: control

    default property alias content: row.data

    readonly property tradingLook _look: TradingStyle.stakeField()

    implicitWidth: row.implicitWidth + 2 * border.width + 2
    implicitHeight: _look.height
    radius: _look.radius
    color: TradingStyle.brush(_look.background, ThemeRegistry.variant)
    border.width: _look.borderWidth
    border.color: TradingStyle.brush(_look.border, ThemeRegistry.variant)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: control.border.width
        anchors.leftMargin: control.border.width + 1
        spacing: 0
    }
}
