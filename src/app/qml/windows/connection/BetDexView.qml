pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The BetDex login card: app id, wallet id and API key, remember or forget, and Login,
// which verifies the credentials first.
Item {
    id: root

    required property BetDexViewModel viewModel
    /// Carries the card's toasts to the window this view is shown in.
    required property NotificationRelay relay

    implicitWidth: 360
    implicitHeight: layout.implicitHeight

    Component.onCompleted: root.relay.view = root

    // A field's label with its mark.
    component FieldLabel: Row {
        id: label

        property string iconKind
        property string text

        spacing: 6

        StatusIcon {
            anchors.verticalCenter: parent.verticalCenter
            kind: label.iconKind
            size: 16
            ok: root.viewModel.keyOk
            bad: root.viewModel.keyBad
        }
        TextBlock {
            anchors.verticalCenter: parent.verticalCenter
            role: "Secondary"
            text: label.text
        }
    }

    // A masked credential box, written back on every keystroke.
    component SecretBox: TextBox {
        id: box

        property string value
        signal edited(string text)

        Layout.fillWidth: true
        Layout.preferredHeight: 34
        password: true
        showClearButton: true
        showRevealButton: true
        enabled: root.viewModel.canEdit
        text: box.value
        onTextChanged: {
            if (box.text !== box.value)
                box.edited(box.text)
        }
    }

    ColumnLayout {
        id: layout

        anchors.fill: parent
        spacing: 0

        FieldLabel {
            Layout.preferredHeight: 22
            Layout.bottomMargin: 5
            iconKind: "AppWindow"
            text: Loc.t("Connect_AppId")
        }
        SecretBox {
            objectName: "AppIdBox"
            Layout.topMargin: 4
            Layout.bottomMargin: 2
            value: root.viewModel.appId
            onEdited: text => root.viewModel.appId = text
        }
        FieldLabel {
            Layout.preferredHeight: 20
            Layout.topMargin: 4
            Layout.bottomMargin: 3
            iconKind: "Wallet"
            text: Loc.t("Connect_Wallet")
        }
        SecretBox {
            objectName: "WalletBox"
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            value: root.viewModel.walletId
            onEdited: text => root.viewModel.walletId = text
        }
        FieldLabel {
            Layout.preferredHeight: 20
            Layout.topMargin: 4
            Layout.bottomMargin: 3
            iconKind: "KeyRound"
            text: Loc.t("Connect_ApiKey")
        }
        SecretBox {
            objectName: "ApiKeyBox"
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            value: root.viewModel.apiKey
            onEdited: text => root.viewModel.apiKey = text
        }

        KeychainNote {
            Layout.fillWidth: true
            card: root.viewModel
        }
        RememberRow {
            Layout.fillWidth: true
            card: root.viewModel
            checkTopMargin: 4
        }

        // Why the last verification failed, until the trader acts; Login tries again.
        FailureNote {
            Layout.fillWidth: true
            card: root.viewModel
        }

        Item {
            Layout.fillHeight: true
        }

        SolidButton {
            objectName: "LoginButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            Layout.topMargin: 12
            role: "Warning"
            text: Loc.t("Connect_Login")
            enabled: root.viewModel.loginCommand.canExecute
            onClicked: root.viewModel.loginCommand.execute()
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 18

            ProgressBar {
                objectName: "BusyBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 6
                indeterminate: true
                visible: root.viewModel.isLoading
            }
        }

        CardFooter {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
        }
    }
}
