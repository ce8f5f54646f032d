pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A button of a tool panel's title bar: a line icon on a small square. Left clicks only.
T.AbstractButton {
    id: control

    /// Which button it is: DockEnums.Pin, DockEnums.Close, DockEnums.Menu or DockEnums.Float.
    property int button: DockEnums.Close
    /// The icon's outline key; the button's own by default.
    property string geometry: look.geometry
    /// Colour of the icon's lines (and fill).
    property color iconColor: Theme.brush("SemiColorText2")
    /// Whether the icon's closed parts are filled.
    property bool filled: false
    /// Width of the icon's lines.
    property real strokeWidth: 1

    readonly property chromeButtonLook look: DockStyle.chromeButton(button, hovered, pressed)

    visible: look.visible
    implicitWidth: look.width
    implicitHeight: look.height
    leftPadding: look.padding.left
    topPadding: look.padding.top
    rightPadding: look.padding.right
    bottomPadding: look.padding.bottom
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: control.look.radius
        color: DockStyle.brush(control.look.background, ThemeRegistry.variant)
    }

    contentItem: DockIcon {
        kind: control.geometry
        color: control.iconColor
        filled: control.filled
        strokeWidth: control.strokeWidth
    }
}
