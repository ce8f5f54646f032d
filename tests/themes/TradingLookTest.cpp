// The trading views' looks, state by state: which colour, frame, size and opacity each part
// of the ladder, the order cards, the ladder window's chrome and the portfolio rows takes.
#include <limits>

#include <gtest/gtest.h>

#include "themes/ThemeRegistry.h"
#include "themes/trading/BrushKeys.h"
#include "themes/trading/CardLook.h"
#include "themes/trading/LadderLook.h"
#include "themes/trading/OrdersLook.h"
#include "themes/trading/ToolbarLook.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
constexpr auto Back = CardSide::Back;
constexpr auto Lay = CardSide::Lay;
constexpr auto Draft = CardKind::Draft;
constexpr auto Own = CardKind::Own;
constexpr auto Fill = CardKind::Fill;

/// One state of one part and the colours it must show ("" = transparent / its own colour).
struct TradingColourCase {
    // Names the state in the failure trace, since the rows share one checking function.
    const char* what;
    // The look is computed while the table is built. It carries theme keys, not colours, so these
    // rows need no registry and hold for both variants.
    TradingLook look;
    const char* background;
    const char* border;
    const char* foreground;
};

// Checks the three keys of a look and nothing else; sizes, margins and opacity are compared in the
// tests themselves. EXPECT is used throughout, so one wrong key does not hide the other two.
void expectColours(const TradingColourCase& c)
{
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.look.background, QString::fromUtf8(c.background));
    EXPECT_EQ(c.look.border, QString::fromUtf8(c.border));
    EXPECT_EQ(c.look.foreground, QString::fromUtf8(c.foreground));
}

TEST(LadderLookTest, CellsMarkersAndDropHighlight)
{
    // The marker's flags are hovered, then dragged. Dragging has no frame colour of its own and
    // shares Bet.FrameHot with hovering; the two states differ by opacity, checked further down.
    const TradingColourCase cases[] = {
        {"cell at rest", ladderlook::cell(false), "", "", ""},
        {"cell under the pointer", ladderlook::cell(true), "", "Icon.On", ""},
        {"kill button at rest", ladderlook::killButton(false, false), "", "", ""},
        {"kill button hovered", ladderlook::killButton(true, false), "", "", ""},
        {"kill button pressed", ladderlook::killButton(true, true), "", "", ""},
        {"bet marker", ladderlook::betMarker(false, false), "", "Bet.Frame", ""},
        {"bet marker hovered", ladderlook::betMarker(true, false), "", "Bet.FrameHot", ""},
        {"bet marker dragged", ladderlook::betMarker(true, true), "", "Bet.FrameHot", ""},
        {"drop highlight", ladderlook::dropHighlight(), "Ladder.CellHover", "Ladder.GreenPos", ""},
        {"table cell", ladderlook::gridCell(false), "", "Ladder.GridLine", ""},
        {"column header", ladderlook::gridCell(true), "", "Ladder.GridLine", ""},
    };
    for (const TradingColourCase& c : cases)
        expectColours(c);

    // The cell's frame is 1 pixel wide at rest too, so the hover colour moves nothing.
    EXPECT_EQ(ladderlook::cell(false).borderWidth, 1);
    // Only the border key changes between rest and hover. A width that went from 0 to 1 would
    // shift the cell's content by a pixel.
    EXPECT_EQ(ladderlook::cell(true).borderWidth, 1);
    // The kill button stays flat and opaque in every state.
    for (bool hovered : {false, true}) {
        // Runs through the four flag pairs, including pressed without hovered, which the table
        // above leaves out.
        for (bool pressed : {false, true}) {
            const TradingLook kill = ladderlook::killButton(hovered, pressed);
            EXPECT_EQ(kill.borderWidth, 0);
            EXPECT_EQ(kill.opacity, 1);
        }
    }
    // A dragged marker fades to 45 %, under the pointer or not; 1 pixel clear above and below.
    EXPECT_EQ(ladderlook::betMarker(false, false).opacity, 1);
    EXPECT_EQ(ladderlook::betMarker(true, false).opacity, 1);
    // Dragging alone is enough to fade the marker, while hovering alone keeps it at full opacity.
    EXPECT_EQ(ladderlook::betMarker(false, true).opacity, 0.45);
    EXPECT_EQ(ladderlook::betMarker(false, false).radius, 2);
    EXPECT_EQ(ladderlook::betMarker(false, false).verticalMargin, 1);
    // The flag of gridCell() marks a header: it raises the height from 20 to 26 and leaves the
    // grid line colour as it is.
    EXPECT_EQ(ladderlook::gridCell(false).height, 20);
    EXPECT_EQ(ladderlook::gridCell(true).height, 26);
}

