pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The lead of an Orders row: the market's icon in a rounded 22 by 22 tile (its plain ground
// while there is none), then the row's local date over its time; the time is left out at
// exactly midnight. The stamp keeps its room on rows without one, so titles line up.
RowLayout {
    id: lead

    /// The row shown.
    required property OrdersRow row

    spacing: 0

    Rectangle {
        objectName: "IconTile"
        Layout.alignment: Qt.AlignVCenter
        Layout.rightMargin: 6
        implicitWidth: 22
        implicitHeight: 22
        radius: 3
        color: Theme.brush("SemiColorBackground4")

        PictureItem {
            objectName: "MarketIcon"
            anchors.fill: parent
            crop: true
            radius: 3
            image: lead.row.icon
        }
    }

    Column {
        Layout.alignment: Qt.AlignVCenter
        Layout.rightMargin: 8
        Layout.minimumWidth: 38

        StampText {
            objectName: "Date"
            text: lead.row.dateText
        }
        StampText {
            objectName: "Time"
            visible: lead.row.hasTime
            text: lead.row.timeText
        }
    }
}
