/*
 * Gives QML access to the look functions and to the theme's colours. The look methods pass their
 * arguments straight on and keep no state, so a binding is evaluated again only when an argument
 * it reads changes; the keys in a look become colours through brush().
 */
#include "themes/docks/DockStyle.h"

#include "themes/ThemeRegistry.h"

namespace vexlane {

DockStyle::DockStyle(QObject* parent) : QObject(parent) {}

ToolChromeLook DockStyle::toolChrome(bool active, bool pinned, bool tabbed) const
{
    return toolChromeLook(active, pinned, tabbed);
}

ChromeButtonLook DockStyle::chromeButton(DockChromeButton button, bool hovered, bool pressed) const
{
    return chromeButtonLook(button, hovered, pressed);
}

DocumentPanelLook DockStyle::documentPanel(bool active) const
{
    return documentPanelLook(active);
}

DockTabLook DockStyle::documentTab(bool selected, bool panelActive, bool hovered) const
{
    return documentTabLook(selected, panelActive, hovered);
}

DockTabLook DockStyle::toolTab(bool selected, bool panelActive, bool hovered) const
{
    return toolTabLook(selected, panelActive, hovered);
}

ToolTabStripLook DockStyle::toolTabStrip(bool panelActive) const
{
    return toolTabStripLook(panelActive);
}

DockTabLook DockStyle::pinnedTab(DockEdge edge, bool hovered) const
{
    return pinnedTabLook(edge, hovered);
}

DockSplitterLook DockStyle::splitter() const
{
    return dockSplitterLook();
}

QColor DockStyle::brush(const QString& key, ThemeVariant variant) const
{
    // Looks use an empty key on purpose for no colour, so it is answered here and never reaches
    // the registry as an unknown key.
    if (key.isEmpty())
        return Qt::transparent;
    return ThemeRegistry::instance().brushIn(key, variant);
}

} // namespace vexlane
