pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The three sections of the Orders tab side by side for one exchange's session, each under
// a caption: the positions, the open orders and the history. The models come from the
// screen's set-up.
Rectangle {
    id: page

    required property PositionsViewModel positions
    required property OpenOrdersViewModel openOrders
    required property HistoryViewModel history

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
            spacing: 0

            Caption {
                text: "Open"
            }
            OpenOrdersView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                viewModel: page.openOrders
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            spacing: 0

            Caption {
                text: "History"
            }
            HistoryView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                viewModel: page.history
            }
        }
    }
}
