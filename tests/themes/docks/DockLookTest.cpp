// Looks of the docking controls by state: which colour key, size and shape each state gives,
// and the colours those keys have in each variant.
#include <gtest/gtest.h>

#include "themes/ThemeRegistry.h"
#include "themes/docks/DockLook.h"

namespace vexlane {

// Lets GoogleTest print the four sides when a comparison fails. It is found through the namespace
// of its argument, so it has to stand in vexlane beside the type and not in the unnamed namespace
// below. The order is that of the braced values in the tests: {1,1,1,0} has no bottom edge.
void PrintTo(const DockEdges& e, std::ostream* os)
{
    *os << '{' << e.left << ',' << e.top << ',' << e.right << ',' << e.bottom << '}';
}

// Runs clockwise from the top left, so {4,4,0,0} is round at the top and square at the bottom, and
// {0,0,4,4} the reverse.
void PrintTo(const DockCorners& c, std::ostream* os)
{
    *os << '{' << c.topLeft << ',' << c.topRight << ',' << c.bottomRight << ',' << c.bottomLeft
        << '}';
}

namespace {

using namespace Qt::StringLiterals;
using enum ThemeVariant;

// Turns a colour key from a look into the colour it has in one variant, without switching the
// process-wide registry. Magenta is the fallback because no expected value here equals it, so an
// unknown key shows up as a failed comparison.
QRgb argb(const QString& key, ThemeVariant variant)
{
    return ThemeRegistry::instance().color(key, variant, Qt::magenta).rgba();
}

// Runs the four combinations of active and pinned, both with and without tabs. Active decides the
// border and icon keys, pinned the shape and whether the pin is filled; an unpinned pin is filled
// with the icon's own key.
TEST(DockLookTest, ToolChromeFollowsActiveAndPinned)
{
    struct Case {
        bool active;
        bool pinned;
        const char* border;
        const char* icon;
        const char* pinFill; // "": outline only
        const char* pinGeometry;
    };
    const Case cases[] = {
        {false, false, "SemiColorFill2", "SemiColorText2", "SemiColorText2", "DockIconPinGeometry"},
        {true, false, "Accent.Ramp4", "SemiColorText0", "SemiColorText0", "DockIconPinGeometry"},
        // Pinned clears the fill, also while active.
        {true, true, "Accent.Ramp4", "SemiColorText0", "", "DockIconPinnedGeometry"},
        {false, true, "SemiColorFill2", "SemiColorText2", "", "DockIconPinnedGeometry"},
    };
    for (const Case& c : cases) {
        // The values checked here must be the same with and without tabs. What does depend on
        // tabs, the body's border and corners, has its own test below.
        for (bool tabbed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "active " << c.active << " pinned " << c.pinned
                                            << " tabbed " << tabbed);
            const ToolChromeLook look = toolChromeLook(c.active, c.pinned, tabbed);
            EXPECT_EQ(look.border, QString::fromLatin1(c.border));
            EXPECT_EQ(look.iconStroke, QString::fromLatin1(c.icon));
            EXPECT_EQ(look.pinFill, QString::fromLatin1(c.pinFill));
            EXPECT_EQ(look.pinGeometry, QString::fromLatin1(c.pinGeometry));
            EXPECT_EQ(look.iconStrokeThickness, 1);
            // 0.75 has an exact binary form, so it can be compared with EXPECT_EQ without a
            // tolerance.
            EXPECT_EQ(look.pinStrokeThickness, 0.75);
            EXPECT_EQ(look.headerBackground, u"Docks.HeaderBackground"_s);
            // The parentheses around the braced value are needed: without them the macro would
            // take its commas as separators between arguments.
            EXPECT_EQ(look.headerBorder, (DockEdges{1, 1, 1, 0}));
            EXPECT_EQ(look.headerCorners, (DockCorners{4, 4, 0, 0}));
            EXPECT_TRUE(look.gripBackground.isEmpty());
            EXPECT_EQ(look.bodyBackground, u"WindowDefaultBackground"_s);
            EXPECT_FALSE(look.menuButtonVisible);
            EXPECT_FALSE(look.hasToolMenu);
        }
    }
}

TEST(DockLookTest, ToolBodyIsClosedByItsTabsOrByItself)
{
    const ToolChromeLook tabbed = toolChromeLook(false, false, true);
    // With tabs the body has no bottom edge and square corners, since the tabs hang below it and
    // bring the closing edge themselves.
    EXPECT_EQ(tabbed.bodyBorder, (DockEdges{1, 0, 1, 0}));
    EXPECT_EQ(tabbed.bodyCorners, (DockCorners{0, 0, 0, 0}));
    const ToolChromeLook alone = toolChromeLook(false, false, false);
    // Without tabs nothing follows the body, so it draws its own bottom edge and rounds the two
    // bottom corners by 4.
    EXPECT_EQ(alone.bodyBorder, (DockEdges{1, 0, 1, 1}));
    EXPECT_EQ(alone.bodyCorners, (DockCorners{0, 0, 4, 4}));
}

// Joins the two halves: the key comes from the look, the colour from the registry. An active
// border, for example, gives Accent.Ramp4, which is 0xFFF5A24C in Light and 0xFF8F5B14 in Dark.
TEST(DockLookTest, TitleBarAndFrameColoursPerVariant)
{
    const ToolChromeLook inactive = toolChromeLook(false, false, false);
    const ToolChromeLook active = toolChromeLook(true, false, false);
    EXPECT_EQ(argb(inactive.headerBackground, Dark), 0xFF151519u);
    EXPECT_EQ(argb(inactive.headerBackground, Light), 0xFFDDE0E6u);
    EXPECT_EQ(argb(active.border, Light), 0xFFF5A24Cu);
    EXPECT_EQ(argb(active.border, Dark), 0xFF8F5B14u);
    // The inactive border is see-through: alpha 0x29 is 41 of 255, about 16 percent, and 0x2E in
    // Dark is 46, about 18 percent. What reaches the screen therefore depends on the ground behind
    // it.
    EXPECT_EQ(argb(inactive.border, Light), 0x292E3238u);
    EXPECT_EQ(argb(inactive.border, Dark), 0x2EFFFFFFu);
    EXPECT_EQ(argb(active.iconStroke, Light), 0xFF1C1F23u);
    EXPECT_EQ(argb(inactive.iconStroke, Light), 0xFF6B707Au);
}

TEST(DockLookTest, ChromeButtonsAreCompactAndThePinOnlyWider)
{
    struct Case {
        DockChromeButton button;
        qreal width;
        qreal height;
        DockEdges padding;
        const char* geometry;
        bool visible;
    };
    // The padding leaves the pin 22 - 6 - 6 = 10 by 18 - 5 - 5 = 8 for its shape, and the other
    // buttons 18 - 4 - 4 = 10 each way. The menu button has a full look but is not visible, in
    // keeping with menuButtonVisible being false in the tool chrome.
    const Case cases[] = {
        {DockChromeButton::Pin, 22, 18, {6, 5, 6, 5}, "DockIconPinGeometry", true},
        {DockChromeButton::Close, 18, 18, {4, 4, 4, 4}, "DockToolIconCloseGeometry", true},
        {DockChromeButton::Menu, 18, 18, {4, 4, 4, 4}, "DockIconMenuGeometry", false},
        {DockChromeButton::Float, 18, 18, {4, 4, 4, 4}, "DockIconFloatGeometry", true},
    };
    for (const Case& c : cases) {
        // A scoped enum cannot be streamed into the trace, so a failure shows the button's number.
        SCOPED_TRACE(static_cast<int>(c.button));
        const ChromeButtonLook look = chromeButtonLook(c.button, false, false);
        EXPECT_EQ(look.width, c.width);
        EXPECT_EQ(look.height, c.height);
        EXPECT_EQ(look.padding, c.padding);
        EXPECT_EQ(look.radius, 3);
        EXPECT_EQ(look.geometry, QString::fromLatin1(c.geometry));
        EXPECT_EQ(look.visible, c.visible);
        EXPECT_TRUE(look.background.isEmpty());
        // Setting the first flag must give the button a background. Which key it is stays open
        // here; the test asks only that there is one.
        EXPECT_FALSE(chromeButtonLook(c.button, true, false).background.isEmpty());
    }
}

TEST(DockLookTest, DocumentTabsBySelectionAndPanelState)
{
    struct Case {
        bool selected;
        bool panelActive;
        const char* background; // "": transparent
        const char* border;
        const char* foreground;
    };
    // An unselected tab has the same keys whether its panel is active or not. Only a selected tab
    // changes, and then in border and text, not in background.
    const Case cases[] = {
        {true, false, "Docks.HeaderBackground", "SemiColorFill2", "SemiColorText1"},
        {true, true, "Docks.HeaderBackground", "Accent.Ramp4", "SemiColorText0"},
        {false, false, "", "", "DockTabForegroundBrush"},
        {false, true, "", "", "DockTabForegroundBrush"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "selected " << c.selected << " active " << c.panelActive);
        const DockTabLook look = documentTabLook(c.selected, c.panelActive, false);
        EXPECT_EQ(look.background, QString::fromLatin1(c.background));
        EXPECT_EQ(look.border, QString::fromLatin1(c.border));
        EXPECT_EQ(look.foreground, QString::fromLatin1(c.foreground));
        EXPECT_EQ(look.corners, (DockCorners{4, 4, 0, 0}));
        // A document tab is open at the bottom, where the panel follows, and the right margin of 2
        // sets it apart from the next tab.
        EXPECT_EQ(look.borderThickness, (DockEdges{1, 1, 1, 0}));
        EXPECT_EQ(look.margin, (DockEdges{0, 0, 2, 0}));
        EXPECT_FALSE(look.hasContextMenu);
    }
    // Hovering does not override a selected tab's colours.
    const DockTabLook hoveredSelected = documentTabLook(true, false, true);
    // These are the keys of the first case above, selected in an inactive panel without hovering.
    EXPECT_EQ(hoveredSelected.foreground, u"SemiColorText1"_s);
    EXPECT_EQ(hoveredSelected.background, u"Docks.HeaderBackground"_s);
}

TEST(DockLookTest, ToolTabsStripAndDocumentFrameTakeTheAccentWhileActive)
{
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        // The one frame key that the selected tool tab, the strip and the document panel must
        // share, so that their lines change colour together.
        const QString frame = active ? u"Accent.Ramp4"_s : u"SemiColorFill2"_s;

        const DockTabLook selected = toolTabLook(true, active, false);
        EXPECT_EQ(selected.background, u"WindowDefaultBackground"_s);
        EXPECT_EQ(selected.border, frame);
        // The mirror image of a document tab: open at the top, where the body lies, and rounded at
        // the bottom.
        EXPECT_EQ(selected.borderThickness, (DockEdges{1, 0, 1, 1}));
        EXPECT_EQ(selected.corners, (DockCorners{0, 0, 4, 4}));
        EXPECT_TRUE(toolTabLook(false, active, false).border.isEmpty());

        const ToolTabStripLook strip = toolTabStripLook(active);
        EXPECT_EQ(strip.fillBorder, frame);

        const DocumentPanelLook panel = documentPanelLook(active);
        EXPECT_EQ(panel.border, frame);
        EXPECT_EQ(panel.borderThickness, (DockEdges{1, 1, 1, 1}));
        // The top left corner is square because the first document tab stands on it; the other
        // three are round.
        EXPECT_EQ(panel.corners, (DockCorners{0, 4, 4, 4}));
        // The negative top margin pulls the panel up by 1, the thickness of its border, so that it
        // overlaps the tab strip. The strip's z above 0, checked below, has it drawn over the
        // panel there.
        EXPECT_EQ(panel.margin, (DockEdges{0, -1, 0, 0}));
        EXPECT_EQ(panel.background, u"WindowDefaultBackground"_s);
        EXPECT_TRUE(panel.tabStripBackground.isEmpty());
        EXPECT_GT(panel.tabStripZ, 0);
    }
}

