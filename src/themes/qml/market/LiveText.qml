import QtQuick
import Vexlane.Themes

// A text of a market browser that turns to the success colour while its event is live
// (a clock, a score, an in-play label).
TextBlock {
    id: root

    /// Whether the event is in play.
    property bool live: false
    /// Whether the text sits in a market browser, where its look applies.
    property bool insideMarketsPanel: true
    /// The colour while not live: the text role's.
    property color ownColor: Theme.brush(role === "Secondary" ? "SemiColorText1"
                                         : role === "Tertiary" ? "SemiColorText2"
                                         : "SemiColorText0")

    color: !enabled ? Theme.brush("SemiColorDisabledText")
         : Theme.brushOr(MarketLooks.liveText(root.live ? ["live"] : [], root.insideMarketsPanel),
                         root.ownColor)
}
