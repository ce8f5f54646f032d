pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// A sample market tree for the screenshot program and the tests: two filter menus above a
// tree whose rows show every picture, time and state rule. The tree and the menus come
// from the set-up.
Rectangle {
    id: page

    /// The rows.
    required property TreeListModel tree
    /// The first filter menu.
    required property FilterItems sportFilters
    /// The second filter menu.
    required property FilterItems dateFilters

    implicitWidth: 420
    implicitHeight: 520
    color: Theme.brush("WindowDefaultBackground")

    Row {
        id: filters
        x: 8
        y: 8
        spacing: 4

        FilterMenuButton {
            objectName: "SportMenuButton"
            filters: page.sportFilters
        }
        FilterMenuButton {
            objectName: "DateMenuButton"
            filters: page.dateFilters
        }
    }

    ListView {
        id: list
        objectName: "MarketsTree"
        anchors.top: filters.bottom
        anchors.topMargin: 6
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: page.tree
        delegate: MarketTreeRow {
            width: ListView.view.width
        }
    }
}
