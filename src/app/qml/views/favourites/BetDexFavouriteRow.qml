pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// A favourite of a BetDex session: the general row with the sport's picture (or, without
// one, its line icon) in the icon cell and a dimmed market name.
FavouriteRow {
    id: control
    objectName: "BetDexFavouriteRow"

    // The row as its BetDex type, for the sport artwork (BetDexFavouriteItemViewModel).
    readonly property QtObject betDex: control.row

    showMarketIcon: false
    marketOpacity: 0.7

    Item {
        objectName: "SportCell"
        parent: control.iconCell
        anchors.fill: parent

        SvgImage {
            objectName: "SportPicture"
            anchors.centerIn: parent
            width: 18
            height: 18
            visible: control.betDex !== null && control.betDex.hasSportPicture
            source: visible ? control.betDex.sportPicture : ""
        }
        LineIcon {
            objectName: "SportIcon"
            anchors.centerIn: parent
            visible: control.betDex === null || !control.betDex.hasSportPicture
            kind: control.betDex !== null ? control.betDex.sportIcon : "CircleDot"
            size: 16
            strokeWidth: 2
        }
    }
}
