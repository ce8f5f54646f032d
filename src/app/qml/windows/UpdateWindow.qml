pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One update offer: the headline, where the running version stands, the download's
// progress and status, then Later and Install Now, or Close for a switched-off version.
Window {
    id: root

    required property UpdateViewModel viewModel

    title: Loc.t("Update_Title")
    width: 420
    height: 210
    minimumWidth: 420
    maximumWidth: 420
    minimumHeight: 210
    maximumHeight: 210
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: Theme.brush("WindowDefaultBackground")

    // The default button: Install Now, or Close for a switched-off version.
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: {
            if (root.viewModel.canClose)
                root.viewModel.closeCommand.execute()
            else if (!root.viewModel.busy)
                root.viewModel.installCommand.execute()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 15
        anchors.bottomMargin: 15
        spacing: 0

        TextBlock {
            objectName: "VersionText"
            Layout.fillWidth: true
            text: root.viewModel.version
            textFormat: Text.PlainText
            font.weight: 700
            font.pixelSize: 17
            elide: Text.ElideRight
        }

        TextBlock {
            objectName: "WarningText"
            Layout.fillWidth: true
            Layout.topMargin: 10
            role: "Secondary"
            text: root.viewModel.warning
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "ProgressArea"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 7
                spacing: 10
                visible: root.viewModel.downloading

                ProgressBar {
                    objectName: "DownloadProgress"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 6
                    from: 0
                    to: 1
                    value: root.viewModel.progress
                    visible: root.viewModel.busy
                }

                TextBlock {
                    objectName: "StatusText"
                    Layout.fillWidth: true
                    role: "Secondary"
                    text: root.viewModel.status
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
        }

        // The rule reaches across the side margins.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            Layout.leftMargin: -20
            Layout.rightMargin: -20
            Layout.topMargin: 16
            color: Theme.brush("SemiColorBorder")
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 14
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: laterButton.implicitHeight

                SolidButton {
                    id: laterButton
                    objectName: "LaterButton"
                    anchors.fill: parent
                    anchors.rightMargin: 5
                    role: "Tertiary"
                    font.weight: Font.Normal
                    visible: root.viewModel.canPostpone
                    text: Loc.t("Update_Later")
                    onClicked: root.viewModel.laterCommand.execute()
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: installButton.implicitHeight

                SolidButton {
                    id: installButton
                    objectName: "InstallButton"
                    anchors.fill: parent
                    anchors.leftMargin: 5
                    role: "Success"
                    font.weight: Font.Normal
                    enabled: !root.viewModel.busy
                    visible: root.viewModel.canInstall
                    text: Loc.t("Update_Install")
                    onClicked: root.viewModel.installCommand.execute()
                }

                SolidButton {
                    objectName: "CloseButton"
                    anchors.fill: parent
                    anchors.leftMargin: 5
                    role: "Danger"
                    font.weight: Font.Normal
                    visible: root.viewModel.canClose
                    text: Loc.t("Update_Close")
                    onClicked: root.viewModel.closeCommand.execute()
                }
            }
        }
    }
}
