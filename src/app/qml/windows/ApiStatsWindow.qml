pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The live counts of the API meter: the measuring period and Reset on top, then the REST
// endpoints, the socket events and the sockets, each a table that scrolls sideways when
// the window is narrower than its columns. Refreshed every second while shown.
Window {
    id: root

    required property ApiStatsViewModel viewModel

    title: Loc.t("ApiStats_Title")
    width: 1120
    height: 720
    minimumWidth: 480
    minimumHeight: 400
    flags: Qt.Tool | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowMinMaxButtonsHint
    color: Theme.brush("WindowDefaultBackground")

    Timer {
        objectName: "RefreshTimer"
        interval: 1000
        repeat: true
        running: root.visible
        triggeredOnStart: true
        onTriggered: root.viewModel.refresh()
    }

    // One table: a title, a header row and the rows of `model`. A column is
    // {head, role, width, num, tip}; the width -1 takes what the others leave.
    component StatsTable: ColumnLayout {
        id: table

        required property string title
        required property var model
        required property var columns
        // The narrowest the table's rows get: the window's minimum for this table less the
        // margins around the tables, so the rows scroll only in a narrower window.
        required property real minWidth

        readonly property real rowWidth: Math.max(table.width, table.minWidth)
        readonly property real fixedWidth: table.columns.reduce(
                                               (sum, c) => sum + (c.width > 0 ? c.width : 0), 0)

        function widthOf(column: var): real {
            return column.width > 0 ? column.width : Math.max(0, table.rowWidth - table.fixedWidth)
        }

        spacing: 2

        StatsText {
            classes: ["section"]
            text: table.title
        }

        Flickable {
            id: sideways
            objectName: "Sideways"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: table.rowWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: ScrollBar {
                policy: table.minWidth > table.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            Rectangle {
                id: header
                width: table.rowWidth
                height: headerRow.implicitHeight
                color: Theme.brush("SemiColorFill0")

                Row {
                    id: headerRow
                    Repeater {
                        model: table.columns
                        StatsText {
                            required property var modelData
                            width: table.widthOf(modelData)
                            classes: modelData.num ? ["head", "num"] : ["head"]
                            text: modelData.head
                        }
                    }
                }
            }

            ListView {
                objectName: "Rows"
                y: header.height
                width: table.rowWidth
                height: sideways.height - header.height
                clip: true
                model: table.model
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: Row {
                    id: rowItem
                    required property var model
                    Repeater {
                        model: table.columns
                        StatsText {
                            id: cellText
                            required property var modelData
                            width: table.widthOf(modelData)
                            classes: modelData.num ? ["cell", "num"] : ["cell"]
                            text: rowItem.model[modelData.role]

                            HoverHandler {
                                id: hover
                                enabled: cellText.modelData.tip === true
                            }
                            ToolTip.visible: hover.hovered && cellText.truncated
                            ToolTip.text: cellText.text
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        // The height the three tables share in the ratio 3 : 2 : 1.2.
        readonly property real shared: Math.max(0, content.height - topBar.height - 3 * content.spacing)
        readonly property real windowMargins: 2 * content.anchors.margins

        RowLayout {
            id: topBar
            Layout.fillWidth: true
            spacing: 12

            StatsText {
                objectName: "UptimeText"
                text: "Measuring for " + root.viewModel.uptime
            }
            StatsText {
                objectName: "TakenAtText"
                opacity: 0.6
                text: "updated " + root.viewModel.takenAt
            }
            Item {
                Layout.fillWidth: true
            }
            SolidButton {
                objectName: "ResetButton"
                role: "Tertiary"
                small: true
                font.pixelSize: Theme.number("FontSizeSmall")
                text: Loc.t("Common_Reset")
                onClicked: root.viewModel.resetCommand.execute()
            }
        }

        StatsTable {
            objectName: "RestTable"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(90, content.shared * 3 / 6.2)
            Layout.minimumHeight: 90
            title: Loc.t("ApiStats_Rest")
            model: root.viewModel.rest
            minWidth: 1120 - content.windowMargins
            columns: [
                { head: "API", role: "source", width: 160, tip: true },
                { head: "Query name", role: "name", width: -1, tip: true },
                { head: "1s", role: "lastSecond", width: 70, num: true },
                { head: "avg/s", role: "averagePerSecond", width: 70, num: true },
                { head: "1m", role: "lastMinute", width: 80, num: true },
                { head: "avg/m", role: "averagePerMinute", width: 80, num: true },
                { head: "Total", role: "total", width: 80, num: true },
                { head: "Err", role: "errors", width: 60, num: true },
                { head: "T/out", role: "timeouts", width: 70, num: true },
                { head: "Net", role: "networkErrors", width: 70, num: true },
                { head: "last", role: "lastMs", width: 60, num: true },
                { head: "avg", role: "averageMs", width: 60, num: true },
                { head: "max", role: "maxMs", width: 60, num: true }
            ]
        }

        StatsTable {
            objectName: "SocketEventsTable"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(70, content.shared * 2 / 6.2)
            Layout.minimumHeight: 70
            title: Loc.t("ApiStats_SocketEvents")
            model: root.viewModel.socketEvents
            minWidth: 860 - content.windowMargins
            columns: [
                { head: "Stock", role: "source", width: 160 },
                { head: "Channel", role: "channel", width: 120 },
                { head: "Event type", role: "eventType", width: -1, tip: true },
                { head: "1s", role: "lastSecond", width: 70, num: true },
                { head: "avg/s", role: "averagePerSecond", width: 70, num: true },
                { head: "1m", role: "lastMinute", width: 80, num: true },
                { head: "avg/m", role: "averagePerMinute", width: 80, num: true },
                { head: "Total", role: "total", width: 80, num: true }
            ]
        }

        StatsTable {
            objectName: "LinksTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: Math.max(70, content.shared * 1.2 / 6.2)
            Layout.minimumHeight: 70
            title: Loc.t("ApiStats_Sockets")
            model: root.viewModel.links
            minWidth: 920 - content.windowMargins
            columns: [
                { head: "Socket", role: "name", width: -1, tip: true },
                { head: "Status", role: "status", width: 110 },
                { head: "Uptime", role: "uptime", width: 80 },
                { head: "Try", role: "connectAttempts", width: 70, num: true },
                { head: "Ok", role: "connectSuccess", width: 70, num: true },
                { head: "Fail", role: "connectFail", width: 60, num: true },
                { head: "HB", role: "heartbeatTimeouts", width: 60, num: true },
                { head: "Frames", role: "frames", width: 90, num: true },
                { head: "Traffic", role: "traffic", width: 90 },
                { head: "Last msg", role: "lastMessage", width: 90 }
            ]
        }
    }
}
