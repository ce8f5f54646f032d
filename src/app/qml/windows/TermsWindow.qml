pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The terms of use, read to their end and accepted before the program is used. Closing the
// window any other way than Accept answers no.
Window {
    id: root

    required property TermsViewModel viewModel

    title: Loc.t("Terms_Title")
    width: 640
    height: 560
    minimumWidth: 640
    maximumWidth: 640
    minimumHeight: 560
    maximumHeight: 560
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: Theme.brush("WindowDefaultBackground")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        TextBlock {
            text: Loc.t("Terms_Heading")
            font.weight: 700
            font.pixelSize: 17
        }

        TextBlock {
            objectName: "RevisionText"
            role: "Secondary"
            text: root.viewModel.revision
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "transparent"
            border.color: Theme.brush("SemiColorBorder")
            border.width: 1
            radius: 6

            RowLayout {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 0
                visible: !root.viewModel.busy

                Flickable {
                    id: textScroll
                    objectName: "TextScroll"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: width
                    contentHeight: termsText.implicitHeight
                    flickableDirection: Flickable.VerticalFlick
                    boundsBehavior: Flickable.StopAtBounds

                    function follow() {
                        root.viewModel.track(visible ? height : 0, contentHeight, contentY)
                    }
                    onContentYChanged: follow()
                    onHeightChanged: follow()
                    onContentHeightChanged: follow()
                    onVisibleChanged: follow()

                    TextBlock {
                        id: termsText
                        width: textScroll.width
                        padding: 10
                        text: root.viewModel.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                }

                // How far the text has been read, top to bottom.
                Item {
                    objectName: "ScrollProgress"
                    Layout.fillHeight: true
                    Layout.preferredWidth: 3
                    visible: root.viewModel.scrollable

                    Rectangle {
                        width: parent.width
                        height: parent.height * root.viewModel.scrollProgress / 100
                        color: Theme.brush("SemiColorSuccess")
                    }
                }
            }

            TextBlock {
                objectName: "LoadingText"
                anchors.centerIn: parent
                visible: root.viewModel.busy
                text: Loc.t("Common_Loading")
            }

            TextBlock {
                objectName: "ErrorText"
                anchors.fill: parent
                anchors.margins: 10
                visible: root.viewModel.error !== ""
                text: root.viewModel.error
                color: Theme.brush("SemiColorDanger")
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            CheckBox {
                objectName: "AcceptCheck"
                text: Loc.t("Terms_Accept_Check")
                enabled: root.viewModel.canTick
                checked: root.viewModel.accepted
                onToggled: root.viewModel.accepted = checked
            }

            TextBlock {
                objectName: "ScrollHint"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                horizontalAlignment: Text.AlignRight
                role: "Secondary"
                wrapMode: Text.Wrap
                visible: !root.viewModel.reachedEnd
                text: Loc.t("Terms_ScrollHint")
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            SolidButton {
                objectName: "RetryButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                role: "Tertiary"
                visible: root.viewModel.error !== ""
                text: Loc.t("Common_Retry")
                onClicked: root.viewModel.retryCommand.execute()
            }

            SolidButton {
                objectName: "DeclineButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                role: "Tertiary"
                visible: root.viewModel.error === ""
                text: Loc.t("Terms_Decline")
                onClicked: root.viewModel.declineCommand.execute()
            }

            SolidButton {
                objectName: "AcceptButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                role: "Success"
                enabled: root.viewModel.accepted
                text: Loc.t("Terms_Accept")
                onClicked: root.viewModel.acceptCommand.execute()
            }
        }
    }
}
