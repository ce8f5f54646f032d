pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// The 7 by 7 cancel button beside an own bet, drawing the cancel glyph: flat and fully
// opaque at rest, under the pointer and while pressed.
T.Button {
    id: control

    /// The glyph's colour; the theme's text colour while unset.
    property alias color: glyph.color

    readonly property tradingLook _look: TradingStyle.killButton(hovered, down)

    implicitWidth: 7
    implicitHeight: 7
    padding: 0
    opacity: _look.opacity
    hoverEnabled: true

    contentItem: CancelGlyph {
        id: glyph
    }
    background: Rectangle {
        color: TradingStyle.brush(control._look.background, ThemeRegistry.variant)
        border.width: control._look.borderWidth
        border.color: TradingStyle.brush(control._look.border, ThemeRegistry.variant)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
