pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// One market in the depth grid, with the window's toasts.
Window {
    id: root

    required property GridViewModel viewModel
    /// The window's ToastQueue.
    required property QtObject toasts

    title: Loc.t("Grid_Title")
    width: 960
    height: 520
    minimumWidth: 480
    minimumHeight: 420
    color: Theme.brush("WindowDefaultBackground")

    DepthGridView {
        anchors.fill: parent
        viewModel: root.viewModel
    }

    ToastHost {
        queue: root.toasts
    }
}
