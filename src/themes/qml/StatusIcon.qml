import QtQuick
import Vexlane.Themes

// The check mark of a login card: "ok" in the success colour, "bad" in the danger colour.
LineIcon {
    id: root

    property bool ok: false
    property bool bad: false
    /// The colour without either class.
    property color ownColor: Theme.brush("SemiColorText0")

    kind: "Check"
    color: Theme.brushOr(WindowLooks.statusIcon(root.classNames, true), root.ownColor)

    readonly property list<string> classNames: (root.ok ? ["ok"] : []).concat(root.bad ? ["bad"] : [])
}