// The glyph is one long SVG path string. Its start, its end and two character counts are compared
// rather than the whole text, which catches a cut at either end as well as a loss in the middle.
TEST(LadderLookTest, CancelGlyphIsTheWholeDiscAndCross)
{
    // Both subpaths (the cross and the disc), none cut short.
    EXPECT_TRUE(ladderlook::kCancelGlyph.startsWith(u"M19.85228,12.08996L12.093,19.849201"));
    EXPECT_TRUE(ladderlook::kCancelGlyph.endsWith(u"0,14.329407 14.328003,0 32,0z"));
    // A `z` closes a subpath, so two of them mean that both shapes are present and closed.
    EXPECT_EQ(ladderlook::kCancelGlyph.count(u'z'), 2);
    // A comma stands between the two numbers of a point, so a dropped point changes this count
    // even when both ends still match.
    EXPECT_EQ(ladderlook::kCancelGlyph.count(u','), 25);
}

TEST(CardLookTest, CardGroundAndFrame)
{
    // The arguments are kind, side, resting and pending. The side picks the ground; Draft has
    // grounds of its own while Own and Fill share the ladder's column colours. Mind the key names:
    // a resting order is framed with Ladder.Pending, a pending one with Ladder.GreenPos. The two
    // flags never touch the ground.
    const TradingColourCase cases[] = {
        {"draft back", cardlook::card(Draft, Back, false, false), "Draft.Back", "", ""},
        {"draft lay", cardlook::card(Draft, Lay, false, false), "Draft.Lay", "", ""},
        {"own back", cardlook::card(Own, Back, false, false), "Ladder.BackCol", "", ""},
        {"own lay", cardlook::card(Own, Lay, false, false), "Ladder.LayCol", "", ""},
        {"fill back", cardlook::card(Fill, Back, false, false), "Ladder.BackCol", "", ""},
        {"fill lay", cardlook::card(Fill, Lay, false, false), "Ladder.LayCol", "", ""},
        {"resting order", cardlook::card(Own, Lay, true, false), "Ladder.LayCol", "Ladder.Pending",
         ""},
        {"pending order", cardlook::card(Own, Back, false, true), "Ladder.BackCol",
         "Ladder.GreenPos", ""},
        {"both: the pending frame wins", cardlook::card(Own, Back, true, true), "Ladder.BackCol",
         "Ladder.GreenPos", ""},
    };
    for (const TradingColourCase& c : cases)
        expectColours(c);
    // A box whose text is no number: framed and dotted in the loss colour, ground untouched.
    expectColours(
        {"invalid field", cardlook::invalidField(), "", "Ladder.GreenNeg", "Ladder.GreenNeg"});
}

