pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Ladder page: the weight-of-money depth, the traded column and the quick-stake
// buttons of the connected exchange.
SettingsPage {
    id: root

    required property LadderSettingsViewModel viewModel

    Card {
        id: weightCard
        Layout.fillWidth: true

        RowLayout {
            width: weightCard.availableWidth
            spacing: 12

            SettingHeader {
                Layout.fillWidth: true
                title: Loc.t("Ladder_Weight")
                hint: Loc.t("Ladder_Weight_Hint")
            }
            ComboBox {
                objectName: "DepthList"
                Layout.preferredWidth: 130
                Layout.alignment: Qt.AlignVCenter
                model: root.viewModel.depthTitles
                currentIndex: root.viewModel.selectedDepthIndex
                onActivated: index => root.viewModel.selectedDepthIndex = index
            }
        }
    }

    Card {
        id: tradedCard
        Layout.fillWidth: true

        RowLayout {
            width: tradedCard.availableWidth
            spacing: 12

            SettingHeader {
                Layout.fillWidth: true
                title: Loc.t("Ladder_Traded")
                hint: Loc.t("Ladder_Traded_Hint")
            }
            SettingSwitch {
                objectName: "TradedSwitch"
                checked: root.viewModel.showTraded
                onToggled: root.viewModel.showTraded = checked
            }
        }
    }

    Card {
        id: stakeCard
        Layout.fillWidth: true

        ColumnLayout {
            width: stakeCard.availableWidth
            spacing: 6

            SettingHeader {
                Layout.fillWidth: true
                title: Loc.t("Ladder_StakeButtons")
                hint: Loc.t("Ladder_StakeButtons_Hint")
            }
            TextBox {
                objectName: "StakesBox"
                Layout.fillWidth: true
                text: root.viewModel.stakes
                placeholderText: Loc.t("Ladder_StakeButtons_Placeholder")
                onTextEdited: root.viewModel.stakes = text
            }
            TextBlock {
                objectName: "StakesError"
                Layout.fillWidth: true
                visible: root.viewModel.hasStakesError
                text: root.viewModel.stakesError
                color: Theme.brush("SemiColorDanger")
                font.pixelSize: Theme.number("FontSizeSmall")
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
        }
    }
}
