pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One runner of a Betfair position: its name, the account's back and lay bets on it, and
// the market's profit or loss if it wins (nothing while that is not known). A change of the
// market replaces the lines at once, so a line may lose its model before it leaves.
Item {
    id: control
    objectName: "BetfairExposureRow"

    /// The line's model.
    required property BetfairExposureRow row
    /// The list it belongs to.
    required property PositionsViewModel section

    implicitWidth: 320
    implicitHeight: 22

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        spacing: 0

        RowTitle {
            objectName: "Runner"
            text: control.row?.title ?? ""
        }
        TextBlock {
            objectName: "Bets"
            Layout.leftMargin: 8
            Layout.alignment: Qt.AlignVCenter
            opacity: 0.7
            font.pixelSize: Theme.number("FontSizeSmall")
            text: control.row?.betsText ?? ""
        }
        PnlFigure {
            objectName: "Amount"
            Layout.minimumWidth: 56
            up: control.row?.isUp ?? true
            text: control.row?.amountText ?? ""
        }
    }
}
