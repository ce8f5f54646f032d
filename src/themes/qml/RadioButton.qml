pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A radio button; the checked mark and the hovered and pressed rings take the accent
// through the kit's radio-button keys.
T.RadioButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 2
    spacing: 8
    font.pixelSize: Theme.number("FontSizeNormal")

    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: width / 2
        color: control.checked ? (!control.enabled ? Theme.brush("RadioButtonCheckIconDisabledBackground")
                                  : control.down ? Theme.brush("RadioButtonCheckIconPressedBackground")
                                  : control.hovered ? Theme.brush("RadioButtonCheckIconPointeroverBackground")
                                  : Theme.brush("RadioButtonCheckIconDefaultBackground"))
             : control.enabled ? Theme.brush("SemiColorBackground2") : Theme.brush("SemiColorDisabledFill")
        border.width: 1
        border.color: control.checked ? (!control.enabled ? Theme.brush("RadioButtonCheckIconDisabledBorderBrush")
                                         : control.down ? Theme.brush("RadioButtonCheckIconPressedBorderBrush")
                                         : control.hovered ? Theme.brush("RadioButtonCheckIconPointeroverBorderBrush")
                                         : Theme.brush("RadioButtonCheckIconDefaultBorderBrush"))
                    : !control.enabled ? Theme.brush("SemiColorDisabledBorder")
                    : control.down ? Theme.brush("RadioButtonUncheckIconPressedBorderBrush")
                    : control.hovered ? Theme.brush("RadioButtonUncheckIconPointeroverBorderBrush")
                    : Theme.brush("SemiColorBorder")

        Rectangle {
            anchors.centerIn: parent
            visible: control.checked
            width: 6
            height: 6
            radius: 3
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
