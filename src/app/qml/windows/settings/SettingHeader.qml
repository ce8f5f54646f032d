pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// The title of a setting (bold unless `plain`) with its hint under it in the secondary
// colour and the small size, both wrapping.
ColumnLayout {
    id: header

    required property string title
    property string hint: ""
    /// The title in normal weight.
    property bool plain: false

    spacing: 2

    TextBlock {
        Layout.fillWidth: true
        text: header.title
        font.weight: header.plain ? Font.Normal : Font.Bold
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }
    TextBlock {
        Layout.fillWidth: true
        visible: header.hint !== ""
        role: "Secondary"
        text: header.hint
        font.pixelSize: Theme.number("FontSizeSmall")
        wrapMode: Text.Wrap
        elide: Text.ElideNone
    }
}
