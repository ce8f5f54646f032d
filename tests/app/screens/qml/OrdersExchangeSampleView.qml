pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The sections of the Orders tab side by side for one exchange's session, each under a
// caption: the positions, the open orders when the screen has them, and the history when it
// has it. The models come from the screen's set-up.
Rectangle {
    id: page

    required property PositionsViewModel positions
    /// May be null: the column is left out.
    property OpenOrdersViewModel openOrders: null
    /// May be null: the column is left out.
    property HistoryViewModel history: null

    implicitWidth: 900
    implicitHeight: 420
    color: Theme.brush("WindowDefaultBackground")

    component Caption: TextBlock {
        Layout.leftMargin: 6
        Layout.topMargin: 6
        role: "Secondary"
        font.pixelSize: Theme.number("FontSizeSmall")
    }

    RowLayout {
        anchors.fill: parent
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            spacing: 0

            Caption {
                text: "Positions"
            }
            PositionsView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                viewModel: page.positions
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            visible: page.openOrders !== null
            spacing: 0

            Caption {
                text: "Open"
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: page.openOrders !== null
                sourceComponent: OpenOrdersView {
                    viewModel: page.openOrders
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            visible: page.history !== null
            spacing: 0

            Caption {
                text: "History"
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: page.history !== null
                sourceComponent: HistoryView {
                    viewModel: page.history
                }
            }
        }
    }
}
