pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The connection window's content: on the left the theme switch, the non-custodial badge,
// the brand with the exchange last picked, the language flags and the version; on the right
// the exchange tabs with their login cards, usable once the program is ready.
Item {
    id: root

    required property ConnectionViewModel viewModel
    /// The exchange tabs with their login cards (a StockTabsModel).
    required property QtObject tabs

    /// Where the language flags' strip begins, from the view's top: toasts end above it.
    readonly property real flagsTop: left.y + flagStrip.y

    implicitWidth: 650
    implicitHeight: 430

    // A language choice: checked while it is the current language; a click picks it.
    component Flag: FlagButton {
        id: flag

        required property int language
        required property string code

        objectName: "Flag_" + flag.code
        checkable: false
        autoExclusive: false
        checked: root.viewModel.language === flag.language
        flagSource: "qrc:/Vexlane/App/assets/flags/" + flag.code + ".svg"
        onClicked: root.viewModel.language = flag.language
    }

    Item {
        id: left

        x: 10
        width: 240
        height: parent.height - 10
        clip: true

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 0

            // The theme switch, and the badge at the right.
            RowLayout {
                Layout.fillWidth: true
                spacing: 0

                ToggleSwitch {
                    id: themeSwitch
                    objectName: "ThemeSwitch"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    Layout.topMargin: 10
                    Layout.bottomMargin: 10
                    padding: 5
                    checked: root.viewModel.theme === 1
                    onToggled: {
                        root.viewModel.theme = themeSwitch.checked ? 1 : 0
                        themeSwitch.checked = Qt.binding(() => root.viewModel.theme === 1)
                    }
                    onContent: LineIcon {
                        kind: "Sun"
                        size: 18
                        strokeWidth: 2
                        color: Theme.brush("SemiColorText0")
                    }
                    offContent: LineIcon {
                        kind: "Moon"
                        size: 18
                        strokeWidth: 2
                        color: Theme.brush("SemiColorText0")
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Row {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.rightMargin: 10
                    spacing: 6

                    LineIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "ShieldCheck"
                        size: 14
                        color: "#008000"
                    }
                    TextBlock {
                        objectName: "NonCustodial"
                        anchors.verticalCenter: parent.verticalCenter
                        role: "Tertiary"
                        font.pixelSize: Theme.number("FontSizeSmall")
                        text: Loc.t("Connect_NonCustodial")
                    }
                }
            }

            // The brand and the exchange last picked.
            SvgImage {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 120
                Layout.preferredHeight: 120
                source: Theme.text("Brand.Mark")
            }
            TextBlock {
                objectName: "Welcome"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 8
                role: "Secondary"
                font.pixelSize: Theme.number("SemiFontSizeHeader3")
                text: Loc.t("Connect_Welcome")
            }
            SvgImage {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 180
                Layout.preferredHeight: 42
                source: Theme.text("Brand.Wordmark")
            }
            TextBlock {
                objectName: "StockName"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 5
                Layout.bottomMargin: 8
                role: "Warning"
                font.bold: true
                font.pixelSize: Theme.number("SemiFontSizeHeader2")
                text: root.viewModel.stockName
            }

            // The four languages.
            Rectangle {
                id: flagStrip
                Layout.fillWidth: true
                Layout.topMargin: 20
                Layout.bottomMargin: 5
                implicitHeight: flags.implicitHeight + 10
                radius: 6
                color: Theme.brush("SemiColorBorder")

                RowLayout {
                    id: flags
                    anchors.fill: parent
                    anchors.margins: 5
                    spacing: 0

                    Flag { language: 0; code: "gb" }
                    Flag { language: 1; code: "br" }
                    Flag { language: 2; code: "it" }
                    Flag { language: 3; code: "es" }
                }
            }
        }

        // The version, at the bottom.
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5

            TextBlock {
                objectName: "VersionLabel"
                padding: 5
                role: "Secondary"
                horizontalAlignment: Text.AlignRight
                text: Loc.t("Connect_Version")
            }
            TextBlock {
                objectName: "VersionText"
                padding: 5
                text: root.viewModel.version
            }
        }
    }

    StockTabsView {
        x: 250
        width: parent.width - 250
        height: parent.height
        tabs: root.tabs
        cardsEnabled: root.viewModel.ready
    }
}