TEST(CardLookTest, FieldsAndFigures)
{
    // A field takes its colours from the side alone; the kind changes only its size, checked
    // below. A figure shows its side's text colour only when disabled. With std::nullopt, as for
    // the stake figure, there is no side to take a colour from, so it keeps Draft.Text even when
    // disabled.
    const TradingColourCase cases[] = {
        {"back field", cardlook::field(Draft, Back), "Ladder.BackCol", "Cell.BackBest", ""},
        {"lay field", cardlook::field(Own, Lay), "Ladder.LayCol", "Cell.LayBest", ""},
        {"fill lay field", cardlook::field(Fill, Lay), "Ladder.LayCol", "Cell.LayBest", ""},
        // The figures' base rule comes after the side rules: the draft text colour at rest.
        {"back figure", cardlook::figure(CardPlace{Draft, Back}, true), "", "", "Draft.Text"},
        {"lay figure", cardlook::figure(CardPlace{Own, Lay}, true), "", "", "Draft.Text"},
        {"disabled back figure", cardlook::figure(CardPlace{Draft, Back}, false), "", "",
         "Ladder.BackText"},
        {"disabled lay figure", cardlook::figure(CardPlace{Own, Lay}, false), "", "",
         "Ladder.LayText"},
        {"disabled fill figure", cardlook::figure(CardPlace{Fill, Lay}, false), "", "",
         "Ladder.LayText"},
        {"stake figure", cardlook::figure(std::nullopt, true), "", "", "Draft.Text"},
        {"disabled stake figure", cardlook::figure(std::nullopt, false), "", "", "Draft.Text"},
    };
    for (const TradingColourCase& c : cases)
        expectColours(c);

    // The first three numbers belong to the field, the last two to the figure inside it.
    struct SizeCase {
        CardKind kind;
        qreal height, margin, padding, figureTop, figureShift;
    };
    // A fill's field is lower but has a margin above and below: 16 + 2 * 1 = 18, so it takes up
    // the same height as a draft or own field of 18 with no margin. Changing one of the two
    // numbers alone would break that match.
    const SizeCase sizes[] = {
        {Draft, 18, 0, 0, 2, 0},
        {Own, 18, 0, 0, 2, 0},
        {Fill, 16, 1, 1, 0, 1},
    };
    for (const SizeCase& s : sizes) {
        // CardKind is a scoped enum and does not print by itself, hence the cast for the trace.
        SCOPED_TRACE(int(s.kind));
        // One side is enough for the sizes, as the colour rows above cover the sides.
        const TradingLook field = cardlook::field(s.kind, Back);
        EXPECT_EQ(field.height, s.height);
        EXPECT_EQ(field.verticalMargin, s.margin);
        EXPECT_EQ(field.horizontalPadding, s.padding);
        EXPECT_EQ(field.borderWidth, 1);
        EXPECT_EQ(field.radius, 3);
        for (bool enabled : {true, false}) {
            // Uses both enabled states to show that disabling a figure changes its colour but
            // neither its position nor its opacity.
            const TradingLook figure = cardlook::figure(CardPlace{s.kind, Lay}, enabled);
            EXPECT_EQ(figure.topPadding, s.figureTop);
            EXPECT_EQ(figure.shift, s.figureShift);
            EXPECT_EQ(figure.opacity, 1); // a disabled figure is not dimmed
        }
    }
}

TEST(CardLookTest, StepAndEdgeButtons)
{
    // The flags are hovered, then pressed. On a card the background follows the pointer alone,
    // while the glyph turns to Icon.On for either flag. So a button held down after the pointer
    // has left loses its ground but keeps the bright glyph. Off a card it works the other way
    // round: pressed has its own ground, SemiColorFill2, which wins over the hover one, and the
    // glyph stays at Draft.Text.
    const TradingColourCase cases[] = {
        {"spin at rest", cardlook::spin(CardPlace{Draft, Back}, false, false), "", "",
         "Draft.Text"},
        {"spin hovered on back", cardlook::spin(CardPlace{Draft, Back}, true, false),
         "Cell.BackBest", "", "Icon.On"},
        {"spin hovered on lay", cardlook::spin(CardPlace{Draft, Lay}, true, false), "Cell.LayBest",
         "", "Icon.On"},
        {"spin pressed, pointer gone", cardlook::spin(CardPlace{Draft, Lay}, false, true), "", "",
         "Icon.On"},
        {"spin pressed", cardlook::spin(CardPlace{Draft, Back}, true, true), "Cell.BackBest", "",
         "Icon.On"},
        {"edge at rest", cardlook::edge(Lay, false, false), "", "", "Draft.Text"},
        {"edge hovered on back", cardlook::edge(Back, true, false), "Cell.BackBest", "", "Icon.On"},
        {"edge hovered on lay", cardlook::edge(Lay, true, false), "Cell.LayBest", "", "Icon.On"},
        {"edge pressed", cardlook::edge(Lay, false, true), "", "", "Icon.On"},
        {"unit", cardlook::unit(CardPlace{Draft, Back}), "", "", "Draft.Text"},
        // Off a card (the toolbar's stake field) no side rule applies.
        {"spin off a card", cardlook::spin(std::nullopt, false, false), "", "", "Draft.Text"},
        {"spin off a card hovered", cardlook::spin(std::nullopt, true, false), "SemiColorFill1", "",
         "Draft.Text"},
        {"spin off a card pressed", cardlook::spin(std::nullopt, true, true), "SemiColorFill2", "",
         "Draft.Text"},
        {"mark", cardlook::mark(), "", "", "Draft.Text"},
    };
    for (const TradingColourCase& c : cases)
        expectColours(c);

    // Two buttons of 8 make 16, which is what an 18-high draft field has left inside its 1-pixel
    // frame: 18 - 2 * 1 = 16.
    EXPECT_EQ(cardlook::spin(CardPlace{Draft, Back}, false, false).height, 8);
    // An edge button is as high as a draft field, 18.
    EXPECT_EQ(cardlook::edge(Back, false, false).height, 18);
    EXPECT_EQ(cardlook::kSpinnerWidth, 13); // the two 8-high buttons stack beside the figure
    EXPECT_EQ(cardlook::unit(CardPlace{Draft, Back}).opacity, 0.7);
    // Only a fill drops the 1-pixel gap before its unit; a unit off a card is spaced like one on
    // an own order.
    EXPECT_EQ(cardlook::unit(CardPlace{Own, Back}).leftMargin, 1);
    EXPECT_EQ(cardlook::unit(CardPlace{Fill, Back}).leftMargin, 0);
    EXPECT_EQ(cardlook::unit(std::nullopt).leftMargin, 1);
    // Leaving the card changes the button's colours but not its height.
    EXPECT_EQ(cardlook::spin(std::nullopt, false, false).height, 8);
    // Off a card the figure takes the top padding of a draft or own figure, 2, and not the 0 of a
    // fill.
    EXPECT_EQ(cardlook::figure(std::nullopt, true).topPadding, 2);
    EXPECT_EQ(cardlook::mark().shift, 1);
}

