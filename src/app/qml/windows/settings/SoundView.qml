pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Sounds page: the master switch, then one row per trading sound with a trial play, its
// own switch, its volume and the volume's value. The list is greyed out while the master
// switch is off.
Item {
    id: root

    required property SoundViewModel viewModel

    // The five columns of the header and the rows: the event takes what the others leave.
    readonly property var columnWidths: [0, 34, 52, 120, 34]

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 0

        Card {
            id: masterCard
            Layout.fillWidth: true
            Layout.bottomMargin: 8

            RowLayout {
                width: masterCard.availableWidth
                spacing: 12

                SettingHeader {
                    Layout.fillWidth: true
                    title: Loc.t("Sound_Enable")
                    hint: Loc.t("Sound_Enable_Hint")
                }
                SettingSwitch {
                    objectName: "MasterSwitch"
                    checked: root.viewModel.soundsEnabled
                    onToggled: root.viewModel.soundsEnabled = checked
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.bottomMargin: 4
            spacing: 0

            ColumnHead {
                Layout.fillWidth: true
                text: Loc.t("Sound_Column_Event")
            }
            Item { Layout.preferredWidth: root.columnWidths[1] }
            ColumnHead {
                Layout.preferredWidth: root.columnWidths[2]
                horizontalAlignment: Text.AlignHCenter
                text: Loc.t("Sound_Column_On")
            }
            ColumnHead {
                Layout.preferredWidth: root.columnWidths[3]
                horizontalAlignment: Text.AlignHCenter
                text: Loc.t("Sound_Column_Volume")
            }
            Item { Layout.preferredWidth: root.columnWidths[4] }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.bottomMargin: 2
            Layout.preferredHeight: 1
            color: Theme.brush("SemiColorBackground4")
        }

        ListView {
            id: list
            objectName: "SoundList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            enabled: root.viewModel.soundsEnabled
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.viewModel.items
            ScrollBar.vertical: ScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            delegate: SoundRow {
                width: list.width
                columnWidths: root.columnWidths
            }
        }
    }

    component ColumnHead: TextBlock {
        role: "Secondary"
        font.weight: Font.Bold
        font.pixelSize: Theme.number("FontSizeSmall")
    }
}
