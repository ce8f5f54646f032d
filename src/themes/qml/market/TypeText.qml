import QtQuick
import Vexlane.Themes

// The kind label of a market browser row (a market type, a section name), at the normal
// font size whatever the row's own size.
TextBlock {
    id: root

    /// Whether the text sits in a market browser, where its look applies.
    property bool insideMarketsPanel: true
    /// The font size outside a market browser.
    property real ownSize: Theme.number("FontSizeNormal")

    readonly property string _sizeKey: MarketLooks.typeFontSize(["type"], root.insideMarketsPanel)

    font.pixelSize: root._sizeKey !== "" ? Theme.number(root._sizeKey) : root.ownSize
}
