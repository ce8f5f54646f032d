pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// Remember or forget, in one place: the check box while nothing is stored, the forget link
// while credentials are stored. The two never show together.
Item {
    id: root

    required property StockViewModel card
    /// The check box's text.
    property string rememberText: Loc.t("Connect_RememberKey")
    /// The forget link's text.
    property string forgetText: Loc.t("Connect_ForgetKey")
    /// Space above the check box.
    property real checkTopMargin: 8

    implicitHeight: Math.max(remember.visible ? remember.implicitHeight + root.checkTopMargin + 5 : 0,
                             forget.visible ? forget.implicitHeight + 8 : 0)

    CheckBox {
        id: remember
        objectName: "RememberBox"
        y: root.checkTopMargin
        visible: root.card.canRemember
        focusPolicy: Qt.NoFocus
        font.pixelSize: Theme.number("FontSizeSmall")
        text: root.rememberText
        checked: root.card.remember
        onToggled: root.card.remember = remember.checked
    }

    HyperlinkButton {
        id: forget
        objectName: "ForgetLink"
        y: 8
        visible: root.card.isStored
        enabled: root.card.isEnabled
        font.pixelSize: Theme.number("FontSizeSmall")
        onClicked: root.card.forgetCommand.execute()

        contentItem: Row {
            spacing: 6
            bottomPadding: 5

            LineIcon {
                anchors.verticalCenter: parent.verticalCenter
                kind: "Trash2"
                size: 16
                color: Theme.brush("SemiColorDanger")
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.forgetText
                font.pixelSize: forget.font.pixelSize
                font.weight: Font.Normal
                color: forget.enabled ? Theme.brush("SemiColorLink") : Theme.brush("SemiColorDisabledText")
                textFormat: Text.PlainText
            }
        }
    }
}
