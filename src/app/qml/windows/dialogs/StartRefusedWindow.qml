pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// Why this start cannot open the program, and what the trader can do: the message on a
// card, Close (Enter or Escape) under it.
Window {
    id: root

    required property StartRefusal viewModel

    width: 420
    height: 170
    minimumWidth: 420
    minimumHeight: 170
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: Theme.brush("WindowDefaultBackground")

    Shortcut {
        sequences: ["Return", "Enter", "Escape"]
        onActivated: root.viewModel.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Card {
            id: card
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 10

            TextBlock {
                objectName: "MessageText"
                width: card.availableWidth
                text: root.viewModel.message
                wrapMode: Text.Wrap
            }
        }

        SolidButton {
            objectName: "CloseButton"
            Layout.alignment: Qt.AlignRight
            Layout.preferredWidth: 120
            Layout.bottomMargin: 10
            Layout.rightMargin: 10
            role: "Tertiary"
            small: true
            font.weight: Font.Normal
            text: Loc.t("StartRefused_Close")
            onClicked: root.viewModel.close()
        }
    }
}
