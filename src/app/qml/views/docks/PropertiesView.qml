pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The properties panel: the selected draft's or task's setting in the property sheet, or
// the selected worker's property table. Under a task's read-only sheet a bar copies it to a
// new draft; under a draft's sheet a bar deletes or starts it. The sheet follows the model
// only while the view is in a window, so a closed or moved panel holds no subscription.
Rectangle {
    id: view

    /// The workspace model.
    required property DocksViewModel model

    color: Theme.brush("WindowDefaultBackground")

    PropertySheetModel {
        id: sheet
        viewModel: view.Window.window ? view.model : null
    }

    // ---- The two bars, at the bottom ---------------------------------------------------

    component Bar: Rectangle {
        default property alias buttons: row.data

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: row.height + 6 + 6 + 1
        color: "transparent"

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.brush("SemiColorBorder")
        }
        Row {
            id: row
            anchors.right: parent.right
            anchors.rightMargin: 6
            y: 1 + 6
            spacing: 6
        }
    }

    component BarButton: IconButton {
        height: 24
        leftPadding: 8
        rightPadding: 8
        topPadding: 0
        bottomPadding: 0
        foreground: Theme.brush("SemiColorTertiary")
        font.pixelSize: Theme.number("FontSizeSmall")
        font.weight: Font.Normal
    }

    Bar {
        id: taskBar
        objectName: "TaskBar"
        visible: view.model.isTaskSelected

        BarButton {
            objectName: "CopyToDraftButton"
            text: Loc.t("Bot_CopyToDraft")
            enabled: view.model.copyToDraftCommand.canExecute
            onClicked: view.model.copyToDraftCommand.execute()
        }
    }

    Bar {
        id: draftBar
        objectName: "DraftBar"
        visible: view.model.isDraftSelected

        BarButton {
            objectName: "DeleteDraftButton"
            text: Loc.t("Bot_DeleteDraft")
            enabled: view.model.deleteDraftCommand.canExecute
            onClicked: view.model.deleteDraftCommand.execute()
        }
        SolidButton {
            objectName: "StartButton"
            role: "Primary"
            small: true
            text: Loc.t("Bot_Start")
            enabled: view.model.startDraftCommand.canExecute
            onClicked: view.model.startDraftCommand.execute()
        }
    }

    // ---- The sheet or the table ----------------------------------------------------------

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: taskBar.visible ? taskBar.top : draftBar.visible ? draftBar.top
                                                                          : parent.bottom

        PropertySheetView {
            objectName: "Sheet"
            anchors.fill: parent
            anchors.margins: 2
            sheet: sheet
            visible: sheet.shows
        }

        DocksTableView {
            objectName: "Table"
            anchors.fill: parent
            visible: !sheet.shows
            table: view.model.properties
        }
    }
}
