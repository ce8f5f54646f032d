import QtQuick
import Vexlane.Themes

// A text of the API statistics window, styled by its classes: "head" (bold, small, trimmed),
// "cell" (small, trimmed), "num" (right-aligned, monospaced), "section" (bold title). The
// margins are the text's padding, so it can fill a table cell.
Text {
    id: root

    property list<string> classes: []
    readonly property statsTextLook look: WindowLooks.statsText(root.classes, true)

    leftPadding: look.leftMargin
    topPadding: look.topMargin
    rightPadding: look.rightMargin
    bottomPadding: look.bottomMargin
    font.bold: look.bold
    font.pixelSize: look.fontSize !== "" ? Theme.number(look.fontSize)
                                         : Theme.number("FontSizeNormal")
    font.family: look.fontFamily !== "" ? look.fontFamily : Qt.application.font.family
    horizontalAlignment: look.alignRight ? Text.AlignRight : Text.AlignLeft
    elide: look.elide ? Text.ElideRight : Text.ElideNone
    color: Theme.brush("SemiColorText0")
    textFormat: Text.PlainText
}
