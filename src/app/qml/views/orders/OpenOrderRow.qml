pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One resting order: the icon and the placing date and time, the market's title over the
// side and the outcome, the price, the size, and the button that cancels the order.
Item {
    id: control
    objectName: "OpenOrderRow"

    /// The row's view model.
    required property OpenOrderRowViewModel row
    /// The list it belongs to (its cancel command).
    required property OpenOrdersViewModel section

    implicitWidth: 320
    implicitHeight: 40

    GridLayout {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        anchors.rightMargin: 4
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
        RowLayout {
            Layout.row: 1
            Layout.column: 1
            Layout.fillWidth: true
            spacing: 6

            RowTitle {
                objectName: "Side"
                Layout.fillWidth: false
                role: "Warning"
                text: control.row.sideText
            }
            RowTitle {
                objectName: "Outcome"
                text: control.row.outcomeTitle
            }
        }
        FigureText {
            objectName: "Price"
            Layout.row: 0
            Layout.column: 2
            Layout.rowSpan: 2
            Layout.preferredWidth: 56
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: control.row.priceText
        }
        FigureText {
            objectName: "Value"
            Layout.row: 0
            Layout.column: 3
            Layout.rowSpan: 2
            Layout.preferredWidth: 56
            Layout.rightMargin: 4
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: control.row.valueText
        }
        IconButton {
            id: cancelButton
            objectName: "CancelButton"
            Layout.row: 0
            Layout.column: 4
            Layout.rowSpan: 2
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
