pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The docking controls in their states on one page: tool panels active and not, pinned and
// not; document panels with their selected tab, active and not; tools pinned to the bottom
// and right edges.
Rectangle {
    id: kit

    implicitWidth: 1000
    implicitHeight: 640
    color: Theme.brush("DockSurfaceWorkbenchBrush")

    component Sample: Text {
        anchors.centerIn: parent
        color: Theme.brush("SemiColorText2")
        font.pixelSize: Theme.number("FontSizeSmall")
    }

    Text {
        x: 16
        y: 12
        text: "Dock kit \u2014 " + (Theme.dark ? "Dark" : "Light")
        color: Theme.brush("SemiColorText1")
        font.pixelSize: Theme.number("FontSizeLarge")
    }

    Item {
        id: workspace
        x: 16
        y: 48
        width: kit.width - 32 - rightEdge.width
        height: kit.height - y - bottomEdge.height - 8

        Row {
            id: tools
            width: parent.width
            height: 250

            ToolChrome {
                width: 300
                height: parent.height
                title: "Positions (active)"
                active: true
                tools: ["Positions", "History", "Log"]
                Sample { text: "Active tool panel" }
            }
            DockSplitter { orientation: Qt.Horizontal; height: parent.height }
            ToolChrome {
                width: 300
                height: parent.height
                title: "Orders (pinned)"
                pinned: true
                Sample { text: "Inactive, pinned" }
            }
            DockSplitter { orientation: Qt.Horizontal; height: parent.height }
            ToolChrome {
                width: parent.width - 612
                height: parent.height
                title: "Fills"
                tools: ["Fills", "Trades"]
                currentIndex: 1
                Sample { text: "Inactive tool panel" }
            }
        }

        DockSplitter {
            id: across
            anchors.top: tools.bottom
            width: parent.width
            orientation: Qt.Vertical
        }

        Row {
            anchors.top: across.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            DocumentPanel {
                width: (parent.width - 6) / 2
                height: parent.height
                active: true
                documents: ["Market", "Ladder", "Chart"]
                currentIndex: 1
                Sample { text: "Active document panel" }
            }
            DockSplitter { orientation: Qt.Horizontal; height: parent.height }
            DocumentPanel {
                width: (parent.width - 6) / 2
                height: parent.height
                documents: ["Orders", "Positions"]
                Sample { text: "Inactive document panel" }
            }
        }
    }

    Column {
        id: rightEdge
        anchors.right: parent.right
        anchors.rightMargin: 4
        y: workspace.y
        Repeater {
            model: ["Depth", "Trades"]
            delegate: PinnedTab {
                required property string modelData
                edge: DockEnums.Right
                text: modelData
            }
        }
    }

    Row {
        id: bottomEdge
        x: workspace.x
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        Repeater {
            model: ["Log", "Alerts", "Scores"]
            delegate: PinnedTab {
                required property string modelData
                edge: DockEnums.Bottom
                text: modelData
            }
        }
    }
}
