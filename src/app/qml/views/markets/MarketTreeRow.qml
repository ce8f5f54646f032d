pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One row of a Polymarket or BetDex market tree, for a ListView over a TreeListModel: the
// expander, then the node's time, pictures and state dot, its name, and at the right edge
// its volume and count. Market rows offer the favourites entry on a right click; other
// rows open no menu.
Item {
    id: row

    /// The row's node (the model's "node" role).
    required property MarketNode node
    /// The node's level below the root (the model's "depth" role); 12 pixels of indent each.
    required property int depth
    /// Whether the row is the list's current one.
    property bool selected: false
    /// Whether the row sits in a market browser, where the browser looks apply.
    property bool insideMarketsPanel: true

    /// A double tap on the row (not on its expander): `alt` while Alt was held.
    signal activated(MarketNode node, bool alt)

    /// Opens the favourites menu at (x, y) of the row; only market rows have one. Returns
    /// whether it opened.
    function openContextMenu(x: real, y: real): bool {
        if (!row.node || !row.node.isMarket)
            return false
        contextMenu.popup(row, x, y)
        return true
    }

    implicitWidth: 320
    implicitHeight: 26

    // The tree's small texts: secondary colour unless given another.
    component SmallText: TextBlock {
        Layout.alignment: Qt.AlignVCenter
        font.pixelSize: Theme.number("FontSizeSmall")
    }

    TreeRowBackground {
        anchors.fill: parent
        selected: row.selected
        hovered: hover.hovered
    }

    HoverHandler {
        id: hover
    }

    RowTapArea {
        row: content
        onDoubleTapped: alt => row.activated(row.node, alt)
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => row.openContextMenu(eventPoint.position.x, eventPoint.position.y)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 4 + row.depth * 12
        anchors.rightMargin: 6
        spacing: 4

        // The expander keeps its place on leaf rows so names line up.
        Item {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 16
            implicitHeight: 16

            TreeExpander {
                objectName: "Expander"
                anchors.fill: parent
                visible: row.node.hasChildren
                expanded: row.node.isExpanded
                live: row.node.inPlay
                insideMarketsPanel: row.insideMarketsPanel
                onClicked: row.node.isExpanded = !row.node.isExpanded
            }
        }

        SmallText {
            objectName: "Time"
            visible: row.node.hasTime
            role: "Secondary"
            text: row.node.detail
            Layout.rightMargin: 2
            ToolTip.visible: timeHover.hovered && row.node.startText !== ""
            ToolTip.text: row.node.startText
            HoverHandler { id: timeHover }
        }
        SmallText {
            objectName: "LiveTime"
            visible: row.node.hasLiveTime
            color: Theme.brush("Ladder.GreenPos")
            text: row.node.detail
            Layout.rightMargin: 2
            ToolTip.visible: liveHover.hovered && row.node.startText !== ""
            ToolTip.text: row.node.startText
            HoverHandler { id: liveHover }
        }
        LineIcon {
            objectName: "Icon"
            Layout.alignment: Qt.AlignVCenter
            visible: row.node.showIcon
            kind: row.node.icon
            size: 15
            strokeWidth: 2
        }
        PictureItem {
            objectName: "Logo"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            visible: row.node.hasLogo
            image: row.node.logo
        }
        SvgImage {
            objectName: "Art"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            visible: row.node.showArt
            source: row.node.showArt ? row.node.iconPath : ""
        }
        SvgImage {
            objectName: "Globe"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            visible: row.node.showGlobe
            source: row.node.showGlobe ? "qrc:/Vexlane/App/assets/Images/globe.svg" : ""
        }
        SvgImage {
            objectName: "Folder"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            visible: row.node.showFolder
            source: row.node.showFolder ? "qrc:/Vexlane/App/assets/Images/folder.svg" : ""
        }
        SvgImage {
            objectName: "Flag"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 18
            Layout.preferredHeight: 13
            visible: row.node.flagPath !== ""
            source: row.node.flagPath
        }
        Rectangle {
            objectName: "StateDot"
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: 2
            Layout.rightMargin: 2
            implicitWidth: 6
            implicitHeight: 6
            radius: 3
            visible: row.node.hasState
            color: MarketLooks.stateColor(row.node.state, row.node.inPlay, ThemeRegistry.variant)
        }
        TextBlock {
            objectName: "Name"
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            visible: !row.node.isGroup
            text: row.node.displayName
            maximumLineCount: 1
            font.pixelSize: row.node.isType
                            ? Theme.number(MarketLooks.typeFontSize(["type"], row.insideMarketsPanel)
                                           || "FontSizeSmall")
                            : Theme.number("FontSizeSmall")
            ToolTip.visible: nameHover.hovered
            ToolTip.text: row.node.displayName
            HoverHandler { id: nameHover }
        }
        TextBlock {
            objectName: "Heading"
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            visible: row.node.isGroup
            role: "Secondary"
            text: row.node.displayName
            maximumLineCount: 1
            font.pixelSize: Theme.number("FontSizeMini")
            font.weight: Font.Bold
        }
        SmallText {
            objectName: "Volume"
            visible: row.node.volumeText !== ""
            role: "Secondary"
            text: row.node.volumeText
            ToolTip.visible: volumeHover.hovered
            ToolTip.text: Loc.t("Markets_Matched")
            HoverHandler { id: volumeHover }
        }
        SmallText {
            objectName: "Count"
            visible: row.node.countText !== ""
            Layout.preferredWidth: 28
            role: "Secondary"
            horizontalAlignment: Text.AlignRight
            text: row.node.countText
        }
    }

    Menu {
        id: contextMenu
        objectName: "ContextMenu"

        MenuItem {
            objectName: "FavouriteItem"
            leftPadding: 30
            text: row.node.favouriteAction
            indicator: LineIcon {
                x: 9
                y: (parent.height - height) / 2
                kind: "Star"
                size: 14
                strokeWidth: 2
                color: Theme.brush("SemiColorText0")
            }
            onTriggered: row.node.toggleFavouriteCommand.execute()
        }
    }
}