TEST(ToolbarLookTest, BandsLampAndToolbar)
{
    // A band without a state names no colour at all, so it is invisible rather than grey;
    // BandState::Shut is the state with a ground and text of its own. The mode button's flag is
    // hovered and the lamp's is on.
    const TradingColourCase cases[] = {
        {"in play", toolbarlook::band(BandState::Live), "Ladder.LiveBg", "", "Ladder.LiveText"},
        {"before the off", toolbarlook::band(BandState::Open), "Ladder.OpenBg", "",
         "Ladder.OpenText"},
        {"not trading", toolbarlook::band(BandState::Shut), "Ladder.ShutBg", "", "Ladder.ShutText"},
        {"no state", toolbarlook::band(BandState::None), "", "", ""},
        {"lamp off", toolbarlook::lamp(false), "SemiColorBackground4", "", ""},
        {"lamp on", toolbarlook::lamp(true), "Ladder.GreenPos", "", ""},
        {"mode button", toolbarlook::modeButton(false), "", "", ""},
        {"mode button hovered", toolbarlook::modeButton(true), "SemiColorFill1", "", ""},
        {"stake field", toolbarlook::stakeField(), "SemiColorBackground2", "SemiColorBackground4",
         ""},
    };
    for (const TradingColourCase& c : cases)
        expectColours(c);

    // The lamp differs in two ways when off: another colour and 45 % opacity. Both have to change
    // together for the states to read correctly.
    EXPECT_EQ(toolbarlook::lamp(false).opacity, 0.45);
    EXPECT_EQ(toolbarlook::lamp(true).opacity, 1);
    EXPECT_EQ(toolbarlook::kLampFadeMs, 180);
    EXPECT_EQ(toolbarlook::stakeField().height, 18);
    EXPECT_EQ(toolbarlook::stakeField().radius, 3);
    // Returns the name of an icon, not a brush key, so it is compared here and has no place in the
    // key check at the end.
    EXPECT_EQ(toolbarlook::chevronKind(false), u"ChevronDown");
    EXPECT_EQ(toolbarlook::chevronKind(true), u"ChevronUp");
}

TEST(OrdersLookTest, RowTextColours)
{
    struct TextCase {
        // The flags work in pairs: `side` turns on side colouring and `buy` picks which side,
        // `pnl` turns on profit colouring and `up` picks gain or loss. The second flag of a pair
        // means nothing without the first.
        bool side, buy, pnl, up;
        const char* foreground;
    };
    // Profit is decided before side. With side, buy and pnl set and `up` false, the side alone
    // would give Ladder.BackMatchedText, but pnl takes over and the missing `up` makes it the loss
    // colour, Ladder.CancelBg. An empty key leaves the text in its own colour.
    const TextCase cases[] = {
        {false, false, false, false, ""},
        {false, false, true, true, "Ladder.GreenPos"},
        {false, false, true, false, "Ladder.CancelBg"},
        {false, false, false, true, ""}, // `up` alone: the text's own colour
        {true, false, false, false, "Ladder.LayMatchedText"},
        {true, true, false, false, "Ladder.BackMatchedText"},
        {false, true, false, false, ""},              // `buy` alone
        {true, true, true, false, "Ladder.CancelBg"}, // a profit colour wins over the side's
        {true, false, true, true, "Ladder.GreenPos"},
    };
    for (const TextCase& c : cases) {
        // Prints the four flags as digits in the order side, buy, pnl, up, so a failing row shows
        // up as, for example, 1110.
        SCOPED_TRACE(testing::Message() << c.side << c.buy << c.pnl << c.up);
        EXPECT_EQ(orderslook::text(c.side, c.buy, c.pnl, c.up).foreground,
                  QString::fromUtf8(c.foreground));
    }
}

