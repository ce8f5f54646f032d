pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The card of one of the user's orders, lined up with the draft card: an unseen place for
// the remove button, the price and the unmatched stake (read only, unseen step buttons),
// the profit of the unmatched part or, while the order waits out a bet delay, the seconds
// left, and cancel. Framed while it rests, green while the exchange has not accepted it.
OrderCard {
    id: view
    objectName: "OwnOrderView"

    /// The order.
    required property OwnOrderViewModel viewModel

    /// Asks to cancel the order; the owner passes it to the market window's cancel.
    signal cancelRequested(OwnOrderViewModel order)

    kind: TradingStyle.Own
    side: viewModel.side
    current: viewModel.isCurrent
    unaccepted: viewModel.isUnaccepted
    horizontalPadding: 1
    spacing: 0

    // Holds the place of the draft card's remove button.
    CardEdge {
        card: view
        iconKind: "X"
        opacity: 0
        enabled: false
        focusPolicy: Qt.NoFocus
    }
    DecimalField {
        objectName: "Price"
        card: view
        Layout.preferredWidth: 52
        editable: false
        showSpinner: false
        text: view.viewModel.priceText
    }
    DecimalField {
        objectName: "Size"
        card: view
        Layout.preferredWidth: 62
        Layout.leftMargin: 1
        Layout.rightMargin: 1
        showUnit: true
        editable: false
        showSpinner: false
        text: view.viewModel.sizeRemainingText
    }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        CardMark {
            objectName: "Profit"
            anchors.fill: parent
            visible: !view.viewModel.isWaiting
            text: view.viewModel.profitText
        }
        CardMark {
            objectName: "Delay"
            anchors.fill: parent
            visible: view.viewModel.isWaiting
            text: view.viewModel.delayText
        }
    }
    CardEdge {
        objectName: "Cancel"
        card: view
        iconKind: "X"
        enabled: view.viewModel.canCancel
        opacity: enabled ? 1 : 0.4
        onClicked: view.cancelRequested(view.viewModel)
    }
}
