import QtQuick
import Vexlane.Themes
import Vexlane.App

// Shows one page of the main view: loads its QML file and hands it the view model that
// PageModels makes for it, with this loader's relay as the model's toast host, so the
// page's toasts reach the window it is shown in. Pages without a model (notes) are loaded
// as they are.
Item {
    id: host

    /// The page's QML file: an address relative to this file, or absolute; empty: none.
    property string source
    /// The loaded page, or null.
    readonly property alias item: loader.item
    /// The page's view model, or null.
    readonly property QtObject viewModel: own.model

    function load() {
        loader.source = ""
        if (own.model !== null) {
            PageModels.release(own.model)
            own.model = null
        }
        if (host.source === "")
            return
        const file = host.source.substring(host.source.lastIndexOf("/") + 1)
        const page = file.replace(/View\.qml$/, "")
        if (!PageModels.has(page)) {
            loader.setSource(host.source)
            return
        }
        own.model = PageModels.create(page, relay, host)
        if (own.model !== null)
            loader.setSource(host.source, { "viewModel": own.model })
    }

    onSourceChanged: {
        if (own.completed)
            load()
    }
    Component.onCompleted: {
        own.completed = true
        load()
    }

    QtObject {
        id: own
        property QtObject model: null
        property bool completed: false
    }

    NotificationRelay {
        id: relay
        view: host
    }

    Loader {
        id: loader
        anchors.fill: parent
    }
}
