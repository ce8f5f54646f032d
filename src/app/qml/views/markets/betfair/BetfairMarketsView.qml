pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Markets tab of a Betfair session, top to bottom: a card with the reload button, the
// sport and group menus and the search toggle; a card with the period, in-play, turn-in-play
// and volume menus; the search box while it is wanted; a thin busy strip; and the market
// tree with the empty text over it. The view model does the work: the page starts its score
// refresh while it is on screen and stops it while it is not, and opens a market row on a
// double tap.
Item {
    id: page
    objectName: "BetfairMarketsView"

    /// The browser.
    required property BetfairMarketsViewModel viewModel

    /// Whether the page is on screen: shown, in a window. The score refresh runs only then.
    readonly property bool onScreen: page.visible && page.Window.window !== null
    /// The kind number of a market node: the only rows a double tap opens.
    readonly property int marketKind: 4

    /// Opens `node` when it is a market; any other row opens nothing.
    function openNode(node) {
        if (node && node.kind === page.marketKind && page.viewModel)
            page.viewModel.openMarket(node)
    }

    function syncAttached() {
        const wanted = page.onScreen && page.viewModel !== null
        if (wanted === own.attached)
            return
        own.attached = wanted
        if (wanted)
            page.viewModel.attach()
        else if (page.viewModel)
            page.viewModel.detach()
    }

    onOnScreenChanged: page.syncAttached()
    Component.onCompleted: page.syncAttached()
    Component.onDestruction: {
        if (own.attached && page.viewModel)
            page.viewModel.detach()
        own.attached = false
    }

    QtObject {
        id: own
        property bool attached: false
    }

    // The thin upright line between the parts of a card.
    component Separator: Rectangle {
        implicitWidth: 1
        implicitHeight: 18
        color: Theme.brush("SemiColorBorder")
    }

    // A hint under a button of the cards (above them there is no room).
    component Hint: ToolTip {
        y: parent ? parent.height + 4 : 0
    }

    // A card across the page, 4 pixels past each side, square.
    component BarCard: Card {
        x: -4
        width: parent ? parent.width + 8 : 0
        leftPadding: 4
        rightPadding: 4
        topPadding: 2
        bottomPadding: 2
        background: Rectangle {
            color: Theme.brush("Card.Background")
        }
    }

    // One filter menu in its cell, after a separator unless it is the first of its card. The
    // button fills the cell and shows the current choice; so does its hint.
    component FilterCell: Item {
        id: cell

        required property FilterItems filters
        /// The button's object name.
        required property string buttonName
        /// Whether a separator comes first.
        property bool separated: false
        /// The small face of the second card.
        property bool small: false
        readonly property alias button: menuButton

        Separator {
            visible: cell.separated
            x: 2
            anchors.verticalCenter: parent.verticalCenter
        }
        FilterMenuButton {
            id: menuButton
            objectName: cell.buttonName
            x: cell.separated ? 5 : 0
            width: Math.max(0, cell.width - x)
            anchors.verticalCenter: parent.verticalCenter
            filters: cell.filters
            leftPadding: cell.small ? 6 : 8
            spacing: cell.small ? 5 : 6
            iconSize: cell.small ? 16 : 18
            font.pixelSize: Theme.number(cell.small ? "FontSizeSmall" : "FontSizeNormal")
            // The label takes what the icon and the drop-down mark leave.
            nameWidth: availableWidth - iconSize - 12 - 2 * spacing

            Hint {
                objectName: "Hint"
                text: cell.filters.name
                visible: menuButton.hovered && cell.filters.name !== ""
            }
        }
    }

    // A row of the tree: indent, expander and the node's line.
    component TreeItem: Item {
        id: item

        required property BetfairNode node
        required property int depth

        /// A double tap on the row, not on its expander.
        signal activated(BetfairNode node)

        implicitHeight: 26

        TreeRowBackground {
            anchors.fill: parent
            hovered: hover.hovered
        }

        HoverHandler {
            id: hover
        }

        RowTapArea {
            row: line
            onDoubleTapped: item.activated(item.node)
        }

        Item {
            id: line
            anchors.fill: parent
            anchors.leftMargin: 4 + item.depth * 12
            anchors.rightMargin: 6

            // The expander keeps its place on leaf rows so names line up.
            TreeExpander {
                objectName: "Expander"
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                visible: item.node !== null && item.node.hasChildren
                expanded: item.node !== null && item.node.isExpanded
                live: item.node !== null && item.node.isLive
                onClicked: {
                    if (item.node)
                        item.node.isExpanded = !item.node.isExpanded
                }
            }
            BetfairTreeRow {
                objectName: "Row"
                x: 20
                width: parent.width - x
                height: parent.height
                node: item.node
            }
        }
    }

    Column {
        id: header
        x: 0
        width: page.width

        BarCard {
            objectName: "FilterCard"
            height: 40

            RowLayout {
                anchors.fill: parent
                spacing: 0

                IconButton {
                    id: reloadButton
                    objectName: "ReloadButton"
                    Layout.alignment: Qt.AlignVCenter
                    padding: 4
                    iconKind: "RefreshCcw"
                    icon.width: 20
                    icon.height: 20
                    enabled: !page.viewModel.isLoading && page.viewModel.refreshCommand.canExecute
                    onClicked: page.viewModel.refreshCommand.execute()

                    Hint {
                        objectName: "Hint"
                        text: Loc.t("Common_Reload")
                        visible: reloadButton.hovered
                    }
                }
                Separator {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.leftMargin: 2
                    Layout.rightMargin: 2
                }
                Item {
                    id: sportGrid
                    objectName: "SportGrid"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    enabled: !page.viewModel.isLoading

                    FilterCell {
                        width: sportGrid.width / 2
                        height: sportGrid.height
                        filters: page.viewModel.sportFilters
                        buttonName: "SportMenuButton"
                    }
                    FilterCell {
                        x: sportGrid.width / 2
                        width: sportGrid.width - x
                        height: sportGrid.height
                        separated: true
                        enabled: page.viewModel.hasGroups
                        filters: page.viewModel.groupFilters
                        buttonName: "GroupMenuButton"
                    }
                }
                Separator {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.leftMargin: 2
                    Layout.rightMargin: 2
                }
                // Checked follows the view model; a click asks it to change.
                IconToggleButton {
                    id: searchToggle
                    objectName: "SearchToggle"
                    Layout.alignment: Qt.AlignVCenter
                    padding: 4
                    checkable: false
                    checked: page.viewModel.showSearch
                    iconKind: "Search"
                    icon.width: 20
                    icon.height: 20
                    onClicked: page.viewModel.showSearch = !page.viewModel.showSearch

                    Hint {
                        objectName: "Hint"
                        text: Loc.t("Common_Search")
                        visible: searchToggle.hovered
                    }
                }
            }
        }

        BarCard {
            objectName: "TimeCard"
            height: 34

            Row {
                id: timeGrid
                objectName: "TimeGrid"
                anchors.fill: parent
                enabled: !page.viewModel.isLoading

                FilterCell {
                    width: timeGrid.width / 4
                    height: timeGrid.height
                    small: true
                    filters: page.viewModel.periodFilters
                    buttonName: "PeriodMenuButton"
                }
                FilterCell {
                    width: timeGrid.width / 4
                    height: timeGrid.height
                    small: true
                    separated: true
                    filters: page.viewModel.inPlayFilters
                    buttonName: "InPlayMenuButton"
                }
                FilterCell {
                    width: timeGrid.width / 4
                    height: timeGrid.height
                    small: true
                    separated: true
                    filters: page.viewModel.turnFilters
                    buttonName: "TurnMenuButton"
                }
                FilterCell {
                    width: timeGrid.width / 4
                    height: timeGrid.height
                    small: true
                    separated: true
                    filters: page.viewModel.volumeFilters
                    buttonName: "VolumeMenuButton"
                }
            }
        }

        // Shown only while wanted; hidden, it takes no height. Not disabled while loading.
        BarCard {
            objectName: "SearchCard"
            height: 30
            topPadding: 1
            bottomPadding: 1
            visible: page.viewModel.showSearch

            SearchField {
                id: searchBox
                objectName: "SearchBox"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                small: true
                placeholderText: Loc.t("Common_Search")
                text: page.viewModel.searchText
                // Typing and the clear button both end here; the view model's own changes
                // come back through the binding above.
                onTextChanged: {
                    if (searchBox.text !== page.viewModel.searchText)
                        page.viewModel.searchText = searchBox.text
                }
            }
        }
    }

    // The busy strip's row keeps its 4 pixels while the strip is hidden.
    Item {
        id: busyRow
        objectName: "BusyRow"
        anchors.top: header.bottom
        width: page.width
        height: 4

        ProgressBar {
            objectName: "BusyBar"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 2
            indeterminate: true
            visible: page.viewModel.isBusy
            background: Item {}
        }
    }

    Item {
        id: treeArea
        anchors.top: busyRow.bottom
        anchors.bottom: page.bottom
        width: page.width

        ListView {
            id: tree
            objectName: "MarketsTree"
            anchors.fill: parent
            topMargin: 10
            bottomMargin: 10
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.viewModel.rows
            delegate: TreeItem {
                width: tree.width
                onActivated: node => page.openNode(node)
            }
        }

        TextBlock {
            objectName: "EmptyText"
            anchors.centerIn: parent
            role: "Secondary"
            visible: page.viewModel.isEmpty
            text: Loc.t("Markets_Empty")
        }
    }
}
