pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vexlane.Themes
import Vexlane.App

// The whole of the main window: the top bar (back to the connection window, the community
// links, the balance, the theme switch, settings, the automation workspace and keep on
// top), the link banner, and the Markets, Portfolio and Favourites tabs with their badges.
Item {
    id: root

    required property MainViewModel viewModel

    // A hint under a top-bar control (above it there is no room).
    component BarTip: ToolTip {
        y: parent ? parent.height + 4 : 0
    }
    // The thin line between groups of the top bar.
    component Divider: Rectangle {
        Layout.alignment: Qt.AlignVCenter
        Layout.leftMargin: 2
        Layout.rightMargin: 2
        implicitWidth: 1
        implicitHeight: 18
        color: Theme.brush("SemiColorBorder")
    }
    // A tab: its icon cell above its label.
    component SectionTab: TabButton {
        id: tab

        /// The 20 by 20 icon cell above the label.
        default property alias iconCell: cell.data

        topPadding: 6
        bottomPadding: 6
        contentItem: Column {
            spacing: 2
            Item {
                id: cell
                anchors.horizontalCenter: parent.horizontalCenter
                width: 20
                height: 20
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tab.text
                font.pixelSize: Theme.number("FontSizeNormal")
                font.weight: Font.Normal
                color: tab.checked || tab.hovered ? Theme.brush("SemiColorText0")
                                                  : Theme.brush("SemiColorText2")
                textFormat: Text.PlainText
            }
        }
    }
    // A 6 by 6 badge over a corner of a 20 by 20 tab icon, 6 outside it and 1 up.
    component Badge: StatusDot {
        property bool atRight: true
        x: atRight ? 20 + 6 - width : -6
        y: -1
        width: 6
        height: 6
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 6

        // The top bar.
        Card {
            objectName: "TopBar"
            Layout.fillWidth: true
            leftPadding: 6
            rightPadding: 6
            topPadding: 4
            bottomPadding: 4

            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 4

                IconButton {
                    id: lockButton
                    objectName: "LockButton"
                    iconKind: "LogOut"
                    icon.width: 18
                    icon.height: 18
                    onClicked: root.viewModel.lockCommand.execute()
                    BarTip { text: Loc.t("Main_BackToConnect"); visible: lockButton.hovered }
                }
                Divider {
                    visible: root.viewModel.hasChatLink || root.viewModel.hasCommunityLink
                }
                IconButton {
                    id: telegramButton
                    objectName: "TelegramButton"
                    visible: root.viewModel.hasChatLink
                    pathKind: "TelegramPath"
                    classes: ["telegram"]
                    icon.width: 17
                    icon.height: 17
                    onClicked: root.viewModel.openTelegramCommand.execute()
                    BarTip { text: "Telegram"; visible: telegramButton.hovered }
                }
                IconButton {
                    id: discordButton
                    objectName: "DiscordButton"
                    visible: root.viewModel.hasCommunityLink
                    pathKind: "DiscordPath"
                    classes: ["discord"]
                    icon.width: 17
                    icon.height: 17
                    onClicked: root.viewModel.openDiscordCommand.execute()
                    BarTip { text: "Discord"; visible: discordButton.hovered }
                }

                // The balance strip: symbol, available amount, and the total in brackets.
                // The values take the room the buttons leave, kept against the right-hand
                // group; on a narrow window they are cut at their end, the eye stays.
                Item {
                    id: balanceCell
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredHeight: balanceValues.implicitHeight
                    clip: true

                    Row {
                        id: balanceValues
                        objectName: "BalanceValues"

                        readonly property real blur: MarketLooks.balanceBlur(
                            root.viewModel.balanceHidden, true)
                        // The software scene graph draws no shader effects: there the values
                        // are drawn from a texture shrunk by the radius, which blurs them too.
                        readonly property bool softwareScene: GraphicsInfo.api === GraphicsInfo.Software

                        x: Math.max(0, balanceCell.width - balanceValues.implicitWidth)
                        anchors.verticalCenter: parent.verticalCenter
                        layer.enabled: blur > 0
                        layer.smooth: true
                        layer.effect: softwareScene ? null : blurEffect
                        layer.textureSize: softwareScene && blur > 0
                                           ? Qt.size(Math.max(1, width / blur * 2),
                                                     Math.max(1, height / blur * 2))
                                           : Qt.size(0, 0)

                        Component {
                            id: blurEffect
                            GaussianBlur {
                                radius: balanceValues.blur
                                samples: 25
                            }
                        }

                        TextBlock {
                            role: "Secondary"
                            text: root.viewModel.balanceSymbol
                        }
                        TextBlock {
                            objectName: "AvailableText"
                            leftPadding: 4
                            text: root.viewModel.available
                        }
                        TextBlock {
                            role: "Secondary"
                            leftPadding: 6
                            text: "("
                        }
                        TextBlock {
                            role: "Secondary"
                            text: root.viewModel.balanceSymbol
                        }
                        TextBlock {
                            objectName: "TotalText"
                            role: "Secondary"
                            leftPadding: 4
                            text: root.viewModel.total
                        }
                        TextBlock {
                            role: "Secondary"
                            text: ")"
                        }
                    }
                }
                IconButton {
                    id: eye
                    objectName: "BalanceToggle"
                    Layout.alignment: Qt.AlignVCenter
                    iconKind: root.viewModel.balanceHidden ? "EyeOff" : "Eye"
                    onClicked: root.viewModel.toggleBalanceCommand.execute()
                    BarTip { text: Loc.t("Main_HideBalance"); visible: eye.hovered }
                }

                Divider {}

                ToggleSwitch {
                    id: themeSwitch
                    objectName: "ThemeSwitch"
                    Layout.alignment: Qt.AlignVCenter
                    checked: root.viewModel.theme === 1
                    onToggled: {
                        root.viewModel.theme = themeSwitch.checked ? 1 : 0
                        themeSwitch.checked = Qt.binding(() => root.viewModel.theme === 1)
                    }
                    onContent: LineIcon {
                        kind: "Sun"
                        size: 18
                        color: Theme.brush("SemiColorText0")
                    }
                    offContent: LineIcon {
                        kind: "Moon"
                        size: 18
                        color: Theme.brush("SemiColorText0")
                    }
                }
                IconButton {
                    id: settingsButton
                    objectName: "SettingsButton"
                    iconKind: "Settings"
                    icon.width: 18
                    icon.height: 18
                    enabled: root.viewModel.openSettingsCommand.canExecute
                    onClicked: root.viewModel.openSettingsCommand.execute()
                    BarTip { text: Loc.t("Main_Settings"); visible: settingsButton.hovered }
                }
                IconButton {
                    id: docksButton
                    objectName: "DocksButton"
                    iconKind: "Bot"
                    icon.width: 18
                    icon.height: 18
                    onClicked: root.viewModel.openDocksCommand.execute()
                    BarTip { text: Loc.t("Main_Bot"); visible: docksButton.hovered }
                }

                Divider {}

                StayTopView {
                    Layout.alignment: Qt.AlignVCenter
                    scope: 0
                }
            }
        }

        LinkBanner {
            Layout.fillWidth: true
            alerts: true
        }

        TabBar {
            id: tabs
            objectName: "SectionTabs"
            Layout.fillWidth: true
            currentIndex: root.viewModel.sectionIndex
            onCurrentIndexChanged: root.viewModel.sectionIndex = tabs.currentIndex

            SectionTab {
                objectName: "MarketsTab"
                text: Loc.t("Main_Tab_Markets")
                SvgImage {
                    objectName: "MarketsLogo"
                    anchors.fill: parent
                    source: root.viewModel.stockLogo
                }
            }
            SectionTab {
                objectName: "PortfolioTab"
                text: Loc.t("Main_Tab_Portfolio")
                LineIcon {
                    objectName: "PortfolioIcon"
                    kind: "Zap"
                    size: 20
                    color: Theme.brushOr(MarketLooks.onIcon(root.viewModel.isOrders ? ["on"] : [],
                                                            true),
                                         Theme.brush("SemiColorText0"))
                }
                Badge {
                    objectName: "OpenOrdersDot"
                    visible: root.viewModel.hasOpenOrders
                }
                Badge {
                    objectName: "PositionsDot"
                    atRight: false
                    visible: root.viewModel.hasPositions
                    pos: true
                    up: root.viewModel.positionsUp
                }
            }
            SectionTab {
                objectName: "FavouritesTab"
                text: Loc.t("Main_Tab_Favourites")
                LineIcon {
                    objectName: "FavouritesIcon"
                    kind: "Star"
                    size: 20
                    color: Theme.brushOr(MarketLooks.onIcon(
                                             root.viewModel.isFavourites ? ["on"] : [], true),
                                         Theme.brush("SemiColorText0"))
                }
                Badge {
                    objectName: "FavouritesDot"
                    visible: root.viewModel.hasFavourites
                }
            }
        }

        StackLayout {
            objectName: "Sections"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.viewModel.sectionIndex

            MarketsView {
                stockKind: root.viewModel.stockKind
            }
            PageLoader {
                objectName: "PortfolioPage"
                source: "../../views/orders/OrdersView.qml"
            }
            PageLoader {
                objectName: "FavouritesPage"
                source: "../../views/favourites/FavouritesView.qml"
            }
        }
    }
}
