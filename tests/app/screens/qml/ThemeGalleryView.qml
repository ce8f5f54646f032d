pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// Every theme key, base control and icon on one page, for looking at both variants side by
// side. Its lists come from the screen's set-up.
Rectangle {
    id: gallery

    /// Brush keys in lookup order.
    required property var brushKeys
    /// Kinds of the vendored line icons.
    required property var iconKinds
    /// Country codes of the flags to show.
    required property var flagCodes

    readonly property var roles: ["Primary", "Secondary", "Tertiary", "Danger", "Success", "Warning"]
    readonly property var pathKeys: ["AccountPath", "WebPath", "LockbPath", "TwoFactorPath",
                                     "TelegramPath", "DiscordPath", "Empty"]
    readonly property var fontKeys: ["FontSizeMini", "FontSizeSmall", "FontSizeNormal",
                                     "FontSizeMedium", "FontSizeLarge", "FontSizeXL", "FontSizeXXL"]

    implicitWidth: 1400
    implicitHeight: 2040
    color: Theme.brush("WindowDefaultBackground")

    component Section: TextBlock {
        font.pixelSize: Theme.number("FontSizeMedium")
        font.weight: Font.DemiBold
    }
    component RowLabel: TextBlock {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: 110
        role: "Secondary"
        font.pixelSize: Theme.number("FontSizeSmall")
    }

    Column {
        id: page
        x: 20
        y: 16
        width: gallery.width - 40
        spacing: 14

        Row {
            spacing: 12
            SvgImage {
                width: 32
                height: 32
                source: Theme.text("Brand.Mark")
            }
            SvgImage {
                width: 112
                height: 32
                source: Theme.text("Brand.Wordmark")
            }
            TextBlock {
                height: 32
                verticalAlignment: Text.AlignVCenter
                text: "Theme gallery \u2014 " + (Theme.dark ? "Dark" : "Light")
                role: "Secondary"
                font.pixelSize: Theme.number("FontSizeLarge")
            }
        }

        Row {
            spacing: 14

            Card {
                width: 820
                Column {
                    spacing: 10
                    Section { text: "Controls" }

                    Row {
                        spacing: 8
                        RowLabel { text: "SolidButton" }
                        Repeater {
                            model: gallery.roles
                            SolidButton {
                                required property string modelData
                                role: modelData
                                text: modelData
                            }
                        }
                    }
                    Row {
                        spacing: 8
                        RowLabel { text: "disabled, small" }
                        SolidButton { text: "Disabled"; enabled: false }
                        Repeater {
                            model: gallery.roles
                            SolidButton {
                                required property string modelData
                                anchors.verticalCenter: parent.verticalCenter
                                role: modelData
                                text: modelData
                                small: true
                            }
                        }
                    }
                    Row {
                        spacing: 16
                        RowLabel { text: "CheckBox" }
                        CheckBox { text: "Normal" }
                        CheckBox { text: "Checked"; checked: true }
                        CheckBox { text: "Partial"; tristate: true; checkState: Qt.PartiallyChecked }
                        CheckBox { text: "Disabled"; enabled: false }
                        CheckBox { text: "Disabled checked"; enabled: false; checked: true }
                    }
                    Row {
                        spacing: 16
                        RowLabel { text: "RadioButton" }
                        RadioButton { text: "Normal" }
                        RadioButton { text: "Checked"; checked: true; autoExclusive: false }
                        RadioButton { text: "Disabled"; enabled: false; autoExclusive: false }
                        RadioButton { text: "Disabled checked"; enabled: false; checked: true; autoExclusive: false }
                    }
                    Row {
                        spacing: 16
                        RowLabel { text: "ToggleSwitch" }
                        ToggleSwitch {
                            onContent: LineIcon { kind: "Sun"; size: 18 }
                            offContent: LineIcon { kind: "Moon"; size: 18 }
                        }
                        ToggleSwitch {
                            checked: true
                            onContent: LineIcon { kind: "Sun"; size: 18 }
                            offContent: LineIcon { kind: "Moon"; size: 18 }
                        }
                        ToggleSwitch { text: "Text" }
                        ToggleSwitch { text: "Disabled"; enabled: false }
                        ToggleSwitch { text: "Disabled on"; enabled: false; checked: true }
                    }
                    Row {
                        spacing: 10
                        RowLabel { text: "TextBox" }
                        TextBox { width: 140; placeholderText: "Placeholder" }
                        TextBox { width: 140; text: "Clearable"; showClearButton: true }
                        TextBox { width: 140; text: "secret"; password: true; showRevealButton: true }
                        TextBox { width: 120; text: "Disabled"; enabled: false }
                        TextBox { width: 90; text: "Small"; small: true; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Row {
                        spacing: 10
                        RowLabel { text: "ComboBox" }
                        ComboBox { width: 160; model: ["Polymarket", "Betfair", "BetDex"] }
                        ComboBox { width: 140; model: ["Small", "Other"]; small: true; anchors.verticalCenter: parent.verticalCenter }
                        ComboBox { width: 140; model: ["Disabled"]; enabled: false }
                        HyperlinkButton { text: "Hyperlink"; height: 32 }
                        HyperlinkButton { text: "Disabled link"; enabled: false; height: 32 }
                    }
                    Row {
                        spacing: 16
                        RowLabel { text: "ProgressBar" }
                        ProgressBar { width: 150; value: 0.4; anchors.verticalCenter: parent.verticalCenter }
                        ProgressBar { width: 150; indeterminate: true; anchors.verticalCenter: parent.verticalCenter }
                        ProgressBar { width: 150; value: 0.7; enabled: false; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Row {
                        spacing: 16
                        RowLabel { text: "TabBar" }
                        TabBar {
                            width: 330
                            currentIndex: 1
                            TabButton { text: "Markets" }
                            TabButton { text: "Portfolio" }
                            TabButton { text: "Favourites" }
                        }
                    }
                    Row {
                        spacing: 16
                        RowLabel { text: "Text roles" }
                        TextBlock { height: 32; verticalAlignment: Text.AlignVCenter; text: "Primary" }
                        TextBlock { height: 32; verticalAlignment: Text.AlignVCenter; text: "Secondary"; role: "Secondary" }
                        TextBlock { height: 32; verticalAlignment: Text.AlignVCenter; text: "Tertiary"; role: "Tertiary" }
                        TextBlock { height: 32; verticalAlignment: Text.AlignVCenter; text: "Warning"; role: "Warning" }
                        TextBlock { height: 32; verticalAlignment: Text.AlignVCenter; text: "Disabled"; enabled: false }
                    }
                    Row {
                        spacing: 16
                        height: 110
                        RowLabel { text: "Menu, ToolTip"; anchors.verticalCenter: undefined }
                        Item {
                            width: 190
                            height: 110
                            Menu {
                                id: menu
                                MenuItem { text: "Open ladder" }
                                MenuItem { text: "Keep on top"; checkable: true; checked: true }
                                MenuItem { text: "Unavailable"; enabled: false }
                            }
                            Component.onCompleted: menu.open()
                        }
                        Item {
                            width: 200
                            height: 110
                            SolidButton {
                                y: 40
                                text: "Hover me"
                                role: "Tertiary"
                                ToolTip {
                                    id: tip
                                    text: "A tool tip"
                                    delay: 0
                                    timeout: -1
                                }
                                Component.onCompleted: tip.open()
                            }
                        }
                    }
                }
            }

            Card {
                width: page.width - 820 - 14
                Column {
                    spacing: 10
                    Section { text: "Sizes and fonts" }
                    Repeater {
                        model: gallery.fontKeys
                        TextBlock {
                            required property string modelData
                            text: modelData + " " + Theme.number(modelData)
                            font.pixelSize: Theme.number(modelData)
                        }
                    }
                    TextBlock {
                        text: "Ladder.NumFont 1.01 2.50 1000 \u2014 " + Theme.font("Ladder.NumFont")
                        font.family: Theme.font("Ladder.NumFont")
                    }
                    Row {
                        spacing: 12
                        Repeater {
                            model: [1, 2, 3, 4, 5, 6]
                            TextBlock {
                                required property int modelData
                                anchors.bottom: parent.bottom
                                text: "H" + modelData
                                font.pixelSize: Theme.number("SemiFontSizeHeader" + modelData)
                                font.weight: Font.DemiBold
                            }
                        }
                    }

                    Section { text: "Path icons, brands, flags" }
                    Row {
                        spacing: 14
                        Repeater {
                            model: gallery.pathKeys
                            Column {
                                id: pathCell
                                required property string modelData
                                spacing: 2
                                PathIcon {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 28
                                    height: 28
                                    kind: pathCell.modelData
                                    color: pathCell.modelData === "TelegramPath" ? Theme.brush("Brand.Telegram")
                                         : pathCell.modelData === "DiscordPath" ? Theme.brush("Brand.Discord")
                                         : Theme.brush("SemiColorText0")
                                }
                                TextBlock {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: pathCell.modelData.replace("Path", "")
                                    role: "Tertiary"
                                    font.pixelSize: Theme.number("FontSizeMini")
                                }
                            }
                        }
                    }
                    Row {
                        spacing: 12
                        Repeater {
                            model: gallery.flagCodes
                            Column {
                                id: flagCell
                                required property string modelData
                                spacing: 2
                                SvgImage {
                                    width: 32
                                    height: 24
                                    source: "qrc:/Vexlane/App/assets/flags/" + flagCell.modelData + ".svg"
                                }
                                TextBlock {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: flagCell.modelData
                                    role: "Tertiary"
                                    font.pixelSize: Theme.number("FontSizeMini")
                                }
                            }
                        }
                    }
                }
            }
        }

        Card {
            width: page.width
            Column {
                spacing: 8
                Section { text: "Line icons (" + gallery.iconKinds.length + ")" }
                Flow {
                    width: page.width - 24
                    spacing: 4
                    Repeater {
                        model: gallery.iconKinds
                        Column {
                            id: iconCell
                            required property string modelData
                            width: 86
                            spacing: 2
                            LineIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                kind: iconCell.modelData
                                size: 20
                            }
                            TextBlock {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: iconCell.modelData
                                role: "Tertiary"
                                font.pixelSize: Theme.number("FontSizeMini")
                            }
                        }
                    }
                }
            }
        }

        Card {
            width: page.width
            Column {
                spacing: 8
                Section { text: "Brushes (" + gallery.brushKeys.length + ")" }
                Grid {
                    id: swatches
                    columns: 4
                    columnSpacing: 8
                    rowSpacing: 2
                    Repeater {
                        model: gallery.brushKeys
                        ThemeSwatch {
                            required property string modelData
                            width: (page.width - 24 - swatches.columnSpacing * (swatches.columns - 1))
                                   / swatches.columns
                            key: modelData
                        }
                    }
                }
            }
        }
    }
}
