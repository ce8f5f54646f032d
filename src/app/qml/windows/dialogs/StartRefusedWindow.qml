pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// Why this start cannot open the program, and what the trader can do: the message on a
// card, Close (Enter or Escape) under it. The window is as tall as its message in the
// trader's language (a long folder path included), up to most of the screen; a message
// taller than that scrolls on its card.
Window {
    id: root

    required property StartRefusal viewModel

    /// The height that shows the whole message: the card's text, its padding and margins,
    /// and the button row.
    readonly property real fullHeight: message.implicitHeight + card.topPadding
                                       + card.bottomPadding + 20 + closeButton.implicitHeight
                                       + 10
    readonly property real tallest: Math.max(170, Screen.desktopAvailableHeight * 0.8)

    width: 420
    height: Math.min(Math.max(170, Math.ceil(fullHeight)), tallest)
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

            Flickable {
                objectName: "MessageScroll"
                anchors.fill: parent
                contentWidth: width
                contentHeight: message.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {
                    policy: message.implicitHeight > card.availableHeight ? ScrollBar.AsNeeded
                                                                          : ScrollBar.AlwaysOff
                }

                TextBlock {
                    id: message
                    objectName: "MessageText"
                    width: card.availableWidth
                    text: root.viewModel.message
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
            }
        }

        SolidButton {
            id: closeButton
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
