pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The header of one market's BetDex orders: the sport's tile with the date and time, the
// event over the market, all of its lead order (so it follows when the catalogue titles
// that order). The orders unfold below it in the tree.
Item {
    id: control
    objectName: "BetDexOpenOrderGroup"

    /// The node's view model.
    required property BetDexOpenOrderGroupViewModel row
    /// The list it belongs to.
    required property OpenOrdersViewModel section

    readonly property BetDexOpenOrderRowViewModel lead: control.row.lead

    implicitWidth: 320
    implicitHeight: 40

    GridLayout {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        columns: 2
        rows: 2
        columnSpacing: 0
        rowSpacing: 0

        SportLead {
            Layout.row: 0
            Layout.column: 0
            Layout.rowSpan: 2
            picture: control.lead ? control.lead.sportPicture : ""
            hasPicture: control.lead ? control.lead.hasSportPicture : false
            icon: control.lead ? control.lead.sportIcon : "CircleDot"
            dateText: control.lead ? control.lead.dateText : ""
            timeText: control.lead ? control.lead.timeText : ""
            hasTime: control.lead ? control.lead.hasTime : false
        }
        RowTitle {
            objectName: "Event"
            Layout.row: 0
            Layout.column: 1
            tip: true
            text: control.lead ? control.lead.subtitle : ""
        }
        RowTitle {
            objectName: "Market"
            Layout.row: 1
            Layout.column: 1
            opacity: 0.7
            text: control.lead ? control.lead.title : ""
        }
    }
}
