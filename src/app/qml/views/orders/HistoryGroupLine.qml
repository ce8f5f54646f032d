pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// A market of the trade history: its icon with the date and time of its latest fill, the
// event over the market (when the two differ), and the market's worst result over its
// outcomes in the gain or loss colour.
Item {
    id: control
    objectName: "HistoryGroupLine"

    /// The group shown.
    required property HistoryNodeViewModel row
    /// The section it belongs to.
    required property HistoryViewModel section

    implicitWidth: 320
    implicitHeight: 40

    GridLayout {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        anchors.rightMargin: 6
        columns: 3
        rows: 2
        columnSpacing: 0
        rowSpacing: 0

        RowLead {
            Layout.row: 0
            Layout.column: 0
            Layout.rowSpan: 2
            row: control.row
        }
        RowTitle {
            objectName: "EventText"
            Layout.row: 0
            Layout.column: 1
            tip: true
            text: control.row.eventText
        }
        RowTitle {
            objectName: "MarketText"
            Layout.row: 1
            Layout.column: 1
            visible: control.row.showMarket
            text: control.row.marketText
        }
        OrderText {
            objectName: "Value"
            Layout.row: 0
            Layout.column: 2
            Layout.rowSpan: 2
            Layout.minimumWidth: 56
            Layout.leftMargin: 4
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            font.family: Theme.font("Ladder.NumFont")
            font.pixelSize: Theme.number("FontSizeSmall")
            pnl: true
            up: control.row.isUp
            text: control.row.valueText
        }
    }
}
