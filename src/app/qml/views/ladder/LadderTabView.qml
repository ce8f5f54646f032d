pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One market tab of a ladder window: the market's state band (its state word and activity
// lamp, the favourite, pin-spread and orders toggles) over the shown outcome columns, laid
// out in equal cells.
Item {
    id: view

    /// The tab.
    required property LadderViewModel viewModel
    /// The settings manager that keeps the orders strips' height; none: not stored.
    property QtObject settings: null

    implicitWidth: 460
    implicitHeight: 600

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StateBand {
            id: band
            objectName: "Band"
            Layout.fillWidth: true
            implicitHeight: 24
            marketState: !view.viewModel.isTrading ? TradingStyle.Shut
                       : view.viewModel.isLive ? TradingStyle.Live : TradingStyle.Open
            text: view.viewModel.stateText

            Lamp {
                objectName: "Lamp"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 7
                implicitHeight: 7
                lit: view.viewModel.lamp
            }
            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                Layout.rightMargin: 4
                implicitWidth: 1
                implicitHeight: 12
                opacity: 0.4
                color: Theme.brush("SemiColorBackground4")
            }
            BandToggle {
                id: favourite
                objectName: "Favourite"
                iconKind: "Star"
                classes: ["good"]
                // Shows the market's state; a click runs the command, which decides it.
                checkable: false
                checked: view.viewModel.isFavourite
                onClicked: view.viewModel.toggleFavouriteCommand.execute()

                ToolTip {
                    objectName: "FavouriteTip"
                    text: Loc.t("Ladder_Favourite")
                    visible: favourite.pointerOver
                }
            }
            BandToggle {
                id: pin
                objectName: "PinSpread"
                iconKind: "AlignVerticalJustifyCenter"
                checked: view.viewModel.pinSpread
                onToggled: view.viewModel.pinSpread = pin.checked

                ToolTip {
                    objectName: "PinSpreadTip"
                    text: Loc.t("Ladder_PinSpread")
                    visible: pin.pointerOver
                }
            }
            BandToggle {
                id: orders
                objectName: "ShowOrders"
                iconKind: "Zap"
                checked: view.viewModel.showOrderPanel
                onToggled: view.viewModel.showOrderPanel = orders.checked

                ToolTip {
                    objectName: "ShowOrdersTip"
                    text: Loc.t("Ladder_ShowOrders")
                    visible: orders.pointerOver
                }
            }
        }

        // The shown columns, each in an equal share of the width.
        Item {
            id: cells
            objectName: "Columns"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Repeater {
                id: columns
                model: view.viewModel.columns
                delegate: LadderView {
                    required property int index
                    x: index * cells.width / columns.count + 4
                    y: 4
                    width: cells.width / columns.count - 8
                    height: cells.height - 8
                    ladder: view.viewModel
                    settings: view.settings
                }
            }
        }
    }
}
