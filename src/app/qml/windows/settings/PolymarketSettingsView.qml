pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Polymarket page: the relayer API key. Exactly one state shows once the secret store
// has answered: no store on this system, a key stored, the box for a new key, or that the
// keychain could not be read.
SettingsPage {
    id: root

    required property PolymarketSettingsViewModel viewModel

    Card {
        id: card
        Layout.fillWidth: true

        ColumnLayout {
            width: card.availableWidth
            spacing: 8

            SettingHeader {
                Layout.fillWidth: true
                title: Loc.t("Settings_Relayer")
                hint: Loc.t("Settings_Relayer_Hint")
            }

            RowLayout {
                objectName: "KeyRow"
                Layout.fillWidth: true
                visible: root.viewModel.isReady && root.viewModel.canEdit
                spacing: 8

                TextBox {
                    objectName: "KeyBox"
                    Layout.fillWidth: true
                    password: true
                    showClearButton: true
                    showRevealButton: true
                    placeholderText: "7c3e9a15-d2f4-4b8e-9a61-3f5b2c8d7e40"
                    text: root.viewModel.keyText
                    onTextChanged: root.viewModel.keyText = text
                }
                SolidButton {
                    objectName: "SaveButton"
                    role: "Primary"
                    enabled: root.viewModel.saveCommand.canExecute
                    text: Loc.t("Settings_Save")
                    onClicked: root.viewModel.saveCommand.execute()
                }
            }

            TextBlock {
                objectName: "InvalidText"
                Layout.fillWidth: true
                visible: root.viewModel.isInvalid
                text: Loc.t("Settings_Relayer_Invalid")
                color: Theme.brush("SemiColorDanger")
                font.pixelSize: Theme.number("FontSizeSmall")
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }

            RowLayout {
                objectName: "StoredRow"
                Layout.fillWidth: true
                visible: root.viewModel.isReady && root.viewModel.isStored
                spacing: 8

                LineIcon {
                    Layout.alignment: Qt.AlignVCenter
                    kind: "KeyRound"
                    size: 16
                    strokeWidth: 2
                    color: Theme.brush("SemiColorSuccess")
                }
                TextBlock {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: Loc.t("Settings_Relayer_Stored")
                }
                SolidButton {
                    objectName: "DeleteButton"
                    role: "Danger"
                    enabled: root.viewModel.deleteCommand.canExecute
                    text: Loc.t("Settings_Delete")
                    onClicked: root.viewModel.deleteCommand.execute()
                }
            }

            TextBlock {
                objectName: "UnreadableText"
                Layout.fillWidth: true
                visible: root.viewModel.isReady && root.viewModel.isUnreadable
                role: "Secondary"
                text: Loc.t("Settings_Relayer_Unreadable")
                font.pixelSize: Theme.number("FontSizeSmall")
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }

            TextBlock {
                objectName: "NoStoreText"
                Layout.fillWidth: true
                visible: root.viewModel.isReady && !root.viewModel.canStore
                role: "Secondary"
                text: Loc.t("Settings_Relayer_NoStore")
                font.pixelSize: Theme.number("FontSizeSmall")
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
        }
    }
}
