pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// A market of the trade history made only of Betfair bets: the sport's tile with the date
// and time of its latest fill, the event over the market (when the two differ), and once
// every bet is settled the settled result net of commission.
Item {
    id: control
    objectName: "BetfairHistoryGroup"

    /// The group shown.
    required property BetfairHistoryGroupViewModel row
    /// The section it belongs to.
    required property HistoryViewModel section

    implicitWidth: 320
    implicitHeight: 40

    GridLayout {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        columns: 3
        rows: 2
        columnSpacing: 0
        rowSpacing: 0

        SportLead {
            Layout.row: 0
            Layout.column: 0
            Layout.rowSpan: 2
            picture: control.row.sportPicture
            hasPicture: control.row.hasSportPicture
            icon: control.row.sportIcon
            dateText: control.row.dateText
            timeText: control.row.timeText
            hasTime: control.row.hasTime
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
            opacity: 0.7
            visible: control.row.showMarket
            text: control.row.marketText
        }
        PnlFigure {
            objectName: "Value"
            Layout.row: 0
            Layout.column: 2
            Layout.rowSpan: 2
            Layout.minimumWidth: 56
            visible: control.row.isSettled
            up: control.row.isUp
            text: control.row.valueText
        }
    }
}
