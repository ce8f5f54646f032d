pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Vexlane.Themes

// The trading views' parts on one page, each in each of its states, for looking at both
// variants side by side: the ladder grid, the order cards, the ladder window's chrome and
// the portfolio rows' texts.
Rectangle {
    id: kit

    implicitWidth: 1200
    implicitHeight: 700
    color: Theme.brush("WindowDefaultBackground")

    component Section: TextBlock {
        font.pixelSize: Theme.number("FontSizeMedium")
        font.weight: Font.DemiBold
    }
    component Caption: TextBlock {
        role: "Tertiary"
        font.pixelSize: Theme.number("FontSizeMini")
    }
    // A labelled sample: the caption above, the part below.
    component Sample: Column {
        property alias caption: label.text
        spacing: 3
        Caption {
            id: label
        }
    }
    // An order card with a size and a price field and its edge buttons.
    component DemoCard: OrderCard {
        id: card
        property bool figuresEnabled: true
        property bool hotSpin: false
        property bool hotEdge: false
        property bool downEdge: false
        property string size: "25.00"
        property string price: "3.45"
        width: 262
        CardEdge {
            card: card
            iconKind: "X"
            hot: card.hotEdge
        }
        CardField {
            card: card
            Layout.preferredWidth: 80
            CardUnit {
                card: card
            }
            CardFigure {
                card: card
                text: card.size
                enabled: card.figuresEnabled
            }
            CardSpinner {
                card: card
            }
        }
        CardField {
            card: card
            Layout.preferredWidth: 62
            CardFigure {
                card: card
                text: card.price
                enabled: card.figuresEnabled
            }
            Column {
                Layout.preferredWidth: 13
                CardSpin {
                    width: 13
                    card: card
                    hot: card.hotSpin
                }
                CardSpin {
                    width: 13
                    card: card
                    up: false
                }
            }
        }
        CardMark {
            Layout.fillWidth: true
            text: "+1.20"
        }
        CardEdge {
            card: card
            text: card.kind === TradingStyle.Draft ? "Send" : ""
            iconKind: card.kind === TradingStyle.Draft ? "" : "Trash2"
            hot: card.hotEdge
            down: card.downEdge
        }
    }

    Column {
        x: 20
        y: 14
        width: kit.width - 40
        spacing: 12

        Section {
            text: "Ladder grid"
        }
        Row {
            spacing: 24

            // A piece of a ladder: headers, rungs with clickable cells, a bet and a drop.
            Column {
                GridRow {
                    GridHeader {
                        width: 70
                        text: "Back"
                    }
                    GridHeader {
                        width: 120
                        text: "Price"
                    }
                    GridHeader {
                        width: 70
                        text: "Lay"
                    }
                }
                Repeater {
                    model: [["3.50", "120", "", 0], ["3.45", "", "48", 1], ["3.40", "", "7", 2],
                        ["3.35", "", "300", 3]]
                    delegate: GridRow {
                        id: rung
                        required property var modelData
                        GridCell {
                            width: 70
                            LadderCell {
                                anchors.fill: parent
                                hovered: rung.modelData[3] === 1
                                color: Theme.brush("Cell.Back")
                                NumText {
                                    anchors.centerIn: parent
                                    text: rung.modelData[1]
                                    color: Theme.brush("Ladder.BackText")
                                }
                            }
                        }
                        GridCell {
                            width: 120
                            Rectangle {
                                anchors.fill: parent
                                color: Theme.brush("Ladder.OddsCol")
                            }
                            DropHighlight {
                                anchors.fill: parent
                                visible: rung.modelData[3] === 3
                            }
                            NumText {
                                anchors.centerIn: parent
                                text: rung.modelData[0]
                                font.bold: true
                                color: Theme.brush("Ladder.PriceText")
                            }
                            BetMarker {
                                visible: rung.modelData[3] === 2
                                anchors.left: parent.left
                                anchors.leftMargin: 2
                                height: parent.height
                                width: 30
                                fill: Theme.brush("Cell.LayBest")
                                NumText {
                                    anchors.centerIn: parent
                                    text: "10"
                                    color: Theme.brush("Ladder.LayText")
                                }
                            }
                            KillButton {
                                visible: rung.modelData[3] === 2
                                anchors.left: parent.left
                                anchors.leftMargin: 34
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        GridCell {
                            width: 70
                            LadderCell {
                                anchors.fill: parent
                                color: Theme.brush("Cell.Lay")
                                NumText {
                                    anchors.centerIn: parent
                                    text: rung.modelData[2]
                                    color: Theme.brush("Ladder.LayText")
                                }
                            }
                        }
                    }
                }
            }
            Sample {
                caption: "cell: rest / hover"
                Row {
                    spacing: 6
                    LadderCell {
                        NumText {
                            anchors.centerIn: parent
                            text: "2.04"
                        }
                    }
                    LadderCell {
                        hovered: true
                        NumText {
                            anchors.centerIn: parent
                            text: "2.04"
                        }
                    }
                }
            }
            Sample {
                caption: "bet: rest / hover / moving; kill"
                Row {
                    spacing: 6
                    Repeater {
                        model: 3
                        delegate: BetMarker {
                            required property int index
                            width: 44
                            fill: Theme.brush("Cell.BackBest")
                            hovered: index === 1
                            moving: index === 2
                            NumText {
                                anchors.centerIn: parent
                                text: "5.00"
                                color: Theme.brush("Ladder.BackText")
                            }
                        }
                    }
                    KillButton {
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KillButton {
                        anchors.verticalCenter: parent.verticalCenter
                        down: true
                    }
                }
            }
            Sample {
                caption: "drop, presets, arrows, thin bar"
                Row {
                    spacing: 8
                    DropHighlight {
                        width: 50
                    }
                    Row {
                        width: 150
                        Repeater {
                            model: ["2", "5", "10", "25"]
                            delegate: PresetRadio {
                                required property string modelData
                                required property int index
                                width: 36
                                text: modelData
                                checked: index === 1
                                pointerOver: index === 2
                            }
                        }
                    }
                    Row {
                        spacing: 2
                        NumText {
                            text: "-4.20"
                            color: Theme.brush("Ladder.GreenNeg")
                        }
                        ArrowText {
                            text: "\u00BB"
                        }
                        NumText {
                            text: "+6.85"
                            color: Theme.brush("Ladder.GreenPos")
                        }
                    }
                    ThinScrollBar {
                        height: 90
                        size: 0.3
                        position: 0.2
                        policy: T.ScrollBar.AlwaysOn
                    }
                }
            }
        }

        Section {
            text: "Order cards"
        }
        GridLayout {
            columns: 4
            columnSpacing: 14
            rowSpacing: 8

            Repeater {
                model: [
                    ["draft back", TradingStyle.Draft, TradingStyle.Back, false, false],
                    ["draft lay", TradingStyle.Draft, TradingStyle.Lay, false, false],
                    ["own back, resting", TradingStyle.Own, TradingStyle.Back, true, false],
                    ["own lay, pending", TradingStyle.Own, TradingStyle.Lay, false, true],
                    ["own back, matched", TradingStyle.Own, TradingStyle.Back, false, false],
                    ["own lay, resting", TradingStyle.Own, TradingStyle.Lay, true, false],
                    ["fill back", TradingStyle.Fill, TradingStyle.Back, false, false],
                    ["fill lay", TradingStyle.Fill, TradingStyle.Lay, false, false]
                ]
                delegate: Sample {
                    id: cardSample
                    required property var modelData
                    caption: modelData[0]
                    DemoCard {
                        kind: cardSample.modelData[1]
                        side: cardSample.modelData[2]
                        current: cardSample.modelData[3]
                        unaccepted: cardSample.modelData[4]
                    }
                }
            }
            Sample {
                caption: "back, figures disabled"
                DemoCard {
                    kind: TradingStyle.Own
                    figuresEnabled: false
                }
            }
            Sample {
                caption: "lay, figures disabled"
                DemoCard {
                    kind: TradingStyle.Own
                    side: TradingStyle.Lay
                    figuresEnabled: false
                }
            }
            Sample {
                caption: "back: step up and edge hovered"
                DemoCard {
                    hotSpin: true
                    hotEdge: true
                }
            }
            Sample {
                caption: "lay: step up hovered, edge pressed"
                DemoCard {
                    side: TradingStyle.Lay
                    hotSpin: true
                    downEdge: true
                }
            }
        }

        Section {
            text: "Ladder window and toolbar"
        }
        Row {
            spacing: 14
            Repeater {
                model: [["In play", TradingStyle.Live, true], ["Before the off", TradingStyle.Open, false],
                    ["Suspended", TradingStyle.Shut, false], ["No state", TradingStyle.NoState, true]]
                delegate: Sample {
                    id: bandSample
                    required property var modelData
                    required property int index
                    caption: "band " + (index + 1)
                    StateBand {
                        width: 250
                        marketState: bandSample.modelData[1]
                        text: bandSample.modelData[0]
                        Lamp {
                            lit: bandSample.modelData[2]
                        }
                        BandToggle {
                            iconKind: "Star"
                            classes: ["good"]
                            checked: bandSample.index === 0
                        }
                        BandToggle {
                            iconKind: "Pin"
                            checked: bandSample.index === 1
                        }
                        BandToggle {
                            iconKind: "List"
                            pointerOver: bandSample.index === 2
                        }
                    }
                }
            }
        }
        Row {
            spacing: 14
            Sample {
                caption: "runner title"
                Row {
                    spacing: 2
                    RunnerButton {
                        iconKind: "X"
                    }
                    RunnerDropDown {
                        text: "Home team"
                    }
                    RunnerButton {
                        iconKind: "Plus"
                        pointerOver: true
                    }
                }
            }
            Sample {
                caption: "orders and trades toolbar"
                Rectangle {
                    width: toolbar.implicitWidth + 12
                    height: 28
                    color: Theme.brush("Ladder.ToolbarBg")
                    Row {
                        id: toolbar
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        BarToggle {
                            text: "1-click"
                            checked: true
                        }
                        BarToggle {
                            text: "1-click"
                        }
                        StakeField {
                            width: 80
                            CardFigure {
                                text: "10.00"
                            }
                            CardSpinner {}
                        }
                        ModeButton {
                            text: "S"
                        }
                        ModeButton {
                            text: "K"
                            pointerOver: true
                        }
                        ModeButton {
                            id: cancelMode
                            text: "C"
                            menu: CompactMenu {
                                id: compactMenu
                                CompactMenuItem {
                                    text: "Stake"
                                }
                                CompactMenuItem {
                                    text: "Liability"
                                    checkable: true
                                    checked: true
                                }
                            }
                        }
                        ChevronToggle {}
                        ChevronToggle {
                            checked: true
                        }
                        Separator {
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            Sample {
                caption: "market tabs"
                MarketTabBar {
                    MarketTab {
                        text: "Match Odds"
                    }
                    MarketTab {
                        text: "Over/Under 2.5"
                    }
                    MarketTab {
                        text: "Correct Score"
                        closable: false
                    }
                }
            }
        }

        Section {
            text: "Trades and orders"
        }
        Flow {
            width: parent.width
            spacing: 18
            Sample {
                caption: "fill card: closed / hovered / open"
                Row {
                    spacing: 8
                    Repeater {
                        model: 3
                        delegate: OrderCard {
                            id: fill
                            required property int index
                            kind: TradingStyle.Fill
                            side: index === 2 ? TradingStyle.Lay : TradingStyle.Back
                            DiscloseToggle {
                                hot: fill.index === 1
                                checked: fill.index === 2
                            }
                            FillLabel {
                                text: "MATCHED"
                            }
                            FillDetail {
                                text: "12:04:31"
                            }
                            CardField {
                                card: fill
                                Layout.preferredWidth: 50
                                CardFigure {
                                    card: fill
                                    text: "4.10"
                                }
                            }
                        }
                    }
                }
            }
            Sample {
                caption: "row texts"
                Row {
                    spacing: 10
                    StampText {
                        text: "12:04:31"
                    }
                    FigureText {
                        text: "1,250.00"
                    }
                    CountText {
                        text: "7"
                    }
                    OrderText {
                        side: true
                        text: "Lay"
                    }
                    OrderText {
                        side: true
                        buy: true
                        text: "Back"
                    }
                    OrderText {
                        pnl: true
                        text: "-3.20"
                    }
                    OrderText {
                        pnl: true
                        up: true
                        text: "+5.75"
                    }
                    OrderText {
                        up: true
                        text: "up alone"
                    }
                }
            }
            Sample {
                caption: "total: rest / hovered / profit"
                Row {
                    spacing: 6
                    TotalBox {
                        text: "120.00"
                    }
                    TotalBox {
                        text: "120.00"
                        hot: true
                    }
                    TotalBox {
                        text: "+8.40"
                        pnl: true
                        up: true
                    }
                    TotalBox {
                        text: "-2.10"
                        pnl: true
                    }
                }
            }
        }
    }

    Component.onCompleted: compactMenu.popup(cancelMode, 0, cancelMode.height)
}
