pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The close button in a market tab's header: 16 by 16, without padding.
FlatIconButton {
    implicitWidth: 16
    implicitHeight: 16
    padding: 0
    iconKind: "X"
    iconSize: 12
}
