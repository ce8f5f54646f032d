pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The tasks panel above an orders table, as the workspace places them; for the screenshot
// program, which fills both tables.
Rectangle {
    id: sample

    required property TableModel tasks
    required property AsyncCommand newTaskCommand
    required property TableModel orders

    color: Theme.brush("SemiColorBorder")

    TasksView {
        id: tasksView
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Math.round(parent.height * 0.45)
        tasks: sample.tasks
        newTaskCommand: sample.newTaskCommand
    }

    DocksTableView {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: tasksView.bottom
        anchors.topMargin: 4
        anchors.bottom: parent.bottom
        table: sample.orders
    }
}
