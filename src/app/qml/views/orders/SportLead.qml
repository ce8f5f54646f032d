pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The lead of an exchange's row in the Orders tab: the sport's tile (its 18 pixel picture,
// or without one its 16 pixel line icon, in a 22 by 22 place), then the date over the time;
// the time is left out while `hasTime` is false.
RowLayout {
    id: lead

    /// Address of the sport's picture; shown while `hasPicture`.
    property string picture
    property bool hasPicture: false
    /// The line icon kind shown while there is no picture.
    property string icon: "CircleDot"
    property string dateText
    property string timeText
    property bool hasTime: false

    spacing: 0

    Item {
        objectName: "SportTile"
        Layout.alignment: Qt.AlignVCenter
        Layout.rightMargin: 6
        implicitWidth: 22
        implicitHeight: 22

        SvgImage {
            objectName: "SportPicture"
            anchors.centerIn: parent
            width: 18
            height: 18
            visible: lead.hasPicture
            source: lead.hasPicture ? lead.picture : ""
        }
        LineIcon {
            objectName: "SportIcon"
            anchors.centerIn: parent
            visible: !lead.hasPicture
            kind: lead.icon
            size: 16
            strokeWidth: 2
        }
    }

    Column {
        Layout.alignment: Qt.AlignVCenter
        Layout.rightMargin: 8
        Layout.minimumWidth: 38

        StampText {
            objectName: "Date"
            text: lead.dateText
        }
        StampText {
            objectName: "Time"
            visible: lead.hasTime
            text: lead.timeText
        }
    }
}
