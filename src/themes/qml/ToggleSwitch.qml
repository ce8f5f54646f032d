pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// An on/off switch. Beside the track it shows `onContent` while on and `offContent` while
// off (any item, such as a line icon), or its text when the state has no content.
T.Switch {
    id: control

    /// Shown beside the track while the switch is on.
    property Item onContent
    /// Shown beside the track while the switch is off.
    property Item offContent

    // Both contents move into the slot beside the track; only the current state's shows.
    function arrange() {
        const slot = contentItem ? contentItem.contentSlot : null
        if (!slot)
            return
        for (const [item, on] of [[onContent, true], [offContent, false]]) {
            if (!item)
                continue
            item.parent = slot
            item.visible = Qt.binding(() => control.checked === on)
        }
    }
    onOnContentChanged: arrange()
    onOffContentChanged: arrange()
    Component.onCompleted: arrange()

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 2
    spacing: 8
    font.pixelSize: Theme.number("FontSizeNormal")

    indicator: Rectangle {
        implicitWidth: 40
        implicitHeight: 22
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: !control.enabled ? Theme.brush("SemiColorDisabledBorder")
             : control.checked ? Theme.brush(control.down ? "SemiColorSuccessActive"
                                             : control.hovered ? "SemiColorSuccessPointerover"
                                             : "SemiColorSuccess")
             : Theme.brush(control.down || control.hovered ? "SemiColorFill2" : "SemiColorFill1")
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.brush("SemiColorText0")

        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: control.enabled ? Theme.brush("SemiColorWhite") : Theme.brush("SemiColorDisabledFill")
            border.width: 1
            border.color: Theme.brush("SemiColorFill1")

            Behavior on x {
                enabled: !control.down
                NumberAnimation { duration: 120 }
            }
        }
    }

    contentItem: Item {
        id: holder
        readonly property Item shown: control.checked ? control.onContent : control.offContent
        readonly property Item contentSlot: slot

        implicitWidth: control.indicator.width + control.spacing
                       + (shown ? shown.implicitWidth : label.implicitWidth)
        implicitHeight: shown ? shown.implicitHeight : label.implicitHeight

        Item {
            id: slot
            x: control.indicator.width + control.spacing
            width: holder.shown ? holder.shown.implicitWidth : 0
            height: holder.shown ? holder.shown.implicitHeight : 0
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            x: control.indicator.width + control.spacing
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            visible: !holder.shown
            text: control.text
            font: control.font
            color: control.enabled ? Theme.brush("SemiColorText0") : Theme.brush("SemiColorDisabledText")
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
