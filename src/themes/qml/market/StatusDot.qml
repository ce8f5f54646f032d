import QtQuick
import Vexlane.Themes

// A 6 by 6 status dot of the main view: with `pos` red, green while also `up` (positions
// in profit); without `pos` it keeps `ownFill`.
Rectangle {
    id: root

    /// The dot shows the state of positions.
    property bool pos: false
    /// The positions are in profit.
    property bool up: false
    /// Whether the dot sits in the main view, where its look applies.
    property bool insideMainView: true
    /// The fill without the look.
    property color ownFill: Theme.brush("SemiColorWarning")

    readonly property list<string> classNames: (root.pos ? ["pos"] : []).concat(root.up ? ["up"] : [])

    implicitWidth: 6
    implicitHeight: 6
    radius: width / 2
    color: Theme.brushOr(MarketLooks.statusDot(root.classNames, root.insideMainView), root.ownFill)
}
