pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// The flat, icon-sized button of toolbars: transparent, rounded 4, padded 4, with the hand
// cursor. Its look in each state comes from ButtonLooks; IconButton, IconToggleButton,
// IconRadioButton and PanelTab set the kind.
T.AbstractButton {
    id: control

    /// Which rules apply (IconButtonKind).
    property int kind: IconButtonKind.Button
    /// Style classes: "danger", "good", "square"; on a choice button "tab" puts its line
    /// icon in the warning colour while checked; "telegram" and "discord" put the path icon
    /// in the brand colour under the pointer.
    property list<string> classes: []
    /// The line icon shown (a LineIcon kind); none when empty.
    property string iconKind: ""
    /// The filled outline shown (a PathIcon kind); none when empty.
    property string pathKind: ""
    /// The colour the control inherits from its view: the icon's and text's at rest.
    property color foreground: Theme.brush("SemiColorText0")

    /// Whether the look is the one under the pointer; follows the pointer (a gallery can fix it).
    property bool pointerOver: hovered

    readonly property iconButtonLook look: ButtonLooks.iconButton(
        control.kind, control.classes, control.pointerOver, control.down, !control.enabled,
        control.checked)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 4
    spacing: 4
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    opacity: look.opacity
    font.pixelSize: Theme.number("FontSizeNormal")
    icon.width: 16
    icon.height: 16

    HoverHandler {
        cursorShape: control.look.handCursor ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Row {
        spacing: control.spacing
        readonly property color ink: Theme.brushOr(control.look.foreground, control.foreground)

        LineIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconKind !== ""
            width: control.icon.width
            height: control.icon.height
            kind: control.iconKind
            color: Theme.brushOr(control.autoExclusive && control.classes.indexOf("tab") >= 0
                                 ? WindowLooks.tabIcon(control.checked) : "", parent.ink)
        }
        PathIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.pathKind !== ""
            width: control.icon.width
            height: control.icon.height
            kind: control.pathKind !== "" ? control.pathKind : "Empty"
            color: Theme.brushOr(WindowLooks.brandIcon(control.classes, control.pointerOver),
                                 parent.ink)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.text !== ""
            text: control.text
            font: control.font
            color: parent.ink
            textFormat: Text.PlainText
        }
    }

    background: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        radius: control.look.radius
        color: Theme.brushOr(control.look.background, "transparent")
    }
}
