pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A thin vertical line between the groups of the ladder window's toolbar.
Rectangle {
    implicitWidth: 1
    implicitHeight: 16
    color: Theme.brush("SemiColorBorder")
}
