pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The on/off switch of a setting, at the right of its card, saying "On" or "Off" beside it.
ToggleSwitch {
    id: control

    Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
    // Wide enough for the longer of the two words, so the track does not move when toggled.
    Layout.preferredWidth: 40 + spacing + Math.max(onMetrics.advanceWidth, offMetrics.advanceWidth)
                           + leftPadding + rightPadding + 2
    text: checked ? Loc.t("Common_On") : Loc.t("Common_Off")

    TextMetrics {
        id: onMetrics
        font: control.font
        text: Loc.t("Common_On")
    }
    TextMetrics {
        id: offMetrics
        font: control.font
        text: Loc.t("Common_Off")
    }
}
