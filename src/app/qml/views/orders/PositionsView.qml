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
    bandShown: view.viewModel.totalValue !== "" || view.viewModel.totalPnl !== ""
    emptyText: Loc.t("Orders_PositionsEmpty")
    rowFiles: ({
        0: "PositionRow.qml",
        10: "BetfairPositionRow.qml",
        11: "BetfairExposureRow.qml",
        20: "BetDexPositionRow.qml"
    })

    component TotalLabel: TextBlock {
        Layout.leftMargin: 6
        Layout.rightMargin: 2
        Layout.alignment: Qt.AlignVCenter
        horizontalAlignment: Text.AlignRight
        opacity: 0.6
        font.pixelSize: Theme.number("FontSizeSmall")
    }
    component Total: TotalBox {
        // Wide enough for the whole amount: a total is never cut.
        Layout.preferredWidth: Math.max(64, implicitWidth)
        Layout.alignment: Qt.AlignVCenter
        horizontalAlignment: TextInput.AlignRight
        readOnly: true
    }

    // The totals sit at the right of the band, each amount in a box as wide as it needs.
    RowLayout {
        objectName: "Totals"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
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
