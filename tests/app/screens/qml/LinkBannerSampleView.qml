pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The link banner in its two states, over the window ground: the connection lost and
// reconnecting. The link services come from the screen's set-up.
Rectangle {
    id: page

    /// A link service that reports Down.
    required property QtObject downLink
    /// A link service that reports Connecting.
    required property QtObject connectingLink

    implicitWidth: 520
    implicitHeight: 150
    color: Theme.brush("WindowDefaultBackground")

    Column {
        x: 20
        y: 16
        width: page.width - 40
        spacing: 12

        TextBlock {
            text: "Link banner \u2014 " + (Theme.dark ? "Dark" : "Light")
            role: "Secondary"
            font.pixelSize: Theme.number("FontSizeLarge")
        }

        LinkBanner {
            width: parent.width
            linkService: page.downLink
        }

        LinkBanner {
            width: parent.width
            linkService: page.connectingLink
        }
    }
}
