pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// A BetDex position, one whole market: the sport's tile with the market's date and time,
// the event over the market, and below them one line per outcome with the profit or loss
// if it wins.
Item {
    id: control
    objectName: "BetDexPositionRow"

    /// The row's view model.
    required property BetDexPositionRowViewModel row
    /// The list it belongs to.
    required property PositionsViewModel section

    implicitWidth: 320
    implicitHeight: grid.implicitHeight + 4

    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        columns: 2
        rows: 3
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
            objectName: "Event"
            Layout.row: 0
            Layout.column: 1
            tip: true
            text: control.row.subtitle
        }
        RowTitle {
            objectName: "Market"
            Layout.row: 1
            Layout.column: 1
            opacity: 0.7
            text: control.row.title
        }
        BetDexOutcomeLines {
            objectName: "OutcomeLines"
            Layout.row: 2
            Layout.column: 0
            Layout.columnSpan: 2
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.topMargin: 4
            model: control.row.exposures
        }
    }
}