TEST(OrdersLookTest, DiscloseToggleAndTotalBox)
{
    struct DiscloseCase {
        bool hovered, checked;
        qreal opacity, rotation;
    };
    // Either flag brings the toggle to full opacity, but only `checked` turns it, by 90 degrees. A
    // toggle that is open therefore stays fully visible after the pointer has left.
    const DiscloseCase cases[] = {
        {false, false, 0.55, 0},
        {true, false, 1, 0},
        {false, true, 1, 90},
        {true, true, 1, 90},
    };
    for (const DiscloseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hovered << c.checked);
        const TradingLook look = orderslook::disclose(c.hovered, c.checked);
        EXPECT_EQ(look.opacity, c.opacity);
        EXPECT_EQ(look.rotation, c.rotation);
        EXPECT_TRUE(look.background.isEmpty());
    }
    for (bool hovered : {false, true}) {
        for (bool focused : {false, true}) {
            // The expected look is the same for the four flag pairs: neither hovering nor focus
            // may change the box's frame.
            expectColours(
                {"total", orderslook::total(hovered, focused), "", "SemiColorBorder", ""});
            EXPECT_EQ(orderslook::total(hovered, focused).borderWidth, 1);
        }
    }
}

// Every key a look names is a brush of the theme, so no component falls back to a blank.
TEST(TradingLookTest, EveryNamedKeyIsABrush)
{
    // Starts with looks that take no state, or a single fixed one; the loops below add those that
    // vary. A new look that names a key should be added here, or a misspelt key in it would go
    // unnoticed.
    std::vector<TradingLook> looks = {ladderlook::dropHighlight(), ladderlook::gridCell(false),
                                      toolbarlook::stakeField(), orderslook::total(false, false),
                                      cardlook::invalidField()};
    // `a` and `b` are plain on/off values that each call reads as its own flags: hovered and
    // dragged for the marker, resting and pending for the card, enabled for the figure.
    for (bool a : {false, true}) {
        looks.push_back(ladderlook::cell(a));
        for (bool b : {false, true}) {
            looks.push_back(ladderlook::betMarker(a, b));
            looks.push_back(orderslook::disclose(a, b));
            for (CardSide side : {Back, Lay}) {
                looks.push_back(cardlook::spin(CardPlace{Draft, side}, a, b));
                looks.push_back(cardlook::edge(side, a, b));
                // Does not depend on the side, so this loop adds it twice per flag pair; the
                // repeat only looks the same keys up again.
                looks.push_back(cardlook::spin(std::nullopt, a, b));
                for (CardKind kind : {Draft, Own, Fill}) {
                    looks.push_back(cardlook::card(kind, side, a, b));
                    looks.push_back(cardlook::field(kind, side));
                    looks.push_back(cardlook::figure(CardPlace{kind, side}, a));
                }
            }
            looks.push_back(orderslook::text(a, b, a, b));
            looks.push_back(orderslook::text(b, a, a, b));
        }
        looks.push_back(toolbarlook::lamp(a));
        looks.push_back(toolbarlook::modeButton(a));
    }
    // BandState::None is left out because it names no colour.
    for (BandState state : {BandState::Live, BandState::Open, BandState::Shut})
        looks.push_back(toolbarlook::band(state));

    const ThemeRegistry& theme = ThemeRegistry::instance();
    for (const TradingLook& look : looks) {
        for (const QString& key : {look.background, look.border, look.foreground}) {
            // An empty key stands for transparent or for the part's own colour, so there is
            // nothing to look up.
            if (key.isEmpty())
                continue;
            // A key may be defined for one variant and be absent in the other, so finding it in
            // the active one would not be enough.
            for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
                const ThemeEntry* entry = theme.find(key, variant);
                // Stops the test before the pointer is used on the next line; the streamed key
                // tells which name is wrong, as the looks carry no label.
                ASSERT_NE(entry, nullptr) << key.toStdString();
                // A key that exists but names a size or a text would pass the null check and still
                // give no colour.
                EXPECT_EQ(entry->kind, ThemeEntry::Kind::Brush) << key.toStdString();
            }
        }
    }
}

