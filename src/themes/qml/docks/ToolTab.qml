pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A tab below a tool panel: the selected one joins the body above it, on the window ground
// with a frame on its sides and bottom. Left clicks only: no context menu.
T.AbstractButton {
    id: control

    /// Whether this tab's tool is shown.
    property bool selected: false
    /// Whether the tab's panel is the active one.
    property bool panelActive: false

    readonly property dockTabLook look: DockStyle.toolTab(selected, panelActive, hovered)

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: look.padding.left + look.borderThickness.left
    rightPadding: look.padding.right + look.borderThickness.right
    topPadding: look.padding.top + look.borderThickness.top
    bottomPadding: look.padding.bottom + look.borderThickness.bottom
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    background: DockBorder {
        color: DockStyle.brush(control.look.background, ThemeRegistry.variant)
        borderColor: DockStyle.brush(control.look.border, ThemeRegistry.variant)
        borderThickness: control.look.borderThickness
        corners: control.look.corners
    }

    contentItem: Text {
        text: control.text
        color: Theme.brush(control.look.foreground)
        font.pixelSize: Theme.number("FontSizeSmall")
        font.weight: control.look.fontWeight
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
