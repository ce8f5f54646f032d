import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// A language choice of the connection view: 28 high, as wide as its cell less 2 on either
// side, no padding, its flag centred.
IconButtonBase {
    id: control

    /// The flag image (an SVG address).
    property url flagSource

    kind: IconButtonKind.Radio
    checkable: true
    autoExclusive: true
    implicitHeight: 28
    padding: 0
    Layout.fillWidth: true
    Layout.preferredHeight: 28
    Layout.leftMargin: 2
    Layout.rightMargin: 2

    // The flag is no content item: a control makes that last, and a big flag file is read
    // and drawn on a pool thread from the moment its source is set.
    contentItem: Item {}

    SvgImage {
        anchors.centerIn: parent
        width: Math.min(control.availableWidth, 24)
        height: Math.min(control.availableHeight, 18)
        sourceSize.width: 24
        sourceSize.height: 18
        source: control.flagSource
    }
}
