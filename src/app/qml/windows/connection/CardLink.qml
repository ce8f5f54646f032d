pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// A link of a login card: its text and the external-link mark, opening `address` in the
// browser. Hidden while the build has no address for it.
HyperlinkButton {
    id: control

    /// The https address opened; empty hides the link.
    property string address: ""

    visible: control.address !== ""
    font.pixelSize: Theme.number("FontSizeSmall")
    font.weight: Font.Normal
    onClicked: CommunityLink.open(control.address)

    contentItem: Row {
        spacing: 4

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font.pixelSize: control.font.pixelSize
            font.weight: Font.Normal
            font.underline: control.hovered
            color: control.down ? Theme.brush("SemiColorLinkActive")
                 : control.hovered ? Theme.brush("SemiColorLinkPointerover")
                 : Theme.brush("SemiColorLink")
            textFormat: Text.PlainText
        }
        LineIcon {
            anchors.verticalCenter: parent.verticalCenter
            kind: "ExternalLink"
            size: 12
            color: Theme.brush("SemiColorText2")
        }
    }
}
