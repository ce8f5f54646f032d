// The icon button looks, one table per kind: where several rules match, the later one wins.
#include <gtest/gtest.h>

#include "themes/buttons/IconButtonLook.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// States and classes by letter: h hovered, p pressed, d disabled, c checked; D danger,
// G good, S square.
struct LookCase {
    // The letters are looked up by contains, so their order is free but their case matters: "d" is
    // disabled and "D" is danger.
    const char* flags;
    const char* background; // "" transparent
    const char* foreground; // "" the control's own colour
    double opacity;
    bool handCursor;
    double radius;
    // The default lets a row leave the underline out and still be checked for having none.
    const char* underline = "";
};

// Runs every row through iconButtonLook and compares all six parts of the look, so a row also
// proves what must stay unchanged. The trace names the failing row by its letters.
void expectTable(IconButtonKind kind, std::initializer_list<LookCase> cases)
{
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.flags);
        const QString f = QString::fromLatin1(c.flags);
        // Filled by position: danger, good, square here, then hovered, pressed, disabled, checked
        // below. Reordering either struct's fields would silently change what the letters mean.
        const IconButtonClasses classes{f.contains(u'D'), f.contains(u'G'), f.contains(u'S')};
        const ControlStates states{f.contains(u'h'), f.contains(u'p'), f.contains(u'd'),
                                   f.contains(u'c')};
        const IconButtonLook look = iconButtonLook(kind, classes, states);
        // Colours are compared as token names, not resolved values, so these tables hold for both
        // variants.
        EXPECT_EQ(look.background, QString::fromLatin1(c.background));
        EXPECT_EQ(look.foreground, QString::fromLatin1(c.foreground));
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
        EXPECT_EQ(look.handCursor, c.handCursor);
        EXPECT_DOUBLE_EQ(look.radius, c.radius);
        EXPECT_EQ(look.underline, QString::fromLatin1(c.underline));
    }
}

// Danger needs the pointer over the button: "Dp" still gets the ordinary pressed fill, while in
// "Dhp" the danger fill replaces it. Hover alone changes the foreground and adds no fill.
TEST(IconButtonLookTest, ButtonIsRedOnlyWithDangerUnderThePointer)
{
    expectTable(IconButtonKind::Button,
                {
                    {"", "", "", 1, true, 4},
                    {"h", "", "Icon.On", 1, true, 4},
                    {"hp", "SemiColorFill1", "Icon.On", 1, true, 4},
                    {"d", "", "", 0.4, false, 4},
                    {"D", "", "", 1, true, 4}, // never red at rest
                    {"Dp", "SemiColorFill1", "Icon.On", 1, true, 4},
                    {"Dh", "Ladder.CancelBg", "SemiColorWhite", 1, true, 4},
                    {"Dhp", "Ladder.CancelBg", "SemiColorWhite", 1, true, 4},
                    {"S", "", "", 1, true, 0},
                    {"SDh", "Ladder.CancelBg", "SemiColorWhite", 1, true, 0},
                    {"c", "", "", 1, true, 4}, // a button has no checked look
                });
}

// Each part of the look is settled separately. In "Ghpc" the pressed rule gives the fill and the
// good rule the foreground; in "dc" checked lifts the opacity from 0.35 to 1, but the hand cursor
// stays off.
TEST(IconButtonLookTest, ToggleCheckedWinsOverDisabledAndGoodOverOn)
{
    expectTable(IconButtonKind::Toggle,
                {
                    {"", "", "", 0.65, true, 4},
                    {"h", "SemiColorFill1", "", 1, true, 4},
                    {"hp", "SemiColorFill2", "Icon.On", 1, true, 4},
                    {"c", "", "Icon.On", 1, true, 4},
                    {"Gc", "", "Icon.Good", 1, true, 4},
                    {"Ghpc", "SemiColorFill2", "Icon.Good", 1, true, 4},
                    {"G", "", "", 0.65, true, 4},
                    {"d", "", "", 0.35, false, 4},
                    {"dc", "", "Icon.On", 1, false, 4},
                    {"Gdc", "", "Icon.Good", 1, false, 4},
                    {"S", "", "", 0.65, true, 0},
                    {"D", "", "", 0.65, true, 4}, // no danger look on a toggle
                });
}

// Checked brings its own fill here, so "hpc" ends on SemiColorFill1, where a toggle keeps the
// pressed SemiColorFill2. Pressing without hovering changes fill and foreground but leaves the
// opacity at 0.65.
TEST(IconButtonLookTest, RadioCheckedFillsAndKeepsFullOpacityWhenDisabled)
{
    expectTable(IconButtonKind::Radio,
                {
                    {"", "", "", 0.65, true, 4},
                    {"h", "SemiColorFill1", "", 1, true, 4},
                    {"p", "SemiColorFill2", "Icon.On", 0.65, true, 4},
                    {"c", "SemiColorFill1", "Icon.On", 1, true, 4},
                    {"hc", "SemiColorFill1", "Icon.On", 1, true, 4},
                    {"hpc", "SemiColorFill1", "Icon.On", 1, true, 4}, // checked is declared last
                    {"d", "", "", 0.35, false, 4},
                    {"dc", "SemiColorFill1", "Icon.On", 1, false, 4},
                    {"Sc", "SemiColorFill1", "Icon.On", 1, true, 4}, // square rounds nothing off
                    {"Gc", "SemiColorFill1", "Icon.On", 1, true, 4},
                });
}

TEST(IconButtonLookTest, PanelTabChangesOnlyItsOpacityAndDisabledWinsLast)
{
    expectTable(IconButtonKind::PanelTab, {
                                              {"", "", "", 0.65, true, 0},
                                              {"h", "", "", 1, true, 0},
                                              {"hp", "", "", 1, true, 0},
                                              {"c", "", "", 1, true, 0},
                                              {"d", "", "", 0.35, false, 0},
                                              {"dc", "", "", 0.35, false, 0},
                                              {"Sc", "", "", 1, true, 0},
                                          });
}

// Opacity and cursor are the same in every row, the disabled one included. Checked beats hovered,
// so "hc" equals "c", and only checked rows have an underline.
TEST(IconButtonLookTest, StockTabUnderlinedAndInTheWarningColourOnlyWhenChecked)
{
    expectTable(IconButtonKind::StockTab,
                {
                    {"", "", "SemiColorText2", 1, true, 0},
                    {"h", "", "SemiColorText0", 1, true, 0},
                    {"c", "SemiColorFill0", "SemiColorWarning", 1, true, 0, "SemiColorWarning"},
                    {"hc", "SemiColorFill0", "SemiColorWarning", 1, true, 0, "SemiColorWarning"},
                    {"S", "", "SemiColorText2", 1, true, 0},
                    {"d", "", "SemiColorText2", 1, true, 0},
                });
}

TEST(IconButtonLookTest, ClassesAreReadByNameAndUnknownOnesIgnored)
{
    // "tab" is not among the known names and is passed over without harm to the others. "Good"
    // differs from the class only in its capital and therefore does not set it.
    const IconButtonClasses c =
        IconButtonClasses::fromNames({u"square"_s, u"danger"_s, u"tab"_s, u"Good"_s});
    EXPECT_TRUE(c.danger);
    EXPECT_TRUE(c.square);
    EXPECT_FALSE(c.good); // class names are exact
}

} // namespace
} // namespace vexlane
