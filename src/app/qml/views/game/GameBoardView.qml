pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The score board strip under a market window's header: a football row (cards and corners,
// names, score) over the match timeline with the clock between its halves, or a small tennis
// table with one row per player. It only shows the board; the host hides it until the
// window has a board. With neither kind, only the ground and its bottom line show.
Rectangle {
    id: view
    objectName: "GameBoardView"

    /// The market window's board.
    required property GameBoardModel viewModel

    implicitWidth: content.implicitWidth + content.anchors.leftMargin + content.anchors.rightMargin
    implicitHeight: content.implicitHeight + content.anchors.topMargin
                    + content.anchors.bottomMargin
    color: Theme.brush("SemiColorBackground1")

    // Counts beside the names: cards and corners, with a hint of what they count.
    component Stat: Text {
        id: stat
        property string tip
        color: Theme.brush("SemiColorText2")
        font.pixelSize: 11
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        HoverHandler {
            id: statHover
        }
        ToolTip {
            text: stat.tip
            visible: statHover.hovered
        }
    }
    component TeamText: Text {
        color: Theme.brush("SemiColorText0")
        font.pixelSize: 13
        font.weight: Font.Normal
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    // A figure of the tennis table in its fixed-width column.
    component Cell: Text {
        property real columnWidth
        Layout.minimumWidth: columnWidth
        Layout.preferredWidth: columnWidth
        Layout.maximumWidth: columnWidth
        Layout.fillHeight: true
        color: Theme.brush("SemiColorText0")
        font.pixelSize: 12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }
    component Head: Text {
        id: head
        property real columnWidth
        property string tip
        Layout.minimumWidth: columnWidth
        Layout.preferredWidth: columnWidth
        Layout.maximumWidth: columnWidth
        color: Theme.brush("SemiColorText2")
        font.pixelSize: 10
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        HoverHandler {
            id: headHover
        }
        ToolTip {
            text: head.tip
            visible: headHover.hovered && head.tip !== ""
        }
    }
    // One player's row; its columns line up with the head row's by their fixed widths.
    component PlayerRow: RowLayout {
        id: row
        required property TennisPlayerModel player
        spacing: 0

        TeamText {
            objectName: "Name"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.fillHeight: true
            text: row.player.name
        }
        // The column keeps its width while the dot is hidden.
        Item {
            objectName: "ServeColumn"
            Layout.minimumWidth: 14
            Layout.preferredWidth: 14
            Layout.maximumWidth: 14
            Layout.fillHeight: true
            Rectangle {
                objectName: "ServeDot"
                anchors.centerIn: parent
                width: 7
                height: 7
                radius: 3.5
                color: Theme.brush("Ladder.GreenPos")
                visible: row.player.isServing
            }
        }
        Cell {
            objectName: "Sets"
            columnWidth: 30
            font.bold: true
            color: Theme.brush("SemiColorDanger")
            text: row.player.sets
        }
        Cell {
            columnWidth: 26
            text: row.player.set1
        }
        Cell {
            columnWidth: 26
            text: row.player.set2
        }
        Cell {
            columnWidth: 26
            text: row.player.set3
        }
        Cell {
            columnWidth: 26
            text: row.player.set4
        }
        Cell {
            columnWidth: 26
            text: row.player.set5
        }
        Cell {
            objectName: "Points"
            columnWidth: 34
            font.bold: true
            color: Theme.brush("Ladder.GreenPos")
            text: row.player.points
        }
        Cell {
            columnWidth: 24
            text: row.player.aces
        }
        Cell {
            columnWidth: 24
            text: row.player.doubleFaults
        }
        Cell {
            columnWidth: 24
            text: row.player.breaks
        }
    }

    Rectangle {
        objectName: "BottomLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.brush("SemiColorBackground4")
    }

    // The two layouts overlap; at most one is visible.
    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.topMargin: 4
        anchors.rightMargin: 8
        anchors.bottomMargin: 4 + 1
        implicitWidth: Math.max(football.visible ? football.implicitWidth : 0,
                                tennis.visible ? tennis.implicitWidth : 0)
        implicitHeight: Math.max(football.visible ? football.implicitHeight : 0,
                                 tennis.visible ? tennis.implicitHeight : 0)

        ColumnLayout {
            id: football
            objectName: "Football"
            anchors.left: parent.left
            anchors.right: parent.right
            visible: view.viewModel.isFootball
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 0

                RowLayout {
                    Layout.fillHeight: true
                    spacing: 8
                    Stat {
                        objectName: "HomeCards"
                        Layout.fillHeight: true
                        tip: Loc.t("Game_Cards")
                        text: view.viewModel.homeCards
                    }
                    Stat {
                        objectName: "HomeCorners"
                        Layout.fillHeight: true
                        tip: Loc.t("Game_Corners")
                        text: view.viewModel.homeCorners
                    }
                }
                TeamText {
                    objectName: "HomeName"
                    // The two name columns share what is left equally.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    horizontalAlignment: Text.AlignRight
                    text: view.viewModel.homeName
                }
                Text {
                    objectName: "Score"
                    Layout.minimumWidth: 56
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    color: Theme.brush("SemiColorDanger")
                    font.pixelSize: 15
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    text: view.viewModel.score
                }
                TeamText {
                    objectName: "AwayName"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    horizontalAlignment: Text.AlignLeft
                    text: view.viewModel.awayName
                }
                // Cards stand outermost on both sides.
                RowLayout {
                    Layout.fillHeight: true
                    spacing: 8
                    Stat {
                        objectName: "AwayCorners"
                        Layout.fillHeight: true
                        tip: Loc.t("Game_Corners")
                        text: view.viewModel.awayCorners
                    }
                    Stat {
                        objectName: "AwayCards"
                        Layout.fillHeight: true
                        tip: Loc.t("Game_Cards")
                        text: view.viewModel.awayCards
                    }
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 44

                GameTimeline {
                    objectName: "Timeline"
                    anchors.fill: parent
                    minute: view.viewModel.minute
                    phase: view.viewModel.phase
                    firstHalfMinutes: view.viewModel.firstHalfMinutes
                    events: view.viewModel.events
                    trackBrush: Theme.brush("SemiColorFill2")
                    playedBrush: Theme.brush("SemiColorPrimary")
                    addedBrush: Theme.brush("SemiColorDanger")
                    tickBrush: Theme.brush("SemiColorText2")
                    goalBrush: Theme.brush("SemiColorText0")
                    yellowBrush: Theme.brush("SemiColorWarning")
                    redBrush: Theme.brush("SemiColorDanger")
                }
                // Centred, it stands in the gap between the two halves.
                Text {
                    objectName: "Clock"
                    anchors.centerIn: parent
                    color: view.viewModel.clockStopped ? Theme.brush("SemiColorDanger")
                                                       : Theme.brush("Ladder.GreenPos")
                    font.pixelSize: 15
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    text: view.viewModel.clock
                }
            }
        }

        ColumnLayout {
            id: tennis
            objectName: "Tennis"
            anchors.left: parent.left
            anchors.right: parent.right
            visible: view.viewModel.isTennis
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 0

                Item {
                    Layout.fillWidth: true
                }
                Item {
                    Layout.minimumWidth: 14
                    Layout.preferredWidth: 14
                    Layout.maximumWidth: 14
                }
                Head {
                    columnWidth: 30
                    tip: Loc.t("Game_Sets")
                    text: Loc.t("Game_SetsShort")
                }
                Repeater {
                    model: ["1", "2", "3", "4", "5"]
                    Head {
                        required property string modelData
                        columnWidth: 26
                        text: modelData
                    }
                }
                Head {
                    columnWidth: 34
                    tip: Loc.t("Game_Points")
                    text: Loc.t("Game_PointsShort")
                }
                Head {
                    columnWidth: 24
                    tip: Loc.t("Game_Aces")
                    text: Loc.t("Game_AcesShort")
                }
                Head {
                    columnWidth: 24
                    tip: Loc.t("Game_DoubleFaults")
                    text: Loc.t("Game_DoubleFaultsShort")
                }
                Head {
                    columnWidth: 24
                    tip: Loc.t("Game_Breaks")
                    text: Loc.t("Game_BreaksShort")
                }
            }
            PlayerRow {
                objectName: "HomeRow"
                Layout.fillWidth: true
                player: view.viewModel.home
            }
            PlayerRow {
                objectName: "AwayRow"
                Layout.fillWidth: true
                player: view.viewModel.away
            }
        }
    }
}
