pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The Open section of the Orders tab: an empty band, then the resting orders, each with its
// market's icon and title, side, outcome, price and size, and the button that cancels it.
SectionFrame {
    id: view
    objectName: "OpenOrdersView"

    required property OpenOrdersViewModel viewModel

    implicitWidth: 360
    implicitHeight: 480
    section: view.viewModel
    emptyText: Loc.t("Orders_Empty")
    rowFiles: ({
        1: "OpenOrderRow.qml",
        21: "BetDexOpenOrderRow.qml",
        22: "BetDexOpenOrderGroup.qml"
    })
}
