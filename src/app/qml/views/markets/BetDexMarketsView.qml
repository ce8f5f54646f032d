pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Markets tab of a BetDex session: a bar with refresh, the sport menu, the league menu
// and the search toggle; a bar with the date menu; the search box while it is shown; a thin
// busy bar; and the market tree, with a note when it has nothing to show. A double tap on a
// row with a market opens its ladder window (with Alt, its depth grid).
Rectangle {
    id: view
    objectName: "BetDexMarketsView"

    /// The browser; the page loader makes it.
    required property BetDexMarketsViewModel viewModel

    implicitWidth: 420
    implicitHeight: 600
    color: Theme.brush("WindowDefaultBackground")

    // The page is in the visual tree while it is shown: the model follows the favourites
    // only then, and loads once, on the first attach.
    function follow() {
        if (view.viewModel === null)
            return
        if (view.visible)
            view.viewModel.attach()
        else
            view.viewModel.detach()
    }

    Component.onCompleted: view.follow()
    Component.onDestruction: {
        if (view.viewModel !== null)
            view.viewModel.detach()
    }
    onVisibleChanged: view.follow()

    // A thin upright line between the parts of a bar.
    component BarSeparator: Rectangle {
        Layout.alignment: Qt.AlignVCenter
        Layout.leftMargin: 2
        Layout.rightMargin: 2
        implicitWidth: 1
        implicitHeight: 18
        color: Theme.brush("SemiColorBorder")
    }

    // A bar of the page: the card ground across the whole width.
    component BarCard: Rectangle {
        Layout.fillWidth: true
        color: Theme.brush("Card.Background")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BarCard {
            objectName: "FirstBar"
            Layout.preferredHeight: 40

            Item {
                id: firstHalves
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4

                RowLayout {
                    width: firstHalves.width / 2
                    height: firstHalves.height
                    spacing: 0

                    IconButton {
                        objectName: "RefreshButton"
                        Layout.alignment: Qt.AlignVCenter
                        iconKind: "RefreshCcw"
                        icon.width: 20
                        icon.height: 20
                        enabled: !view.viewModel.isLoading
                                 && view.viewModel.refreshCommand.canExecute
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: Loc.t("Common_Reload")
                        onClicked: view.viewModel.refreshCommand.execute()
                    }
                    BarSeparator {}
                    FilterMenuButton {
                        objectName: "SportMenuButton"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        // Hidden until the sports have loaded; meanwhile it holds the league
                        // menu only so that it always has one to bind.
                        filters: view.viewModel.sportFilters ?? view.viewModel.leagueFilters
                        visible: view.viewModel.sportFilters !== null
                        enabled: !view.viewModel.isLoading
                    }
                    Item {
                        Layout.fillWidth: true
                        visible: view.viewModel.sportFilters === null
                    }
                }

                RowLayout {
                    x: firstHalves.width / 2
                    width: firstHalves.width / 2
                    height: firstHalves.height
                    spacing: 0

                    BarSeparator {}
                    FilterMenuButton {
                        objectName: "LeagueMenuButton"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        filters: view.viewModel.leagueFilters
                        visible: view.viewModel.hasLeagues
                        enabled: !view.viewModel.isLoading
                    }
                    Item {
                        Layout.fillWidth: true
                        visible: !view.viewModel.hasLeagues
                    }
                    BarSeparator {}
                    IconToggleButton {
                        objectName: "SearchToggle"
                        Layout.alignment: Qt.AlignVCenter
                        iconKind: "Search"
                        icon.width: 20
                        icon.height: 20
                        checked: view.viewModel.showSearch
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: Loc.t("Common_Search")
                        onToggled: view.viewModel.showSearch = checked
                    }
                }
            }
        }

        BarCard {
            objectName: "SecondBar"
            Layout.preferredHeight: 34
            enabled: !view.viewModel.isLoading

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: Theme.brush("SemiColorBorder")
            }

            Item {
                id: secondHalves
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4

                // The date menu fills the left half; the right half stays empty.
                FilterMenuButton {
                    id: dateButton
                    objectName: "DateMenuButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: secondHalves.width / 2
                    filters: view.viewModel.dateFilters

                    // The date mark: warning colour, success colour while Live is chosen.
                    contentItem: Row {
                        spacing: 6

                        LineIcon {
                            objectName: "DateIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            kind: view.viewModel.dateFilters.icon
                            size: 16
                            strokeWidth: 1.5
                            color: Theme.brushOr(
                                MarketLooks.dateIcon(view.viewModel.liveOn ? ["dateIcon", "live"]
                                                                           : ["dateIcon"], true),
                                Theme.brush("SemiColorWarning"))
                        }
                        LiveText {
                            objectName: "DateName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 160)
                            live: view.viewModel.liveOn
                            text: view.viewModel.dateFilters.name
                            font: dateButton.font
                            maximumLineCount: 1
                        }
                        LineIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            kind: "ChevronDown"
                            size: 12
                            color: Theme.brush("SemiColorText2")
                        }
                    }
                }
            }
        }

        BarCard {
            objectName: "SearchRow"
            Layout.preferredHeight: 30
            visible: view.viewModel.showSearch

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: Theme.brush("SemiColorBorder")
            }

            SearchField {
                id: searchBox
                objectName: "SearchBox"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                small: true
                placeholderText: Loc.t("Common_Search")
                text: view.viewModel.searchText
                // Typing and the clear button both end here; the view model's own changes
                // come back through the binding above.
                onTextChanged: {
                    if (searchBox.text !== view.viewModel.searchText)
                        view.viewModel.searchText = searchBox.text
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 4

            ProgressBar {
                objectName: "BusyBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 2
                indeterminate: true
                visible: view.viewModel.isBusy
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: tree
                objectName: "MarketsTree"
                anchors.fill: parent
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: view.viewModel.markets
                delegate: MarketTreeRow {
                    width: ListView.view.width
                    onActivated: (node, alt) => view.viewModel.openMarket(node, !alt)
                }
            }

            TextBlock {
                objectName: "EmptyText"
                anchors.centerIn: parent
                visible: view.viewModel.isEmpty
                role: "Secondary"
                text: Loc.t("Markets_Empty")
            }
        }
    }
}
