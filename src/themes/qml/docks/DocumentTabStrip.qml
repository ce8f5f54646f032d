pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The tabs of a document panel's documents, side by side, on a transparent ground.
Item {
    id: strip

    /// Titles of the documents.
    property var model: []
    /// Index of the selected document.
    property int currentIndex: 0
    /// Whether the strip's panel is the active one.
    property bool panelActive: false
    /// Whether the tabs have close buttons.
    property bool canClose: true

    /// A tab was clicked (the strip selects it).
    signal tabClicked(int index)
    /// A tab's close button was clicked.
    signal closeClicked(int index)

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

    Row {
        id: row
        spacing: Theme.number("DockDocumentTabStripSeparatorSize")

        Repeater {
            id: tabs
            model: strip.model
            delegate: DocumentTab {
                required property int index
                required property var modelData
                objectName: "documentTab" + index
                text: modelData
                selected: index === strip.currentIndex
                panelActive: strip.panelActive
                canClose: strip.canClose
                onClicked: {
                    strip.currentIndex = index
                    strip.tabClicked(index)
                }
                onCloseClicked: strip.closeClicked(index)
            }
        }
    }
}
