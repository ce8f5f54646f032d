import Vexlane.Themes

// A toolbar toggle: faded at rest, full and in the accent (or, with "good", the good
// colour) while checked.
IconButtonBase {
    kind: IconButtonKind.Toggle
    checkable: true
}
