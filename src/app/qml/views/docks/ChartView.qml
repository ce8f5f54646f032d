pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The chart panel: the charted worker's title line over its price chart. The title holds
// names the exchange gave, so it is shown as plain text.
Rectangle {
    id: view

    /// "Event — Runner" of the charted worker; empty while none is charted.
    required property string chartTitle
    /// The chart to draw (a ChartData).
    required property var chartData

    color: Theme.brush("WindowDefaultBackground")

    Rectangle {
        id: titleLine
        objectName: "TitleLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: title.implicitHeight + 4 + 4 + 1
        color: Theme.brush("Card.Background")

        Text {
            id: title
            objectName: "Title"
            x: 8
            y: 4
            width: titleLine.width - 8 - 8
            text: view.chartTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.brush("SemiColorText2")
            font.pixelSize: Theme.number("FontSizeNormal")
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.brush("SemiColorBorder")
        }
    }

    PriceChart {
        objectName: "Chart"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleLine.bottom
        anchors.bottom: parent.bottom
        data: view.chartData
    }
}
