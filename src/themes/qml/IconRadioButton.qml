import Vexlane.Themes

// A small choice among its siblings: faded at rest, filled and in the accent while chosen.
IconButtonBase {
    kind: IconButtonKind.Radio
    checkable: true
    autoExclusive: true
}
