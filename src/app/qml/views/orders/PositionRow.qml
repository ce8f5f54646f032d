pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One position: the icon and the market's date and time, the title over the outcome, the
// redeem button of a settled position, the value and the profit.
Item {
    id: control
    objectName: "PositionRow"

    /// The row's view model.
    required property PositionRowViewModel row
    /// The list it belongs to (its redeem command).
    required property PositionsViewModel section

    implicitWidth: 320
    implicitHeight: 40

    GridLayout {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        anchors.rightMargin: 6
        columns: 5
        rows: 2
        columnSpacing: 0
        rowSpacing: 0

        RowLead {
            Layout.row: 0
            Layout.column: 0
            Layout.rowSpan: 2
            row: control.row
        }
        RowTitle {
            objectName: "Title"
            Layout.row: 0
            Layout.column: 1
            tip: true
            text: control.row.title
        }
        RowTitle {
            objectName: "Outcome"
            Layout.row: 1
            Layout.column: 1
            visible: control.row.hasOutcome
            text: control.row.outcome
        }
        IconButton {
            id: redeemButton
            objectName: "RedeemButton"
            Layout.row: 0
            Layout.column: 2
            Layout.rowSpan: 2
            Layout.leftMargin: 4
            Layout.alignment: Qt.AlignVCenter
            padding: 3
            visible: control.row.canRedeem
            enabled: !control.row.isRedeeming && control.section.redeemCommand.canExecute
            iconKind: "HandCoins"
            icon.width: 16
            icon.height: 16
            foreground: Theme.brush("SemiColorSuccess")
            onClicked: control.section.redeemCommand.execute(control.row)
            ToolTip {
                text: Loc.t("Orders_Redeem")
                visible: redeemButton.hovered
            }
        }
        FigureText {
            objectName: "Value"
            Layout.row: 0
            Layout.column: 3
            Layout.rowSpan: 2
            Layout.preferredWidth: 56
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: control.row.valueText
        }
        OrderText {
            objectName: "Pnl"
            Layout.row: 0
            Layout.column: 4
            Layout.rowSpan: 2
            Layout.preferredWidth: 56
            Layout.leftMargin: 4
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            font.family: Theme.font("Ladder.NumFont")
            font.pixelSize: Theme.number("FontSizeSmall")
            pnl: true
            up: control.row.isUp
            text: control.row.pnlText
        }
    }
}
