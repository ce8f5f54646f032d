pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T

// Double-tap on a list row: place it over the row (below the row's buttons) and open the
// row's item on `doubleTapped` (in the depth grid when Alt was held). A tap that lands on a button inside the row, or anything
// within one, belongs to that button and is ignored, even when the button is disabled.
Item {
    id: area

    /// The row's content, searched for buttons under the tap; the parent when unset.
    property Item row: parent

    /// A double tap that did not land on a button; `alt` while Alt was held.
    signal doubleTapped(bool alt)

    anchors.fill: parent

    /// Whether the point (in this item's coordinates) lies on a button inside the row.
    function onButton(x: real, y: real): bool {
        let item = area.row
        if (!item)
            return false
        let point = area.mapToItem(item, x, y)
        for (;;) {
            const child = area.childUnder(item, point)
            if (!child)
                return false
            if (child instanceof T.AbstractButton)
                return true
            point = item.mapToItem(child, point.x, point.y)
            item = child
        }
    }

    /// The last visible child of `item` (other than this area) that holds `point`.
    function childUnder(item: Item, point: point): Item {
        for (let i = item.children.length - 1; i >= 0; --i) {
            const child = item.children[i]
            if (child === area || !child.visible)
                continue
            if (child.contains(item.mapToItem(child, point.x, point.y)))
                return child
        }
        return null
    }

    TapHandler {
        id: tap
        // The modifiers are read when the second press lands; the tap itself carries none.
        property bool altHeld: false
        onPressedChanged: {
            if (tap.pressed)
                tap.altHeld = (tap.point.modifiers & Qt.AltModifier) !== 0
        }
        onDoubleTapped: point => {
            if (!area.onButton(point.position.x, point.position.y))
                area.doubleTapped(tap.altHeld)
        }
    }
}
