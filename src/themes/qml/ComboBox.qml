pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A drop-down list. Its focused and pressed borders and its selected item take the accent
// through the kit's combo-box keys.
T.ComboBox {
    id: control

    /// The compact form: 24 high with small text.
    property bool small: false

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8 + indicator.width + 4
    font.pixelSize: Theme.number(small ? "FontSizeSmall" : "FontSizeNormal")

    delegate: T.ItemDelegate {
        id: item
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: control.small ? 24 : 30
        leftPadding: 8
        rightPadding: 8
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        text: control.textAt(index)
        font: control.font
        readonly property bool selected: control.currentIndex === index

        contentItem: Text {
            text: item.text
            font: item.font
            color: item.enabled ? Theme.brush("SemiColorText0") : Theme.brush("SemiColorDisabledText")
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        background: Rectangle {
            color: item.selected ? Theme.brush(item.highlighted ? "ComboBoxItemSelectedPointeroverBackground"
                                                                : "ComboBoxItemSelectedBackground")
                 : item.highlighted ? Theme.brush("SemiColorFill0") : "transparent"
        }
    }

    indicator: LineIcon {
        x: control.width - width - 8
        y: (control.height - height) / 2
        kind: "ChevronDown"
        size: control.small ? 12 : 14
        color: control.enabled ? Theme.brush("SemiColorText2") : Theme.brush("SemiColorDisabledText")
    }

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: control.enabled ? Theme.brush("SemiColorText0") : Theme.brush("SemiColorDisabledText")
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    background: Rectangle {
        implicitWidth: 140
        implicitHeight: control.small ? 24 : 32
        radius: 3
        color: !control.enabled ? Theme.brush("SemiColorDisabledFill")
             : control.hovered || control.pressed ? Theme.brush("SemiColorFill1")
             : Theme.brush("SemiColorFill0")
        border.width: control.pressed || control.visualFocus || control.popup.visible ? 1 : 0
        border.color: control.pressed ? Theme.brush("ComboBoxSelectorPressedBorderBrush")
                                      : Theme.brush("ComboBoxSelectorFocusBorderBrush")
    }

    popup: T.Popup {
        y: control.height + 2
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        padding: 4

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
        }
        background: Rectangle {
            radius: 4
            color: Theme.brush("SemiColorBackground2")
            border.width: 1
            border.color: Theme.brush("SemiColorBorder")
        }
    }
}
