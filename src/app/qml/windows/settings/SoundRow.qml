pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// One sound of the Sounds page, 46 high: title and description, the trial play (which works
// while the sound's own switch is off), the switch, the volume slider in steps of 5 and the
// volume's value.
Item {
    id: row

    required property SoundItemViewModel item
    required property var columnWidths

    implicitHeight: 46

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            TextBlock {
                Layout.fillWidth: true
                text: row.item.title
                font.weight: Font.Bold
            }
            TextBlock {
                Layout.fillWidth: true
                role: "Secondary"
                text: row.item.description
                font.pixelSize: Theme.number("FontSizeSmall")
                maximumLineCount: 1
            }
        }

        Item {
            Layout.preferredWidth: row.columnWidths[1]
            Layout.fillHeight: true

            IconButton {
                id: preview
                objectName: "PreviewButton"
                anchors.centerIn: parent
                width: 26
                height: 26
                padding: 5
                iconKind: "Play"
                icon.width: 14
                icon.height: 14
                onClicked: row.item.previewCommand.execute()

                ToolTip {
                    text: row.item.file
                    visible: preview.hovered
                }
            }
        }

        Item {
            Layout.preferredWidth: row.columnWidths[2]
            Layout.fillHeight: true

            CheckBox {
                objectName: "EnabledBox"
                anchors.centerIn: parent
                checked: row.item.isEnabled
                onToggled: row.item.isEnabled = checked
            }
        }

        VolumeSlider {
            objectName: "VolumeSlider"
            Layout.preferredWidth: row.columnWidths[3]
            Layout.alignment: Qt.AlignVCenter
            enabled: row.item.isEnabled
            value: row.item.volume
            onMoved: row.item.volume = Math.round(value)
        }

        TextBlock {
            Layout.preferredWidth: row.columnWidths[4]
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            role: "Secondary"
            font.pixelSize: Theme.number("FontSizeSmall")
            text: row.item.volume
        }
    }
}
