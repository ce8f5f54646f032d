pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Betfair login card: user name with the jurisdiction picker, password, the two-step
// code box while Betfair asks for one, remember or forget, Login with its busy bar, and
// the terms and guide links.
Item {
    id: root

    required property BetfairViewModel viewModel
    /// Takes the card's toasts to the window this view is shown in.
    property NotificationRelay relay: null

    onRelayChanged: {
        if (root.relay)
            root.relay.view = root
    }
    Component.onCompleted: {
        if (root.relay)
            root.relay.view = root
    }

    /// Gives the keyboard focus to the code box, once the current event is done.
    function focusCode() {
        Qt.callLater(() => {
            if (codeBox.visible && codeBox.enabled && codeBox.Window.window)
                codeBox.forceActiveFocus()
        })
    }

    // The code box takes the focus when Betfair asks for a code and again when it refused one.
    Connections {
        target: root.viewModel
        function onNeedsCodeChanged() {
            if (root.viewModel.needsCode)
                root.focusCode()
        }
        function onCodeBadChanged() {
            if (root.viewModel.needsCode && root.viewModel.codeBad)
                root.focusCode()
        }
    }

    implicitWidth: 300
    implicitHeight: 330

    /// Runs Login from Enter in a text box, only when Login may run.
    function submit() {
        if (root.viewModel.loginCommand.canExecute)
            root.viewModel.loginCommand.execute()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // User name header with the jurisdiction picker.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            Layout.bottomMargin: 5
            spacing: 0

            Row {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 6
                StatusIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "User"
                    size: 16
                    ok: root.viewModel.keyOk
                    bad: root.viewModel.keyBad
                }
                TextBlock {
                    anchors.verticalCenter: parent.verticalCenter
                    role: "Secondary"
                    text: Loc.t("Connect_Username")
                }
            }
            ComboBox {
                id: jurisdictionBox
                objectName: "JurisdictionBox"
                Layout.alignment: Qt.AlignVCenter
                Layout.minimumWidth: 130
                Layout.preferredHeight: 22
                small: true
                leftPadding: 8
                rightPadding: 8 + indicator.width + 4
                enabled: root.viewModel.isEnabled
                model: root.viewModel.jurisdictions
                currentIndex: root.viewModel.jurisdiction
                onActivated: index => root.viewModel.jurisdiction = index

                ToolTip {
                    text: Loc.t("Connect_Jurisdiction")
                    visible: jurisdictionBox.hovered
                }
            }
        }

        TextBox {
            objectName: "UsernameBox"
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            showClearButton: true
            enabled: root.viewModel.canEdit
            text: root.viewModel.username
            onTextChanged: root.viewModel.username = text
            Keys.onReturnPressed: root.submit()
            Keys.onEnterPressed: root.submit()
        }

        // Password header, with the code header while Betfair asks for a code.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            Layout.bottomMargin: 3
            spacing: 0

            Row {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 6
                StatusIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "KeyRound"
                    size: 16
                    ok: root.viewModel.keyOk
                    bad: root.viewModel.keyBad
                }
                TextBlock {
                    anchors.verticalCenter: parent.verticalCenter
                    role: "Secondary"
                    text: Loc.t("Connect_Password")
                }
            }
            Row {
                objectName: "CodeHeader"
                Layout.preferredWidth: 120
                Layout.alignment: Qt.AlignVCenter
                spacing: 6
                visible: root.viewModel.needsCode
                StatusIcon {
                    objectName: "CodeShield"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "ShieldCheck"
                    size: 16
                    bad: root.viewModel.codeBad
                }
                TextBlock {
                    id: codeLabel
                    anchors.verticalCenter: parent.verticalCenter
                    role: "Secondary"
                    text: Loc.t("Connect_CodeShort")

                    HoverHandler {
                        id: codeLabelHover
                    }
                    ToolTip {
                        text: Loc.t("Connect_Code")
                        visible: codeLabelHover.hovered
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 0

            TextBox {
                objectName: "PasswordBox"
                Layout.fillWidth: true
                Layout.preferredHeight: 42
                password: true
                showClearButton: true
                showRevealButton: true
                enabled: root.viewModel.isEnabled
                text: root.viewModel.password
                onTextChanged: root.viewModel.password = text
                Keys.onReturnPressed: root.submit()
                Keys.onEnterPressed: root.submit()
            }
            TextBox {
                id: codeBox
                objectName: "CodeBox"
                implicitWidth: 112
                Layout.preferredWidth: 112
                Layout.preferredHeight: 42
                Layout.leftMargin: 8
                maximumLength: 8
                font.pixelSize: 16
                horizontalAlignment: TextInput.AlignHCenter
                visible: root.viewModel.needsCode
                enabled: root.viewModel.isEnabled
                text: root.viewModel.code
                onTextChanged: root.viewModel.code = text
                Keys.onReturnPressed: root.submit()
                Keys.onEnterPressed: root.submit()
            }
        }

        KeychainNote {
            Layout.fillWidth: true
            card: root.viewModel
        }
        // Remember, or forget a remembered user name: never both.
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(rememberBox.visible ? rememberBox.implicitHeight + 4 : 0,
                                     forgetLink.visible ? forgetLink.implicitHeight + 8 : 0)

            CheckBox {
                id: rememberBox
                objectName: "RememberBox"
                y: 4
                focusPolicy: Qt.NoFocus
                font.pixelSize: Theme.number("FontSizeSmall")
                visible: root.viewModel.canRemember
                checked: root.viewModel.remember
                onToggled: root.viewModel.remember = checked
                text: Loc.t("Connect_RememberLogin")
            }
            HyperlinkButton {
                id: forgetLink
                objectName: "ForgetLink"
                y: 8
                font.pixelSize: Theme.number("FontSizeSmall")
                visible: root.viewModel.isStored
                enabled: root.viewModel.isEnabled
                onClicked: root.viewModel.forgetCommand.execute()
                contentItem: Row {
                    spacing: 6
                    bottomPadding: 3
                    LineIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "Trash2"
                        size: 16
                        color: Theme.brush("SemiColorDanger")
                    }
                    TextBlock {
                        anchors.verticalCenter: parent.verticalCenter
                        role: "Secondary"
                        font.pixelSize: forgetLink.font.pixelSize
                        font.weight: 400
                        text: Loc.t("Connect_ForgetLogin")
                    }
                }
            }
        }

        // Why the last verification failed, until the trader acts; Login tries again.
        FailureNote {
            Layout.fillWidth: true
            card: root.viewModel
        }

        Item {
            Layout.fillWidth: true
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

        RowLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            spacing: 0

            HyperlinkButton {
                objectName: "TermsLink"
                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                font.pixelSize: Theme.number("FontSizeSmall")
                visible: root.viewModel.termsAddress.length > 0
                onClicked: CommunityLink.open(root.viewModel.termsAddress)
                contentItem: Row {
                    spacing: 4
                    TextBlock {
                        anchors.verticalCenter: parent.verticalCenter
                        role: "Secondary"
                        font.pixelSize: Theme.number("FontSizeSmall")
                        font.weight: 400
                        text: Loc.t("Connect_Terms")
                    }
                    LineIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "ExternalLink"
                        size: 12
                        color: Theme.brush("SemiColorText2")
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            HyperlinkButton {
                objectName: "GuideLink"
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                font.pixelSize: Theme.number("FontSizeSmall")
                visible: root.viewModel.guideAddress.length > 0
                onClicked: CommunityLink.open(root.viewModel.guideAddress)
                contentItem: Row {
                    spacing: 4
                    TextBlock {
                        anchors.verticalCenter: parent.verticalCenter
                        role: "Secondary"
                        font.pixelSize: Theme.number("FontSizeSmall")
                        font.weight: 400
                        text: Loc.t("Connect_UserGuide")
                    }
                    LineIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "ExternalLink"
                        size: 12
                        color: Theme.brush("SemiColorText2")
                    }
                }
            }
        }
    }
}
