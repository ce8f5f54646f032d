pragma Singleton
pragma ComponentBehavior: Bound

import QtQml
import Vexlane.Themes

// The theme for views: Theme.brush("Ladder.RowBg"), Theme.number("FontSizeSmall"). Each
// function reads the registry's variant, so a binding that calls it is evaluated again when
// the variant switches and every open view recolours at once.
QtObject {
    /// Whether the Dark variant is in use.
    readonly property bool dark: ThemeRegistry.isDark

    /// The colour of a brush key in the current variant.
    function brush(key: string): color {
        return ThemeRegistry.brushIn(key, ThemeRegistry.variant)
    }
    /// The colour of a brush key, or `fallback` for an empty key (a look that leaves the
    /// colour to the control: transparent, or its own foreground).
    function brushOr(key: string, fallback: color): color {
        return key === "" ? fallback : ThemeRegistry.brushIn(key, ThemeRegistry.variant)
    }
    /// A text of the current variant (asset addresses such as "Brand.Mark").
    function text(key: string): string {
        return ThemeRegistry.textIn(key, ThemeRegistry.variant)
    }
    /// A number: font size, length or corner radius (the same in both variants).
    function number(key: string): real {
        return ThemeRegistry.numberOf(key)
    }
    /// The installed font family of a font key ("Ladder.NumFont").
    function font(key: string): string {
        return ThemeRegistry.fontOf(key)
    }
    /// A thickness as { left, top, right, bottom }.
    function thickness(key: string): var {
        return ThemeRegistry.thicknessOf(key)
    }
}
