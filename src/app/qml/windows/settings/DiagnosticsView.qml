pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The Diagnostics page: usage reporting and the maker's-machine mark, the log file, and the
// report for support with the log folder.
SettingsPage {
    id: root

    required property DiagnosticsViewModel viewModel

    Card {
        id: usageCard
        Layout.fillWidth: true

        ColumnLayout {
            width: usageCard.availableWidth
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                SettingHeader {
                    Layout.fillWidth: true
                    title: Loc.t("Diagnostics_Telemetry")
                    hint: Loc.t("Diagnostics_Telemetry_Hint")
                }
                SettingSwitch {
                    id: telemetrySwitch
                    objectName: "TelemetrySwitch"
                    checked: root.viewModel.telemetryOn
                    onToggled: root.viewModel.telemetryOn = checked
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                SettingHeader {
                    Layout.fillWidth: true
                    plain: true
                    title: Loc.t("Diagnostics_TelemetryMine")
                    hint: Loc.t("Diagnostics_TelemetryMine_Hint")
                }
                CheckBox {
                    objectName: "TelemetryMineBox"
                    // Its box stands under the switch's track.
                    Layout.preferredWidth: telemetrySwitch.Layout.preferredWidth
                    Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
                    checked: root.viewModel.telemetryMine
                    onToggled: root.viewModel.telemetryMine = checked
                }
            }
        }
    }

    Card {
        id: logCard
        Layout.fillWidth: true

        RowLayout {
            width: logCard.availableWidth
            spacing: 12

            SettingHeader {
                Layout.fillWidth: true
                title: Loc.t("Diagnostics_WriteLog")
                hint: Loc.t("Diagnostics_WriteLog_Hint")
            }
            SettingSwitch {
                objectName: "WriteLogSwitch"
                checked: root.viewModel.writeLog
                onToggled: root.viewModel.writeLog = checked
            }
        }
    }

    Card {
        id: reportCard
        Layout.fillWidth: true

        ColumnLayout {
            width: reportCard.availableWidth
            spacing: 8

            SettingHeader {
                Layout.fillWidth: true
                title: Loc.t("Diagnostics_Report")
                hint: Loc.t("Diagnostics_Report_Hint")
            }
            RowLayout {
                spacing: 8

                SolidButton {
                    objectName: "SaveReportButton"
                    role: "Warning"
                    font.weight: Font.Normal
                    text: Loc.t("Diagnostics_SaveReport")
                    onClicked: root.viewModel.saveReportCommand.execute()
                }
                SolidButton {
                    objectName: "OpenFolderButton"
                    role: "Tertiary"
                    font.weight: Font.Normal
                    text: Loc.t("Diagnostics_OpenLogFolder")
                    onClicked: root.viewModel.openFolderCommand.execute()
                }
            }
            TextBlock {
                objectName: "StatusText"
                Layout.fillWidth: true
                visible: root.viewModel.status !== ""
                role: "Secondary"
                text: root.viewModel.status
                font.pixelSize: Theme.number("FontSizeSmall")
                wrapMode: Text.WrapAnywhere
                elide: Text.ElideNone
            }
        }
    }
}
