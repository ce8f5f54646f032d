pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// An entry of a ladder column's compact menus with a 13-pixel check before its text while
// `marked`. The mark follows the model; a click never sets it.
CompactMenuItem {
    id: control

    /// Shows the check mark.
    property bool marked: false

    leftPadding: 24
    indicator: LineIcon {
        objectName: "Mark"
        x: 6
        y: (control.height - height) / 2
        visible: control.marked
        kind: "Check"
        size: 13
        color: Theme.brush("SemiColorPrimary")
    }
}
