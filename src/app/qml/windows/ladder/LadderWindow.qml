// Not a bound file: Qt 6.4's Loader cannot make a bound component declared inline (the board).

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The ladder window of one event: a toolbar with the market picker and the selected tab's
// date, clock, score and minute, the score board, the link banner, and a tab per market of
// the event opened here, each showing its ladder columns. The window's size is set by its
// controller; it offers no maximising.
Window {
    id: root

    /// The event's tabs.
    required property EventLadderViewModel viewModel
    /// The window's ToastQueue.
    required property QtObject toasts
    /// The settings manager that keeps the orders strips' height; none: not stored.
    property QtObject settings: null
    /// The link service the banner follows instead of the program's; set at creation.
    property QtObject linkService: null

    readonly property LadderViewModel tab: viewModel.selected
    /// The position of the selected tab in the tab list; -1 for none.
    readonly property int selectedIndex: {
        const count = tabRepeater.count
        for (let i = 0; i < count; ++i) {
            const header = tabRepeater.itemAt(i)
            if (header && header["tab"] === root.tab)
                return i
        }
        return -1
    }

    title: viewModel.title
    width: 700
    height: 640
    minimumWidth: 300
    minimumHeight: 480
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint
           | Qt.WindowMinimizeButtonHint | Qt.WindowCloseButtonHint
    color: Theme.brush("WindowDefaultBackground")

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The toolbar.
        Rectangle {
            objectName: "Toolbar"
            Layout.fillWidth: true
            implicitHeight: 31
            color: Theme.brush("SemiColorBackground1")

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.brush("SemiColorBackground4")
            }

            RowLayout {
                anchors.fill: parent
                anchors.bottomMargin: 1
                spacing: 0

                RowLayout {
                    objectName: "TabBar"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    Layout.leftMargin: 4
                    spacing: 6
                    visible: root.tab !== null

                    IconButton {
                        id: picker
                        objectName: "MarketPicker"
                        implicitHeight: 20
                        leftPadding: 4
                        rightPadding: 4
                        topPadding: 0
                        bottomPadding: 0
                        iconKind: "ListPlus"
                        icon.width: 13
                        icon.height: 13
                        enabled: root.tab !== null && root.tab.eventMarkets.length > 0
                        onClicked: markets.popup(picker, 0, picker.height)

                        ToolTip {
                            objectName: "MarketPickerTip"
                            text: Loc.t("Ladder_AddMarket")
                            visible: picker.pointerOver
                        }

                        Menu {
                            id: markets
                            objectName: "MarketMenu"

                            Instantiator {
                                model: root.tab ? root.tab.eventMarkets : []
                                delegate: QtObject {
                                    id: holder
                                    required property var modelData
                                    // A heading gets a sub-menu of its markets, a market an entry
                                    // (an item, so it is made inside the menu's scene).
                                    readonly property QtObject entry: holder.modelData.isGroup
                                        ? groupMenu.createObject(holder, {option: holder.modelData})
                                        : marketEntry.createObject(markets.contentItem, {option: holder.modelData})
                                }
                                onObjectAdded: (index, object) => {
                                    const entry = (object as QtObject).entry
                                    if (entry instanceof Menu)
                                        markets.insertMenu(index, entry as Menu)
                                    else
                                        markets.insertItem(index, entry as Item)
                                }
                                onObjectRemoved: (index, object) => {
                                    const entry = (object as QtObject).entry
                                    if (entry instanceof Menu)
                                        markets.removeMenu(entry as Menu)
                                    else
                                        markets.removeItem(entry as Item)
                                }
                            }
                        }
                    }
                    ToolText {
                        objectName: "EventTime"
                        visible: root.tab !== null && root.tab.hasEventTime
                        opacity: 0.75
                        text: root.tab ? root.tab.eventTime : ""
                    }
                    Separator {
                        visible: root.tab !== null && root.tab.hasEventTime
                    }
                    ToolText {
                        objectName: "Clock"
                        visible: root.tab !== null && root.tab.countdown !== ""
                        font.bold: true
                        font.pixelSize: 15
                        color: root.tab && root.tab.isCountingUp ? Theme.brush("Ladder.InPlayText")
                                                                 : Theme.brush("SemiColorText0")
                        text: root.tab ? root.tab.countdown : ""
                    }
                    Separator {
                        visible: root.tab !== null && root.tab.hasScore
                    }
                    ToolText {
                        objectName: "Score"
                        visible: root.tab !== null && root.tab.hasScore
                        font.bold: true
                        font.pixelSize: 14
                        text: root.tab ? root.tab.scoreText : ""
                    }
                    Separator {
                        visible: root.tab !== null && root.tab.hasGameMinute
                    }
                    ToolText {
                        objectName: "GameMinute"
                        visible: root.tab !== null && root.tab.hasGameMinute
                        font.bold: true
                        font.pixelSize: 15
                        color: Theme.brush("Ladder.GreenPos")
                        text: root.tab ? root.tab.gameMinute : ""
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                StayTopView {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.rightMargin: 4
                    scope: 1
                }
            }
        }

        // The score board of the shown tab, while it has one; made only with a tab.
        Loader {
            Layout.fillWidth: true
            active: root.tab !== null
            visible: active && root.tab.hasBoard
            sourceComponent: GameBoardView {
                objectName: "Board"
                viewModel: root.tab.board
            }
        }

        LinkBanner {
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.topMargin: 4
            linkService: root.linkService
        }

        MarketTabBar {
            id: tabBar
            objectName: "Tabs"
            Layout.fillWidth: true
            currentIndex: root.selectedIndex

            Repeater {
                id: tabRepeater
                model: root.viewModel.tabs
                delegate: TabHeader {}
            }
        }

        StackLayout {
            objectName: "Pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.selectedIndex

            Repeater {
                model: root.viewModel.tabs
                delegate: LadderTabView {
                    required property LadderViewModel tab
                    viewModel: tab
                    settings: root.settings
                }
            }
        }
    }

    ToastHost {
        queue: root.toasts
    }

    // A tab's header: its market's tab title and, while more than one tab is open, a close
    // button.
    component TabHeader: MarketTab {
        id: header
        required property LadderViewModel tab
        objectName: "TabHeader"
        text: header.tab.tabTitle
        closable: root.viewModel.canCloseTab
        closeTip: Loc.t("Ladder_CloseMarket")
        onClicked: root.viewModel.selected = header.tab
        onCloseRequested: root.viewModel.closeTabCommand.execute(header.tab)
    }

    // A text of the toolbar.
    component ToolText: Text {
        Layout.alignment: Qt.AlignVCenter
        color: Theme.brush("SemiColorText0")
        font.family: Theme.font("Ladder.NumFont")
        font.pixelSize: 12
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }

    Component {
        id: marketEntry
        MenuItem {
            id: entry
            required property var option
            objectName: "MarketEntry"
            text: entry.option.title
            enabled: entry.option.isSelectable
            font.pixelSize: 11
            leftPadding: 6
            rightPadding: 6
            topPadding: 1
            bottomPadding: 1
            background.implicitHeight: 0
            onTriggered: root.tab.openMarketCommand.execute(entry.option)
        }
    }
    Component {
        id: groupMenu
        Menu {
            id: group
            required property var option
            objectName: "MarketGroup"
            title: group.option.title
            enabled: group.option.isSelectable

            Instantiator {
                model: group.option.items
                delegate: MenuItem {
                    id: member
                    required property var modelData
                    objectName: "MarketEntry"
                    text: member.modelData.title
                    enabled: member.modelData.isSelectable
                    font.pixelSize: 11
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 1
                    bottomPadding: 1
                    background.implicitHeight: 0
                    onTriggered: root.tab.openMarketCommand.execute(member.modelData)
                }
                onObjectAdded: (index, object) => group.insertItem(index, object as Item)
                onObjectRemoved: (index, object) => group.removeItem(object as Item)
            }
        }
    }
}
