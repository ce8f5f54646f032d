pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Orders tab: a 40-pixel header with the reload button, the three section tabs with
// their counts (never a zero) and the search toggle, and below it the section shown. A
// section is loaded the first time it is shown and kept, with its rows and its search,
// while another one is shown. While the tab is on screen the counts follow the portfolio.
Rectangle {
    id: view
    objectName: "OrdersView"

    required property OrdersViewModel viewModel

    implicitWidth: 360
    implicitHeight: 480
    color: Theme.brush("WindowDefaultBackground")

    function follow() {
        if (!view.viewModel)
            return
        if (view.visible)
            view.viewModel.attach()
        else
            view.viewModel.detach()
    }
    onVisibleChanged: view.follow()
    Component.onCompleted: Qt.callLater(view.follow)
    Component.onDestruction: {
        if (view.viewModel)
            view.viewModel.detach()
    }

    component Separator: Rectangle {
        implicitWidth: 1
        implicitHeight: 18
        color: Theme.brush("SemiColorBorder")
    }

    // The place of one section: its view is loaded once its model exists, and kept.
    component SectionLoader: Loader {
        id: loader

        /// The section's view file, relative to this file.
        required property string file
        /// The section's model; null until it is first shown.
        required property QtObject model

        function load() {
            if (loader.item === null && loader.model !== null)
                loader.setSource(loader.file, { "viewModel": loader.model })
        }

        anchors.fill: parent
        onModelChanged: loader.load()
        Component.onCompleted: loader.load()
    }

    // A third of the tab row: a separator, then the tab of a section with its icon and label
    // at the left and its count at the right.
    component SectionCell: Item {
        id: cell

        required property OrdersViewModel viewModel
        required property int section
        required property string name
        required property string iconKindName
        required property string label
        required property string count

        Separator {
            id: cellSeparator
            anchors.left: parent.left
            anchors.leftMargin: 2
            anchors.verticalCenter: parent.verticalCenter
        }
        PanelTab {
            id: tab
            objectName: cell.name
            anchors.left: cellSeparator.right
            anchors.leftMargin: 2
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            // The model decides which section shows: a click asks for it, the state follows.
            checkable: false
            autoExclusive: false
            checked: cell.viewModel.section === cell.section
            classes: ["tab"]
            leftPadding: 8
            rightPadding: 0
            onClicked: cell.viewModel.section = cell.section

            contentItem: RowLayout {
                spacing: 6

                LineIcon {
                    Layout.alignment: Qt.AlignVCenter
                    kind: cell.iconKindName
                    size: 18
                    strokeWidth: 1.5
                    color: Theme.brushOr(WindowLooks.tabIcon(tab.checked),
                                         Theme.brushOr(tab.look.foreground, tab.foreground))
                }
                TextBlock {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignVCenter
                    font.pixelSize: Theme.number("FontSizeSmall")
                    text: cell.label
                }
                CountText {
                    objectName: cell.name + "Count"
                    Layout.alignment: Qt.AlignVCenter
                    visible: cell.count !== ""
                    text: cell.count
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "OrdersHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            color: Theme.brush("Card.Background")

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.topMargin: 2
                anchors.bottomMargin: 2
                spacing: 0

                IconButton {
                    id: reloadButton
                    objectName: "ReloadButton"
                    Layout.alignment: Qt.AlignVCenter
                    iconKind: "RefreshCcw"
                    icon.width: 20
                    icon.height: 20
                    onClicked: view.viewModel.reload()
                    ToolTip {
                        text: Loc.t("Common_Reload")
                        visible: reloadButton.hovered
                    }
                }

                // Three equal cells, each a separator and a tab.
                Row {
                    id: tabs
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    SectionCell {
                        width: tabs.width / 3
                        height: tabs.height
                        viewModel: view.viewModel
                        section: OrdersViewModel.Positions
                        name: "PositionsTab"
                        iconKindName: "Briefcase"
                        label: Loc.t("Orders_Tab_Positions")
                        count: view.viewModel.positionsCount
                    }
                    SectionCell {
                        width: tabs.width / 3
                        height: tabs.height
                        viewModel: view.viewModel
                        section: OrdersViewModel.Open
                        name: "OpenTab"
                        iconKindName: "List"
                        label: Loc.t("Orders_Tab_Open")
                        count: view.viewModel.openCount
                    }
                    SectionCell {
                        width: tabs.width / 3
                        height: tabs.height
                        viewModel: view.viewModel
                        section: OrdersViewModel.History
                        name: "HistoryTab"
                        iconKindName: "History"
                        label: Loc.t("Orders_Tab_History")
                        count: view.viewModel.historyCount
                    }
                }

                Separator {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.leftMargin: 2
                    Layout.rightMargin: 2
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

        Item {
            objectName: "Host"
            Layout.fillWidth: true
            Layout.fillHeight: true

            SectionLoader {
                objectName: "PositionsSection"
                file: "PositionsView.qml"
                model: view.viewModel.positions
                visible: view.viewModel.section === OrdersViewModel.Positions
            }
            SectionLoader {
                objectName: "OpenSection"
                file: "OpenOrdersView.qml"
                model: view.viewModel.openOrders
                visible: view.viewModel.section === OrdersViewModel.Open
            }
            SectionLoader {
                objectName: "HistorySection"
                file: "HistoryView.qml"
                model: view.viewModel.history
                visible: view.viewModel.section === OrdersViewModel.History
            }
        }
    }
}
