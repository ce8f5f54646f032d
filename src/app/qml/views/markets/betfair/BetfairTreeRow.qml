pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// What one node of the Betfair market tree shows, on one line: its picture, line icon or
// flag, a live dot on market rows, the in-play clock or else the start time, the name, and
// at the right edge the live score and the matched volume. It only shows; expanding and
// opening belong to the tree around it.
Item {
    id: row

    /// The node shown.
    required property BetfairNode node
    // A row can outlive its node for a moment while the tree drops it; it shows blank then.
    readonly property bool alive: row.node !== null

    implicitWidth: 320
    implicitHeight: 24

    // The row's small texts: default colour unless given another.
    component SmallText: TextBlock {
        Layout.alignment: Qt.AlignVCenter
        font.pixelSize: Theme.number("FontSizeSmall")
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }

    RowLayout {
        id: content
        anchors.fill: parent
        spacing: 4

        SvgImage {
            objectName: "Art"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            visible: row.alive && row.node.showArt
            source: row.alive && row.node.showArt ? row.node.artPath : ""
        }
        LineIcon {
            objectName: "Icon"
            Layout.alignment: Qt.AlignVCenter
            visible: row.alive && row.node.showIcon
            kind: row.alive ? row.node.icon : ""
            size: 15
            strokeWidth: 2
        }
        SvgImage {
            objectName: "Flag"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 18
            Layout.preferredHeight: 13
            visible: row.alive && row.node.flagPath !== ""
            source: row.alive ? row.node.flagPath : ""
        }
        // Every market row carries a dot: filled green while in play, a grey ring otherwise.
        Item {
            objectName: "Dot"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 7
            implicitHeight: 7
            visible: row.alive && row.node.showDot

            Rectangle {
                objectName: "LiveDot"
                anchors.fill: parent
                radius: width / 2
                visible: row.alive && row.node.isLive
                color: Theme.brush("Ladder.GreenPos")
            }
            Rectangle {
                objectName: "IdleDot"
                anchors.fill: parent
                radius: width / 2
                visible: row.alive && !row.node.isLive
                color: "transparent"
                border.width: 1
                border.color: Theme.brush("SemiColorText3")
            }
        }
        SmallText {
            objectName: "Clock"
            visible: row.alive && row.node.hasClock
            text: row.alive ? row.node.clock : ""
            font.weight: Font.Bold
            color: Theme.brush(row.alive && row.node.clockStopped ? "SemiColorDanger"
                                                               : "Ladder.GreenPos")
        }
        SmallText {
            objectName: "Detail"
            visible: row.alive && row.node.hasDetail
            role: "Secondary"
            text: row.alive ? row.node.detail : ""
            color: row.alive && row.node.isLive ? Theme.brush("Ladder.GreenPos")
                                                 : Theme.brush("SemiColorText1")
        }
        SmallText {
            objectName: "Name"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: row.alive ? row.node.name : ""
            elide: Text.ElideRight
            font.italic: row.alive && row.node.isLoading
            color: row.alive && row.node.isLive ? Theme.brush("Ladder.GreenPos")
                 : row.alive && row.node.isLoading ? Theme.brush("SemiColorText3")
                 : Theme.brush("SemiColorText0")
            HoverHandler {
                id: nameHover
            }
            ToolTip {
                objectName: "Hint"
                text: row.alive ? row.node.name : ""
                visible: nameHover.hovered
            }
        }
        SmallText {
            objectName: "Score"
            Layout.preferredWidth: 48
            Layout.minimumWidth: 48
            Layout.maximumWidth: 48
            visible: row.alive && row.node.hasScore
            horizontalAlignment: Text.AlignHCenter
            text: row.alive ? row.node.scoreText : ""
            font.weight: Font.Bold
            color: Theme.brush("SemiColorDanger")
        }
        // A fixed column, so the volumes of all rows line up, also where one has none.
        SmallText {
            objectName: "Volume"
            Layout.preferredWidth: 44
            Layout.minimumWidth: 44
            Layout.maximumWidth: 44
            role: "Secondary"
            horizontalAlignment: Text.AlignRight
            text: row.alive ? row.node.volumeText : ""
            font.pixelSize: Theme.number("FontSizeMini")
            HoverHandler {
                id: volumeHover
            }
            ToolTip {
                objectName: "Hint"
                text: Loc.t("Markets_Matched")
                visible: volumeHover.hovered
            }
        }
    }
}
