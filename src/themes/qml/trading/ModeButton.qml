pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A button of the orders and trades toolbar that opens a compact menu (stake mode, "K" for
// keep in play, "C" for cancel unmatched): 24 by 20, bold text at 11 in the middle, on a
// light fill under the pointer.
IconButton {
    id: control

    /// The menu it opens below itself.
    property T.Menu menu

    readonly property tradingLook _look: TradingStyle.modeButton(pointerOver)

    implicitWidth: 24
    implicitHeight: 20
    leftPadding: Math.max(0, (width - implicitContentWidth) / 2)
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    font.pixelSize: 11
    font.bold: true

    background: Rectangle {
        radius: control.look.radius
        color: Theme.brushOr(control.look.background,
                             TradingStyle.brush(control._look.background, ThemeRegistry.variant))
    }

    onClicked: {
        if (menu)
            menu.popup(control, 0, control.height)
    }
}
