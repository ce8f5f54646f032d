pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The settings dialog: the tab strip at the left (General, Sounds, Ladder, Diagnostics, then
// one tab per exchange of this build) and the chosen page beside it. Every page saves each
// change the moment it is made; the close box is the only way out.
Window {
    id: root

    required property SettingsViewModel viewModel
    /// The position of the chosen tab; General at opening.
    property int currentIndex: 0

    title: Loc.t("Settings_Title")
    width: 720
    height: 560
    minimumWidth: 600
    minimumHeight: 420
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
           | Qt.WindowMaximizeButtonHint
    color: Theme.brush("WindowDefaultBackground")

    // The four fixed tabs; the exchange tabs follow from the view model.
    readonly property var fixedTabs: [
        {key: "Settings_Tab_General", icon: "Settings"},
        {key: "Settings_Tab_Sounds", icon: "Bell"},
        {key: "Settings_Tab_Ladder", icon: "AlignVerticalJustifyCenter"},
        {key: "Settings_Tab_Diagnostics", icon: "FileText"}
    ]

    // The position of the relayer-key page among the exchange tabs.
    readonly property int polymarketTab: root.viewModel.stockTabs.findIndex(t => t.hasSettings)

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 168
            color: Theme.brush("SemiColorBackground1")

            Column {
                objectName: "TabStrip"
                anchors.fill: parent
                anchors.margins: 8
                spacing: 2

                Repeater {
                    model: root.fixedTabs

                    SettingsTab {
                        objectName: "SettingsTab"
                        required property int index
                        required property var modelData
                        width: parent.width
                        text: Loc.t(modelData.key)
                        iconKind: modelData.icon
                        checked: root.currentIndex === index
                        onClicked: root.currentIndex = index
                    }
                }
                Repeater {
                    model: root.viewModel.stockTabs

                    SettingsTab {
                        objectName: "SettingsTab"
                        required property int index
                        required property var modelData
                        width: parent.width
                        text: modelData.name
                        logo: modelData.logo
                        checked: root.currentIndex === root.fixedTabs.length + index
                        onClicked: root.currentIndex = root.fixedTabs.length + index
                    }
                }
            }

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.brush("SemiColorBorder")
            }
        }

        // Every page is made when the window opens; only the chosen one shows.
        Item {
            id: pages
            objectName: "Pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8

            GeneralView {
                anchors.fill: parent
                visible: root.currentIndex === 0
                viewModel: root.viewModel.general
            }
            SoundView {
                anchors.fill: parent
                visible: root.currentIndex === 1
                viewModel: root.viewModel.sounds
            }
            LadderSettingsView {
                anchors.fill: parent
                visible: root.currentIndex === 2
                viewModel: root.viewModel.ladder
            }
            DiagnosticsView {
                anchors.fill: parent
                visible: root.currentIndex === 3
                viewModel: root.viewModel.diagnostics
            }
            // The exchanges without settings of their own show one card.
            Repeater {
                model: root.viewModel.stockTabs

                StockEmptyView {
                    required property int index
                    required property var modelData
                    width: pages.width
                    height: pages.height
                    visible: !modelData.hasSettings
                             && root.currentIndex === root.fixedTabs.length + index
                }
            }
            PolymarketSettingsView {
                anchors.fill: parent
                visible: root.currentIndex === root.fixedTabs.length + root.polymarketTab
                viewModel: root.viewModel.polymarket
            }
        }
    }
}
