pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls as C
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The orders strip under an outcome column: a toolbar of the column's order options (one
// click, the stake box, stake or liability, keep in play, cancel unmatched, the presets
// toggle), the stake presets, and the column's drafts and working orders beside its fills.
// The lists show the column's order; nothing is sorted or filtered here.
Item {
    id: view

    /// The column whose orders are shown.
    required property OutcomeLadderColumn column

    implicitWidth: 240
    implicitHeight: 216

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The toolbar.
        Rectangle {
            objectName: "Toolbar"
            Layout.fillWidth: true
            implicitHeight: bar.implicitHeight + 7
            color: Theme.brush("Ladder.ToolbarBg")

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.brush("SemiColorBackground4")
            }

            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.topMargin: 3
                anchors.bottomMargin: 4
                spacing: 3

                BarToggle {
                    id: oneClick
                    objectName: "OneClick"
                    iconKind: "MousePointerClick"
                    checked: view.column.oneClick
                    onToggled: view.column.oneClick = oneClick.checked

                    ToolTip {
                        objectName: "OneClickTip"
                        text: Loc.t("Ladder_OneClick")
                        visible: oneClick.pointerOver
                    }
                }
                StakeField {
                    id: stake
                    objectName: "Stake"
                    Layout.preferredWidth: 62

                    CardFigure {
                        objectName: "StakeText"
                        text: view.column.stakeText
                        onTextEdited: view.column.stakeText = text
                    }
                    CardSpinner {
                        onIncrease: view.column.stakeUp()
                        onDecrease: view.column.stakeDown()
                    }

                    // The mark of a stake that is no number: a frame and a corner dot in the
                    // loss colour, over the field.
                    readonly property tradingLook invalidLook: TradingStyle.invalidField()
                    readonly property Item _mark: Rectangle {
                        objectName: "InvalidMark"
                        parent: stake
                        z: 1
                        anchors.fill: parent
                        visible: !view.column.stakeValid
                        radius: stake.invalidLook.radius
                        color: "transparent"
                        border.width: stake.invalidLook.borderWidth
                        border.color: TradingStyle.brush(stake.invalidLook.border, ThemeRegistry.variant)

                        Rectangle {
                            x: -1
                            y: -1
                            width: stake.invalidLook.height
                            height: width
                            radius: width / 2
                            color: TradingStyle.brush(stake.invalidLook.foreground,
                                                      ThemeRegistry.variant)
                        }
                    }
                }
                ModeButton {
                    objectName: "StakeMode"
                    text: view.column.stakeModeLetter
                    foreground: Theme.brush(view.column.stakeModeBrushKey)
                    menu: CompactMenu {
                        objectName: "StakeModeMenu"
                        MarkedMenuItem {
                            text: "Stake"
                            marked: view.column.stakeIsPayout
                            onTriggered: view.column.useStake()
                        }
                        MarkedMenuItem {
                            text: "Liability"
                            marked: view.column.stakeIsLiability
                            onTriggered: view.column.useLiability()
                        }
                    }
                }
                ModeButton {
                    objectName: "KeepInPlay"
                    visible: view.column.canKeepInPlay
                    text: "K"
                    foreground: Theme.brush(view.column.keepInPlayBrushKey)
                    menu: CompactMenu {
                        objectName: "KeepInPlayMenu"
                        MarkedMenuItem {
                            objectName: "KeepInPlayItem"
                            text: Loc.t("Ladder_KeepInPlay")
                            marked: view.column.keepInPlay
                            onTriggered: view.column.useKeepInPlay()
                        }
                        MarkedMenuItem {
                            objectName: "CancelInPlayItem"
                            text: Loc.t("Ladder_CancelInPlay")
                            marked: view.column.cancelsInPlay
                            onTriggered: view.column.useCancelInPlay()
                        }
                    }
                }
                ModeButton {
                    objectName: "CancelUnmatched"
                    visible: view.column.canCancelUnmatched
                    text: "C"
                    foreground: Theme.brush(view.column.cancelUnmatchedBrushKey)
                    menu: CompactMenu {
                        objectName: "CancelUnmatchedMenu"
                        MarkedMenuItem {
                            objectName: "CancelUnmatchedItem"
                            text: Loc.t("Ladder_CancelUnmatched")
                            marked: view.column.cancelUnmatched
                            onTriggered: view.column.useCancelUnmatched()
                        }
                        MarkedMenuItem {
                            objectName: "KeepUnmatchedItem"
                            text: Loc.t("Ladder_KeepUnmatched")
                            marked: view.column.keepsUnmatched
                            onTriggered: view.column.useKeepUnmatched()
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                ChevronToggle {
                    id: presetsToggle
                    objectName: "ShowPresets"
                    checked: view.column.showPresets
                    onToggled: view.column.showPresets = presetsToggle.checked

                    ToolTip {
                        objectName: "ShowPresetsTip"
                        text: Loc.t("Ladder_ShowPresets")
                        visible: presetsToggle.pointerOver
                    }
                }
            }
        }

        // The stake presets: one row of equal cells, a radio group of this column alone.
        RowLayout {
            objectName: "Presets"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.topMargin: 3
            Layout.bottomMargin: 3
            visible: view.column.showPresets
            spacing: 0

            Repeater {
                model: view.column.stakePresets
                delegate: PresetRadio {
                    id: preset
                    required property int index
                    required property string valueText
                    required property bool isSelected
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: preset.valueText
                    // The column checks the preset equal to its stake; a click only picks.
                    checkable: false
                    checked: preset.isSelected
                    onClicked: view.column.pickStake(preset.index)
                }
            }
        }

        // Drafts and working orders (3 parts) beside the fills (2 parts).
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.brush("Ladder.RowBg")

            RowLayout {
                anchors.fill: parent
                spacing: 0

                Strip {
                    objectName: "OrdersList"
                    Layout.preferredWidth: 3

                    Repeater {
                        objectName: "Drafts"
                        model: view.column.drafts
                        delegate: OrderView {
                            required property OrderModel draft
                            width: parent ? parent.width : 0
                            viewModel: draft
                        }
                    }
                    Repeater {
                        objectName: "OrderCards"
                        model: view.column.orders
                        delegate: OwnOrderView {
                            required property OwnOrderViewModel card
                            width: parent ? parent.width : 0
                            viewModel: card
                            onCancelRequested: order => view.column.cancelOrder(order)
                        }
                    }
                }
                Rectangle {
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    color: Theme.brush("SemiColorBackground4")
                }
                // The fills: the list is never shortened, so a list view makes only the
                // cards in sight.
                ListView {
                    objectName: "TradesList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 2
                    clip: true
                    topMargin: 3
                    bottomMargin: 3
                    leftMargin: 2
                    rightMargin: 4
                    spacing: 3
                    boundsBehavior: Flickable.StopAtBounds
                    C.ScrollBar.vertical: ThinScrollBar {
                        policy: C.ScrollBar.AsNeeded
                    }
                    model: view.column.trades
                    delegate: TradeView {
                        required property TradeViewModel trade
                        width: ListView.view.width - 6
                        viewModel: trade
                    }
                }
            }
        }
    }

    // A list of cards in a thin scroller; its share of the width is its preferred width.
    component Strip: Flickable {
        id: strip
        default property alias cards: list.data
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        contentHeight: list.implicitHeight + 6
        boundsBehavior: Flickable.StopAtBounds
        C.ScrollBar.vertical: ThinScrollBar {
            policy: C.ScrollBar.AsNeeded
        }
        Column {
            id: list
            x: 2
            y: 3
            width: strip.width - 6
            spacing: 3
        }
    }
}
