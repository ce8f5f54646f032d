pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A volume from 0 to 100 that snaps to steps of 5: the track fills with the accent up to
// the handle.
T.Slider {
    id: control

    from: 0
    to: 100
    stepSize: 5
    snapMode: T.Slider.SnapAlways
    implicitWidth: 120
    implicitHeight: 20
    padding: 2

    background: Item {
        x: control.leftPadding
        y: control.topPadding
        width: control.availableWidth
        height: control.availableHeight

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 4
            radius: 2
            color: Theme.brush("SemiColorFill1")

            Rectangle {
                width: control.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: control.enabled ? Theme.brush("ButtonSolidPrimaryBackground")
                                       : Theme.brush("SemiColorDisabledBorder")
            }
        }
    }

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 14
        implicitHeight: 14
        radius: 7
        color: control.enabled ? Theme.brush("SemiColorWhite") : Theme.brush("SemiColorDisabledFill")
        border.width: 2
        border.color: control.enabled ? Theme.brush("ButtonSolidPrimaryBackground")
                                      : Theme.brush("SemiColorDisabledBorder")
    }
}
