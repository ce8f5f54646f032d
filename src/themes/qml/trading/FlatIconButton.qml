pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// The flat icon button the ladder window's chrome is built from: a line icon or a short
// text on no ground, rounded 4. As a plain button its icon turns the accent colour under the
// pointer and while pressed, on a light fill while pressed. Checkable, it is dimmed until
// hovered or checked, takes a light fill under the pointer (a stronger one while pressed)
// and shows the accent colour (`good`: the green) while checked.
T.Button {
    id: control

    /// The line icon shown instead of the text.
    property string iconKind
    property real iconSize: 14
    /// A checked toggle in the "good" green rather than the accent.
    property bool good: false
    /// Shown as under the pointer: follows the pointer unless a view sets it.
    property bool hot: hovered
    /// The fill under the pointer: a toggle's light fill; none on a plain button unless the
    /// view's look gives one.
    property color hoverFill: checkable ? Theme.brush("SemiColorFill1") : "transparent"

    readonly property color _fore: checkable && checked ? Theme.brush(good ? "Icon.Good" : "Icon.On")
                                 : down || (hot && !checkable) ? Theme.brush("Icon.On")
                                 : Theme.brush("SemiColorText0")

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 4
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    font.pixelSize: Theme.number("FontSizeSmall")
    opacity: !checkable ? (enabled ? 1 : 0.4)
           : checked ? 1 : !enabled ? 0.35 : hot ? 1 : 0.65

    contentItem: Item {
        implicitWidth: control.iconKind ? icon.implicitWidth : label.implicitWidth
        implicitHeight: control.iconKind ? icon.implicitHeight : label.implicitHeight

        LineIcon {
            id: icon
            anchors.centerIn: parent
            visible: control.iconKind !== ""
            kind: control.iconKind
            size: control.iconSize
            color: control._fore
        }
        Text {
            id: label
            anchors.centerIn: parent
            visible: control.iconKind === ""
            text: control.text
            font: control.font
            color: control._fore
            textFormat: Text.PlainText
        }
    }
    background: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        radius: 4
        color: control.down ? Theme.brush(control.checkable ? "SemiColorFill2" : "SemiColorFill1")
             : control.hot ? control.hoverFill : "transparent"
    }

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
