pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// The frame around a price or size figure of an order card: 18 high (16 on a fill card,
// with 1 pixel clear above and below), radius 3, in the side's best-cell colour on the
// side's column colour. It holds a CardUnit, a CardFigure and a CardSpinner in a row.
Item {
    id: control

    /// The card the field sits on.
    property OrderCard card
    default property alias content: row.data

    readonly property tradingLook _look: TradingStyle.field(card ? card.kind : TradingStyle.Draft,
                                                            card ? card.side : TradingStyle.Back)

    implicitWidth: row.implicitWidth + 2 * (_look.borderWidth + _look.horizontalPadding)
    implicitHeight: _look.height + 2 * _look.verticalMargin
    Layout.preferredHeight: implicitHeight

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: control._look.verticalMargin
        anchors.bottomMargin: control._look.verticalMargin
        radius: control._look.radius
        color: TradingStyle.brush(control._look.background, ThemeRegistry.variant)
        border.width: control._look.borderWidth
        border.color: TradingStyle.brush(control._look.border, ThemeRegistry.variant)

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: control._look.borderWidth
            anchors.leftMargin: control._look.borderWidth + control._look.horizontalPadding
            anchors.rightMargin: control._look.borderWidth + control._look.horizontalPadding
            spacing: 0
        }
    }
}
