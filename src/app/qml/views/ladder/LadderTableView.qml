// Without the bound-component pragma: the Loaders below build the badges, drop marks and
// matched amounts of a rung from components declared inside the rung, which Qt 6.4's Loader
// cannot instantiate when they are bound.
import QtQuick
import Vexlane.Themes
import Vexlane.App

// The price ladder of one outcome column: a header with the weight of money of each side
// and the traded total, then a 20-pixel rung per price in five equal cells (green-up, lay,
// price, back, traded), and the mini-map along the right edge in place of a scroll bar.
// A left press and release on one lay, back or green-up cell trades there; resting on a lay
// or back cell previews the order a click would make; an own order's badge can be dragged
// to another rung, and its cross cancels it. The list keeps to whole rungs and glides to
// the column's anchor rung.
Item {
    id: table
    objectName: "LadderTableView"

    required property OutcomeLadderColumn column

    // The cells of a rung, left to right; the traded cell is the last and may be hidden.
    readonly property int greenCell: 0
    readonly property int layCell: 1
    readonly property int priceCell: 2
    readonly property int backCell: 3
    readonly property int tradedCell: 4

    readonly property int rungHeight: 20
    // The grid lines between the cells and under each rung.
    readonly property real gridLineWidth: TradingStyle.gridCell(false).borderWidth
    readonly property color gridLineColor: TradingStyle.brush(TradingStyle.gridCell(false).border,
                                                              ThemeRegistry.variant)
    readonly property int cellCount: column.showTraded ? 5 : 4
    readonly property real tableWidth: Math.max(0, width - strip.width)
    readonly property real cellWidth: Math.floor(tableWidth / cellCount)

    // The cell under the pointer (-1: none) and the cell the left button went down on.
    property int hoverRow: -1
    property int hoverCell: -1
    property int pressedRow: -1
    property int pressedCell: -1

    /// The width of cell `cell`: equal shares, the last one taking what rounding leaves.
    function widthOf(cell: int): real {
        return cell === cellCount - 1 ? tableWidth - cellWidth * (cellCount - 1) : cellWidth
    }
    /// The rung at (x, y) of the list, in the list's coordinates; -1 outside it.
    function rowAt(x: real, y: real): int {
        if (x < 0 || y < 0 || x >= rungs.width || y >= rungs.height || rungHeight <= 0)
            return -1
        const row = Math.floor((y + rungs.contentY - rungs.originY) / rungHeight)
        return row < rungs.count ? row : -1
    }
    /// The cell at x of the list.
    function cellAt(x: real): int {
        return cellWidth > 0 ? Math.min(Math.floor(x / cellWidth), cellCount - 1) : -1
    }
    /// Whether rung `row`, now on screen, shows a green-up figure or an own order.
    function rungHas(row: int, what: string): bool {
        const item = rungs.itemAtIndex(row)
        return item !== null && item[what] === true
    }

    // Follows the pointer once for the whole table: the hovered cell's look, the cursor and
    // the preview of the order a click on a lay or back cell would make.
    function updateHover() {
        let row = -1
        let cell = -1
        if (hover.hovered) {
            const p = hover.point.position
            row = rowAt(p.x, p.y)
            cell = row >= 0 ? cellAt(p.x) : -1
        }
        if (row === hoverRow && cell === hoverCell)
            return
        const wasSide = hoverCell === layCell || hoverCell === backCell
        hoverRow = row
        hoverCell = cell
        if (wasSide)
            column.clearPreview()
        if (cell === layCell || cell === backCell)
            column.showPreview(cell === backCell ? 0 : 1, row)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.brush("Ladder.RowBg")
    }

    // The header: the weight of money over the lay and back cells, the traded total.
    Row {
        id: header
        width: table.tableWidth
        height: 26

        GridHeader {
            width: table.widthOf(table.greenCell)
            height: header.height
        }
        GridHeader {
            objectName: "LayHeader"
            width: table.widthOf(table.layCell)
            height: header.height
            Rectangle {
                anchors.right: parent.right
                width: TradingStyle.fractionWidth(table.column.layHeaderBar, parent.width)
                height: parent.height
                color: Theme.brush("Ladder.HeaderBar")
            }
            Text {
                anchors.fill: parent
                text: table.column.layHeaderText
                textFormat: Text.PlainText
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.brush("Ladder.HeaderText")
            }
        }
        GridHeader {
            width: table.widthOf(table.priceCell)
            height: header.height
        }
        GridHeader {
            objectName: "BackHeader"
            width: table.widthOf(table.backCell)
            height: header.height
            Rectangle {
                width: TradingStyle.fractionWidth(table.column.backHeaderBar, parent.width)
                height: parent.height
                color: Theme.brush("Ladder.HeaderBar")
            }
            Text {
                anchors.fill: parent
                text: table.column.backHeaderText
                textFormat: Text.PlainText
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.brush("Ladder.HeaderText")
            }
        }
        GridHeader {
            objectName: "TradedHeader"
            visible: table.column.showTraded
            width: table.widthOf(table.tradedCell)
            height: header.height
            Text {
                anchors.fill: parent
                anchors.rightMargin: 3
                text: table.column.totalTradedText
                textFormat: Text.PlainText
                font.pixelSize: 12
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                color: Theme.brush("Ladder.HeaderText")
            }
        }
    }

    ListView {
        id: rungs
        objectName: "Rungs"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: table.tableWidth
        clip: true
        reuseItems: true
        // Two rungs made ahead on each side, not the view's default of sixteen: a window
        // opens with four columns of rungs, and every rung made is a rung kept up to date.
        cacheBuffer: table.rungHeight * 2
        boundsBehavior: Flickable.StopAtBounds
        model: table.column.rows

        onContentYChanged: table.updateHover()

        // The hovered lay, back or green-up cell's frame: one for the whole table, laid over
        // the rung under the pointer, rather than one waiting in every cell of every rung.
        LadderCell {
            id: hoverMark
            objectName: "HoverMark"
            readonly property Item rung: table.hoverRow >= 0 ? rungs.itemAtIndex(table.hoverRow)
                                                             : null
            readonly property real line: table.gridLineWidth
            z: 1
            visible: rung !== null
                     && (table.hoverCell === table.layCell || table.hoverCell === table.backCell
                         || (table.hoverCell === table.greenCell && rung.hasGreen === true))
            x: table.cellWidth * table.hoverCell
            y: rung !== null ? rung.y : 0
            width: table.widthOf(table.hoverCell) - line
            height: table.rungHeight - line
            ownHover: false
            hovered: true
        }

        HoverHandler {
            id: hover
            cursorShape: table.hoverCell === table.layCell || table.hoverCell === table.backCell
                         || (table.hoverCell === table.greenCell
                             && table.rungHas(table.hoverRow, "hasGreen"))
                         ? Qt.PointingHandCursor : Qt.ArrowCursor
            onHoveredChanged: table.updateHover()
            onPointChanged: table.updateHover()
        }

        delegate: GridRow {
            id: rung
            spacing: table.gridLineWidth

            required property int index
            required property string label
            required property string backSizeText
            required property string laySizeText
            required property real backBar
            required property real layBar
            required property bool hasBack
            required property bool hasLay
            required property bool hasBet
            required property string betText
            required property string betBrushKey
            required property bool isLastTraded
            required property bool isDropTarget
            required property bool isMoving
            required property string backMatchedText
            required property string layMatchedText
            required property bool hasBackMatched
            required property bool hasLayMatched
            required property string tradedText
            required property real tradedBar
            required property bool hasGreen
            required property string greenText
            required property string greenBrushKey

            // Each cell keeps clear of the grid lines on its right and bottom, which the
            // table draws: the cells are a line narrower and lower than their share, and the
            // rung spaces them by a line. A cell's own colour is its rectangle's, transparent
            // (drawing nothing) where the cell shows the table's background.

            // Green-up: the profit a green-up at this price would leave.
            Rectangle {
                width: table.widthOf(table.greenCell) - table.gridLineWidth
                height: table.rungHeight - table.gridLineWidth
                color: Theme.brush("Ladder.GreenCol")
                // The rung's bottom line, once across all its cells: they leave it clear.
                Rectangle {
                    y: parent.height
                    width: table.tableWidth
                    height: table.gridLineWidth
                    color: table.gridLineColor
                }
                NumText {
                    anchors.fill: parent
                    anchors.rightMargin: 3
                    visible: rung.hasGreen
                    text: rung.greenText
                    // Dimmed while a green-up of the outcome is on its way.
                    opacity: table.column.isGreening ? 0.4 : 1
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignRight
                    color: Theme.brush(rung.greenBrushKey)
                }
            }
            // Lay: the depth on the lay side, its bar growing from the right.
            Rectangle {
                width: table.widthOf(table.layCell) - table.gridLineWidth
                height: table.rungHeight - table.gridLineWidth
                color: rung.hasLay ? Theme.brush("Ladder.LayCol") : "transparent"
                Rectangle {
                    anchors.right: parent.right
                    visible: rung.hasLay
                    width: TradingStyle.fractionWidth(rung.layBar, parent.width)
                    height: parent.height
                    color: Theme.brush("Ladder.LayBar")
                }
                NumText {
                    anchors.fill: parent
                    anchors.rightMargin: 3
                    visible: rung.hasLay
                    text: rung.laySizeText
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignRight
                    color: Theme.brush("Ladder.LayText")
                }
            }
            // Price: the last traded mark, the drop mark, the price or the own order's badge.
            Rectangle {
                width: table.widthOf(table.priceCell) - table.gridLineWidth
                height: table.rungHeight - table.gridLineWidth
                clip: true
                color: rung.isLastTraded ? Theme.brush("Ladder.LastTraded") : "transparent"
                Loader {
                    anchors.fill: parent
                    active: rung.isDropTarget
                    sourceComponent: DropHighlight {
                        objectName: "Drop"
                    }
                }
                NumText {
                    anchors.fill: parent
                    visible: !rung.hasBet
                    text: rung.label
                    font.pixelSize: 12
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.brush("Ladder.PriceText")
                }
                Loader {
                    anchors.fill: parent
                    active: rung.hasBet
                    sourceComponent: BetMarker {
                        id: badge
                        objectName: "Bet"
                        fill: Theme.brush(rung.betBrushKey)
                        moving: rung.isMoving

                        NumText {
                            anchors.fill: parent
                            anchors.leftMargin: 3
                            anchors.rightMargin: 3
                            text: rung.betText
                            font.pixelSize: 12
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            color: Theme.brush("Draft.Text")
                        }
                        // Takes the left presses the table leaves to the badge: the drag.
                        MouseArea {
                            id: grip
                            objectName: "BetGrip"
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton
                            preventStealing: true
                            onPressed: mouse => BetDrag.press(table.column, rung.index,
                                                              Qt.point(mouse.x, mouse.y),
                                                              mouse.button)
                            onPositionChanged: mouse => {
                                const p = grip.mapToItem(rungs, mouse.x, mouse.y)
                                BetDrag.move(Qt.point(mouse.x, mouse.y), table.rowAt(p.x, p.y))
                            }
                            onReleased: mouse => {
                                const p = grip.mapToItem(rungs, mouse.x, mouse.y)
                                BetDrag.release(table.rowAt(p.x, p.y))
                            }
                            onCanceled: BetDrag.reset()
                        }
                        KillButton {
                            objectName: "Kill"
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.topMargin: 1
                            anchors.rightMargin: 1
                            color: Theme.brush("Ladder.CancelBg")
                            onClicked: table.column.cancelBetRow(rung.index)
                        }
                    }
                }
            }
            // Back: the depth on the back side, its bar growing from the left.
            Rectangle {
                width: table.widthOf(table.backCell) - table.gridLineWidth
                height: table.rungHeight - table.gridLineWidth
                color: rung.hasBack ? Theme.brush("Ladder.BackCol") : "transparent"
                Rectangle {
                    visible: rung.hasBack
                    width: TradingStyle.fractionWidth(rung.backBar, parent.width)
                    height: parent.height
                    color: Theme.brush("Ladder.BackBar")
                }
                NumText {
                    anchors.fill: parent
                    anchors.leftMargin: 3
                    visible: rung.hasBack
                    text: rung.backSizeText
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignLeft
                    color: Theme.brush("Ladder.BackText")
                }
            }
            // Traded: the volume at this price, and the user's own matched amounts.
            Rectangle {
                visible: table.column.showTraded
                width: table.widthOf(table.tradedCell) - table.gridLineWidth
                height: table.rungHeight - table.gridLineWidth
                color: Theme.brush("Ladder.TradedCol")
                Rectangle {
                    anchors.right: parent.right
                    width: TradingStyle.fractionWidth(rung.tradedBar, parent.width)
                    height: parent.height
                    color: Theme.brush("Ladder.TradedBar")
                }
                // The volume stands right of the own matched figures, with a gap, and
                // shrinks to fit the room they leave rather than run into them; where even
                // the smallest size does not fit, the bar alone shows it.
                // At the size of every other figure of the table: beside an own matched
                // read-out it shows only where it fits whole.
                NumText {
                    objectName: "TradedText"
                    visible: !matched.item || contentWidth <= width + 0.5
                    anchors.fill: parent
                    anchors.rightMargin: 3
                    anchors.leftMargin: matched.item ? matched.item.implicitWidth + 4 : 3
                    text: rung.tradedText
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignRight
                    color: Theme.brush("Ladder.TradedText")
                }
                Loader {
                    id: matched
                    anchors.fill: parent
                    active: rung.hasBackMatched || rung.hasLayMatched
                    sourceComponent: Row {
                        objectName: "Matched"
                        Rectangle {
                            visible: rung.hasBackMatched
                            width: 2
                            height: parent.height
                            color: Theme.brush("Ladder.BackMatchedText")
                        }
                        Rectangle {
                            visible: rung.hasLayMatched
                            width: 2
                            height: parent.height
                            color: Theme.brush("Ladder.LayMatchedText")
                        }
                        Item {
                            width: 3
                            height: 1
                        }
                        NumText {
                            visible: rung.hasBackMatched
                            height: parent.height
                            text: rung.backMatchedText
                            font.pixelSize: 12
                            font.bold: true
                            color: Theme.brush("Ladder.BackMatchedText")
                        }
                        NumText {
                            visible: rung.hasBackMatched && rung.hasLayMatched
                            height: parent.height
                            leftPadding: 2
                            rightPadding: 2
                            text: "/"
                            font.pixelSize: 12
                            color: Theme.brush("Ladder.TradedText")
                        }
                        NumText {
                            visible: rung.hasLayMatched
                            height: parent.height
                            text: rung.layMatchedText
                            font.pixelSize: 12
                            font.bold: true
                            color: Theme.brush("Ladder.LayMatchedText")
                        }
                    }
                }
            }
        }
    }

    // The cell borders, once down the rungs shown rather than once in every cell.
    Repeater {
        model: table.cellCount
        delegate: Rectangle {
            required property int index
            x: table.cellWidth * index + table.widthOf(index) - table.gridLineWidth
            y: rungs.y
            width: table.gridLineWidth
            height: Math.min(rungs.height,
                             Math.max(0, rungs.contentHeight - rungs.contentY + rungs.originY))
            color: table.gridLineColor
        }
    }

    // Clicks on the rungs: a left press and a left release on the same lay, back or green-up
    // cell trade there; other buttons never trade. A left press on an own order's badge is
    // left to the badge (its drag and its cancel button).
    MouseArea {
        id: pointer
        objectName: "RungPointer"
        anchors.fill: rungs
        acceptedButtons: Qt.AllButtons

        function forget() {
            table.pressedRow = -1
            table.pressedCell = -1
        }

        onPressed: mouse => {
            const row = table.rowAt(mouse.x, mouse.y)
            const cell = row >= 0 ? table.cellAt(mouse.x) : -1
            if (mouse.button === Qt.LeftButton && cell === table.priceCell
                    && table.rungHas(row, "hasBet")) {
                mouse.accepted = false
                return
            }
            table.pressedRow = mouse.button === Qt.LeftButton ? row : -1
            table.pressedCell = mouse.button === Qt.LeftButton ? cell : -1
        }
        onReleased: mouse => {
            const row = table.pressedRow
            const cell = table.pressedCell
            forget()
            if (mouse.button !== Qt.LeftButton || row < 0)
                return
            if (table.rowAt(mouse.x, mouse.y) !== row || table.cellAt(mouse.x) !== cell)
                return
            if (cell === table.layCell)
                table.column.layAt(row)
            else if (cell === table.backCell)
                table.column.backAt(row)
            else if (cell === table.greenCell && table.rungHas(row, "hasGreen"))
                table.column.greenAt(row)
        }
        onCanceled: forget()
    }

    // The mini-map, in place of the list's scroll bar.
    Rectangle {
        id: strip
        anchors.right: parent.right
        width: 10
        height: parent.height
        color: Theme.brush("Ladder.RowBg")

        LadderMapView {
            objectName: "Map"
            anchors.fill: parent
            rows: table.column.rows
            revision: table.column.mapRevision
            view: rungs
        }
    }

    LadderScroll {
        view: rungs
        anchorRow: table.column.anchorRow
    }
}
