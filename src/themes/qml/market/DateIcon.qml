import QtQuick
import Vexlane.Themes

// The date mark of a market browser row: in the warning colour, in the success colour while
// the event is live.
LineIcon {
    id: root

    /// Whether the event is in play.
    property bool live: false
    /// Whether the icon sits in a market browser, where its look applies.
    property bool insideMarketsPanel: true
    /// The colour outside a market browser.
    property color ownColor: Theme.brush("SemiColorText0")

    kind: "CalendarClock"
    size: 14
    color: Theme.brushOr(MarketLooks.dateIcon(root.live ? ["dateIcon", "live"] : ["dateIcon"],
                                              root.insideMarketsPanel), root.ownColor)
}
