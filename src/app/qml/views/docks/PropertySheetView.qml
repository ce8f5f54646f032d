import QtQuick
import QtQuick.Controls
import Vexlane.Themes
import Vexlane.App

// The property sheet: the rows of a PropertySheetModel under their category headings, the
// name in a column 110 wide and the value beside it. An editable value is edited in place
// (text, a number, a choice or a check box) and committed when the field is left or Enter
// is pressed; a number that is not one keeps a red frame and is not taken.
Rectangle {
    id: view

    required property PropertySheetModel sheet

    color: Theme.brush("WindowDefaultBackground")

    readonly property int nameWidth: 110
    readonly property int rowHeight: 28

    ListView {
        id: list
        objectName: "SheetRows"
        anchors.fill: parent
        clip: true
        model: view.sheet
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        section.property: "category"
        section.delegate: Rectangle {
            id: heading
            required property string section

            width: list.width
            height: headingText.implicitHeight + 4 + 4
            color: Theme.brush("Card.Background")

            Text {
                id: headingText
                objectName: "Category"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 16
                text: heading.section
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.brush("SemiColorText2")
                font.pixelSize: Theme.number("FontSizeSmall")
                font.weight: Font.DemiBold
            }
        }

        delegate: Item {
            id: row

            required property int index
            required property int editor
            required property string label
            required property string text
            required property bool checked
            required property int choice
            required property var choices
            required property bool editable
            required property bool invalid

            objectName: "SheetRow"
            width: list.width
            height: view.rowHeight

            Text {
                objectName: "Label"
                x: 8
                width: view.nameWidth - 8 - 4
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.brush("SemiColorText1")
                font.pixelSize: Theme.number("FontSizeSmall")
            }

            Loader {
                id: value
                x: view.nameWidth
                width: row.width - view.nameWidth - 6
                height: row.height - 4
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: row.editor === PropertySheetModel.Check ? checkEditor
                               : !row.editable ? readOnlyText
                               : row.editor === PropertySheetModel.Choice ? choiceEditor
                                                                          : textEditor
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.brush("SemiColorFill0")
            }

            Component {
                id: readOnlyText
                Text {
                    objectName: "Value"
                    leftPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    text: row.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.brush(row.editable ? "SemiColorText0" : "SemiColorText2")
                    font.pixelSize: Theme.number("FontSizeSmall")
                }
            }

            Component {
                id: textEditor
                TextBox {
                    objectName: "Value"
                    small: true
                    text: row.text
                    font.pixelSize: Theme.number("FontSizeSmall")
                    horizontalAlignment: row.editor === PropertySheetModel.Number
                                         ? TextInput.AlignRight : TextInput.AlignLeft
                    onEditingFinished: {
                        if (view.sheet.setText(row.index, text))
                            text = Qt.binding(() => row.text)
                    }

                    Rectangle {
                        objectName: "InvalidMark"
                        anchors.fill: parent
                        visible: row.invalid
                        color: "transparent"
                        radius: 3
                        border.width: 1
                        border.color: Theme.brush("SemiColorDanger")
                    }
                }
            }

            Component {
                id: choiceEditor
                ComboBox {
                    objectName: "Value"
                    small: true
                    model: row.choices
                    currentIndex: row.choice
                    onActivated: index => view.sheet.setChoice(row.index, index)
                }
            }

            Component {
                id: checkEditor
                Item {
                    CheckBox {
                        objectName: "Value"
                        anchors.verticalCenter: parent.verticalCenter
                        x: 4
                        enabled: row.editable
                        checked: row.checked
                        onToggled: {
                            view.sheet.setChecked(row.index, checked)
                            checked = Qt.binding(() => row.checked)
                        }
                    }
                }
            }
        }
    }
}
