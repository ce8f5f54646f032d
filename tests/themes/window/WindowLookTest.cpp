// The window and login looks: which colour, alignment and blur each control gets where.
#include <gtest/gtest.h>

#include "themes/window/WindowLook.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Each row calls its look function while the table is being built, so the loop further down only
// compares results. A crash inside one of those functions would therefore happen before any row
// name is traced.
TEST(WindowLookTest, ColourKeysFollowClassesStatesAndPlace)
{
    struct ColourCase {
        const char* name;
        QString actual;
        const char* expected; // "" keeps the control's own colour
    };
    // Neighbouring rows change one input at a time to show which conditions must combine. For
    // example, a selected tree row yields no key until it is also hovered, and "ok" yields
    // SemiColorSuccess only with the second argument true.
    const ColourCase cases[] = {
        {"TabChecked", tabIconColour(true), "SemiColorWarning"},
        {"TabUnchecked", tabIconColour(false), ""},
        {"TelegramHovered", brandIconColour({u"telegram"_s}, true), "Brand.Telegram"},
        {"DiscordHovered", brandIconColour({u"discord"_s}, true), "Brand.Discord"},
        {"TelegramAtRest", brandIconColour({u"telegram"_s}, false), ""},
        {"NoBrandHovered", brandIconColour({u"danger"_s}, true), ""},
        {"TreeSelected", treeRowBackground(true, false), ""},
        {"TreeSelectedHovered", treeRowBackground(true, true), "SemiColorBackground3"},
        {"TreeIdle", treeRowBackground(false, false), ""},
        {"SplitterAtRest", statsSplitterBackground(false), ""},
        {"SplitterHovered", statsSplitterBackground(true), "SemiColorPrimary"},
        {"OkInCard", statusIconColour({u"ok"_s}, true), "SemiColorSuccess"},
        {"BadInCard", statusIconColour({u"bad"_s}, true), "SemiColorDanger"},
        {"PlainInCard", statusIconColour({}, true), ""},
        {"OkOutsideCards", statusIconColour({u"ok"_s}, false), ""},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt treats a null and an empty QString as equal, so a function may return either one to
        // satisfy a "" row.
        EXPECT_EQ(c.actual, QString::fromLatin1(c.expected));
    }
}

TEST(WindowLookTest, StatisticsTextsAreStyledOnlyInsideTheStatisticsWindow)
{
    struct TextCase {
        const char* name;
        QStringList classes;
        bool inside;
        StatsTextLook expected;
    };
    // QStringList equality depends on order, so the fallback fonts must come back in exactly this
    // sequence.
    const QStringList numFonts{u"Consolas"_s, u"Menlo"_s, u"monospace"_s};
    // CellNum checks that classes add up: the small font size and the 6, 2, 6, 2 values match the
    // Cell row, while the second-last flag and the font list match Num. Rows expecting {} require
    // a value-initialised look, which covers both known classes used outside the window and an
    // empty class list inside it.
    const TextCase cases[] = {
        {"Head", {u"head"_s}, true, {true, u"FontSizeSmall"_s, 6, 4, 6, 4, true, false, {}, {}}},
        {"Cell", {u"cell"_s}, true, {false, u"FontSizeSmall"_s, 6, 2, 6, 2, true, false, {}, {}}},
        {"Num", {u"num"_s}, true, {false, {}, 0, 0, 0, 0, false, true, numFonts, {}}},
        {"CellNum",
         {u"cell"_s, u"num"_s},
         true,
         {false, u"FontSizeSmall"_s, 6, 2, 6, 2, true, true, numFonts, {}}},
        {"Section", {u"section"_s}, true, {true, {}, 4, 8, 4, 4, false, false, {}, {}}},
        {"NumOutside", {u"num"_s}, false, {}},
        {"HeadOutside", {u"head"_s}, false, {}},
        {"NoClass", {}, true, {}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StatsTextLook look = statsTextLook(c.classes, c.inside);
        // The whole struct is compared at once through its equality operator, so the traced row
        // name is what identifies the failing case.
        EXPECT_EQ(look, c.expected);
    }
}

TEST(WindowLookTest, AHiddenTextBoxIsBlurredOnlyWhileHiddenInThePredictionCard)
{
    // Both flags must be true to get radius 8; clearing either one gives 0.
    EXPECT_EQ(hiddenTextBlurRadius(true, true), 8);
    EXPECT_EQ(hiddenTextBlurRadius(false, true), 0);
    EXPECT_EQ(hiddenTextBlurRadius(true, false), 0);
}

} // namespace
} // namespace vexlane
