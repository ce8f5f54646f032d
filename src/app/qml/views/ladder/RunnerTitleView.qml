pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// The title bar over an outcome column: the runner picker (the outcome's picture and name;
// its menu lists every outcome of the ladder, the shown ones marked, and puts the one picked
// in this column's place), then the buttons that show another runner and close this column.
Rectangle {
    id: view

    /// The column this title belongs to.
    required property OutcomeLadderColumn column
    /// The tab's ladder, whose shown columns decide the two buttons.
    required property LadderViewModel ladder

    implicitHeight: row.implicitHeight + 5
    color: Theme.brush("SemiColorBackground2")

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.brush("SemiColorBackground4")
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.topMargin: 2
        anchors.bottomMargin: 3
        spacing: 0

        PictureItem {
            objectName: "RunnerIcon"
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            Layout.rightMargin: 1
            Layout.alignment: Qt.AlignVCenter
            visible: view.column.hasIcon
            image: view.column.icon
        }
        RunnerDropDown {
            id: picker
            objectName: "RunnerPicker"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            leftPadding: 4
            font.pixelSize: 10
            text: view.column.title
            menu: CompactMenu {
                id: runners
                objectName: "RunnerMenu"

                Instantiator {
                    model: view.column.siblings
                    delegate: MarkedMenuItem {
                        id: entry
                        required property OutcomeLadderColumn modelData
                        objectName: "RunnerEntry"
                        text: entry.modelData.title
                        marked: entry.modelData.isShown
                        onTriggered: view.column.pickRunner(entry.modelData)
                    }
                    onObjectAdded: (index, object) => runners.insertItem(index, object)
                    onObjectRemoved: (index, object) => runners.removeItem(object)
                }
            }

            ToolTip {
                objectName: "PickRunnerTip"
                text: Loc.t("Ladder_PickRunner")
                visible: picker.hovered
            }
        }
        RunnerButton {
            id: add
            objectName: "AddRunner"
            Layout.alignment: Qt.AlignVCenter
            iconKind: "Plus"
            visible: view.ladder.canAddColumn
            onClicked: view.ladder.addColumn()

            ToolTip {
                objectName: "AddRunnerTip"
                text: Loc.t("Ladder_ShowRunner")
                visible: add.hovered
            }
        }
        RunnerButton {
            id: close
            objectName: "CloseRunner"
            Layout.alignment: Qt.AlignVCenter
            iconKind: "X"
            visible: view.ladder.canCloseColumn
            onClicked: view.ladder.closeColumn(view.column)

            ToolTip {
                objectName: "CloseRunnerTip"
                text: Loc.t("Ladder_CloseRunner")
                visible: close.hovered
            }
        }
    }
}
