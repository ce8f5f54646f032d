pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The start-up window: the connection view and the toasts of its login cards. Its size is
// fixed and it offers neither minimise nor maximise; its controller places it.
Window {
    id: root

    required property ConnectionViewModel viewModel
    /// The window's ToastQueue.
    required property QtObject toasts
    /// The exchange tabs with their login cards (a StockTabsModel).
    required property QtObject tabs

    width: 650
    height: 430
    minimumWidth: 650
    maximumWidth: 650
    minimumHeight: 430
    maximumHeight: 430
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint | Qt.WindowCloseButtonHint
    title: Loc.t("Connect_Title")
    color: Theme.brush("WindowDefaultBackground")

    ConnectionView {
        id: view
        anchors.fill: parent
        viewModel: root.viewModel
        tabs: root.tabs
    }

    // Over the brand at the left, below the theme switch and above the language flags: a
    // toast never hides the tabs, the flags or a field of the card the trader is typing in.
    ToastHost {
        anchors.fill: undefined
        x: 0
        y: 46
        width: 250
        height: Math.max(view.flagsTop - 46, 0)
        queue: root.toasts
    }
}
