/*
 * Makes the docking controls' brush keys resolve to entries of the program's own theme. map()
 * holds the fixed pairs of keys; apply() looks up the theme key of each pair and installs what it
 * finds under the docking key, one variant at a time. The registry must already hold the theme's
 * entries by then, since a key that is not found is skipped and not tried again until the next
 * call.
 */
#include "themes/docks/DockBrushes.h"

#include <vector>

#include "themes/ThemeRegistry.h"

namespace vexlane {

const std::array<DockBrushes::Mapping, 40>& DockBrushes::map()
{
    // The size is written here and in the return type, and must equal the number of rows. Too many
    // rows do not compile, but too few do, and leave null key pointers at the end. Several docking
    // keys may share one theme key; the table is static, so the returned reference stays valid.
    static constexpr std::array<Mapping, 40> kMap{{
        {u"DockThemeBackgroundBrush", u"WindowDefaultBackground"},
        {u"DockThemeControlBackgroundBrush", u"SemiColorBackground2"},
        {u"DockThemeBorderLowBrush", u"SemiColorBorder"},
        {u"DockThemeForegroundBrush", u"SemiColorText1"},
        {u"DockThemeAccentBrush", u"Accent.Primary"},
        {u"DockApplicationAccentBrushLow", u"SemiColorFill1"},
        {u"DockApplicationAccentBrushMed", u"SemiColorFill0"},
        {u"DockApplicationAccentBrushHigh", u"SemiColorFill2"},
        {u"DockApplicationAccentBrushIndicator", u"Accent.Primary"},
        {u"DockApplicationAccentForegroundBrush", u"SemiColorText0"},
        {u"DockSurfaceWorkbenchBrush", u"Card.Background"},
        {u"DockSurfaceSidebarBrush", u"WindowDefaultBackground"},
        {u"DockSurfacePanelBrush", u"WindowDefaultBackground"},
        {u"DockSurfaceEditorBrush", u"WindowDefaultBackground"},
        {u"DockSurfaceHeaderBrush", u"Card.Background"},
        {u"DockSurfaceHeaderActiveBrush", u"Card.Background"},
        {u"DockBorderSubtleBrush", u"SemiColorBorder"},
        {u"DockBorderStrongBrush", u"SemiColorBorder"},
        {u"DockSeparatorBrush", u"SemiColorBorder"},
        {u"DockDocumentContentBorderBrush", u"SemiColorBorder"},
        {u"DockSplitterIdleBrush", u"Card.Background"},
        {u"DockSplitterHoverBrush", u"Accent.Primary"},
        {u"DockSplitterDragBrush", u"Accent.Active"},
        {u"DockTabHoverBackgroundBrush", u"SemiColorFill0"},
        {u"DockTabActiveBackgroundBrush", u"SemiColorFill1"},
        {u"DockTabForegroundBrush", u"SemiColorText1"},
        {u"DockTabSelectedForegroundBrush", u"SemiColorText0"},
        {u"DockTabActiveForegroundBrush", u"SemiColorText0"},
        {u"DockTabCloseHoverBackgroundBrush", u"SemiColorFill2"},
        {u"DockDocumentTabSelectedForegroundBrush", u"SemiColorText0"},
        {u"DockDocumentTabPointerOverForegroundBrush", u"SemiColorText0"},
        {u"DockDocumentTabCloseSelectedForegroundBrush", u"SemiColorText0"},
        {u"DockDocumentTabClosePointerOverForegroundBrush", u"SemiColorText0"},
        {u"DockTargetIndicatorBrush", u"Accent.Primary"},
        {u"DockChromeButtonHoverBackgroundBrush", u"SemiColorFill0"},
        {u"DockChromeButtonPressedBackgroundBrush", u"SemiColorFill1"},
        {u"DockChromeButtonDangerHoverBrush", u"SemiColorDanger"},
        {u"DockToolChromeIconBrush", u"SemiColorText2"},
        {u"DockChromeButtonForegroundBrush", u"SemiColorText2"},
        {u"DockWindowChromeForegroundBrush", u"SemiColorText1"},
    }};
    return kMap;
}

void DockBrushes::apply(ThemeRegistry& registry)
{
    for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        // Drop what an earlier call set first, so that every theme key is read from the
        // program's dictionaries.
        registry.setRootSlots(variant, {});
        // Built afresh for each variant, because the same theme key can lead to a different entry
        // in Light and in Dark. The room reserved is the upper limit, reached when every theme key
        // is found.
        std::vector<ThemeSlot> slots;
        slots.reserve(map().size());
        for (const Mapping& m : map()) {
            const ThemeEntry* entry = registry.find(QStringView(m.themeKey), variant);
            if (entry)
                slots.push_back({QString::fromUtf16(m.dockKey), entry, true});
        }
        // The list goes in as a whole after the last look-up, so no look-up in this loop can meet
        // a docking key set by the same pass.
        registry.setRootSlots(variant, std::move(slots));
    }
}

} // namespace vexlane
