pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// A Betfair position, one whole market: the sport's tile with the market's date and time,
// the event over the market, and the best outcome of the market over its worst (the worst
// hidden while the two are even). The runner lines unfold below it in the tree.
Item {
    id: control
    objectName: "BetfairPositionRow"

    /// The row's view model.
    required property BetfairPositionRowViewModel row
    /// The list it belongs to.
    required property PositionsViewModel section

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
            tip: true
            opacity: 0.7
            text: control.row.title
        }
        PnlFigure {
            objectName: "Best"
            Layout.row: 0
            Layout.column: 2
            up: control.row.bestIsUp
            text: control.row.bestText
        }
        PnlFigure {
            objectName: "Worst"
            Layout.row: 1
            Layout.column: 2
            visible: !control.row.isFlat
            up: control.row.worstIsUp
            text: control.row.worstText
        }
    }
}
