pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// A market of the trade history made only of BetDex trades: the sport's tile with the date
// and time of its latest fill, the event over the market (when the two differ); once every
// trade is settled the sum of their results, until then one line per traded outcome with
// the result if it wins (and no figure of the group's own, which the section's total leaves
// out too).
Item {
    id: control
    objectName: "BetDexHistoryGroup"

    /// The group shown.
    required property BetDexHistoryGroupViewModel row
    /// The section it belongs to.
    required property HistoryViewModel section

    implicitWidth: 320
    implicitHeight: grid.implicitHeight + 4
    /// The height of the head line (tile and titles) above the outcome lines: the tree's
    /// expander stands beside it.
    readonly property real headHeight: outcomes.visible
                                       ? grid.y + outcomes.y - outcomes.Layout.topMargin
                                       : control.height

    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        columns: 3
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
        BetDexOutcomeLines {
            id: outcomes
            objectName: "OutcomeLines"
            Layout.row: 2
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.topMargin: 4
            visible: control.row.isOpen
            model: control.row.exposures
        }
    }
}
