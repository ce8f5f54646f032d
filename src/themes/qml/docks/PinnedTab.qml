pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A tool pinned to a window edge: its title with a thick line along the tab, at the bottom
// for the bottom edge, turned a quarter clockwise on the right edge. Under the pointer the
// line and text strengthen; the tab shows no hover or pressed ground. Left clicks only.
T.AbstractButton {
    id: control

    /// The window edge the tool is pinned to: DockEnums.Left, Top, Right or Bottom.
    property int edge: DockEnums.Left

    readonly property dockTabLook look: DockStyle.pinnedTab(edge, hovered)
    readonly property bool turned: look.rotation % 180 !== 0

    implicitWidth: turned ? face.implicitHeight : face.implicitWidth
    implicitHeight: turned ? face.implicitWidth : face.implicitHeight
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    background: null

    contentItem: Item {
        // The tab as laid out along a horizontal edge, turned as a whole.
        Item {
            id: face
            objectName: "face"
            anchors.centerIn: parent
            width: implicitWidth
            height: implicitHeight
            implicitWidth: line.implicitWidth + control.look.margin.left + control.look.margin.right
            implicitHeight: line.implicitHeight + control.look.margin.top + control.look.margin.bottom
            rotation: control.look.rotation

            DockBorder {
                id: line
                objectName: "line"
                x: control.look.margin.left
                y: control.look.margin.top
                width: implicitWidth
                height: implicitHeight
                // Whole pixels, so that tabs of one edge line up after turning.
                implicitWidth: Math.ceil(label.implicitWidth + control.look.padding.left
                                         + control.look.padding.right + borderThickness.left
                                         + borderThickness.right)
                implicitHeight: Math.ceil(label.implicitHeight + control.look.padding.top
                                          + control.look.padding.bottom + borderThickness.top
                                          + borderThickness.bottom)
                color: DockStyle.brush(control.look.background, ThemeRegistry.variant)
                borderColor: DockStyle.brush(control.look.border, ThemeRegistry.variant)
                borderThickness: control.look.borderThickness

                Text {
                    id: label
                    x: control.look.padding.left + line.borderThickness.left
                    y: control.look.padding.top + line.borderThickness.top
                    text: control.text
                    color: Theme.brush(control.look.foreground)
                    font.pixelSize: Theme.number("FontSizeSmall")
                    font.weight: control.look.fontWeight
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
