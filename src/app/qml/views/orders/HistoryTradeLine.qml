pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One fill under its market: an up arrow in the back colour or a down arrow in the lay
// colour, the side word, the runner, the price and the stake. The market's line carries
// the money figure; a fill shows none of its own.
Item {
    id: control
    objectName: "HistoryTradeLine"

    /// The fill shown.
    required property HistoryNodeViewModel row
    /// The section it belongs to.
    required property HistoryViewModel section

    implicitWidth: 320
    implicitHeight: 26

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 6
        spacing: 0

        Item {
            Layout.preferredWidth: 22
            Layout.fillHeight: true
            Layout.rightMargin: 6

            LineIcon {
                objectName: "BuyMark"
                anchors.centerIn: parent
                visible: control.row.isBuy
                kind: "ArrowUp"
                size: 13
                strokeWidth: 2.5
                color: Theme.brush("Ladder.BackBar")
            }
            LineIcon {
                objectName: "SellMark"
                anchors.centerIn: parent
                visible: !control.row.isBuy
                kind: "ArrowDown"
                size: 13
                strokeWidth: 2.5
                color: Theme.brush("Ladder.LayBar")
            }
        }
        OrderText {
            objectName: "Side"
            Layout.preferredWidth: 34
            Layout.rightMargin: 8
            Layout.alignment: Qt.AlignVCenter
            font.pixelSize: Theme.number("FontSizeSmall")
            elide: Text.ElideRight
            side: true
            buy: control.row.isBuy
            text: control.row.sideText
        }
        RowTitle {
            objectName: "Outcome"
            Layout.fillWidth: false
            Layout.maximumWidth: 110
            text: control.row.outcomeTitle
        }
        Item {
            Layout.fillWidth: true
        }
        FigureText {
            objectName: "Price"
            Layout.preferredWidth: 56
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: control.row.avgPriceText
        }
        FigureText {
            objectName: "Stake"
            Layout.preferredWidth: 56
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: control.row.stakeText
        }
    }
}
