pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A thin progress track filled with the accent; an indeterminate bar runs a segment back
// and forth until it is determinate again or hidden.
T.ProgressBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Item {
        implicitWidth: 160
        implicitHeight: 4
        clip: true

        Rectangle {
            visible: !control.indeterminate
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: control.enabled ? Theme.brush("ProgressBarIndicatorBrush")
                                   : Theme.brush("SemiColorDisabledText")
        }
        Rectangle {
            id: segment
            visible: control.indeterminate
            width: parent.width * 0.3
            height: parent.height
            radius: 2
            color: control.enabled ? Theme.brush("ProgressBarIndicatorBrush")
                                   : Theme.brush("SemiColorDisabledText")

            SequentialAnimation on x {
                running: control.indeterminate && control.visible && control.enabled
                loops: Animation.Infinite
                NumberAnimation {
                    from: 0
                    to: segment.parent.width - segment.width
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
                NumberAnimation {
                    from: segment.parent.width - segment.width
                    to: 0
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
            }
        }
    }

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 4
        radius: 2
        color: Theme.brush("SemiColorFill1")
    }
}
