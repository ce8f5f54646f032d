pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// Why the card's last verification failed, as its toast said, until the trader acts (types,
// forgets or logs in again). Takes no room while there is none.
Item {
    id: root

    required property StockViewModel card
    /// Space above the note while it shows.
    property real topMargin: 12

    visible: root.card.failureText.length > 0
    implicitHeight: root.visible ? note.implicitHeight + root.topMargin : 0

    TextBlock {
        id: note
        objectName: "FailureText"
        y: root.topMargin
        width: root.width
        role: "Danger"
        font.pixelSize: Theme.number("FontSizeSmall")
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        elide: Text.ElideRight
        text: root.card.failureText
    }
}
