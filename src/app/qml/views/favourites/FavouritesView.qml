pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Favourites tab: a bar with the reload button and the search toggle,
// the search box while it is shown, a thin busy strip, and the list of favourite
// markets with the empty text over it. BetDex favourites show their sport artwork. While
// the tab is on screen its model follows the favourites; each showing reloads the list.
Rectangle {
    id: view

    required property FavouritesViewModel viewModel

    implicitWidth: 320
    implicitHeight: 480
    color: Theme.brush("WindowDefaultBackground")

    // Listening to the favourites follows whether the tab is on screen (the model may
    // already be gone while the page is torn down).
    function follow() {
        if (!view.viewModel)
            return
        if (view.visible)
            view.viewModel.attach()
        else
            view.viewModel.detach()
    }
    onVisibleChanged: view.follow()
    // The first look waits a turn: a page loaded into a hidden stack place may be hidden
    // only once its holder has finished loading, and a hidden tab must not read the
    // favourites.
    Component.onCompleted: Qt.callLater(view.follow)
    Component.onDestruction: {
        if (view.viewModel)
            view.viewModel.detach()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Card {
            objectName: "CommandBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            leftPadding: 6
            rightPadding: 6
            topPadding: 0
            bottomPadding: 0

            RowLayout {
                anchors.fill: parent
                spacing: 6

                IconButton {
                    id: reloadButton
                    objectName: "ReloadButton"
                    Layout.alignment: Qt.AlignVCenter
                    iconKind: "RefreshCcw"
                    icon.width: 20
                    icon.height: 20
                    enabled: view.viewModel.reloadCommand.canExecute
                    onClicked: view.viewModel.reloadCommand.execute()
                    ToolTip {
                        text: Loc.t("Common_Reload")
                        visible: reloadButton.hovered
                    }
                }
                // Nothing stands between the two buttons, so no divider does either.
                Item {
                    Layout.fillWidth: true
                }
                IconToggleButton {
                    id: searchToggle
                    objectName: "SearchToggle"
                    Layout.alignment: Qt.AlignVCenter
                    iconKind: "Search"
                    icon.width: 20
                    icon.height: 20
                    checked: view.viewModel.showSearch
                    onToggled: view.viewModel.showSearch = searchToggle.checked
                    ToolTip {
                        text: Loc.t("Common_Search")
                        visible: searchToggle.hovered
                    }
                }
            }
        }


        Card {
            objectName: "SearchBar"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.preferredHeight: 30
            visible: view.viewModel.showSearch
            leftPadding: 4
            rightPadding: 4
            topPadding: 0
            bottomPadding: 0

            SearchField {
                id: searchField
                objectName: "SearchField"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                small: true
                insideMarketsPanel: false
                placeholderText: Loc.t("Common_Search")
                text: view.viewModel.search
                onTextChanged: view.viewModel.search = searchField.text
            }
        }

        // The busy strip keeps its 4 pixels while it is hidden.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 4

            ProgressBar {
                objectName: "BusyBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 2
                indeterminate: true
                visible: view.viewModel.isBusy
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "FavouritesList"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: view.viewModel.items

                // Each row is drawn by the row of its kind: BetDex favourites by the one
                // with the sport artwork.
                delegate: Item {
                    id: slot

                    required property FavouriteItemViewModel item
                    required property bool betDex

                    width: list.width
                    height: 40

                    Loader {
                        id: rowLoader
                        anchors.fill: parent
                        Component.onCompleted: rowLoader.setSource(
                            slot.betDex ? "BetDexFavouriteRow.qml" : "FavouriteRow.qml",
                            { "row": slot.item })
                    }
                    Connections {
                        target: rowLoader.item
                        ignoreUnknownSignals: true
                        function onActivated(alt: bool) {
                            view.viewModel.open(slot.item, !alt)
                        }
                        function onRemoveRequested() {
                            view.viewModel.removeFavouriteCommand.execute(slot.item)
                        }
                    }
                }
            }

            TextBlock {
                objectName: "EmptyText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 24)
                visible: view.viewModel.isEmpty
                role: "Secondary"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                text: Loc.t("Favourites_Empty")
            }
        }
    }
}
