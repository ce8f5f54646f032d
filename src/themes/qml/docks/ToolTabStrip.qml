pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The tabs of a tool panel's tools along its bottom. A line runs from each side of the
// strip to the selected tab, closing the panel's frame around it.
Item {
    id: strip

    /// Titles of the tools.
    property var model: []
    /// Index of the selected tool.
    property int currentIndex: 0
    /// Whether the strip's panel is the active one.
    property bool panelActive: false

    /// A tab was clicked (the strip selects it).
    signal tabClicked(int index)

    readonly property toolTabStripLook look: DockStyle.toolTabStrip(panelActive)
    readonly property Item selectedTab: tabs.itemAt(currentIndex)

    /// The index of the tab at (x, y) in the strip's coordinates; -1 where there is none.
    function indexAt(x: real, y: real): int {
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i)
            if (tab && x >= tab.x && x < tab.x + tab.width && y >= 0 && y < strip.height)
                return i
        }
        return -1
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    DockBorder {
        objectName: "leftFill"
        x: 0
        width: strip.selectedTab ? strip.selectedTab.x : strip.width
        height: strip.height
        borderColor: DockStyle.brush(strip.look.fillBorder, ThemeRegistry.variant)
        borderThickness: strip.look.fillBorderThickness
    }

    DockBorder {
        objectName: "rightFill"
        x: strip.selectedTab ? strip.selectedTab.x + strip.selectedTab.width : strip.width
        width: strip.width - x
        height: strip.height
        borderColor: DockStyle.brush(strip.look.fillBorder, ThemeRegistry.variant)
        borderThickness: strip.look.fillBorderThickness
    }

    Row {
        id: row
        Repeater {
            id: tabs
            model: strip.model
            delegate: ToolTab {
                required property int index
                required property var modelData
                objectName: "toolTab" + index
                text: modelData
                selected: index === strip.currentIndex
                panelActive: strip.panelActive
                onClicked: {
                    strip.currentIndex = index
                    strip.tabClicked(index)
                }
            }
        }
    }
}
