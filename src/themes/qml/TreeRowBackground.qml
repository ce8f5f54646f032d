import QtQuick
import Vexlane.Themes

// The background of a tree row: the selection gets no fill of its own; only the row under
// the pointer is lit.
Rectangle {
    id: root

    property bool selected: false
    property bool hovered: false

    color: Theme.brushOr(WindowLooks.treeRow(root.selected, root.hovered), "transparent")
}
