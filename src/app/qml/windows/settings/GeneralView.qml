pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Vexlane.Themes
import Vexlane.App

// The General page: the language of the user interface, each with its flag.
SettingsPage {
    id: root

    required property GeneralViewModel viewModel

    Card {
        id: card
        Layout.fillWidth: true

        ColumnLayout {
            width: card.availableWidth
            spacing: 8

            SettingHeader {
                Layout.fillWidth: true
                title: Loc.t("Settings_Language")
                hint: Loc.t("Settings_Language_Hint")
            }

            ComboBox {
                id: languages
                objectName: "LanguageList"
                Layout.fillWidth: true
                model: root.viewModel.languages
                textRole: "title"
                currentIndex: root.viewModel.selectedIndex
                onActivated: index => root.viewModel.selectedIndex = index

                contentItem: FlagTitle {
                    leftPadding: 0
                    option: root.viewModel.languages[languages.currentIndex] ?? null
                    enabled: languages.enabled
                }

                delegate: T.ItemDelegate {
                    id: item
                    required property int index
                    required property var modelData
                    width: ListView.view ? ListView.view.width : implicitWidth
                    implicitHeight: 30
                    leftPadding: 8
                    rightPadding: 8
                    highlighted: languages.highlightedIndex === index
                    hoverEnabled: languages.hoverEnabled
                    contentItem: FlagTitle {
                        leftPadding: 0
                        option: item.modelData
                    }
                    background: Rectangle {
                        color: languages.currentIndex === item.index
                               ? Theme.brush(item.highlighted ? "ComboBoxItemSelectedPointeroverBackground"
                                                              : "ComboBoxItemSelectedBackground")
                               : item.highlighted ? Theme.brush("SemiColorFill0") : "transparent"
                    }
                }
            }
        }
    }

    // A language's flag (18 by 13) and its own name, side by side, centred vertically.
    component FlagTitle: Item {
        id: flagTitle

        required property var option
        property real leftPadding: 0

        implicitWidth: row.implicitWidth + leftPadding
        implicitHeight: Math.max(row.implicitHeight, 20)

        Row {
            id: row
            x: flagTitle.leftPadding
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            SvgImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 13
                source: flagTitle.option ? flagTitle.option.flagPath : ""
            }
            TextBlock {
                anchors.verticalCenter: parent.verticalCenter
                text: flagTitle.option ? flagTitle.option.title : ""
                enabled: flagTitle.enabled
            }
        }
    }
}
