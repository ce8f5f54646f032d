pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One outcome column of a ladder tab: the runner's title, the position strip (profit if it
// wins and loses, and what the resting orders and drafts would make of it), the ladder
// table, and under a splitter the orders strip. The user sets the strip's height with the
// splitter; it never leaves the ladder less than 80 pixels and grows back to the user's
// height when room comes back (OrdersRowClamp).
Rectangle {
    id: view

    /// The column shown.
    required property OutcomeLadderColumn column
    /// The tab's ladder.
    required property LadderViewModel ladder
    /// The settings manager that keeps the strip's height; none: not stored.
    property QtObject settings: null

    readonly property bool showOrders: view.column ? view.column.showOrderPanel : true
    /// The strip's height rules, for tests.
    readonly property OrdersRowClamp clamp: OrdersRowClamp {
        settings: view.settings
    }

    implicitWidth: 240
    implicitHeight: 600
    radius: 4
    color: Theme.brush("Card.Background")
    border.width: 1
    border.color: Theme.brush("SemiColorBorder")
    clip: true

    onColumnChanged: view.clamp.apply(view.showOrders, stack.height)
    onShowOrdersChanged: view.clamp.apply(view.showOrders, stack.height)
    Component.onCompleted: view.clamp.apply(view.showOrders, stack.height)

    ColumnLayout {
        id: stack
        objectName: "Stack"
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        onHeightChanged: view.clamp.clamp(view.showOrders, stack.height)

        RunnerTitleView {
            Layout.fillWidth: true
            column: view.column
            ladder: view.ladder
        }

        // The position strip.
        Rectangle {
            objectName: "PositionStrip"
            Layout.fillWidth: true
            implicitHeight: 22
            color: Theme.brush("Ladder.PositionBg")

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.brush("SemiColorBackground4")
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.bottomMargin: 1
                spacing: 0

                Figure {
                    objectName: "ProfitIfWin"
                    visible: view.column.hasPosition
                    text: view.column.profitIfWinText
                    color: Theme.brush(view.column.winBrushKey)
                }
                Arrow {
                    text: "\u00BB"
                }
                Figure {
                    objectName: "ExpectedIfWin"
                    visible: view.column.hasExpected
                    text: view.column.expectedIfWinText
                    color: Theme.brush(view.column.expectedWinBrushKey)
                }
                Item {
                    Layout.fillWidth: true
                }
                Figure {
                    objectName: "ExpectedIfLose"
                    visible: view.column.hasExpected
                    text: view.column.expectedIfLoseText
                    color: Theme.brush(view.column.expectedLoseBrushKey)
                }
                Arrow {
                    text: "\u00AB"
                }
                Figure {
                    objectName: "ProfitIfLose"
                    visible: view.column.hasPosition
                    text: view.column.profitIfLoseText
                    color: Theme.brush(view.column.loseBrushKey)
                }
            }
        }

        LadderTableView {
            objectName: "Table"
            Layout.fillWidth: true
            Layout.fillHeight: true
            column: view.column
        }

        // The splitter over a 1-pixel line; a drag sets the strip's height, its end stores it.
        Item {
            id: splitter
            objectName: "OrdersSplitter"
            Layout.fillWidth: true
            implicitHeight: 5
            visible: view.showOrders

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 1
                color: Theme.brush("SemiColorBackground4")
            }
            MouseArea {
                id: drag
                property real startY: 0
                property real startHeight: 0
                anchors.fill: parent
                cursorShape: Qt.SplitVCursor
                onPressed: mouse => {
                    drag.startY = drag.mapToItem(view, mouse.x, mouse.y).y
                    drag.startHeight = view.clamp.rowHeight
                }
                onPositionChanged: mouse => {
                    const y = drag.mapToItem(view, mouse.x, mouse.y).y
                    view.clamp.drag(drag.startHeight - (y - drag.startY))
                }
                onReleased: view.clamp.endDrag()
            }
        }

        OrdersTradesView {
            objectName: "Orders"
            Layout.fillWidth: true
            Layout.preferredHeight: view.clamp.rowHeight
            Layout.minimumHeight: view.clamp.rowMinimum
            Layout.maximumHeight: view.clamp.rowMaximum
            visible: view.showOrders
            column: view.column
        }
    }

    component Figure: Text {
        color: Theme.brush("SemiColorText0")
        font.family: Theme.font("Ladder.NumFont")
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }
    component Arrow: ArrowText {
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        visible: view.column.hasExpected
    }
}
