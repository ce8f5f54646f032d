pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A settings page: its cards stacked 8 apart inside a margin of 4 at the sides and 10 at
// the top and bottom, scrolling when the window is too short for them.
Flickable {
    id: page

    default property alias cards: stack.data

    contentWidth: width
    contentHeight: stack.implicitHeight + 20
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {
        policy: page.contentHeight > page.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    ColumnLayout {
        id: stack
        x: 4
        y: 10
        width: page.width - 8
        spacing: 8
    }
}
