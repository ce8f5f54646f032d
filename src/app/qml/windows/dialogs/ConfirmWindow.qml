pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// A yes/no question: the message on a card, Yes (Enter) and No (Escape) under it. The
// window's title is the question's title; closing it any other way answers no.
Window {
    id: root

    required property ConfirmDialog viewModel

    width: 340
    height: 120
    minimumWidth: 340
    maximumWidth: 340
    minimumHeight: 120
    maximumHeight: 120
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: Theme.brush("WindowDefaultBackground")

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.viewModel.choose(true)
    }
    Shortcut {
        sequence: "Escape"
        onActivated: root.viewModel.choose(false)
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

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            spacing: 0

            SolidButton {
                objectName: "YesButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.leftMargin: 10
                Layout.rightMargin: 5
                role: "Danger"
                small: true
                font.weight: Font.Normal
                text: Loc.t("Common_Yes")
                onClicked: root.viewModel.choose(true)
            }
            SolidButton {
                objectName: "NoButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.leftMargin: 5
                Layout.rightMargin: 10
                role: "Tertiary"
                small: true
                font.weight: Font.Normal
                text: Loc.t("Common_No")
                onClicked: root.viewModel.choose(false)
            }
        }
    }
}
