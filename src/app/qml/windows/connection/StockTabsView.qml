pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The exchange tabs: a strip of logo tabs (only when there is a choice) over the login card
// of the chosen exchange. A card is made the first time its tab is chosen, which keeps the
// cards of the other tabs off the window's first frame; once made it stays while another
// shows, so it keeps its input.
Item {
    id: root

    /// The tabs and their cards (a StockTabsModel).
    required property QtObject tabs
    /// Whether the cards take input (the program is ready).
    property bool cardsEnabled: true

    // A card's place: a loader shown while the card's tab is chosen. The card is made the
    // first time its tab is chosen, which keeps the other tabs' cards off the window's first
    // frame, and then stays while another shows, so it keeps its input. Until it is made, the
    // card's toasts reach this window through its place.
    function place(slot: Loader, chosen: bool, file: string, card: QtObject,
                   relay: NotificationRelay) {
        if (chosen) {
            if (slot.status === Loader.Null)
                slot.setSource(file, { viewModel: card, relay: relay })
        } else if (relay && !slot.item) {
            relay.view = slot
        }
    }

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

            Loader {
                id: polymarketSlot
                readonly property bool chosen: root.tabs.current === 3

                function place() {
                    root.place(polymarketSlot, polymarketSlot.chosen, "PolymarketView.qml", root.tabs.polymarketCard,
                               root.tabs.polymarketRelay)
                }

                objectName: "PolymarketCard"
                // Every card fills the panel, so its Login stands at the same height on each.
                width: parent.width
                height: parent.height
                visible: polymarketSlot.chosen
                onChosenChanged: polymarketSlot.place()
                Component.onCompleted: polymarketSlot.place()
            }
            Loader {
                id: betDexSlot
                readonly property bool chosen: root.tabs.current === 1

                function place() {
                    root.place(betDexSlot, betDexSlot.chosen, "BetDexView.qml", root.tabs.betDexCard,
                               root.tabs.betDexRelay)
                }

                objectName: "BetDexCard"
                width: parent.width
                height: parent.height
                visible: betDexSlot.chosen
                onChosenChanged: betDexSlot.place()
                Component.onCompleted: betDexSlot.place()
            }
            Item {
                objectName: "BetfairHost"
                anchors.fill: parent
                visible: root.tabs.current === 5

                // The card is made only when Betfair is offered.
                Repeater {
                    model: root.tabs.betfairCard ? 1 : 0

                    Loader {
                        id: betfairSlot
                        readonly property bool chosen: root.tabs.current === 5

                        function place() {
                            root.place(betfairSlot, betfairSlot.chosen, "BetfairView.qml", root.tabs.betfairCard,
                                       root.tabs.betfairRelay)
                        }

                        objectName: "BetfairCard"
                        width: parent ? parent.width : 0
                        height: parent ? parent.height : 0
                        visible: betfairSlot.chosen
                        onChosenChanged: betfairSlot.place()
                        Component.onCompleted: betfairSlot.place()
                    }
                }
            }
        }
    }
}
