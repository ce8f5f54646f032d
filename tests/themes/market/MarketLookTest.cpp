// The main view and market browser looks: which colour, size and blur each control gets
// for its classes and states, and only where it sits in those views.
#include <gtest/gtest.h>

#include "themes/market/MarketLook.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Calls the look functions directly, with no QML engine or window, and compares what they return:
// theme keys in the first test, fixed colours and keys of market states in the second, blur radii
// in the third. The tables hold one row per case, and the row name goes into the failure trace, so
// a failing row is told from its neighbours and the loop still goes on. The last argument of the
// key, size and blur functions says whether the control sits in its view; a row or call that
// passes false there expects the neutral result, an empty key or 0.
TEST(MarketLookTest, ColourKeysFollowClassesStatesAndPlace)
{
    struct ColourCase {
        const char* name;
        QString actual;
        const char* expected; // "" keeps the control's own colour
    };
    const QStringList pos{u"pos"_s};
    const QStringList posUp{u"pos"_s, u"up"_s};
    const QStringList date{u"dateIcon"_s};
    const QStringList dateLive{u"dateIcon"_s, u"live"_s};
    // The calls run while this array is built, before the loop starts, so the loop only compares
    // stored results.
    const ColourCase cases[] = {
        {"OnIcon", onIconColour({u"on"_s}, true), "SemiColorWarning"},
        {"PlainIcon", onIconColour({}, true), ""},
        {"OnIconOutsideMainView", onIconColour({u"on"_s}, false), ""},
        {"DotDown", statusDotFill(pos, true), "Ladder.CancelBg"},
        {"DotUp", statusDotFill(posUp, true), "Ladder.GreenPos"},
        {"UpWithoutPos", statusDotFill({u"up"_s}, true), ""},
        {"DotOutsideMainView", statusDotFill(posUp, false), ""},
        {"SearchIdle", searchBoxBorder(false, false, false, true), ""},
        {"SearchHovered", searchBoxBorder(true, false, false, true), "SemiColorWarning"},
        {"SearchFocused", searchBoxBorder(false, true, false, true), "SemiColorWarning"},
        {"SearchFocusWithin", searchBoxBorder(false, false, true, true), "SemiColorWarning"},
        {"SearchOutsideBrowser", searchBoxBorder(true, true, true, false), ""},
        {"CaretFocused", searchBoxCaret(true, true), "SemiColorWarning"},
        {"CaretUnfocused", searchBoxCaret(false, true), ""},
        {"CaretOutsideBrowser", searchBoxCaret(true, false), ""},
        {"DateIcon", dateIconColour(date, true), "SemiColorWarning"},
        {"DateIconLive", dateIconColour(dateLive, true), "SemiColorSuccess"},
        {"LiveWithoutDateIcon", dateIconColour({u"live"_s}, true), ""},
        {"DateIconOutsideBrowser", dateIconColour(dateLive, false), ""},
        {"LiveText", liveTextColour({u"live"_s}, true), "SemiColorSuccess"},
        {"PlainText", liveTextColour({}, true), ""},
        {"LiveTextOutsideBrowser", liveTextColour({u"live"_s}, false), ""},
        {"ExpanderLive", treeExpanderColour(true, true), "Ladder.GreenPos"},
        {"ExpanderNotLive", treeExpanderColour(false, true), ""},
        {"ExpanderOutsideBrowser", treeExpanderColour(true, false), ""},
        {"TypeText", typeTextFontSize({u"type"_s}, true), "FontSizeNormal"},
        {"TypeTextOutsideBrowser", typeTextFontSize({u"type"_s}, false), ""},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Null and empty QStrings compare equal, so a function may return either one for "no key".
        EXPECT_EQ(c.actual, QString::fromLatin1(c.expected));
    }
}

// A known state yields either a fixed opaque colour or a theme key, not both. Only state 1 depends
// on inPlay: true gives the fixed green, false gives the key, while 0 and 2 look the same either
// way.
TEST(MarketLookTest, StateColourByStateAndInPlay)
{
    struct StateCase {
        const char* name;
        int state;
        bool inPlay;
        StateBrush expected;
    };
    const QColor none(Qt::transparent);
    const StateCase cases[] = {
        {"Closed", 0, false, {QColor(u"#D13B3B"_s), {}}},
        {"ClosedInPlay", 0, true, {QColor(u"#D13B3B"_s), {}}},
        {"OpenInPlay", 1, true, {QColor(u"#2EA043"_s), {}}},
        {"Open", 1, false, {none, u"Ladder.PriceText"_s}},
        {"Suspended", 2, false, {QColor(u"#E0A80F"_s), {}}},
        {"SuspendedInPlay", 2, true, {QColor(u"#E0A80F"_s), {}}},
        {"NoState", -1, true, {none, {}}},
        {"UnknownState", 3, false, {none, {}}},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StateBrush brush = stateColor(c.state, c.inPlay);
        EXPECT_EQ(brush.key, c.expected.key);
        EXPECT_EQ(brush.color.rgba(), c.expected.color.rgba());
        // State 0 has no key and lies in 0 to 2, so its colour must be opaque, 255. State 1 out of
        // play has a key, and -1 and 3 lie outside the range, so all three must be fully
        // transparent, 0.
        EXPECT_EQ(brush.color.alpha(),
                  c.expected.key.isEmpty() && c.state >= 0 && c.state <= 2 ? 255 : 0);
    }
}

// Both arguments must be true to get the radius of 12; turning off either one alone gives 0.
TEST(MarketLookTest, BalanceBlursOnlyWhileHiddenInTheMainView)
{
    EXPECT_EQ(balanceBlurRadius(true, true), 12);
    EXPECT_EQ(balanceBlurRadius(false, true), 0);
    EXPECT_EQ(balanceBlurRadius(true, false), 0);
}

} // namespace
} // namespace vexlane
