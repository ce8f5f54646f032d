pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// An entry of a CompactMenu: no minimum width.
MenuItem {
    background.implicitWidth: 0
    font.pixelSize: Theme.number("FontSizeSmall")
}
