import Vexlane.Themes

// A section tab: it shows its state by opacity alone, never by a fill.
IconButtonBase {
    kind: IconButtonKind.PanelTab
    checkable: true
    autoExclusive: true
}
