pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Positions section of the Orders tab: the totals of value and profit in the band (each
// pair only while it has a text), then the positions, each with its market's icon and
// time, its value and profit, and the redeem button of a settled position.
SectionFrame {
    id: view
    objectName: "PositionsView"

    required property PositionsViewModel viewModel

    implicitWidth: 360
    implicitHeight: 480
    section: view.viewModel
    emptyText: Loc.t("Orders_PositionsEmpty")
    rowFiles: ({ 0: "PositionRow.qml" })

    component TotalLabel: TextBlock {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0
        Layout.rightMargin: 2
        Layout.alignment: Qt.AlignVCenter
        horizontalAlignment: Text.AlignRight
        opacity: 0.6
        font.pixelSize: Theme.number("FontSizeSmall")
    }
    component Total: TotalBox {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0
        Layout.alignment: Qt.AlignVCenter
        horizontalAlignment: TextInput.AlignRight
        readOnly: true
    }

    // The totals take the right half of the band, in four equal columns.
    RowLayout {
        objectName: "Totals"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: parent.width / 2
        spacing: 2

        TotalLabel {
            objectName: "ValueLabel"
            visible: view.viewModel.totalValue !== ""
            text: Loc.t("Orders_Value")
        }
        Total {
            objectName: "TotalValue"
            visible: view.viewModel.totalValue !== ""
            text: view.viewModel.totalValue
        }
        TotalLabel {
            objectName: "PnlLabel"
            visible: view.viewModel.totalPnl !== ""
            text: Loc.t("Orders_Pnl")
        }
        Total {
            objectName: "TotalPnl"
            Layout.rightMargin: 2
            visible: view.viewModel.totalPnl !== ""
            pnl: true
            up: view.viewModel.totalIsUp
            text: view.viewModel.totalPnl
        }
    }
}
