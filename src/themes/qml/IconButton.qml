import Vexlane.Themes

// A toolbar button: its icon takes the accent under the pointer; with "danger" it turns
// into a red block with a white icon there (cancel buttons).
IconButtonBase {
    kind: IconButtonKind.Button
}
