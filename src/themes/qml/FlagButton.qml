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

    contentItem: Item {
        SvgImage {
            anchors.centerIn: parent
            width: Math.min(parent.width, 24)
            height: Math.min(parent.height, 18)
            source: control.flagSource
        }
    }
}
