pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The window the user works from once logged in: the main view and the window's toasts.
// Its title, place and size are set by its controller; it cannot be maximised.
Window {
    id: root

    required property MainViewModel viewModel
    /// The window's ToastQueue.
    required property QtObject toasts

    minimumWidth: 300
    minimumHeight: 200
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint
           | Qt.WindowMinimizeButtonHint | Qt.WindowCloseButtonHint
    color: Theme.brush("WindowDefaultBackground")

    MainView {
        anchors.fill: parent
        viewModel: root.viewModel
    }

    ToastHost {
        queue: root.toasts
    }
}
