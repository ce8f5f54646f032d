pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// Plain text in one of the kit's text roles: "Primary" (the default), "Secondary",
// "Tertiary", "Warning" or "Danger". Outside text is safe here: it is never read as markup.
Text {
    id: control

    /// The text role that picks the colour.
    property string role: "Primary"

    color: !enabled ? Theme.brush("SemiColorDisabledText")
         : role === "Secondary" ? Theme.brush("SemiColorText1")
         : role === "Tertiary" ? Theme.brush("SemiColorText2")
         : role === "Warning" ? Theme.brush("SemiColorWarning")
         : role === "Danger" ? Theme.brush("SemiColorDanger")
         : Theme.brush("SemiColorText0")
    font.pixelSize: Theme.number("FontSizeNormal")
    textFormat: Text.PlainText
    elide: Text.ElideRight
}
