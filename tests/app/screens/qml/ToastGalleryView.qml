pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// A window's ground with its toast overlay, for looking at the toast cards in both variants.
// The queue comes from the screen's set-up.
Rectangle {
    id: page

    /// The window's ToastQueue.
    required property QtObject toasts

    implicitWidth: 760
    implicitHeight: 420
    color: Theme.brush("WindowDefaultBackground")

    TextBlock {
        x: 20
        y: 16
        text: "Toasts \u2014 " + (Theme.dark ? "Dark" : "Light")
        role: "Secondary"
        font.pixelSize: Theme.number("FontSizeLarge")
    }

    ToastHost {
        queue: page.toasts
    }
}
