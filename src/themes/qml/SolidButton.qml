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

    /// Text colour that reads best on `fill`: white, or the kit's black on light fills.
    function ink(fill: color): color {
        const channel = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        const lum = 0.2126 * channel(fill.r) + 0.7152 * channel(fill.g) + 0.0722 * channel(fill.b)
        const black = Theme.brush("SemiColorBlack")
        const blackLum = 0.2126 * channel(black.r) + 0.7152 * channel(black.g)
                         + 0.0722 * channel(black.b)
        return 1.05 / (lum + 0.05) >= (lum + 0.05) / (blackLum + 0.05)
               ? Theme.brush("SemiColorWhite") : black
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
        color: control.enabled ? control.ink(control.fill()) : Theme.brush("SemiColorDisabledText")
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
