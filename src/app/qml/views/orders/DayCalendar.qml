// No "pragma ComponentBehavior: Bound" here: Qt 6.4's MonthGrid sets a context property on
// every day it makes, which the days of a bound file refuse with a warning each.
import QtQuick
import QtQuick.Controls as Controls
import Vexlane.Themes

// A month calendar for picking one day: the month's name between the buttons that turn to
// the previous and the next month, the week-day names, and the weeks of the month (days of
// the neighbouring months dimmed). Days are plain "yyyy-MM-dd" texts, so no time zone can
// move them. The calendar shows the month of the selected day whenever the selection
// changes; a click on a day reports it through `picked`, and the owner decides the
// selection.
Column {
    id: calendar

    /// The selected day, "yyyy-MM-dd"; empty for none.
    property string selected
    /// The month shown (0 January … 11 December) and its year.
    property int month: 0
    property int year: 2000

    /// A day was clicked, as "yyyy-MM-dd".
    signal picked(string day)

    readonly property var _locale: Qt.locale("en_US")

    function isoOf(year: int, month: int, day: int): string {
        const two = n => (n < 10 ? "0" : "") + n
        return year + "-" + two(month + 1) + "-" + two(day)
    }
    function showSelected() {
        const parts = calendar.selected.split("-")
        if (parts.length !== 3)
            return
        calendar.year = parseInt(parts[0], 10)
        calendar.month = parseInt(parts[1], 10) - 1
    }
    function turn(step: int) {
        const next = calendar.month + step
        calendar.year += Math.floor(next / 12)
        calendar.month = (next % 12 + 12) % 12
    }

    onSelectedChanged: calendar.showSelected()
    Component.onCompleted: calendar.showSelected()

    spacing: 2
    width: 7 * 28

    component TurnButton: Controls.AbstractButton {
        id: turnButton

        property bool back: false

        implicitWidth: 24
        implicitHeight: 24
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        contentItem: LineIcon {
            kind: "ChevronRight"
            size: 14
            rotation: turnButton.back ? 180 : 0
            color: Theme.brush("SemiColorText1")
        }
        background: Rectangle {
            radius: 3
            color: turnButton.down ? Theme.brush("SemiColorFill1")
                 : turnButton.hovered ? Theme.brush("SemiColorFill0")
                 : "transparent"
        }
    }

    Item {
        width: calendar.width
        height: 26

        TurnButton {
            objectName: "PreviousMonth"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            back: true
            onClicked: calendar.turn(-1)
        }
        TextBlock {
            objectName: "MonthTitle"
            anchors.centerIn: parent
            font.bold: true
            font.pixelSize: Theme.number("FontSizeSmall")
            text: calendar._locale.standaloneMonthName(calendar.month) + " " + calendar.year
        }
        TurnButton {
            objectName: "NextMonth"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            onClicked: calendar.turn(1)
        }
    }

    Controls.DayOfWeekRow {
        width: calendar.width
        locale: calendar._locale
        spacing: 0
        padding: 0
        delegate: Text {
            required property string shortName

            width: calendar.width / 7
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.brush("SemiColorText2")
            font.pixelSize: 10
            textFormat: Text.PlainText
            text: shortName.slice(0, 2)
        }
    }

    Controls.MonthGrid {
        id: grid
        objectName: "MonthGrid"
        width: calendar.width
        locale: calendar._locale
        month: calendar.month
        year: calendar.year
        spacing: 0
        padding: 0

        delegate: Rectangle {
            id: cell

            required property int day
            required property int month
            required property int year

            readonly property string iso: calendar.isoOf(cell.year, cell.month, cell.day)
            readonly property bool isSelected: cell.iso === calendar.selected

            objectName: "Day-" + cell.iso
            // The grid places its days at their own size: seven of them fill the width.
            implicitWidth: calendar.width / 7
            implicitHeight: 24
            radius: 3
            color: cell.isSelected ? Theme.brush("SemiColorPrimary")
                 : pointer.hovered ? Theme.brush("SemiColorFill0")
                 : "transparent"

            Text {
                anchors.centerIn: parent
                font.pixelSize: Theme.number("FontSizeSmall")
                font.bold: cell.isSelected
                color: cell.isSelected ? Theme.brush("SemiColorWhite")
                                       : Theme.brush("SemiColorText0")
                opacity: cell.month === grid.month ? 1 : 0.4
                textFormat: Text.PlainText
                text: cell.day
            }
            HoverHandler {
                id: pointer
            }
            TapHandler {
                onTapped: calendar.picked(cell.iso)
            }
        }
    }
}
