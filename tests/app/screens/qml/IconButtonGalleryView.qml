// Not bound: each row instantiates the button components that the page declares.
import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// Every icon button kind in every state, and the window and login looks, on one page for
// looking at both variants side by side. The states are fixed, not followed from a pointer.
Rectangle {
    id: gallery

    // h: under the pointer, p: pressed, c: checked, d: disabled.
    readonly property var states: [
        { name: "rest", h: false, p: false, c: false, d: false },
        { name: "pointer", h: true, p: false, c: false, d: false },
        { name: "pressed", h: true, p: true, c: false, d: false },
        { name: "checked", h: false, p: false, c: true, d: false },
        { name: "checked, pointer", h: true, p: false, c: true, d: false },
        { name: "disabled", h: false, p: false, c: false, d: true },
        { name: "checked, disabled", h: false, p: false, c: true, d: true }
    ]

    implicitWidth: 1180
    implicitHeight: 900
    color: Theme.brush("WindowDefaultBackground")

    component Label: TextBlock {
        role: "Secondary"
        font.pixelSize: Theme.number("FontSizeSmall")
        verticalAlignment: Text.AlignVCenter
    }

    // One row: `button` drawn once per state.
    component KindRow: Row {
        id: kindRow
        property string label
        property Component button
        spacing: 0
        Label { width: 200; height: 44; text: kindRow.label }
        Repeater {
            model: gallery.states
            Item {
                id: cell
                required property var modelData
                width: 130
                height: 44
                Loader {
                    anchors.centerIn: parent
                    sourceComponent: kindRow.button
                    onLoaded: {
                        item.pointerOver = cell.modelData.h
                        item.down = cell.modelData.p
                        item.checked = cell.modelData.c
                        item.enabled = !cell.modelData.d
                    }
                }
            }
        }
    }

    Column {
        x: 20
        y: 16
        spacing: 4

        TextBlock {
            text: "Icon buttons \u2014 " + (Theme.dark ? "Dark" : "Light")
            role: "Secondary"
            font.pixelSize: Theme.number("FontSizeLarge")
        }
        Row {
            Item { width: 200; height: 28 }
            Repeater {
                model: gallery.states
                Label {
                    required property var modelData
                    width: 130
                    height: 28
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.name
                }
            }
        }

        KindRow { label: "IconButton"; button: Component { IconButton { iconKind: "Settings" } } }
        KindRow {
            label: "IconButton danger"
            button: Component { IconButton { iconKind: "Trash2"; classes: ["danger"] } }
        }
        KindRow {
            label: "IconButton square"
            button: Component { IconButton { iconKind: "Plus"; classes: ["square"] } }
        }
        KindRow {
            label: "IconButton telegram, discord"
            button: Component {
                Row {
                    property alias pointerOver: telegram.pointerOver
                    property bool down
                    property bool checked
                    spacing: 4
                    IconButton { id: telegram; pathKind: "TelegramPath"; classes: ["telegram"]; enabled: parent.enabled }
                    IconButton { pathKind: "DiscordPath"; classes: ["discord"]; pointerOver: telegram.pointerOver; enabled: parent.enabled }
                }
            }
        }
        KindRow { label: "IconToggleButton"; button: Component { IconToggleButton { iconKind: "Star" } } }
        KindRow {
            label: "IconToggleButton good"
            button: Component { IconToggleButton { iconKind: "TrendingUp"; classes: ["good"] } }
        }
        KindRow {
            label: "IconToggleButton square"
            button: Component { IconToggleButton { iconKind: "Pin"; classes: ["square"] } }
        }
        KindRow { label: "IconRadioButton"; button: Component { IconRadioButton { text: "1m" } } }
        KindRow {
            label: "IconRadioButton tab"
            button: Component { IconRadioButton { iconKind: "Wallet"; text: "Tab"; classes: ["tab"] } }
        }
        KindRow { label: "PanelTab"; button: Component { PanelTab { text: "Orders" } } }
        KindRow {
            label: "StockTab"
            button: Component { StockTab { width: 124; iconKind: "Coins"; text: "Stock" } }
        }
        KindRow {
            label: "FlagButton"
            button: Component { FlagButton { width: 44; flagSource: "qrc:/Vexlane/App/assets/flags/gb.svg" } }
        }

        TextBlock {
            topPadding: 16
            text: "Window and login looks"
            role: "Secondary"
            font.pixelSize: Theme.number("FontSizeMedium")
        }
        Row {
            spacing: 24

            Column {
                Label { text: "tree rows: idle, pointer, selected, selected + pointer" }
                Repeater {
                    model: [[false, false], [false, true], [true, false], [true, true]]
                    TreeRowBackground {
                        required property var modelData
                        width: 300
                        height: 24
                        selected: modelData[0]
                        hovered: modelData[1]
                        TextBlock {
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Market " + (parent.selected ? "(selected)" : "")
                        }
                    }
                }
            }

            Column {
                width: 300
                Label { text: "statistics window" }
                StatsText { classes: ["section"]; text: "Requests" }
                Row {
                    StatsText { width: 180; classes: ["head"]; text: "Operation" }
                    StatsText { width: 120; classes: ["head", "num"]; text: "Calls" }
                }
                Row {
                    StatsText { width: 180; classes: ["cell"]; text: "listMarketCatalogue" }
                    StatsText { width: 120; classes: ["cell", "num"]; text: "1,204" }
                }
                StatsRowSplitter { width: 300; hot: false }
                StatsRowSplitter { width: 300; hot: true }
            }

            Column {
                spacing: 6
                Label { text: "login card: ok, bad, plain; hidden and shown key" }
                Row {
                    spacing: 10
                    StatusIcon { ok: true }
                    StatusIcon { bad: true }
                    StatusIcon {}
                }
                TextBox { width: 240; text: "0x5f3a9c41d2"; hidden: true }
                TextBox { width: 240; text: "0x5f3a9c41d2" }
            }
        }
    }
}
