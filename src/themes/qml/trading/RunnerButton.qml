pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The close-column and add-column buttons above an outcome column: 22 high.
FlatIconButton {
    implicitWidth: 22
    implicitHeight: 22
    iconSize: 13
}
