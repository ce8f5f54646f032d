pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// Why a login card cannot use its stored credentials: the keychain has not answered yet, or
// it could not be read or did not give a stored part, with Retry to ask it again. Takes no
// room while the keychain answers.
Item {
    id: root

    required property StockViewModel card
    /// Space above the note while it shows.
    property real topMargin: 6

    visible: root.card.keychainNote.length > 0
    implicitHeight: root.visible ? row.implicitHeight + root.topMargin : 0

    RowLayout {
        id: row

        y: root.topMargin
        width: root.width
        spacing: 6

        LineIcon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            kind: root.card.keychainWaiting ? "Hourglass" : "KeyRound"
            size: 14
            color: Theme.brush("SemiColorWarning")
        }
        TextBlock {
            objectName: "KeychainNote"
            Layout.fillWidth: true
            role: root.card.keychainWaiting ? "Secondary" : "Warning"
            font.pixelSize: Theme.number("FontSizeSmall")
            wrapMode: Text.WordWrap
            text: root.card.keychainNote
        }
        HyperlinkButton {
            id: retry
            objectName: "KeychainRetry"
            Layout.alignment: Qt.AlignTop
            visible: !root.card.keychainWaiting
            enabled: root.card.retryKeychainCommand.canExecute
            font.pixelSize: Theme.number("FontSizeSmall")
            onClicked: root.card.retryKeychainCommand.execute()

            contentItem: Row {
                spacing: 4

                LineIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "RefreshCcw"
                    size: 12
                    color: retry.enabled ? Theme.brush("SemiColorLink") : Theme.brush("SemiColorDisabledText")
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Loc.t("Common_Retry")
                    font.pixelSize: retry.font.pixelSize
                    font.weight: Font.Normal
                    font.underline: retry.hovered
                    color: retry.enabled ? Theme.brush("SemiColorLink") : Theme.brush("SemiColorDisabledText")
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
