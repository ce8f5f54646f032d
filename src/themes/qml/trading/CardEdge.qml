pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A small button at an end of an order card (remove, send, cancel), 18 high, flat: its
// icon or text turns the accent colour under the pointer and while pressed, on the side's
// best-cell colour under the pointer.
T.Button {
    id: control

    /// The card the button sits on.
    property OrderCard card
    /// The line icon shown instead of the text.
    property string iconKind
    /// Shown as under the pointer: follows the pointer unless a view sets it.
    property bool hot: hovered

    readonly property tradingLook _look: TradingStyle.edge(card ? card.side : TradingStyle.Back,
                                                           hot, down)
    readonly property color _fore: TradingStyle.brush(_look.foreground, ThemeRegistry.variant)

    implicitWidth: Math.max(18, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: _look.height
    padding: 0
    leftPadding: iconKind ? 0 : 4
    rightPadding: iconKind ? 0 : 4
    hoverEnabled: true
    font.pixelSize: 11

    contentItem: Item {
        implicitWidth: control.iconKind ? icon.implicitWidth : label.implicitWidth
        implicitHeight: 14

        LineIcon {
            id: icon
            anchors.centerIn: parent
            visible: control.iconKind !== ""
            kind: control.iconKind
            size: 12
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
        radius: 2
        color: TradingStyle.brush(control._look.background, ThemeRegistry.variant)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
