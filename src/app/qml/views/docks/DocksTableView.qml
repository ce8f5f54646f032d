pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vexlane.Themes
import Vexlane.App

// One table of the automation workspace: a header line over a list of selectable rows. Both
// start 8 from the left and every cell takes its column's width, so the cells stand under
// their headers; a text too long for its column ends in an ellipsis. Columns wider together
// than the table take what is missing from the widest one (the free text of the table), down
// to the width of the next widest, so that the columns after it come into view. Texts are
// shown as they are (order errors and log lines come from outside). A column whose shown
// cells all read as numbers ("14", "2.50", "+1.50", "1 / 2") stands at the right of its
// width, header included, so that its figures line up; every cell keeps a gap before the next
// column, so that a cut text never touches it.
Rectangle {
    id: view

    required property TableModel table

    /// Space kept free at the right of every cell.
    readonly property real cellGap: 8

    /// Per shown row (by delegate), what each of its cells holds: 0 nothing (or a dash), 1 a
    /// number, 2 other text.
    property var _kinds: ({})
    property int _rowIds: 0
    /// Per column: every non-empty shown cell is a number, and there is one.
    readonly property var numericColumns: {
        const out = []
        for (const id in view._kinds) {
            const kinds = view._kinds[id]
            for (let i = 0; i < kinds.length; ++i) {
                if (kinds[i] === 2)
                    out[i] = false
                else if (kinds[i] === 1 && out[i] === undefined)
                    out[i] = true
            }
        }
        return out
    }

    function _kindOf(text) {
        // A dash stands for a figure not known yet: it neither makes nor breaks a column of
        // figures, and stands with them.
        if (text === "" || text === "\u2014" || text === "-")
            return 0
        return /^[+\-\u2212]?\d+(\.\d+)?%?( \/ \d+)?$/.test(text) ? 1 : 2
    }
    function _report(id, cells) {
        const kinds = Object.assign({}, view._kinds)
        if (cells)
            kinds[id] = cells.map(c => view._kindOf(c.text))
        else
            delete kinds[id]
        view._kinds = kinds
    }
    function _alignment(column) {
        return view.numericColumns[column] === true ? Text.AlignRight : Text.AlignLeft
    }

    /// The width each column is drawn at, in column order.
    readonly property var widths: {
        const out = view.table.columns.map(c => c.width)
        const missing = view.table.columnsWidth - (view.width - 16)
        if (missing > 0 && out.length > 1) {
            let widest = 0
            for (let i = 1; i < out.length; ++i) {
                if (out[i] > out[widest])
                    widest = i
            }
            let next = 0
            for (let i = 0; i < out.length; ++i) {
                if (i !== widest)
                    next = Math.max(next, out[i])
            }
            out[widest] = Math.max(next, out[widest] - missing)
        }
        return out
    }

    color: Theme.brush("WindowDefaultBackground")

    Rectangle {
        id: header
        objectName: "Header"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: headerRow.implicitHeight + 4 + 4 + 1
        color: Theme.brush("Card.Background")
        clip: true

        Row {
            id: headerRow
            x: 8
            y: 4
            Repeater {
                model: view.table.columns
                Text {
                    required property var modelData
                    required property int index
                    width: view.widths && index < view.widths.length ? view.widths[index]
                                                                     : modelData.width
                    rightPadding: view.cellGap
                    horizontalAlignment: view._alignment(index)
                    text: modelData.header
                    color: Theme.brush("SemiColorText2")
                    font.pixelSize: Theme.number("FontSizeNormal")
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.brush("SemiColorBorder")
        }
    }

    ListView {
        id: list
        objectName: "Rows"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        clip: true
        model: view.table.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: row

            required property int index
            required property var cells
            readonly property bool selected: row.index === view.table.selectedRow

            width: list.width
            height: cellsRow.implicitHeight + 3 + 3

            // What this row's cells hold decides, with the other shown rows, which columns
            // stand at the right.
            property int _id: 0
            onCellsChanged: {
                if (row._id > 0)
                    view._report(row._id, row.cells)
            }
            Component.onCompleted: {
                row._id = ++view._rowIds
                view._report(row._id, row.cells)
            }
            Component.onDestruction: view._report(row._id, null)
            color: row.selected
                   ? Theme.brush(hover.hovered ? "ListBoxItemSelectedPointeroverBackground"
                                               : "ListBoxItemSelectedBackground")
                   : hover.hovered ? Theme.brush("SemiColorFill0") : "transparent"

            Row {
                id: cellsRow
                x: 8
                y: 3
                Repeater {
                    model: row.cells
                    Text {
                        required property var modelData
                        required property int index
                        width: view.widths && index < view.widths.length ? view.widths[index]
                                                                     : modelData.width
                        rightPadding: view.cellGap
                        horizontalAlignment: view._alignment(index)
                        text: modelData.text
                        color: Theme.brush("SemiColorText0")
                        font.pixelSize: Theme.number("FontSizeSmall")
                        font.weight: Font.Normal
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
            }

            HoverHandler {
                id: hover
            }
            TapHandler {
                onTapped: view.table.selectedRow = row.index
            }
        }
    }
}
