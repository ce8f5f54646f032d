pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Markets tab of a Polymarket session: two bars of filter menus (refresh, category,
// sub-category and the search toggle; sort, pages, scope and dates), the search box, a thin
// busy bar and the market tree. Everything it shows comes from the view model; the page only
// forwards its attach and detach, and opens a double-tapped market (its depth grid with Alt).
Rectangle {
    id: view
    objectName: "PolymarketMarketsView"

    required property PolymarketMarketsViewModel viewModel

    implicitWidth: 420
    implicitHeight: 600
    color: Theme.brush("WindowDefaultBackground")

    // A filter bar: a card strip across the page.
    component Bar: Rectangle {
        Layout.fillWidth: true
        color: Theme.brush("Card.Background")
    }
    // The thin line between the controls of a bar.
    component Divider: Rectangle {
        Layout.alignment: Qt.AlignVCenter
        Layout.leftMargin: 2
        Layout.rightMargin: 2
        implicitWidth: 1
        implicitHeight: 18
        color: Theme.brush("SemiColorBorder")
    }
    // A hint under a bar control.
    component BarTip: ToolTip {
        y: parent ? parent.height + 4 : 0
    }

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

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Bar {
            objectName: "FirstBar"
            Layout.preferredHeight: 40

            Item {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4

                RowLayout {
                    x: 0
                    width: parent.width / 2
                    height: parent.height
                    spacing: 2

                    IconButton {
                        id: refreshButton
                        objectName: "RefreshButton"
                        iconKind: "RefreshCcw"
                        icon.width: 20
                        icon.height: 20
                        enabled: !view.viewModel.isLoading
                                 && view.viewModel.refreshCommand.canExecute
                        onClicked: view.viewModel.refreshCommand.execute()
                        BarTip { text: Loc.t("Common_Reload"); visible: refreshButton.hovered }
                    }
                    // A divider stands beside a menu button only: without the categories (or the
                    // sub-choices) the bar keeps no empty box between two dividers.
                    Divider {
                        objectName: "CategoryDivider"
                        visible: view.viewModel.categoryFilters !== null
                    }
                    FilterMenuButton {
                        objectName: "CategoryMenuButton"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        visible: view.viewModel.categoryFilters !== null
                        enabled: !view.viewModel.isLoading
                        // Until the categories arrive the button is hidden; it needs a menu
                        // all the same.
                        filters: view.viewModel.categoryFilters !== null
                                 ? view.viewModel.categoryFilters : view.viewModel.subFilters
                        font.pixelSize: Theme.number("FontSizeNormal")
                    }
                    Item {
                        Layout.fillWidth: true
                        visible: view.viewModel.categoryFilters === null
                    }
                }

                RowLayout {
                    x: parent.width / 2
                    width: parent.width / 2
                    height: parent.height
                    spacing: 2

                    Divider {
                        objectName: "SubDivider"
                        visible: view.viewModel.hasSubs
                    }
                    FilterMenuButton {
                        objectName: "SubMenuButton"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        visible: view.viewModel.hasSubs
                        enabled: !view.viewModel.isLoading
                        filters: view.viewModel.subFilters
                        font.pixelSize: Theme.number("FontSizeNormal")
                    }
                    Item {
                        Layout.fillWidth: true
                        visible: !view.viewModel.hasSubs
                    }
                    Divider {
                        objectName: "SearchDivider"
                        visible: view.viewModel.categoryFilters !== null || view.viewModel.hasSubs
                    }
                    IconToggleButton {
                        id: searchToggle
                        objectName: "SearchToggle"
                        iconKind: "Search"
                        icon.width: 20
                        icon.height: 20
                        checked: view.viewModel.showSearch
                        onToggled: view.viewModel.showSearch = searchToggle.checked
                        BarTip { text: Loc.t("Common_Search"); visible: searchToggle.hovered }
                    }
                }
            }
        }

        Bar {
            objectName: "SecondBar"
            Layout.preferredHeight: 34
            enabled: !view.viewModel.isLoading

            Item {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4

                // Sort and pages share the left half 60 to 40.
                Item {
                    x: 0
                    width: parent.width / 2
                    height: parent.height

                    FilterMenuButton {
                        objectName: "SortMenuButton"
                        x: 0
                        width: parent.width * 0.6
                        anchors.verticalCenter: parent.verticalCenter
                        filters: view.viewModel.sortFilters
                    }
                    RowLayout {
                        x: parent.width * 0.6
                        width: parent.width * 0.4
                        height: parent.height
                        spacing: 2

                        Divider {}
                        FilterMenuButton {
                            objectName: "PageMenuButton"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            filters: view.viewModel.pageFilters
                        }
                    }
                }

                // Scope and dates share the right half equally.
                RowLayout {
                    x: parent.width / 2
                    width: parent.width / 2
                    height: parent.height
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredWidth: parent.width / 2
                        visible: view.viewModel.hasScopes
                        spacing: 2

                        Divider {}
                        FilterMenuButton {
                            objectName: "ScopeMenuButton"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            filters: view.viewModel.scopeFilters
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredWidth: parent.width / 2
                        visible: view.viewModel.hasScopes && view.viewModel.showDates
                        spacing: 2

                        Divider {}
                        FilterMenuButton {
                            id: dateButton
                            objectName: "DateMenuButton"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            filters: view.viewModel.dateFilters

                            contentItem: Row {
                                spacing: 6

                                DateIcon {
                                    objectName: "DateIcon"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: dateButton.filters.icon !== ""
                                    kind: dateButton.filters.icon
                                    size: 16
                                    strokeWidth: 1.5
                                    live: view.viewModel.liveOn
                                }
                                LiveText {
                                    objectName: "DateName"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, 160)
                                    text: dateButton.filters.name
                                    font: dateButton.font
                                    maximumLineCount: 1
                                    live: view.viewModel.liveOn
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
                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredWidth: parent.width / 2
                        visible: !view.viewModel.showDates
                    }
                }
            }
        }

        Bar {
            objectName: "SearchRow"
            Layout.preferredHeight: 30
            visible: view.viewModel.showSearch

            SearchField {
                id: searchBox
                objectName: "SearchBox"
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.topMargin: 1
                anchors.bottomMargin: 1
                small: true
                placeholderText: Loc.t("Common_Search")
                text: view.viewModel.searchText
                onTextChanged: view.viewModel.searchText = searchBox.text
            }
        }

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
