pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A filled push button in one of the kit's roles; the Primary role takes the accent through
// the kit's solid-primary keys.
T.Button {
    id: control

    /// "Primary", "Secondary", "Tertiary", "Danger", "Success" or "Warning".
    property string role: "Primary"
    /// The compact form: 24 high with small text.
    property bool small: false

    /// Fill of the current state.
    function fill(): color {
        if (!enabled)
            return Theme.brush("SemiColorDisabledFill")
        if (role === "Primary") {
            return Theme.brush(down ? "ButtonSolidPrimaryPressedBackground"
                                    : hovered ? "ButtonSolidPrimaryPointeroverBackground"
                                              : "ButtonSolidPrimaryBackground")
        }
        const key = "SemiColor" + role
        return Theme.brush(down ? key + "Active" : hovered ? key + "Pointerover" : key)
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: small ? 8 : 14
    rightPadding: small ? 8 : 14
    topPadding: small ? 2 : 6
    bottomPadding: small ? 2 : 6
    font.pixelSize: Theme.number(small ? "FontSizeSmall" : "FontSizeNormal")
    font.weight: Font.DemiBold

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.brush("SemiColorWhite") : Theme.brush("SemiColorDisabledText")
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    background: Rectangle {
        implicitWidth: control.small ? 48 : 72
        implicitHeight: control.small ? 24 : 32
        radius: 3
        color: control.fill()
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.brush("SemiColorText0")
    }
}
