pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The card of an order staged in the depth grid: the outcome on a band in the side's
// colour, then discard, the price box, keep-in-play, the stake box, the profit and send.
// The card only asks; the grid's market window sends or drops the draft.
Rectangle {
    id: view
    objectName: "DraftOrderView"

    /// The draft.
    required property DraftOrderViewModel viewModel
    /// The exchange keeps orders in play on request: the "P" toggle shows.
    property bool canKeepInPlay: false

    signal removeRequested(DraftOrderViewModel draft)
    signal sendRequested(DraftOrderViewModel draft)

    implicitWidth: line.implicitWidth + 10
    implicitHeight: column.implicitHeight + 2
    radius: 5
    color: Theme.brush("SemiColorBackground1")
    border.width: 1
    border.color: Theme.brush("SemiColorBackground4")
    clip: true

    // The fields take the draft card's colours of the draft's side.
    OrderCard {
        id: look
        visible: false
        kind: TradingStyle.Draft
        side: view.viewModel.side
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: title.implicitHeight + 4
            color: TradingStyle.brush(TradingStyle.backLayKey(view.viewModel.isBack),
                                      ThemeRegistry.variant)

            Text {
                id: title
                objectName: "Title"
                anchors.fill: parent
                anchors.leftMargin: 7
                anchors.rightMargin: 7
                verticalAlignment: Text.AlignVCenter
                text: view.viewModel.outcomeTitle
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: Theme.number("FontSizeSmall")
                color: Theme.brush("Draft.Text")
                elide: Text.ElideRight
            }
        }
        RowLayout {
            id: line
            Layout.fillWidth: true
            Layout.leftMargin: 5
            Layout.rightMargin: 5
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 3

            SolidButton {
                id: discard
                objectName: "Discard"
                role: "Tertiary"
                small: true
                text: "\u2715"
                onClicked: view.removeRequested(view.viewModel)

                ToolTip {
                    objectName: "DiscardTip"
                    text: Loc.t("Grid_Discard")
                    visible: discard.hovered
                }
            }
            DecimalField {
                objectName: "Price"
                card: look
                Layout.preferredWidth: 96
                text: view.viewModel.priceText
                valid: view.viewModel.priceValid
                onEdited: text => view.viewModel.priceText = text
                onIncrease: view.viewModel.stepPrice(1)
                onDecrease: view.viewModel.stepPrice(-1)
            }
            SolidButton {
                id: keepInPlay
                objectName: "KeepInPlay"
                visible: view.canKeepInPlay
                role: checked ? "Primary" : "Tertiary"
                small: true
                checkable: true
                checked: view.viewModel.keepInPlay
                text: "P"
                onToggled: view.viewModel.keepInPlay = checked

                ToolTip {
                    objectName: "KeepInPlayTip"
                    text: Loc.t("Grid_KeepInPlay")
                    visible: keepInPlay.hovered
                }
            }
            DecimalField {
                objectName: "Stake"
                card: look
                Layout.preferredWidth: 96
                showUnit: true
                text: view.viewModel.stakeText
                valid: view.viewModel.stakeValid
                onEdited: text => view.viewModel.stakeText = text
                onIncrease: view.viewModel.stepStake(1)
                onDecrease: view.viewModel.stepStake(-1)
            }
            TextBlock {
                objectName: "Profit"
                Layout.minimumWidth: 44
                Layout.fillWidth: true
                role: "Secondary"
                text: view.viewModel.profitText
            }
            // The tip hangs on the button's place, not on the button: a disabled button
            // reports no hover, and the tip matters most while a draft cannot be sent.
            Item {
                implicitWidth: send.implicitWidth
                implicitHeight: send.implicitHeight

                SolidButton {
                    id: send
                    objectName: "Send"
                    anchors.fill: parent
                    role: "Primary"
                    small: true
                    enabled: view.viewModel.canSend
                    text: "\u2192"
                    onClicked: view.sendRequested(view.viewModel)
                }
                HoverHandler {
                    id: sendPointer
                }
                ToolTip {
                    objectName: "SendTip"
                    text: Loc.t("Grid_Send")
                    visible: sendPointer.hovered
                }
            }
        }
    }
}
