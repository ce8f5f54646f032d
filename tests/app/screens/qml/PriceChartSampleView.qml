import QtQuick
import Vexlane.Themes

// A price chart over sample data on the window ground, for looking at both variants.
Rectangle {
    /// The chart's data (a ChartData).
    required property var chartData

    implicitWidth: 1200
    implicitHeight: 600
    color: Theme.brush("WindowDefaultBackground")

    PriceChart {
        objectName: "Chart"
        anchors.fill: parent
        anchors.margins: 12
        data: parent.chartData
    }
}
