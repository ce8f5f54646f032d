pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A button of the orders and trades toolbar that opens a compact menu (stake mode, "K" for
// keep in play, "C" for cancel unmatched): 24 by 20, bold text at 11.
FlatIconButton {
    id: control

    /// The menu it opens below itself.
    property T.Menu menu

    readonly property tradingLook _look: TradingStyle.modeButton(hot)

    implicitWidth: 24
    implicitHeight: 20
    padding: 0
    font.pixelSize: 11
    font.bold: true
    hoverFill: TradingStyle.brush(_look.background, ThemeRegistry.variant)

    onClicked: {
        if (menu)
            menu.popup(control, 0, control.height)
    }
}
