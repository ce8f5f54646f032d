pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The Open section of the Orders tab: the resting orders (the band has nothing to show, so
// it takes no room), each with its market's icon and title, side, outcome, price and size,
// and the button that cancels it.
SectionFrame {
    id: view
    objectName: "OpenOrdersView"

    required property OpenOrdersViewModel viewModel

    implicitWidth: 360
    implicitHeight: 480
    section: view.viewModel
    bandShown: false
    emptyText: Loc.t("Orders_Empty")
    rowFiles: ({
        1: "OpenOrderRow.qml",
        21: "BetDexOpenOrderRow.qml",
        22: "BetDexOpenOrderGroup.qml"
    })
}
