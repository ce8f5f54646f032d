pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The card of a draft order of a ladder column: remove, the price and stake boxes with
// their step buttons, the profit (liability of a lay) and send. The card only asks its
// model; the column sends or drops the draft.
OrderCard {
    id: view
    objectName: "OrderView"

    /// The draft.
    required property OrderModel viewModel

    kind: TradingStyle.Draft
    side: viewModel.side
    // The parts sit edge to edge, so the profit keeps its room on a narrow column.
    horizontalPadding: 1
    spacing: 0

    CardEdge {
        objectName: "Remove"
        card: view
        iconKind: "X"
        onClicked: view.viewModel.remove()
    }
    DecimalField {
        objectName: "Price"
        card: view
        Layout.preferredWidth: 52
        text: view.viewModel.priceText
        valid: view.viewModel.priceValid
        onEdited: text => view.viewModel.priceText = text
        onIncrease: view.viewModel.step(1)
        onDecrease: view.viewModel.step(-1)
    }
    DecimalField {
        objectName: "Size"
        card: view
        Layout.preferredWidth: 62
        Layout.leftMargin: 1
        Layout.rightMargin: 1
        showUnit: true
        text: view.viewModel.sizeText
        valid: view.viewModel.sizeValid
        onEdited: text => view.viewModel.sizeText = text
        onIncrease: view.viewModel.stepSize(1)
        onDecrease: view.viewModel.stepSize(-1)
    }
    CardMark {
        objectName: "Profit"
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: view.viewModel.profitText

        HoverHandler {
            id: profitHover
        }
        ToolTip {
            text: Loc.t("Order_LiabilityTip")
            visible: profitHover.hovered
        }
    }
    CardEdge {
        objectName: "Send"
        card: view
        iconKind: "ArrowRight"
        enabled: view.viewModel.canSend
        opacity: enabled ? 1 : 0.4
        onClicked: view.viewModel.send()
    }
}
