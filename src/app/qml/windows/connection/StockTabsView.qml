pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The exchange tabs: a strip of logo tabs (only when there is a choice) over the login card
// of the chosen exchange. Every card stays made while another shows, so it keeps its input.
Item {
    id: root

    /// The tabs and their cards (a StockTabsModel).
    required property QtObject tabs
    /// Whether the cards take input (the program is ready).
    property bool cardsEnabled: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: 10
        radius: 6
        color: Theme.brush("Card.Background")
        clip: true

        Rectangle {
            id: strip
            objectName: "TabStrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            visible: root.tabs.hasChoice
            height: visible ? 51 : 0
            color: "transparent"

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                spacing: 0

                Repeater {
                    model: root.tabs

                    StockTab {
                        id: tab

                        required property int kind
                        required property string name
                        required property string logo
                        required property string toolTip
                        required property bool chosen

                        objectName: tab.name
                        Layout.preferredWidth: 1
                        checkable: false
                        autoExclusive: false
                        checked: tab.chosen
                        onClicked: root.tabs.pick(tab.kind)
                        contentItem: Item {
                            implicitWidth: 24
                            implicitHeight: 24

                            SvgImage {
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                source: tab.logo
                            }
                        }
                        ToolTip {
                            text: tab.toolTip
                            visible: tab.hovered
                        }
                    }
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.brush("SemiColorBorder")
            }
        }

        Item {
            objectName: "Cards"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: strip.bottom
            anchors.bottom: parent.bottom
            anchors.margins: 20
            enabled: root.cardsEnabled

            PolymarketView {
                objectName: "PolymarketCard"
                width: parent.width
                visible: root.tabs.current === 3
                viewModel: root.tabs.polymarketCard
                relay: root.tabs.polymarketRelay
            }
            BetDexView {
                objectName: "BetDexCard"
                width: parent.width
                visible: root.tabs.current === 1
                viewModel: root.tabs.betDexCard
                relay: root.tabs.betDexRelay
            }
            Item {
                objectName: "BetfairHost"
                anchors.fill: parent
                visible: root.tabs.current === 5

                // The card is made only when Betfair is offered.
                Repeater {
                    model: root.tabs.betfairCard ? 1 : 0

                    BetfairView {
                        objectName: "BetfairCard"
                        width: parent ? parent.width : 0
                        viewModel: root.tabs.betfairCard
                        relay: root.tabs.betfairRelay
                    }
                }
            }
        }
    }
}