TEST(DockLookTest, PinnedTabLineAndTurnByEdge)
{
    struct Case {
        DockEdge edge;
        DockEdges line;
        qreal rotation;
    };
    // Bottom has its line of 3 below the text, the other edges above it. For Right the whole tab
    // is also turned by 90 degrees clockwise, which brings the line from the top to the right
    // side.
    const Case cases[] = {
        {DockEdge::Bottom, {0, 0, 0, 3}, 0},
        {DockEdge::Right, {0, 3, 0, 0}, 90},
        {DockEdge::Left, {0, 3, 0, 0}, 0},
        {DockEdge::Top, {0, 3, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        const DockTabLook idle = pinnedTabLook(c.edge, false);
        EXPECT_EQ(idle.borderThickness, c.line);
        EXPECT_EQ(idle.rotation, c.rotation);
        EXPECT_EQ(idle.margin, (DockEdges{0, 0, 10, 0}));
        EXPECT_EQ(idle.padding, (DockEdges{2, 3, 2, 2}));
        EXPECT_EQ(idle.border, u"SemiColorText3"_s);
        EXPECT_EQ(idle.foreground, u"SemiColorText2"_s);
        EXPECT_EQ(idle.fontWeight, 400);
        EXPECT_TRUE(idle.background.isEmpty());
        EXPECT_FALSE(idle.hasContextMenu);

        // Hovering moves the line and the text to other keys but must leave the line's thickness
        // alone, so the tab keeps its size under the pointer.
        const DockTabLook hovered = pinnedTabLook(c.edge, true);
        EXPECT_EQ(hovered.border, u"SemiColorText1"_s);
        EXPECT_EQ(hovered.foreground, u"SemiColorText0"_s);
        EXPECT_TRUE(hovered.background.isEmpty());
        EXPECT_EQ(hovered.borderThickness, c.line);
    }
}

// The splitter takes up room without painting anything, so its look is no more than a width and an
// empty background key.
TEST(DockLookTest, SplitterIsSixWideAndTransparent)
{
    const DockSplitterLook look = dockSplitterLook();
    EXPECT_EQ(look.thickness, 6);
    EXPECT_TRUE(look.background.isEmpty());
}

} // namespace
} // namespace vexlane
