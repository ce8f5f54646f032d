pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The Markets tab: the market browser of the connected exchange, chosen once; a note for
// venues without one.
Item {
    id: view

    /// The session's exchange kind by number; 0 without one.
    required property int stockKind

    /// The page for an exchange kind: its market browser (a new one, with a new view model,
    /// each time it is loaded), or the note that the venue has no markets view. Empty while
    /// the venue's browser page is not part of the program. Addresses are relative to this
    /// file.
    function sectionFor(kind: int): string {
        switch (MarketsSections.sectionOf(kind)) {
        case MarketsSections.NoMarkets:
            return "NoMarketsView.qml"
        case MarketsSections.BetfairMarkets:
            return "../../views/markets/betfair/BetfairMarketsView.qml"
        case MarketsSections.PolymarketMarkets:
            return "../../views/markets/PolymarketMarketsView.qml"
        case MarketsSections.BetDexMarkets:
            return "../../views/markets/BetDexMarketsView.qml"
        default:
            return ""
        }
    }

    PageLoader {
        id: section
        objectName: "Section"
        anchors.fill: parent
        source: view.sectionFor(view.stockKind)
    }
}
