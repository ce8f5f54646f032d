pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The depth grid of one market: a header with the market and the depth box, the score
// board, a row of price cells per outcome (a tap stages a draft there), and the orders
// panel with the drafts and working orders, the orders not yet accepted and the fills.
Rectangle {
    id: view
    objectName: "DepthGridView"

    required property GridViewModel viewModel

    readonly property color secondaryText: Theme.brush("SemiColorText2")
    // The strips' side, price and stake take at least the room of a usual value, so that
    // they stand in columns from strip to strip; the stakes stand right in theirs.
    readonly property real sideWidth: sideMetrics.advanceWidth
    readonly property real priceWidth: priceMetrics.advanceWidth
    readonly property real sizeWidth: sizeMetrics.advanceWidth

    TextMetrics {
        id: sideMetrics
        font.pixelSize: 11
        text: "Back"
    }
    TextMetrics {
        id: priceMetrics
        font.pixelSize: 11
        text: "@ 00.00"
    }
    TextMetrics {
        id: sizeMetrics
        font.pixelSize: 11
        text: "u 000.00"
    }

    /// The width a column of the orders panel needs: its heading, or its widest card with
    /// the scroller's margins and bar.
    function columnNeed(heading: Item, cards: list<Item>): real {
        let widest = 0
        for (let i = 0; i < cards.length; ++i)
            widest = Math.max(widest, cards[i].implicitWidth)
        return Math.max(heading.implicitWidth + 8, widest + 23)
    }

    color: Theme.brush("WindowDefaultBackground")

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: market, event and in-play badge on the left, the depth on the right.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 10
            color: "transparent"

            RowLayout {
                id: header
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 0

                Text {
                    objectName: "Title"
                    Layout.maximumWidth: header.width * 0.45
                    text: view.viewModel.title
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    color: Theme.brush("SemiColorText0")

                    HoverHandler {
                        id: titlePointer
                    }
                    ToolTip {
                        objectName: "TitleTip"
                        text: view.viewModel.title
                        visible: titlePointer.hovered && text !== ""
                    }
                }
                Text {
                    objectName: "Subtitle"
                    visible: view.viewModel.subtitle.length > 0
                    Layout.leftMargin: 8
                    Layout.maximumWidth: header.width * 0.3
                    text: view.viewModel.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    color: view.secondaryText

                    HoverHandler {
                        id: subtitlePointer
                    }
                    ToolTip {
                        objectName: "SubtitleTip"
                        text: view.viewModel.subtitle
                        visible: subtitlePointer.hovered && text !== ""
                    }
                }
                Rectangle {
                    objectName: "InPlay"
                    visible: view.viewModel.isInPlay
                    Layout.leftMargin: 8
                    implicitWidth: badge.implicitWidth + 14
                    implicitHeight: badge.implicitHeight + 2
                    radius: 9
                    color: TradingStyle.brush("Ladder.InPlayBg", ThemeRegistry.variant)
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: "in-play"
                        font.pixelSize: 11
                        color: TradingStyle.brush("Ladder.InPlayText", ThemeRegistry.variant)
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    text: "depth"
                    font.pixelSize: 12
                    color: view.secondaryText
                }
                DecimalField {
                    objectName: "Depth"
                    Layout.leftMargin: 8
                    Layout.preferredWidth: 96
                    Layout.preferredHeight: 28
                    text: view.viewModel.depth.toString()
                    onEdited: t => {
                        if (/^\s*\d+\s*$/.test(t))
                            view.viewModel.depth = parseInt(t)
                    }
                    onIncrease: view.viewModel.depth = view.viewModel.depth + 1
                    onDecrease: view.viewModel.depth = view.viewModel.depth - 1
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.brush("SemiColorBackground4")
            }
        }

        // The score board, while the market has one.
        GameBoardView {
            objectName: "Board"
            Layout.fillWidth: true
            visible: view.viewModel.hasBoard
            viewModel: view.viewModel.board
        }

        // One row of price cells per outcome.
        ListView {
            id: rows
            objectName: "Rows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 1
            boundsBehavior: Flickable.StopAtBounds
            model: view.viewModel.rows
            ScrollBar.vertical: ThinScrollBar {}

            delegate: RowLayout {
                id: gridRow
                required property GridRowViewModel modelData
                required property int index
                width: rows.width
                spacing: 0

                Text {
                    Layout.preferredWidth: 112 - 16
                    Layout.leftMargin: 10
                    Layout.rightMargin: 6
                    text: gridRow.modelData.title
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    color: Theme.brush("SemiColorText0")
                }
                Row {
                    id: cellRow
                    Layout.fillWidth: true
                    readonly property real cellWidth: cellRepeater.count > 0
                                                      ? Math.floor(width / cellRepeater.count) : 0
                    Repeater {
                        id: cellRepeater
                        model: gridRow.modelData.cells
                        delegate: GridCell {
                            id: cell
                            required property int index
                            required property string priceText
                            required property string sizeText
                            required property bool hasSize
                            required property string brushKey
                            width: cellRow.cellWidth
                            height: 40
                            Rectangle {
                                anchors.fill: parent
                                color: TradingStyle.brush(cell.brushKey, ThemeRegistry.variant)
                                Column {
                                    anchors.centerIn: parent
                                    Text {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        text: cell.priceText
                                        font.bold: true
                                        font.pixelSize: 12
                                        color: TradingStyle.brush("Ladder.PriceText",
                                                                  ThemeRegistry.variant)
                                    }
                                    Text {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        visible: cell.hasSize
                                        text: cell.sizeText
                                        font.pixelSize: 10
                                        color: TradingStyle.brush("Ladder.SizeText",
                                                                  ThemeRegistry.variant)
                                    }
                                }
                                TapHandler {
                                    onTapped: view.viewModel.tapCell(gridRow.index, cell.index)
                                }
                            }
                        }
                    }
                }
            }
        }

        // Orders panel: drafts and working orders, unaccepted orders, fills.
        Rectangle {
            objectName: "OrdersPanel"
            Layout.fillWidth: true
            implicitHeight: 210
            color: Theme.brush("SemiColorBackground4")

            // The columns share the width 1.6 : 1 : 1, but none gets less than its widest
            // card needs while the others can give it room; short of room for all, each
            // gives up width in proportion to its need.
            RowLayout {
                id: ordersRow
                anchors.fill: parent
                spacing: 0

                readonly property var columnWidths: shares([currentColumn.need,
                                                            unacceptedColumn.need,
                                                            tradesColumn.need], [1.6, 1, 1])

                function shares(needs: list<real>, weights: list<real>): list<real> {
                    const needed = needs.reduce((sum, need) => sum + need, 0)
                    if (width <= needed)
                        return needs.map(need => need * width / Math.max(needed, 1))
                    // Columns held at their need leave the rest to the others, by weight.
                    const held = needs.map(() => false)
                    let out = []
                    for (let pass = 0; pass < needs.length; ++pass) {
                        let room = width
                        let weight = 0
                        for (let i = 0; i < needs.length; ++i) {
                            if (held[i])
                                room -= needs[i]
                            else
                                weight += weights[i]
                        }
                        let changed = false
                        out = needs.map((need, i) => {
                            if (held[i])
                                return need
                            const share = room * weights[i] / weight
                            if (share < need) {
                                held[i] = true
                                changed = true
                            }
                            return share
                        })
                        if (!changed)
                            break
                    }
                    return out
                }

                OrdersColumn {
                    id: currentColumn
                    objectName: "CurrentColumn"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: ordersRow.columnWidths[0]
                    heading: "Current (" + currentCount.count + ")"
                    Repeater {
                        model: view.viewModel.drafts
                        delegate: DraftOrderView {
                            required property DraftOrderViewModel draft
                            width: parent ? parent.width : 0
                            viewModel: draft
                            canKeepInPlay: view.viewModel.canKeepInPlay
                            onRemoveRequested: d => view.viewModel.removeDraftCommand.execute(d)
                            onSendRequested: d => view.viewModel.sendDraftCommand.execute(d)
                        }
                    }
                    Repeater {
                        id: currentCount
                        model: view.viewModel.currentOrders
                        delegate: OrderStrip {
                            required property OwnOrderViewModel card
                            order: card
                        }
                    }
                }
                OrdersColumn {
                    id: unacceptedColumn
                    objectName: "UnacceptedColumn"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: ordersRow.columnWidths[1]
                    heading: "Unaccepted (" + unaccepted.count + ")"
                    Repeater {
                        id: unaccepted
                        model: view.viewModel.unacceptedOrders
                        delegate: OrderStrip {
                            required property OwnOrderViewModel card
                            order: card
                        }
                    }
                }
                // The fills: the list is never shortened, so a list view makes only the
                // strips in sight.
                ColumnLayout {
                    id: tradesColumn
                    objectName: "TradesColumn"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: ordersRow.columnWidths[2]
                    spacing: 0
                    readonly property real need: view.columnNeed(tradesHeading,
                                                                 trades.contentItem.children)
                    ColumnHeading {
                        id: tradesHeading
                        text: "Trades (" + trades.count + ")"
                    }
                    ListView {
                        id: trades
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.leftMargin: 6
                        Layout.rightMargin: 6
                        Layout.bottomMargin: 4
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ThinScrollBar {
                            policy: ScrollBar.AlwaysOn
                        }
                        model: view.viewModel.trades
                        delegate: FillStrip {
                            required property TradeViewModel trade
                            width: ListView.view.width - 11
                            fill: trade
                        }
                    }
                }
            }
        }
    }

    // A column of the orders panel: its heading and its strips in a scroller.
    component OrdersColumn: ColumnLayout {
        id: ordersColumn
        property string heading
        default property alias strips: list.data
        /// The width its heading and widest card need.
        readonly property real need: view.columnNeed(columnHeading, list.children)
        spacing: 0
        ColumnHeading {
            id: columnHeading
            text: ordersColumn.heading
        }
        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.bottomMargin: 4
            clip: true
            contentHeight: list.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ThinScrollBar {
                policy: ScrollBar.AlwaysOn
            }
            Column {
                id: list
                width: scroller.width - 11
                spacing: 0
            }
        }
    }

    // The heading of a column of the orders panel.
    component ColumnHeading: Text {
        Layout.leftMargin: 8
        Layout.topMargin: 4
        Layout.bottomMargin: 3
        font.bold: true
        font.pixelSize: 12
        color: Theme.brush("SemiColorText0")
    }

    // One working or unaccepted order: outcome, side, price, stake left and cancel.
    component OrderStrip: Rectangle {
        id: strip
        required property OwnOrderViewModel order
        width: parent ? parent.width : 0
        implicitWidth: stripRow.implicitWidth + 12
        implicitHeight: stripRow.implicitHeight + 6
        radius: 4
        color: Theme.brush("SemiColorBackground1")
        RowLayout {
            id: stripRow
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            spacing: 4
            Text {
                objectName: "StripTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: Math.min(implicitWidth, 30)
                text: strip.order.outcomeTitle
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 11
                elide: Text.ElideRight
                color: Theme.brush("SemiColorText0")
            }
            Text {
                Layout.preferredWidth: view.sideWidth
                text: strip.order.isBack ? "Back" : "Lay"
                font.pixelSize: 11
                color: view.secondaryText
            }
            Text {
                objectName: "StripPrice"
                Layout.preferredWidth: Math.max(implicitWidth, view.priceWidth)
                text: "@ " + strip.order.plainPriceText
                font.pixelSize: 11
                color: Theme.brush("SemiColorText0")
            }
            Text {
                objectName: "StripRemaining"
                Layout.preferredWidth: Math.max(implicitWidth, view.sizeWidth)
                text: "u " + strip.order.plainSizeRemainingText
                horizontalAlignment: Text.AlignRight
                font.pixelSize: 11
                color: view.secondaryText
            }
            SolidButton {
                objectName: "Cancel"
                role: "Danger"
                small: true
                text: Loc.t("Common_Cancel")
                enabled: strip.order.canCancel
                onClicked: view.viewModel.cancelCommand.execute(strip.order)
            }
        }
    }

    // One fill: outcome, side, price, stake and time.
    component FillStrip: Rectangle {
        id: fillStrip
        required property TradeViewModel fill
        width: parent ? parent.width : 0
        implicitWidth: fillRow.implicitWidth + 12
        implicitHeight: fillRow.implicitHeight + 12
        radius: 4
        color: Theme.brush("SemiColorBackground1")
        RowLayout {
            id: fillRow
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            spacing: 4
            Text {
                Layout.fillWidth: true
                Layout.minimumWidth: Math.min(implicitWidth, 30)
                text: fillStrip.fill.outcomeTitle
                textFormat: Text.PlainText
                font.pixelSize: 11
                elide: Text.ElideRight
                color: Theme.brush("SemiColorText0")
            }
            Text {
                Layout.preferredWidth: view.sideWidth
                text: fillStrip.fill.isBack ? "Back" : "Lay"
                font.pixelSize: 11
                color: view.secondaryText
            }
            Text {
                objectName: "FillPrice"
                Layout.preferredWidth: Math.max(implicitWidth, view.priceWidth)
                text: "@ " + fillStrip.fill.plainPriceText
                font.pixelSize: 11
                color: Theme.brush("SemiColorText0")
            }
            Text {
                objectName: "FillSize"
                Layout.preferredWidth: Math.max(implicitWidth, view.sizeWidth)
                text: fillStrip.fill.plainSizeText
                horizontalAlignment: Text.AlignRight
                font.pixelSize: 11
                color: Theme.brush("SemiColorText0")
            }
            Text {
                text: fillStrip.fill.timeText
                font.pixelSize: 11
                color: view.secondaryText
            }
        }
    }
}
