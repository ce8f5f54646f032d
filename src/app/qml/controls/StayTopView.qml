pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The pin that keeps its window above all others. Once the view is in a window it starts
// with the choice remembered for its scope and applies it; switching it stores the choice.
// Outside a window it does nothing.
Item {
    id: view

    /// 0: the main window, 1 (the default): the trading windows.
    property int scope: 1

    implicitWidth: toggle.implicitWidth
    implicitHeight: toggle.implicitHeight

    StayTopHook {
        id: hook
        scope: view.scope
    }

    IconToggleButton {
        id: toggle
        anchors.horizontalCenter: parent.horizontalCenter
        iconKind: "Pin"
        icon.width: 18
        icon.height: 18
        checked: hook.model ? hook.model.stayTop : false
        onToggled: {
            if (hook.model)
                hook.model.stayTop = toggle.checked
        }

        ToolTip {
            text: "Keep this window on top"
            visible: toggle.hovered
        }
    }
}
