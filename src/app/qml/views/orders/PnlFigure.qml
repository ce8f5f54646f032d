pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// A profit or loss figure at the right of an exchange's row: numeric font, small size, the
// gain colour while `up`, else the loss colour.
OrderText {
    Layout.leftMargin: 8
    Layout.rightMargin: 4
    Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
    horizontalAlignment: Text.AlignRight
    font.family: Theme.font("Ladder.NumFont")
    font.pixelSize: Theme.number("FontSizeSmall")
    pnl: true
}
