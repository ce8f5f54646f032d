pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The foot of a login card: the terms on the left, the user guide on the right.
RowLayout {
    spacing: 0

    CardLink {
        objectName: "TermsLink"
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        text: Loc.t("Connect_Terms")
        address: ConnectLinks.terms
    }
    Item {
        Layout.fillWidth: true
    }
    CardLink {
        objectName: "GuideLink"
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        text: Loc.t("Connect_UserGuide")
        address: ConnectLinks.guide
    }
}
