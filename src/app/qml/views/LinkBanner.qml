pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The warning strip shown while the exchange's live connection is not up. The view that
// places it sets `alerts` when the banner should sound as the connection drops.
Rectangle {
    id: root

    /// Whether the banner plays the Disconnected sound once per outage.
    property alias alerts: banner.alerts
    /// The link service to follow instead of the program's; set it at creation.
    property alias linkService: banner.linkService

    readonly property LinkBannerModel model: LinkBannerModel {
        id: banner
    }

    visible: banner.visible
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    color: Theme.brush("Link.DownBg")
    border.color: Theme.brush("Link.DownBorder")
    border.width: 1
    radius: 3

    Row {
        id: row

        x: 8
        y: 4
        width: root.width - 16
        spacing: 6

        LineIcon {
            id: icon

            anchors.verticalCenter: parent.verticalCenter
            kind: "Zap"
            size: 14
            strokeWidth: 2
            color: Theme.brush("Link.DownText")
        }

        Text {
            id: message
            objectName: "message"

            anchors.verticalCenter: parent.verticalCenter
            width: row.width - icon.width - row.spacing
            text: Loc.t(banner.messageKey)
            color: Theme.brush("Link.DownText")
            font.pixelSize: 12
            font.weight: Font.Bold
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
    }
}
