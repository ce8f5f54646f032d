pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The toasts of a window, stacked at its top right, newest at the bottom. Place it over the
// window's content (or, where that holds fields in use, over a quiet part of it: the host
// fills its parent unless placed) and give it the window's ToastQueue; it ties the queue to
// the window.
// Each toast is a light card tinted by its kind; titles and messages are plain text. The
// toasts stay inside the host: when they do not all fit its height, the oldest wait hidden
// (the newest always shows) until a newer one closes.
Item {
    id: host

    /// The window's ToastQueue; none while null. (Typed QtObject: the QML compiler of Qt 6.4
    /// cannot take a list model of this module as a property type.)
    property QtObject queue: null
    /// The index of the oldest toast shown.
    property int _firstShown: 0

    readonly property var _window: Window.window

    // From the newest up, as many toasts as fit between the host's margins.
    function _fit() {
        const room = host.height - 2 * stack.anchors.margins
        let used = 0
        let first = cards.count
        for (let i = cards.count - 1; i >= 0; --i) {
            const card = cards.itemAt(i)
            if (!card)
                continue
            const needed = card.height + (first < cards.count ? stack.spacing : 0)
            if (first < cards.count && used + needed > room)
                break
            used += needed
            first = i
        }
        host._firstShown = first
    }
    onHeightChanged: Qt.callLater(host._fit)

    anchors.fill: parent
    z: 1000

    function _tie() {
        if (host.queue && host._window)
            host.queue.window = host._window
    }
    onQueueChanged: _tie()
    on_WindowChanged: _tie()
    Component.onCompleted: _tie()

    Column {
        id: stack
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        width: Math.min(340, host.width - 24)
        spacing: 8

        Repeater {
            id: cards
            model: host.queue
            onItemAdded: Qt.callLater(host._fit)
            onItemRemoved: Qt.callLater(host._fit)

            delegate: Rectangle {
                id: card

                objectName: "Toast"

                required property int index
                required property var toastId
                required property int type
                required property string title
                required property string message

                readonly property toastLook look: ToastLooks.toast(card.type)
                readonly property color accent: Theme.brush(card.look.accent)

                width: parent ? parent.width : 0
                height: Math.max(badge.height, texts.implicitHeight) + 24
                visible: card.index >= host._firstShown
                onHeightChanged: Qt.callLater(host._fit)
                radius: 6
                color: Theme.brush("SemiColorBackground2")
                border.width: 1
                border.color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.45)

                // The light wash of the kind's colour.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: parent.radius
                    color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.12)
                }

                Rectangle {
                    id: badge
                    x: 12
                    y: 12
                    width: 20
                    height: 20
                    radius: 10
                    color: card.accent

                    LineIcon {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        visible: card.look.icon !== ""
                        kind: card.look.icon !== "" ? card.look.icon : "X"
                        strokeWidth: 3
                        color: Theme.brush("SemiColorWhite")
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: card.look.icon === ""
                        text: card.look.mark
                        font.pixelSize: 13
                        font.bold: true
                        color: Theme.brush("SemiColorWhite")
                        textFormat: Text.PlainText
                    }
                }

                Column {
                    id: texts
                    anchors.left: badge.right
                    anchors.leftMargin: 10
                    anchors.right: close.left
                    anchors.rightMargin: 6
                    y: 12
                    spacing: 4

                    Text {
                        objectName: "toastTitle"
                        width: parent.width
                        visible: text !== ""
                        text: card.title
                        font.pixelSize: Theme.number("FontSizeNormal")
                        font.bold: true
                        color: Theme.brush("SemiColorText0")
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "toastMessage"
                        width: parent.width
                        visible: text !== ""
                        text: card.message
                        font.pixelSize: Theme.number("FontSizeSmall")
                        color: Theme.brush("SemiColorText1")
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }

                IconButton {
                    id: close
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 6
                    iconKind: "X"
                    icon.width: 12
                    icon.height: 12
                    foreground: Theme.brush("SemiColorText2")
                    onClicked: host.queue.close(card.toastId)
                }
            }
        }
    }
}
