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

    /// The content for an exchange kind: a new browser page each time it is made, or the
    /// note that the venue has no markets view.
    function sectionFor(kind: int): Component {
        switch (MarketsSections.sectionOf(kind)) {
        case MarketsSections.BetDexMarkets:
            return betDexPage
        case MarketsSections.PolymarketMarkets:
            return polymarketPage
        case MarketsSections.BetfairMarkets:
            return betfairPage
        default:
            return noMarkets
        }
    }

    Component {
        id: noMarkets
        Item {
            objectName: "NoMarketsView"
            TextBlock {
                anchors.centerIn: parent
                role: "Secondary"
                text: Loc.t("Main_NoMarketsView")
            }
        }
    }
    // The browser pages of the three exchanges take these places.
    Component {
        id: betDexPage
        Item { objectName: "BetDexMarketsPage" }
    }
    Component {
        id: polymarketPage
        Item { objectName: "PolymarketMarketsPage" }
    }
    Component {
        id: betfairPage
        Item { objectName: "BetfairMarketsPage" }
    }

    Loader {
        objectName: "Section"
        anchors.fill: parent
        sourceComponent: view.sectionFor(view.stockKind)
    }
}
