pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// An entry of a Menu: its text, a check mark when checkable and checked, a fill under the
// pointer or keyboard.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: checkable ? 30 : 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    font.pixelSize: Theme.number("FontSizeNormal")

    indicator: LineIcon {
        x: 8
        y: (control.height - height) / 2
        visible: control.checkable && control.checked
        kind: "Check"
        size: 14
        color: Theme.brush("SemiColorPrimary")
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.brush("SemiColorText0") : Theme.brush("SemiColorDisabledText")
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    background: Rectangle {
        implicitWidth: 150
        implicitHeight: 28
        radius: 3
        color: control.enabled && (control.highlighted || control.down)
               ? Theme.brush(control.down ? "SemiColorFill1" : "SemiColorFill0") : "transparent"
    }
}