TEST(BrushKeysTest, CellSideBackLayAndTradeRoleKeys)
{
    struct CellCase {
        const char* what;
        bool isGap;
        // 0 is back and any other number is lay, as the row with 7 shows.
        int side;
        bool isBest;
        bool hasSize;
        const char* key;
    };
    // The rules apply in order: a gap hides everything else, then the best price, then whether
    // there is a size. The first row has all flags set and still gives Cell.Gap; a best cell
    // without a size gives Cell.BackBest and not Cell.BackEmpty.
    const CellCase cells[] = {
        {"gap on the back side", true, 0, true, true, "Cell.Gap"},
        {"gap on the lay side", true, 1, false, false, "Cell.Gap"},
        {"best back without size", false, 0, true, false, "Cell.BackBest"},
        {"best lay without size", false, 1, true, false, "Cell.LayBest"},
        {"back with size", false, 0, false, true, "Cell.Back"},
        {"lay with size", false, 1, false, true, "Cell.Lay"},
        {"empty back", false, 0, false, false, "Cell.BackEmpty"},
        {"empty lay", false, 1, false, false, "Cell.LayEmpty"},
        {"any side other than 0 is lay", false, 7, false, true, "Cell.Lay"},
    };
    const ThemeRegistry& theme = ThemeRegistry::instance();
    for (const CellCase& c : cells) {
        SCOPED_TRACE(c.what);
        const QStringView key = brushkeys::cellSideKey(c.isGap, c.side, c.isBest, c.hasSize);
        EXPECT_EQ(key, QString::fromUtf8(c.key));
        // The fallback is transparent, so getting anything else back proves that the key is known
        // and is a colour. No variant is passed, so this looks at the active one only.
        EXPECT_NE(theme.color(key, QColor(Qt::transparent)), QColor(Qt::transparent));
    }
    EXPECT_EQ(brushkeys::backLayKey(true), u"Draft.Back");
    EXPECT_EQ(brushkeys::backLayKey(false), u"Draft.Lay");
    EXPECT_EQ(brushkeys::tradeRoleKey(true), u"Trade.Maker");
    EXPECT_EQ(brushkeys::tradeRoleKey(false), u"Trade.Taker");
    // These four keys come from functions that return a name and no look, so they are checked here
    // for existence and kind in both variants.
    for (QStringView key : {brushkeys::backLayKey(true), brushkeys::backLayKey(false),
                            brushkeys::tradeRoleKey(true), brushkeys::tradeRoleKey(false)}) {
        for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
            const ThemeEntry* entry = theme.find(key, variant);
            ASSERT_NE(entry, nullptr) << key.toString().toStdString();
            EXPECT_EQ(entry->kind, ThemeEntry::Kind::Brush);
        }
    }
    // An unknown key and a key that names a size rather than a colour draw nothing.
    EXPECT_EQ(theme.color(u"Cell.Nowhere", QColor(Qt::transparent)), QColor(Qt::transparent));
    // This key is found but is a number, so the lookup must fall back just as it does for the
    // unknown one above.
    EXPECT_EQ(theme.color(u"FontSizeSmall", QColor(Qt::transparent)), QColor(Qt::transparent));
}

// The fraction is held between 0 and 1 before it scales the width, so a bar never grows past its
// box or below nothing: 1.5 of 80 gives 80, -0.2 of 80 gives 0 and 0.25 of 200 gives 50. A width
// of zero or less gives 0.
TEST(BrushKeysTest, FractionWidths)
{
    // NaN needs rows of its own because its comparisons are false, so it can slip through a plain
    // range check. It must give 0 whether it arrives as the fraction or as the width.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double fraction;
        double width;
        double expected;
    } cases[] = {
        {0.5, 80, 40},   {1.5, 80, 80}, {0, 80, 0},    {0.5, 0, 0},  {-0.2, 80, 0},
        {0.25, 200, 50}, {1, 80, 80},   {0.5, -10, 0}, {nan, 80, 0}, {0.5, nan, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fraction << " of " << c.width);
        // Exact comparison works since the expected widths are whole numbers that a double holds
        // exactly. A NaN result would fail as well, because NaN equals nothing.
        EXPECT_EQ(brushkeys::fractionWidth(c.fraction, c.width), c.expected);
    }
}

} // namespace
} // namespace vexlane
