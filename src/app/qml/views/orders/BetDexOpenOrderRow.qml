pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One resting BetDex order under its market: the back or lay arrow, the side word, the
// outcome, the price, the size, and the button that cancels the order. The market's lines
// stand in the header above.
Item {
    id: control
    objectName: "BetDexOpenOrderRow"

    /// The row's view model.
    required property BetDexOpenOrderRowViewModel row
    /// The list it belongs to (its cancel command).
    required property OpenOrdersViewModel section

    implicitWidth: 320
    implicitHeight: 26

    // The same right margin as the plain order row: a list of both keeps one column of
    // prices, stakes and cancel buttons.
    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        anchors.rightMargin: 4
        spacing: 0

        Item {
            objectName: "SideMarker"
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: 6
            implicitWidth: 22
            implicitHeight: 13

            LineIcon {
                objectName: "BackMarker"
                anchors.centerIn: parent
                visible: control.row.isBack
                kind: "ArrowUp"
                size: 13
                strokeWidth: 2.5
                color: Theme.brush("Ladder.BackBar")
            }
            LineIcon {
                objectName: "LayMarker"
                anchors.centerIn: parent
                visible: !control.row.isBack
                kind: "ArrowDown"
                size: 13
                strokeWidth: 2.5
                color: Theme.brush("Ladder.LayBar")
            }
        }
        OrderText {
            objectName: "Side"
            Layout.preferredWidth: 34
            Layout.rightMargin: 8
            Layout.alignment: Qt.AlignVCenter
            font.pixelSize: Theme.number("FontSizeSmall")
            side: true
            buy: control.row.isBack
            text: control.row.sideText
        }
        RowTitle {
            objectName: "Outcome"
            text: control.row.outcomeTitle
        }
        FigureText {
            objectName: "Price"
            Layout.preferredWidth: 56
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: control.row.priceText
        }
        FigureText {
            objectName: "Value"
            Layout.preferredWidth: 56
            Layout.rightMargin: 4
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: control.row.valueText
        }
        IconButton {
            id: cancelButton
            objectName: "CancelButton"
            Layout.alignment: Qt.AlignVCenter
            padding: 3
            classes: ["danger"]
            enabled: control.section.cancelCommand.canExecute
            iconKind: "X"
            icon.width: 14
            icon.height: 14
            onClicked: control.section.cancelCommand.execute(control.row)
            ToolTip {
                text: Loc.t("Orders_Cancel")
                visible: cancelButton.hovered
            }
        }
    }
}
