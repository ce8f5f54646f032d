pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The Markets tab of a venue without a market browser.
Item {
    objectName: "NoMarketsView"

    TextBlock {
        anchors.centerIn: parent
        role: "Secondary"
        text: Loc.t("Main_NoMarketsView")
    }
}
