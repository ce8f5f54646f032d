pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// An order card of the ladder window or depth grid: a draft order, a working (own) order
// or a fill, in the colours of its side. Its parts (CardField, CardFigure, CardSpinner,
// CardEdge, CardUnit, CardMark) name the card they sit on.
Rectangle {
    id: control

    /// TradingStyle.Draft, TradingStyle.Own or TradingStyle.Fill.
    property int kind: TradingStyle.Draft
    /// TradingStyle.Back or TradingStyle.Lay.
    property int side: TradingStyle.Back
    /// A working order that rests (unmatched or partly matched).
    property bool current: false
    /// A working order that is pending or failed.
    property bool unaccepted: false
    /// The card's parts, in a row, vertically centred.
    default property alias content: row.data
    property alias spacing: row.spacing
    /// Room between the frame and the first and last part.
    property real horizontalPadding: 4

    readonly property tradingLook _look: TradingStyle.card(kind, side, current, unaccepted)

    implicitWidth: row.implicitWidth + 2 * horizontalPadding
    implicitHeight: Math.max(24, row.implicitHeight + 4)
    radius: 3
    color: TradingStyle.brush(_look.background, ThemeRegistry.variant)
    border.width: 1
    border.color: TradingStyle.brush(_look.border, ThemeRegistry.variant)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: control.horizontalPadding
        anchors.rightMargin: control.horizontalPadding
        spacing: 4
    }
}
