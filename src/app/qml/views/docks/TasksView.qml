pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The tasks panel: a toolbar with the "New task" button above the tasks table.
Rectangle {
    id: view

    /// The tasks table of the workspace.
    required property TableModel tasks
    /// Makes a new draft (an AsyncCommand).
    required property QtObject newTaskCommand

    color: Theme.brush("WindowDefaultBackground")

    Rectangle {
        id: toolbar
        objectName: "Toolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: newTask.height + 2 + 2 + 1
        color: Theme.brush("Card.Background")

        IconButton {
            id: newTask
            objectName: "NewTaskButton"
            x: 4
            y: 2
            height: 24
            leftPadding: 6
            rightPadding: 6
            topPadding: 0
            bottomPadding: 0
            spacing: 4
            icon.width: 11
            icon.height: 11
            iconKind: "Plus"
            foreground: Theme.brush("SemiColorTertiary")
            font.pixelSize: Theme.number("FontSizeSmall")
            font.weight: Font.Normal
            text: Loc.t("Bot_NewTask")
            enabled: view.newTaskCommand.canExecute
            onClicked: view.newTaskCommand.execute()
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.brush("SemiColorBorder")
        }
    }

    DocksTableView {
        objectName: "TasksTable"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: toolbar.bottom
        anchors.bottom: parent.bottom
        table: view.tasks
    }
}
