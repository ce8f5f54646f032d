import QtQuick
import QtQuick.Controls
import Vexlane.Themes

// The handle between the row groups of the API statistics window (a vertical SplitView's
// handle): a 6-high transparent bar, 2 clear above and below, lit in the primary colour
// under the pointer.
Item {
    id: root

    /// Whether the pointer is on it; a split view's handle follows its own hover.
    property bool hot: SplitHandle.hovered

    implicitHeight: 10
    implicitWidth: 10

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        color: Theme.brushOr(WindowLooks.statsSplitter(root.hot), "transparent")
    }
}
