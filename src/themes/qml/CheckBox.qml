pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A check box; checked, hovered, pressed and disabled-checked states take the accent through
// the kit's check-box keys.
T.CheckBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 2
    spacing: 8
    font.pixelSize: Theme.number("FontSizeNormal")

    readonly property bool marked: checkState !== Qt.Unchecked

    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 3
        color: !control.marked ? (control.enabled ? Theme.brush("SemiColorBackground2")
                                                  : Theme.brush("SemiColorDisabledFill"))
             : !control.enabled ? Theme.brush("CheckBoxCheckedDisabledBackground")
             : control.down ? Theme.brush("CheckBoxCheckedPressedBackground")
             : control.hovered ? Theme.brush("CheckBoxCheckedPointeroverBackground")
             : Theme.brush("CheckBoxCheckedDefaultBackground")
        border.width: 1
        border.color: control.marked ? (!control.enabled ? Theme.brush("CheckBoxCheckedDisabledBorderBrush")
                                        : control.down ? Theme.brush("CheckBoxCheckedPressedBorderBrush")
                                        : control.hovered ? Theme.brush("CheckBoxCheckedPointeroverBorderBrush")
                                        : Theme.brush("CheckBoxCheckedDefaultBorderBrush"))
                    : !control.enabled ? Theme.brush("SemiColorDisabledBorder")
                    : control.down ? Theme.brush("CheckBoxPressedBorderBrush")
                    : control.hovered ? Theme.brush("CheckBoxPointeroverBorderBrush")
                    : Theme.brush("SemiColorBorder")

        LineIcon {
            anchors.centerIn: parent
            visible: control.checkState === Qt.Checked
            kind: "Check"
            size: 12
            strokeWidth: 3.5
            color: Theme.brush("SemiColorWhite")
        }
        Rectangle {
            anchors.centerIn: parent
            visible: control.checkState === Qt.PartiallyChecked
            width: 8
            height: 2
            color: Theme.brush("SemiColorWhite")
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.enabled ? Theme.brush("SemiColorText0") : Theme.brush("SemiColorDisabledText")
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
