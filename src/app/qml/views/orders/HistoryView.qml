pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Vexlane.Themes
import Vexlane.App

// The History section of the Orders tab: the band holds the day button (its pop-up offers
// "All days" and a month calendar), the fill-count menu and the total; below are the
// markets with their worst result, each unfolding into its fills.
SectionFrame {
    id: view
    objectName: "HistoryView"

    required property HistoryViewModel viewModel

    implicitWidth: 360
    implicitHeight: 480
    section: view.viewModel
    emptyText: Loc.t("Orders_HistoryEmpty")
    rowFiles: ({
        2: "HistoryGroupLine.qml",
        3: "HistoryTradeLine.qml",
        12: "BetfairHistoryGroup.qml",
        23: "BetDexHistoryGroup.qml"
    })

    component BandSeparator: Rectangle {
        Layout.alignment: Qt.AlignVCenter
        Layout.leftMargin: 2
        Layout.rightMargin: 2
        implicitWidth: 1
        implicitHeight: 18
        color: Theme.brush("SemiColorBorder")
    }

    // What the day and the depth buttons need to show their texts whole: the paddings, the
    // icons, the text and the gaps between them, measured from the texts rather than from the
    // buttons, so the band's layout never waits on its own items. On a narrow band each
    // keeps at most its share and its text is cut.
    readonly property real dayWidth: Math.min(band.width * 0.35,
                                              dayButton.leftPadding + 18 + 6
                                              + dayMetrics.advanceWidth + 6 + 12
                                              + dayButton.rightPadding + 1)
    readonly property real depthWidth: Math.min(band.width * 0.22,
                                                depthButton.leftPadding + depthButton.iconSize
                                                + 6 + depthMetrics.advanceWidth + 6 + 12
                                                + depthButton.rightPadding + 1)
    // The left half, grown into the right one's empty first half when the day and the
    // depth need it; 5 is the separator with its margins.
    readonly property real leftWidth: Math.max(band.width / 2, dayWidth + 5 + depthWidth)

    TextMetrics {
        id: dayMetrics
        font: dayButton.font
        text: view.viewModel.dayText
    }
    TextMetrics {
        id: depthMetrics
        font: depthButton.font
        text: view.viewModel.depthFilters.name
    }

    // The band: day and depth share the left half (60 : 40), the total sits in the last
    // quarter of the right half.
    RowLayout {
        id: band
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: view.leftWidth
            Layout.fillHeight: true
            spacing: 0

            T.Button {
                id: dayButton
                objectName: "DayButton"
                Layout.fillWidth: true
                Layout.preferredWidth: Math.max((view.leftWidth - 5) * 0.6, view.dayWidth)
                Layout.minimumWidth: 0
                Layout.alignment: Qt.AlignVCenter
                implicitHeight: 28
                leftPadding: 8
                rightPadding: 6
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                font.pixelSize: Theme.number("FontSizeSmall")

                contentItem: RowLayout {
                    spacing: 6

                    LineIcon {
                        Layout.alignment: Qt.AlignVCenter
                        kind: "Calendar"
                        size: 18
                        strokeWidth: 1.5
                        color: Theme.brush("SemiColorWarning")
                    }
                    TextBlock {
                        objectName: "DayText"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.alignment: Qt.AlignVCenter
                        maximumLineCount: 1
                        font: dayButton.font
                        text: view.viewModel.dayText
                    }
                    LineIcon {
                        Layout.alignment: Qt.AlignVCenter
                        kind: "ChevronDown"
                        size: 12
                        color: Theme.brush("SemiColorText2")
                    }
                }

                background: Rectangle {
                    radius: 3
                    color: dayButton.down ? Theme.brush("SemiColorFill1")
                         : dayButton.hovered || dayPopup.visible ? Theme.brush("SemiColorFill0")
                         : "transparent"
                }

                // The pop-up stays open on a press of its button, so the button closes it.
                onClicked: dayPopup.visible ? dayPopup.close() : dayPopup.open()

                ToolTip {
                    text: Loc.t("Orders_OneDay")
                    visible: dayButton.hovered && !dayPopup.visible
                }

                T.Popup {
                    id: dayPopup
                    objectName: "DayPopup"
                    y: dayButton.height
                    padding: 6
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

                    background: Rectangle {
                        radius: 4
                        color: Theme.brush("Card.Background")
                        border.width: 1
                        border.color: Theme.brush("SemiColorBorder")
                    }

                    contentItem: Column {
                        spacing: 4

                        T.Button {
                            id: allDaysButton
                            objectName: "AllDaysButton"
                            width: dayCalendar.width
                            implicitHeight: 24
                            leftPadding: 6
                            rightPadding: 6
                            hoverEnabled: true
                            font.pixelSize: Theme.number("FontSizeSmall")

                            contentItem: Row {
                                spacing: 6

                                LineIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    kind: "CalendarRange"
                                    size: 16
                                    strokeWidth: 1.5
                                }
                                TextBlock {
                                    anchors.verticalCenter: parent.verticalCenter
                                    font: allDaysButton.font
                                    text: Loc.t("Orders_AllDays")
                                }
                            }
                            background: Rectangle {
                                radius: 3
                                color: allDaysButton.down ? Theme.brush("SemiColorFill1")
                                     : allDaysButton.hovered ? Theme.brush("SemiColorFill0")
                                     : "transparent"
                            }
                            // The calendar's selection follows the day, which goes.
                            onClicked: {
                                view.viewModel.dayIso = ""
                                dayPopup.close()
                            }
                        }

                        DayCalendar {
                            id: dayCalendar
                            objectName: "DayCalendar"
                            selected: view.viewModel.dayIso
                            onPicked: day => {
                                view.viewModel.dayIso = day
                                if (day !== "")
                                    dayPopup.close()
                            }
                        }
                    }
                }
            }

            BandSeparator {}

            FilterMenuButton {
                id: depthButton
                objectName: "DepthButton"
                Layout.fillWidth: true
                Layout.preferredWidth: view.leftWidth - 5
                                       - Math.max((view.leftWidth - 5) * 0.6, view.dayWidth)
                Layout.minimumWidth: 0
                Layout.alignment: Qt.AlignVCenter
                filters: view.viewModel.depthFilters
                iconSize: 18

                ToolTip {
                    text: Loc.t("Orders_FillCount")
                    visible: depthButton.hovered && !depthButton.menu.visible
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: band.width - view.leftWidth
            Layout.fillHeight: true
            spacing: 2

            TextBlock {
                objectName: "PnlLabel"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.alignment: Qt.AlignVCenter
                horizontalAlignment: Text.AlignRight
                opacity: 0.6
                font.pixelSize: Theme.number("FontSizeSmall")
                text: Loc.t("Orders_Pnl")
            }
            TotalBox {
                objectName: "TotalPnl"
                // A quarter of the band, or wider for a long amount: a total is never cut.
                Layout.preferredWidth: Math.max(view.width / 4 - 4, implicitWidth)
                Layout.alignment: Qt.AlignVCenter
                horizontalAlignment: TextInput.AlignRight
                readOnly: true
                pnl: true
                up: view.viewModel.totalIsUp
                text: view.viewModel.totalPnl
            }
        }
    }
}
