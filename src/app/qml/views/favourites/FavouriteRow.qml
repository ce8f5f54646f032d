pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One favourite market: the icon cell, the start date and time, the title with the state
// dot and the market name under it (or the dot before a title that is the market's name),
// and the star that removes the favourite. A double tap
// on the row (not on the star) opens the market.
Item {
    id: control
    objectName: "FavouriteRow"

    /// The row's view model.
    required property FavouriteItemViewModel row
    /// Shows the market's icon in a rounded square in the icon cell; a row that draws its
    /// own cell content (into `iconCell`) turns it off.
    property bool showMarketIcon: true
    /// The 22 by 22 icon cell.
    readonly property Item iconCell: cell
    /// Opacity of the market name.
    property real marketOpacity: 1

    /// A double tap on the row: `alt` while Alt was held.
    signal activated(bool alt)
    /// The star was clicked.
    signal removeRequested()

    implicitWidth: 320
    implicitHeight: 40

    component SmallText: TextBlock {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        maximumLineCount: 1
        font.pixelSize: Theme.number("FontSizeSmall")
    }
    component StateDot: Rectangle {
        objectName: "StateDot"
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: 7
        implicitHeight: 7
        radius: 3.5
    }
    component Stamp: StampText {
        // Dates line up from row to row; rows without a start keep no room for one.
        Layout.minimumWidth: text !== "" ? 38 : 0
        Layout.alignment: Qt.AlignVCenter
    }

    TreeRowBackground {
        anchors.fill: parent
        hovered: hover.hovered
    }

    HoverHandler {
        id: hover
    }

    RowTapArea {
        row: content
        onDoubleTapped: alt => control.activated(alt)
    }

    GridLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 4
        columns: 5
        rows: 2
        columnSpacing: 6
        rowSpacing: 0

        Item {
            id: cell
            objectName: "IconCell"
            Layout.row: 0
            Layout.column: 0
            Layout.rowSpan: 2
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22

            Rectangle {
                objectName: "MarketIcon"
                anchors.fill: parent
                visible: control.showMarketIcon
                radius: 4
                color: Theme.brush("SemiColorBackground4")

                PictureItem {
                    anchors.fill: parent
                    crop: true
                    radius: 4
                    image: control.row.icon
                }
            }
        }
        Stamp {
            objectName: "Date"
            Layout.row: 0
            Layout.column: 1
            text: control.row.dateText
        }
        Stamp {
            objectName: "Time"
            Layout.row: 1
            Layout.column: 1
            visible: control.row.hasTime
            text: control.row.timeText
        }
        // Without a market line of its own (the title is the market's name) the row is one
        // line, the state dot before the title: a dot alone on a second line reads as a
        // name that is missing.
        RowLayout {
            Layout.row: 0
            Layout.column: 2
            Layout.rowSpan: control.row.showMarket ? 1 : 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 6

            StateDot {
                visible: control.row.hasState && !control.row.showMarket
                color: MarketLooks.stateColor(control.row.state, false, ThemeRegistry.variant)
            }
            SmallText {
                objectName: "Title"
                text: control.row.title
                HoverHandler { id: titleHover }
                ToolTip {
                    text: control.row.title
                    visible: titleHover.hovered
                }
            }
        }
        RowLayout {
            Layout.row: 1
            Layout.column: 2
            Layout.fillWidth: true
            visible: control.row.showMarket
            spacing: 6

            StateDot {
                visible: control.row.hasState
                color: MarketLooks.stateColor(control.row.state, false, ThemeRegistry.variant)
            }
            SmallText {
                objectName: "MarketName"
                opacity: control.marketOpacity
                text: control.row.marketName
            }
        }
        IconButton {
            id: removeButton
            objectName: "RemoveButton"
            Layout.row: 0
            Layout.column: 4
            Layout.rowSpan: 2
            Layout.alignment: Qt.AlignVCenter
            iconKind: "Star"
            icon.width: 14
            icon.height: 14
            foreground: Theme.brush("SemiColorWarning")
            onClicked: control.removeRequested()
            ToolTip {
                text: Loc.t("Favourites_Remove")
                visible: removeButton.hovered
            }
        }
    }
}
