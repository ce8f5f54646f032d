pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// A line of an Orders row in the small font, cut with an ellipsis; with `tip` the whole
// text shows as a tool tip under the pointer.
TextBlock {
    id: line

    /// Shows the text as a tool tip while the pointer is over the line.
    property bool tip: false

    Layout.fillWidth: true
    Layout.alignment: Qt.AlignVCenter
    maximumLineCount: 1
    font.pixelSize: Theme.number("FontSizeSmall")

    HoverHandler {
        id: pointer
        enabled: line.tip
    }
    ToolTip {
        text: line.text
        visible: line.tip && pointer.hovered && line.text !== ""
    }
}
