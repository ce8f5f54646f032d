/*
 * Decides how each part of the docking controls looks in a given state. Each function fills a
 * fresh value from its arguments alone, with no shared state, so the same state gives the same
 * look. Colours and icons are named by key and not resolved here. Fields a function does not set
 * keep their defaults, which for a colour key means no colour. The panel frame, its selected tab
 * and the tool tab strip share frameBorder(), so they change colour together when the panel
 * becomes active.
 */
#include "themes/docks/DockLook.h"

namespace vexlane {

namespace {

using namespace Qt::StringLiterals;

// The panel frame: the theme kit's fill colour, the accent's fourth step while active.
QString frameBorder(bool active)
{
    return active ? u"Accent.Ramp4"_s : u"SemiColorFill2"_s;
}

QString chromeInk(bool active)
{
    return active ? u"SemiColorText0"_s : u"SemiColorText2"_s;
}

} // namespace

ToolChromeLook toolChromeLook(bool active, bool pinned, bool tabbed)
{
    ToolChromeLook look;
    look.border = frameBorder(active);
    look.headerBackground = u"Docks.HeaderBackground"_s;
    look.headerBorder = {1, 1, 1, 0};
    look.headerCorners = {4, 4, 0, 0};
    look.titleForeground = u"DockThemeForegroundBrush"_s;
    look.iconStroke = chromeInk(active);
    look.iconStrokeThickness = 1;
    // A pinned tool shows its pin hollow, whether active or not.
    look.pinFill = pinned ? QString() : chromeInk(active);
    look.pinStrokeThickness = 0.75;
    look.pinGeometry = pinned ? u"DockIconPinnedGeometry"_s : u"DockIconPinGeometry"_s;
    look.bodyBackground = u"WindowDefaultBackground"_s;
    // Sides are in the order left, top, right, bottom. The top stays 0 in both cases because the
    // title bar lies there.
    look.bodyBorder = tabbed ? DockEdges{1, 0, 1, 0} : DockEdges{1, 0, 1, 1};
    look.bodyCorners = tabbed ? DockCorners{} : DockCorners{0, 0, 4, 4};
    look.menuButtonVisible = false;
    look.hasToolMenu = false;
    return look;
}

ChromeButtonLook chromeButtonLook(DockChromeButton button, bool hovered, bool pressed)
{
    ChromeButtonLook look;
    // The padding leaves 18 - 4 - 4 = 10 each way for the icon.
    look.width = 18;
    look.height = 18;
    look.padding = {4, 4, 4, 4};
    look.radius = 3;
    // Pressed is tested first, since a pressed button is usually hovered as well.
    look.background = pressed   ? u"DockChromeButtonPressedBackgroundBrush"_s
                      : hovered ? u"DockChromeButtonHoverBackgroundBrush"_s
                                : QString();
    switch (button) {
    case DockChromeButton::Pin:
        // Only wider: the height stays that of the other buttons.
        look.width = 22;
        // Leaves 22 - 6 - 6 = 10 across and 18 - 5 - 5 = 8 down for the pin.
        look.padding = {6, 5, 6, 5};
        look.geometry = u"DockIconPinGeometry"_s;
        break;
    case DockChromeButton::Close:
        look.geometry = u"DockToolIconCloseGeometry"_s;
        break;
    case DockChromeButton::Menu:
        look.geometry = u"DockIconMenuGeometry"_s;
        look.visible = false;
        break;
    case DockChromeButton::Float:
        look.geometry = u"DockIconFloatGeometry"_s;
        break;
    }
    return look;
}

DocumentPanelLook documentPanelLook(bool active)
{
    DocumentPanelLook look;
    look.border = frameBorder(active);
    look.borderThickness = {1, 1, 1, 1};
    look.corners = {0, 4, 4, 4};
    // This overlap and the tabStripZ below belong together: the frame moves up by 1, and the
    // raised strip keeps the tabs on top of it.
    look.margin = {0, -1, 0, 0};
    look.background = u"WindowDefaultBackground"_s;
    look.tabStripZ = 1;
    return look;
}

DockTabLook documentTabLook(bool selected, bool panelActive, bool hovered)
{
    DockTabLook look;
    look.corners = {4, 4, 0, 0};
    // The same in every state, so selecting a tab does not shift its text; without a border key
    // the sides are just not coloured.
    look.borderThickness = {1, 1, 1, 0};
    look.margin = {0, 0, 2, 0};
    look.padding = {10, 4, 4, 4};
    look.closeHoverBackground = u"DockTabCloseHoverBackgroundBrush"_s;
    // Selected wins over hovered: a selected tab looks the same under the pointer. Only this
    // branch sets an indicator.
    if (selected) {
        look.background = u"Docks.HeaderBackground"_s;
        look.border = frameBorder(panelActive);
        look.foreground = panelActive ? u"SemiColorText0"_s : u"SemiColorText1"_s;
        look.closeForeground = u"DockDocumentTabCloseSelectedForegroundBrush"_s;
        look.indicator = u"DockTabActiveIndicatorBrush"_s;
    } else if (hovered) {
        look.background = u"DockTabHoverBackgroundBrush"_s;
        look.foreground = u"DockDocumentTabPointerOverForegroundBrush"_s;
        look.closeForeground = u"DockDocumentTabClosePointerOverForegroundBrush"_s;
    } else {
        look.foreground = u"DockTabForegroundBrush"_s;
        look.closeForeground = u"DockTabForegroundBrush"_s;
    }
    return look;
}

DockTabLook toolTabLook(bool selected, bool panelActive, bool hovered)
{
    DockTabLook look;
    // Unselected tabs keep the sides of the border, uncoloured, so that text stays put.
    look.borderThickness = {1, 0, 1, 1};
    look.padding = {8, 3, 8, 4};
    look.foreground = u"DockTabForegroundBrush"_s;
    // Hovering an unselected tab changes its ground only; the text keeps the colour set above.
    if (selected) {
        look.background = u"WindowDefaultBackground"_s;
        look.border = frameBorder(panelActive);
        look.corners = {0, 0, 4, 4};
        look.foreground = u"DockTabSelectedForegroundBrush"_s;
    } else if (hovered) {
        look.background = u"DockTabHoverBackgroundBrush"_s;
    }
    return look;
}

ToolTabStripLook toolTabStripLook(bool panelActive)
{
    // Filled in member order: the colour key, then a line of 1 along the top only.
    return {frameBorder(panelActive), {0, 1, 0, 0}};
}

DockTabLook pinnedTabLook(DockEdge edge, bool hovered)
{
    DockTabLook look;
    look.margin = {0, 0, 10, 0};
    // The line runs along the tab's top; along its bottom for the bottom edge. A tab on
    // the right edge is turned a quarter clockwise, which puts its line against the edge.
    look.borderThickness = edge == DockEdge::Bottom ? DockEdges{0, 0, 0, 3} : DockEdges{0, 3, 0, 0};
    // Unlike the other tabs, a pinned one shows its line in both states; hovering only switches
    // the keys of line and text.
    look.border = hovered ? u"SemiColorText1"_s : u"SemiColorText3"_s;
    look.rotation = edge == DockEdge::Right ? 90 : 0;
    look.padding = {2, 3, 2, 2};
    look.foreground = hovered ? u"SemiColorText0"_s : u"SemiColorText2"_s;
    look.fontWeight = 400;
    return look;
}

DockSplitterLook dockSplitterLook()
{
    // The thickness is 6, and the empty key leaves the bar without a colour of its own.
    return {6, QString()};
}

} // namespace vexlane
