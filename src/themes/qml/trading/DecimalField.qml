pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// An amount box of an order card or a stake box: a CardField holding an optional "$"
// CardUnit, the CardFigure and its CardSpinner. Every change the user types is handed to
// the owner through `edited`; the owner's model decides what the box shows. While `valid`
// is false (the typed text is no number) the field carries the invalid mark: a frame and a
// corner dot in the loss colour.
CardField {
    id: control

    /// The text shown: the model's text of this box.
    property string text
    /// The typed text is a number (or the box shows its value).
    property bool valid: true
    /// Shows "$" before the figure.
    property bool showUnit: false
    /// The figure takes typing; a disabled figure shows its side's text colour.
    property bool editable: true
    /// The field has step buttons (a fill card's has none).
    property bool hasSpinner: true
    /// The step buttons are shown; hidden they still hold their place (a working-order card
    /// lines up with the draft above it).
    property bool showSpinner: true
    /// The figure, for focus and tests.
    readonly property alias figure: figure

    /// The user changed the text (typing, pasting, deleting).
    signal edited(string text)
    signal increase()
    signal decrease()

    readonly property tradingLook _invalid: TradingStyle.invalidField()

    // The unit is centred in the figure's own box, so the two read on one line.
    CardUnit {
        card: control.card
        visible: control.showUnit
        Layout.fillHeight: true
        topPadding: figure.topPadding
        transform: Translate { y: figure._look.shift }
    }
    CardFigure {
        id: figure
        card: control.card
        text: control.text
        enabled: control.editable
        onTextEdited: control.edited(text)
    }
    CardSpinner {
        card: control.card
        visible: control.hasSpinner
        opacity: control.showSpinner ? 1 : 0
        enabled: control.showSpinner
        onIncrease: control.increase()
        onDecrease: control.decrease()
    }

    // Over the field, not in its row: a property rather than a child.
    readonly property Item _mark: Rectangle {
        objectName: "InvalidMark"
        parent: control
        z: 1
        anchors.fill: parent
        anchors.topMargin: control._look.verticalMargin
        anchors.bottomMargin: control._look.verticalMargin
        visible: !control.valid
        radius: control._invalid.radius
        color: "transparent"
        border.width: control._invalid.borderWidth
        border.color: TradingStyle.brush(control._invalid.border, ThemeRegistry.variant)

        // On the frame's top left corner, clear of the figure and the unit.
        Rectangle {
            x: -1
            y: -1
            width: control._invalid.height
            height: width
            radius: width / 2
            color: TradingStyle.brush(control._invalid.foreground, ThemeRegistry.variant)
        }
    }
}
