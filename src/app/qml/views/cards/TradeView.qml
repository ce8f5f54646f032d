pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The card of one fill: a disclosure toggle, the price and the stake; opened, the details
// the exchange gives (stake, fee, fee %, cash, net price) and the time. Framed in the maker
// or taker colour.
OrderCard {
    id: view
    objectName: "TradeView"

    /// The fill.
    required property TradeViewModel viewModel

    kind: TradingStyle.Fill
    side: viewModel.side
    border.color: TradingStyle.brush(viewModel.roleKey, ThemeRegistry.variant)

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 1
        Layout.bottomMargin: 1
        spacing: 0

        RowLayout {
            spacing: 0

            DiscloseToggle {
                objectName: "Disclose"
                Layout.rightMargin: 1
                Layout.alignment: Qt.AlignVCenter
                checked: view.viewModel.isOpen
                onToggled: view.viewModel.isOpen = checked
            }
            DecimalField {
                objectName: "Price"
                card: view
                Layout.preferredWidth: 42
                editable: false
                hasSpinner: false
                text: view.viewModel.priceText
            }
            DecimalField {
                objectName: "Size"
                card: view
                Layout.preferredWidth: 52
                Layout.leftMargin: 1
                Layout.rightMargin: 1
                showUnit: true
                editable: false
                hasSpinner: false
                text: view.viewModel.sizeText
            }
            Item {
                Layout.fillWidth: true
            }
        }
        GridLayout {
            objectName: "Details"
            visible: view.viewModel.isOpen
            Layout.fillWidth: true
            Layout.leftMargin: 2
            Layout.topMargin: 3
            Layout.rightMargin: 2
            Layout.bottomMargin: 1
            columns: 2
            columnSpacing: 5
            rowSpacing: 0

            FillLabel {
                visible: view.viewModel.showsStake
                text: "Stake"
            }
            FillDetail {
                objectName: "Stake"
                Layout.fillWidth: true
                visible: view.viewModel.showsStake
                text: view.viewModel.stakeText
            }
            FillLabel {
                visible: view.viewModel.feeVisible
                text: Loc.t("Trade_Fee")
            }
            FillDetail {
                objectName: "Fee"
                Layout.fillWidth: true
                visible: view.viewModel.feeVisible
                text: view.viewModel.feeText
            }
            FillLabel {
                visible: view.viewModel.feePercentVisible
                text: Loc.t("Trade_FeePercent")
            }
            FillDetail {
                objectName: "FeePercent"
                Layout.fillWidth: true
                visible: view.viewModel.feePercentVisible
                text: view.viewModel.feePctText
            }
            FillLabel {
                visible: view.viewModel.cashVisible
                text: Loc.t("Trade_Cash")
            }
            FillDetail {
                objectName: "Cash"
                Layout.fillWidth: true
                visible: view.viewModel.cashVisible
                text: view.viewModel.cashText
            }
            FillLabel {
                visible: view.viewModel.netPriceVisible
                text: "Net"
            }
            FillDetail {
                objectName: "Net"
                Layout.fillWidth: true
                visible: view.viewModel.netPriceVisible
                text: view.viewModel.netPriceText
            }
            FillLabel {
                text: Loc.t("Trade_Time")
            }
            FillDetail {
                objectName: "Time"
                Layout.fillWidth: true
                text: view.viewModel.timeText
            }
        }
    }
}
