pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Polymarket login card: the signer's private key (checked as it is typed and verified
// when well-formed), remember or forget, the account's wallet and balance once verified,
// and Login.
Item {
    id: root

    required property PolymarketViewModel viewModel
    /// Carries the card's toasts to the window this view is shown in.
    required property NotificationRelay relay

    implicitWidth: 360
    implicitHeight: layout.implicitHeight

    Component.onCompleted: root.relay.view = root

    // One account line: a label with its mark, a read-only box and the mask toggle.
    component AccountLine: ColumnLayout {
        id: line

        property string iconKind
        property bool ok
        property bool bad
        property string label
        property string value
        property bool masked
        property string toggleTip
        signal toggle

        spacing: 0

        Row {
            Layout.bottomMargin: 4
            spacing: 6

            StatusIcon {
                anchors.verticalCenter: parent.verticalCenter
                kind: line.iconKind
                size: 16
                ok: line.ok
                bad: line.bad
            }
            TextBlock {
                anchors.verticalCenter: parent.verticalCenter
                role: "Secondary"
                text: line.label
            }
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 32

            TextBox {
                objectName: "ValueBox"
                anchors.fill: parent
                readOnly: true
                enabled: false
                activeFocusOnTab: false
                placeholderText: "\u2014"
                leftPadding: 8
                rightPadding: 30
                hidden: line.masked
                text: line.value
            }
            IconButton {
                objectName: "MaskToggle"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                padding: 2
                focusPolicy: Qt.NoFocus
                iconKind: line.masked ? "EyeOff" : "Eye"
                icon.width: 14
                icon.height: 14
                onClicked: line.toggle()

                ToolTip {
                    text: line.toggleTip
                    visible: parent.hovered
                }
            }
        }
    }

    ColumnLayout {
        id: layout

        anchors.fill: parent
        spacing: 0

        // Row 1: the key's label and the export link.
        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 5
            spacing: 0

            Row {
                Layout.preferredHeight: 22
                spacing: 6

                StatusIcon {
                    objectName: "KeyMark"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "KeyRound"
                    size: 16
                    ok: root.viewModel.keyOk
                    bad: root.viewModel.keyBad
                }
                TextBlock {
                    anchors.verticalCenter: parent.verticalCenter
                    role: "Secondary"
                    text: Loc.t("Connect_PrivateKey")
                }
            }
            Item {
                Layout.fillWidth: true
            }
            CardLink {
                objectName: "ExportLink"
                Layout.preferredHeight: 22
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                text: Loc.t("Connect_ExportFromMagic")
                address: ConnectLinks.walletExport
            }
        }

        // Row 2: the key.
        TextBox {
            id: keyBox
            objectName: "KeyBox"
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            password: true
            showClearButton: true
            showRevealButton: true
            placeholderText: "0x\u2026"
            enabled: root.viewModel.canEdit
            text: root.viewModel.signerKey
            onTextChanged: {
                if (keyBox.text !== root.viewModel.signerKey)
                    root.viewModel.signerKey = keyBox.text
            }
        }

        // Row 3: what keeps the keychain from the card, then remember or forget.
        KeychainNote {
            Layout.fillWidth: true
            card: root.viewModel
        }
        RememberRow {
            Layout.fillWidth: true
            card: root.viewModel
        }

        // Row 4: the account.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 30
            spacing: 0

            AccountLine {
                objectName: "WalletLine"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.rightMargin: 5
                iconKind: "Wallet"
                ok: root.viewModel.walletOk
                bad: false
                label: root.viewModel.walletKind
                value: root.viewModel.walletText
                masked: root.viewModel.walletHidden
                toggleTip: Loc.t("Connect_HideWallet")
                onToggle: root.viewModel.toggleWalletCommand.execute()
            }
            AccountLine {
                objectName: "BalanceLine"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.leftMargin: 5
                iconKind: "Coins"
                ok: root.viewModel.balanceOk
                bad: root.viewModel.balanceBad
                label: Loc.t("Connect_Balance")
                value: root.viewModel.balanceText
                masked: root.viewModel.balanceHidden
                toggleTip: Loc.t("Connect_HideBalance")
                onToggle: root.viewModel.toggleBalanceCommand.execute()
            }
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
