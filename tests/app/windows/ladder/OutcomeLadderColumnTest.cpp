// A ladder column's rungs, header figures, flash, stake box, icon and the options it keeps
// equal with its market window.
#include <gtest/gtest.h>

#include <functional>

#include <QImage>
#include <QSignalSpy>

#include "LadderColumnFixture.h"
#include "app/settings/AppSettings.h"
#include "betfair/stock/BetfairTicks.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::dec;
using test::ladderOf;
using test::ProbeWindow;

// Joins a gtest fixture with the shared column fixture, so each test makes its columns through
// column() and can reach the fake clock, settings, stock and icon source. Columns made with a null
// window stand alone, while those given attached() share that window's options.
class OutcomeLadderColumnTest : public ::testing::Test, public test::LadderColumnFixture {
protected:
    // Reads a label by row number, not by price. Tests that know only the price go through rowOf()
    // or nearestRow() first.
    static QString label(const OutcomeLadderColumn& c, int row) { return c.rows().at(row).label(); }
};

TEST_F(OutcomeLadderColumnTest, RungsOfTheBetfairLadderHighestFirst)
{
    // The standard Betfair ladder from 1.01 to 1000 has 350 prices, so the last row is 349 and
    // holds the lowest one. A fresh column anchors there.
    OutcomeLadderColumn& c = column(nullptr, BetfairTicks::ladder(u"m1"_s));
    ASSERT_EQ(c.rows().count(), 350);
    EXPECT_EQ(label(c, 0), u"1000"_s);
    EXPECT_EQ(label(c, 349), u"1.01"_s);
    EXPECT_EQ(c.anchorRow(), 349); // the lowest price
    // The decimals follow the tick size of the band a price belongs to, not the price as given. 20
    // ends the band of 0.5 steps and so reads 20.0, while 21 lies in the band of whole steps and
    // has no decimals.
    const struct {
        const char* price;
        const char* label;
    } cases[] = {{"1.01", "1.01"}, {"2.02", "2.02"}, {"4.1", "4.1"}, {"5", "5.0"},
                 {"10.5", "10.5"}, {"20", "20.0"},   {"21", "21"},   {"1000", "1000"}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.price);
        const int row = c.rowOf(dec(t.price));
        ASSERT_GE(row, 0);
        EXPECT_EQ(c.rows().at(row).price(), dec(t.price));
        EXPECT_EQ(label(c, row), QString::fromLatin1(t.label));
    }
    // Above 2 the ticks are 0.02 apart, so 2.03 falls between 2.02 and 2.04. An exact lookup gives
    // -1 instead of a neighbouring rung.
    EXPECT_EQ(c.rowOf(dec("2.03")), -1); // not a tick
    // The lookup goes by value, so trailing zeros in the price make no difference.
    EXPECT_EQ(c.rowOf(dec("5.00")), c.rowOf(dec("5")));

    // A column may exist before it has a ladder. Row lookups then answer -1, which callers must
    // handle before they index the rows.
    OutcomeLadderColumn& bare = column(nullptr, nullptr);
    EXPECT_EQ(bare.rows().count(), 0);
    EXPECT_EQ(bare.anchorRow(), -1);
    EXPECT_EQ(bare.nearestRow(dec("2")), -1);
}

TEST_F(OutcomeLadderColumnTest, NearestRowPrefersTheHigherPriceOnATie)
{
    OutcomeLadderColumn& c = column(nullptr, ladderOf({"1.50", "1.51", "1.52"}));
    // 1.505 is 0.005 from both neighbours and goes up to 1.51. 1.514 is 0.004 from 1.51 and 0.006
    // from 1.52, so it stays at 1.51. Prices beyond either end give the end rung: 9 gives 1.52 and
    // 1.01 gives 1.50.
    const struct {
        const char* price;
        const char* label;
    } cases[] = {
        {"1.505", "1.51"}, {"1.514", "1.51"}, {"1.516", "1.52"}, {"9", "1.52"}, {"1.01", "1.50"}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.price);
        EXPECT_EQ(label(c, c.nearestRow(dec(t.price))), QString::fromLatin1(t.label));
    }
}

TEST_F(OutcomeLadderColumnTest, ANewLadderKeepsSharedVolumesAndTheNearestAnchor)
{
    OutcomeLadderColumn& c = column(nullptr, ladderOf({"1.5", "1.6", "1.7"}));
    c.rows().setTraded(c.rowOf(dec("1.6")), dec("10"));
    c.rows().setTraded(c.rowOf(dec("1.7")), dec("30"));
    c.rows().setBackSize(c.rowOf(dec("1.6")), dec("99"));
    // Bars and the total are worked out here from the volumes set above. At this point 1.7 is the
    // largest with 30, so 1.6 has a third of a bar and the total is 40.
    c.rescaleTraded();
    c.setAnchorRow(c.rowOf(dec("1.7")));
    c.flashTraded(dec("1.5"));
    // The revision is taken before the swap, so that the check below counts just the step made by
    // the new ladder.
    const int revision = c.mapRevision();
    QSignalSpy anchor(&c, &OutcomeLadderColumn::anchorRowChanged);
    QSignalSpy reset(c.rowsModel(), &QAbstractItemModel::modelReset);

    // Of the old rungs 1.5 and 1.6 survive. 1.7 held both the anchor and the largest volume, so
    // its loss forces a new anchor, new bars and a new total.
    c.setLadder(ladderOf({"1.5", "1.55", "1.6", "1.65", "1.72"}));

    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(c.rows().count(), 5);
    const LadderPriceRow& shared = c.rows().at(c.rowOf(dec("1.6")));
    EXPECT_EQ(shared.traded(), dec("10"));
    // The bar is scaled again after the swap: 10 is now the largest volume, so the bar grows from
    // a third to full.
    EXPECT_EQ(shared.tradedBar(), 1.0);
    EXPECT_EQ(shared.backSize(), Decimal()); // the book is written again by the ladder
    EXPECT_EQ(c.totalTraded(), dec("10"));   // 1.7 is gone with its volume
    EXPECT_EQ(c.totalTradedText(), u"10"_s);
    // 1.72 is 0.02 from the old anchor price and 1.65 is 0.05 away, so the anchor goes to 1.72.
    EXPECT_EQ(label(c, c.anchorRow()), u"1.72"_s);
    // Counted from the highest price, 1.7 and 1.72 are both row 0, yet the signal comes once.
    // Listeners can't rely on the row number alone to see that the anchor price moved.
    EXPECT_EQ(anchor.count(), 1);
    EXPECT_EQ(c.mapRevision(), revision + 1);
    for (const LadderPriceRow& row : c.rows().rows())
        EXPECT_FALSE(row.isLastTraded());

    // The old flash ends with the old rungs: its timer does not touch the new ones.
    clock.advance(500);
    EXPECT_FALSE(c.rows().at(c.rowOf(dec("1.5"))).isLastTraded());

    // No anchor before, none after.
    c.setAnchorRow(-1);
    c.setLadder(ladderOf({"2", "3"}));
    EXPECT_EQ(c.anchorRow(), -1);
}

// Bars are shares of the largest volume, not of the total. With 1000 and 250 the smaller gets 250
// / 1000 = 0.25, whereas a share of the total would be 0.2.
TEST_F(OutcomeLadderColumnTest, TradedBarsAndTheCompactTotal)
{
    OutcomeLadderColumn& c = column(nullptr, ladderOf({"1.5", "1.6", "1.7"}));
    c.rows().setTraded(0, dec("1000"));
    c.rows().setTraded(2, dec("250"));
    c.rescaleTraded();
    EXPECT_EQ(c.rows().at(0).tradedBar(), 1.0);
    EXPECT_EQ(c.rows().at(1).tradedBar(), 0.0);
    EXPECT_EQ(c.rows().at(2).tradedBar(), 0.25);
    // The total of 1250 is 1.25 thousand, shown with one decimal and the half rounded up.
    EXPECT_EQ(c.totalTradedText(), u"1.3K"_s);

    // With no volume left the largest is zero. The bars must come out as 0 and not as the result
    // of a division by zero, and the total shows no text at all.
    c.rows().setTraded(0, dec("0"));
    c.rows().setTraded(2, dec("0"));
    c.rescaleTraded();
    EXPECT_EQ(c.rows().at(2).tradedBar(), 0.0);
    EXPECT_EQ(c.totalTradedText(), QString());
}

// Each side shows its share of both amounts together, so 30 against 10 gives 30 / 40 = 75%. With
// nothing on either side both read 0%, and 1 against 2 rounds to 33% and 67%.
TEST_F(OutcomeLadderColumnTest, WeightOfMoney)
{
    OutcomeLadderColumn& c = column(nullptr, nullptr);
    const struct {
        const char* back;
        const char* lay;
        const char* backText;
        const char* layText;
        double backBar;
    } cases[] = {{"30", "10", "75%", "25%", 0.75},
                 {"0", "0", "0%", "0%", 0.0},
                 {"1", "2", "33%", "67%", 1.0 / 3}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.backText);
        c.setWeight(dec(t.back), dec(t.lay));
        EXPECT_EQ(c.backHeaderText(), QString::fromLatin1(t.backText));
        EXPECT_EQ(c.layHeaderText(), QString::fromLatin1(t.layText));
        // The bar keeps the unrounded share, here one third and not 0.33, so it is compared with
        // floating point tolerance.
        EXPECT_DOUBLE_EQ(c.backHeaderBar(), t.backBar);
    }
}

TEST_F(OutcomeLadderColumnTest, TheLastTradedFlashLastsAFifthOfASecondAfterTheLatestPrint)
{
    OutcomeLadderColumn& c = column(nullptr, ladderOf({"1.5", "1.6", "1.7"}));
    // Collects all lit rungs instead of asking about one, so a highlight left behind on an earlier
    // price would show up as a second entry.
    auto lit = [&] {
        QStringList out;
        for (const LadderPriceRow& row : c.rows().rows())
            if (row.isLastTraded())
                out.append(row.label());
        return out;
    };
    c.flashTraded(dec("1.6"));
    clock.advance(150);
    // A repeat print on the same price starts the 200 ms again. Measured from the first print the
    // light would go out at 200 ms, but now it lasts until 350 ms.
    c.flashTraded(dec("1.6"));
    clock.advance(150);
    EXPECT_EQ(lit(), QStringList{u"1.6"_s}); // 300 ms after the first print, 150 after this one
    // This brings the time since the second print to exactly 200 ms, the moment the light must be
    // out.
    clock.advance(50);
    EXPECT_TRUE(lit().isEmpty());

    c.flashTraded(dec("1.6"));
    c.flashTraded(dec("1.7")); // another price takes the highlight at once
    EXPECT_EQ(lit(), QStringList{u"1.7"_s});
    c.flashTraded(dec("1.65")); // not on the ladder: ignored
    EXPECT_EQ(lit(), QStringList{u"1.7"_s});
    // The 200 ms count from the print at 1.7. The ignored price neither moved the light nor
    // extended it.
    clock.advance(200);
    EXPECT_TRUE(lit().isEmpty());
}

TEST_F(OutcomeLadderColumnTest, TheStakeBox)
{
    ProbeWindow& w = attached();
    w.setLastStake(dec("7"));
    // The column starts at 5 while its window remembers 7, so the table can tell a stake written
    // to the window from one kept in the column.
    OutcomeLadderColumn& c = column(&w, nullptr, "5");
    QSignalSpy stake(&c, &OutcomeLadderColumn::stakeChanged);
    QSignalSpy text(&c, &OutcomeLadderColumn::stakeTextChanged);
    EXPECT_EQ(c.stakeText(), u"5"_s);

    // The rows run in order on one column, and each starts from the stake the row before left.
    // That is why 1,25 still expects 1250.5, and why 2.5- finds the stake already at 0.
    const struct {
        const char* typed;
        const char* stake;
        bool valid;
        const char* lastStake; // the owner's
    } cases[] = {
        {"5.00", "5", true, "7"}, // the same stake: nothing changes, the text stays
        {"abc", "5", false, "7"}, // no number: kept as typed, marked
        {" 1,250.5 ", "1250.5", true, "1250.5"},
        {"1,25", "1250.5", false, "1250.5"}, // a comma is no decimal point
        {"-3", "0", false, "1250.5"},        // negative: stake 0, which the owner ignores
        {"2.5-", "0", false, "1250.5"},      // a trailing sign
        {"3", "3", true, "3"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.typed);
        stake.clear();
        text.clear();
        const Decimal before = c.stake();
        c.setStakeText(QString::fromLatin1(t.typed));
        EXPECT_EQ(c.stake(), dec(t.stake));
        // The stake signal depends on a change of value, so 5.00 after 5 is silent. The text
        // signal on the next line comes for each typing, even when the stake stays.
        EXPECT_EQ(stake.count(), before == dec(t.stake) ? 0 : 1);
        EXPECT_EQ(text.count(), 1);
        EXPECT_EQ(c.stakeText(), QString::fromLatin1(t.typed)); // the box keeps the typing
        EXPECT_EQ(c.stakeValid(), t.valid);
        EXPECT_EQ(w.options().lastStake(), dec(t.lastStake));
    }

    // A stake from elsewhere replaces the typed text and clears the mark.
    c.setStakeText(u"abc"_s);
    // The unreadable text left the stake at 3 from the last row of the table, so one step up gives
    // 4.
    c.stakeUp();
    EXPECT_EQ(c.stakeText(), u"4"_s);
    EXPECT_TRUE(c.stakeValid());
}

TEST_F(OutcomeLadderColumnTest, SteppingTheStake)
{
    OutcomeLadderColumn& c = column(nullptr, nullptr);
    // A step is 1, never goes below 0 and leaves at most two decimals. 2.345 up is 3.345 and
    // becomes 3.34, as the odd half cent is dropped. 0.5 down would be -0.5 and stops at 0.
    const struct {
        const char* from;
        bool up;
        const char* to;
        const char* text;
    } cases[] = {{"2.345", true, "3.34", "3.34"}, {"0.125", true, "1.12", "1.12"},
                 {"0.5", false, "0", "0"},        {"1.005", false, "0", "0"},
                 {"2.5", false, "1.5", "1.5"},    {"0", false, "0", "0"}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.from);
        c.setStake(dec(t.from));
        t.up ? c.stakeUp() : c.stakeDown();
        EXPECT_EQ(c.stake(), dec(t.to));
        EXPECT_EQ(c.stakeText(), QString::fromLatin1(t.text));
    }
    c.setStake(dec("0.125"));
    // The text rounds the half cent up, but the stake itself keeps 0.125. Stepping starts from the
    // exact stake, which is why the table above has 1.12 and not 1.13.
    EXPECT_EQ(c.stakeText(), u"0.13"_s);
}

TEST_F(OutcomeLadderColumnTest, PresetsFollowTheStake)
{
    ProbeWindow& w = attached();
    // The presets have to be in the settings before the column is made, because it fills its
    // buttons from them at that point.
    settings.record.stakesFor(StockType::Betfair).stakePresets = {dec("5"), dec("10"), dec("25"),
                                                                  dec("50"), dec("100")};
    // The stake is written as 10.00 to show that a preset is matched by value, not by its text.
    OutcomeLadderColumn& c = column(&w, nullptr, "10.00");
    auto selected = [&] {
        QStringList out;
        for (const StakePreset& p : c.presets().rows())
            if (p.isSelected)
                out.append(p.valueText);
        return out;
    };
    ASSERT_EQ(c.presets().count(), 5);
    EXPECT_EQ(selected(), QStringList{u"10"_s});
    // A stake of 11 equals no preset, so no button stays marked.
    c.stakeUp();
    EXPECT_TRUE(selected().isEmpty());
    c.pickStake(3);
    EXPECT_EQ(c.stake(), dec("50"));
    EXPECT_EQ(selected(), QStringList{u"50"_s});
    // Presets are picked by index from 0 to 4, so 5 is one past the end and leaves the stake
    // alone.
    c.pickStake(5); // no such preset
    EXPECT_EQ(c.stake(), dec("50"));

    // Another setting is saved (a window's remembered size): the buttons stay as they are,
    // not remade under the layout that holds them.
    QSignalSpy reset(&c.presets(), &QAbstractItemModel::modelReset);
    settings.record.ladderWidth += 10;
    settings.save();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(selected(), QStringList{u"50"_s});

    // The window's presets change: the buttons are rebuilt and marked.
    settings.record.stakesFor(StockType::Betfair).stakePresets = {dec("50"), dec("50")};
    settings.save();
    EXPECT_EQ(reset.count(), 1);
    // Marking goes by value, so both buttons of 50 are selected. The extra parentheses keep the
    // macro from splitting its argument at the comma.
    EXPECT_EQ(selected(), (QStringList{u"50"_s, u"50"_s}));
}

TEST_F(OutcomeLadderColumnTest, OptionsAreSharedByEveryColumnOfTheWindow)
{
    ProbeWindow& w = attached();
    OutcomeLadderColumn& a = column(&w, nullptr);
    OutcomeLadderColumn& b = column(&w, nullptr, "5", {}, u"r1"_s);
    // Cleared after the window and columns are set up, so that the count covers only the change
    // below.
    settings.saves = 0;
    QSignalSpy bOneClick(&b, &OutcomeLadderColumn::oneClickChanged);

    a.setOneClick(true);
    EXPECT_TRUE(w.oneClick());
    EXPECT_TRUE(b.oneClick());
    // One change gives one signal in the other column and one save. A second of either would mean
    // the column and window were passing the value back and forth.
    EXPECT_EQ(bOneClick.count(), 1);
    EXPECT_EQ(settings.saves, 1);
    EXPECT_TRUE(settings.record.oneClick);

    // Each row changes an option from one place and reads it in three: the window and both
    // columns. The rows build on each other, since useStake() has something to undo only after
    // useLiability().
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool(const OutcomeLadderColumn&)> column;
        std::function<bool()> owner;
        bool expected;
    } cases[] = {
        {"liability", [&] { a.useLiability(); },
         [](const OutcomeLadderColumn& c) { return c.stakeIsLiability(); },
         [&] { return w.stakeIsLiability(); }, true},
        {"stake", [&] { b.useStake(); },
         [](const OutcomeLadderColumn& c) { return c.stakeIsLiability(); },
         [&] { return w.stakeIsLiability(); }, false},
        {"keep in play", [&] { a.useKeepInPlay(); },
         [](const OutcomeLadderColumn& c) { return c.keepInPlay(); },
         [&] { return w.keepInPlay(); }, true},
        {"cancel unmatched", [&] { b.useCancelUnmatched(); },
         [](const OutcomeLadderColumn& c) { return c.cancelUnmatched(); },
         [&] { return w.cancelUnmatched(); }, true},
        {"presets hidden", [&] { a.setShowPresets(false); },
         [](const OutcomeLadderColumn& c) { return c.showPresets(); },
         [&] { return w.showPresets(); }, false},
        {"panel hidden", [&] { a.setShowOrderPanel(false); },
         [](const OutcomeLadderColumn& c) { return c.showOrderPanel(); },
         [&] { return w.showOrderPanel(); }, false},
        {"from the window", [&] { w.setOneClick(false); },
         [](const OutcomeLadderColumn& c) { return c.oneClick(); }, [&] { return w.oneClick(); },
         false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        t.act();
        EXPECT_EQ(t.owner(), t.expected);
        EXPECT_EQ(t.column(a), t.expected);
        EXPECT_EQ(t.column(b), t.expected);
    }
    EXPECT_EQ(a.stakeModeLetter(), u"S"_s);
    EXPECT_EQ(a.stakeModeBrushKey(), u"Ladder.BackText"_s);
    // These are the opposites of the options set in the table: keeping in play is on, so
    // cancelling in play is off, and cancelling unmatched is on, so keeping is off.
    EXPECT_FALSE(a.cancelsInPlay());
    EXPECT_EQ(a.keepInPlayBrushKey(), u"Icon.On"_s);
    EXPECT_FALSE(a.keepsUnmatched());

    // A stake typed in one column becomes every column's.
    a.setStakeText(u"12"_s);
    EXPECT_EQ(w.options().lastStake(), dec("12"));
    EXPECT_EQ(b.stake(), dec("12"));
    EXPECT_EQ(b.stakeText(), u"12"_s);
    // The stake is also stored as the default for this stock type, so it outlives the window.
    EXPECT_EQ(settings.record.stakesFor(StockType::Betfair).defaultStake, dec("12"));
}

TEST_F(OutcomeLadderColumnTest, ANewColumnCopiesTheWindowsOptions)
{
    ProbeWindow& w = attached();
    w.setOneClick(true);
    w.setStakeIsLiability(false);
    w.setShowPresets(false);
    // Reset after the setters above, so that the zero expected below speaks for the making of the
    // column alone.
    settings.saves = 0;
    OutcomeLadderColumn& c = column(&w, nullptr);
    EXPECT_TRUE(c.oneClick());
    EXPECT_FALSE(c.stakeIsLiability());
    EXPECT_FALSE(c.showPresets());
    EXPECT_EQ(settings.saves, 0); // copying writes nothing back
    EXPECT_FALSE(c.canKeepInPlay());
    stock->capabilities = {StockCapability::KeepInPlay};
    // The answer is read from the stock when asked. The same column turns from false to true once
    // the capability is there, without being made again.
    EXPECT_TRUE(c.canKeepInPlay());
    EXPECT_FALSE(c.canCancelUnmatched());
    EXPECT_TRUE(c.siblings().isEmpty()); // a plain market window has no columns

    OutcomeLadderColumn& bare = column(nullptr, nullptr);
    EXPECT_FALSE(bare.oneClick());
    EXPECT_TRUE(bare.showPresets());
    EXPECT_TRUE(bare.showTraded());
    // The stock has the capability by now, but a column without a window still answers false.
    EXPECT_FALSE(bare.canKeepInPlay());
    bare.setOneClick(true); // nothing to write back to
    EXPECT_TRUE(bare.oneClick());
}

TEST_F(OutcomeLadderColumnTest, TheOutcomeIcon)
{
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    icons.pictures.insert(u"https://icons.test/a.png"_s, picture);
    OutcomeLadderColumn& shown = column(nullptr, nullptr, "5", u"https://icons.test/a.png"_s);
    // The picture arrives asynchronously, so the test waits for it instead of checking straight
    // after creation.
    test::spinUntil([&] { return shown.hasIcon(); });
    EXPECT_EQ(shown.icon().pixelColor(0, 0), QColor(Qt::red));

    OutcomeLadderColumn& missing = column(nullptr, nullptr, "5", u"https://icons.test/b.png"_s);
    OutcomeLadderColumn& none = column(nullptr, nullptr, "5", QString());
    // Gives a late answer time to come in. Without it the two checks below would pass merely
    // because nothing had arrived yet.
    FakeClock::settle();
    EXPECT_FALSE(missing.hasIcon());
    EXPECT_FALSE(none.hasIcon());
    // The unknown address was asked for and the empty one was not, so an empty address never
    // reaches the icon source.
    EXPECT_EQ(icons.asked,
              (QStringList{u"https://icons.test/a.png"_s, u"https://icons.test/b.png"_s}));
}

TEST_F(OutcomeLadderColumnTest, ProfitFigures)
{
    OutcomeLadderColumn& c = column(nullptr, nullptr);
    c.setProfitIfWin(dec("12.345"));
    c.setProfitIfLose(dec("-4"));
    c.setExpectedIfWin(dec("0"));
    c.setExpectedIfLose(dec("-0.004"));
    // Figures show two decimals at most, with the half rounded up, and no trailing zeros.
    EXPECT_EQ(c.profitIfWinText(), u"12.35"_s);
    EXPECT_EQ(c.winBrushKey(), u"Ladder.GreenPos"_s);
    EXPECT_EQ(c.profitIfLoseText(), u"-4"_s);
    EXPECT_EQ(c.loseBrushKey(), u"Ladder.GreenNeg"_s);
    // Zero counts as positive, and the colour follows the exact figure: -0.004 is negative
    // although it rounds to zero at two decimals.
    EXPECT_EQ(c.expectedWinBrushKey(), u"Ladder.GreenPos"_s);
    EXPECT_EQ(c.expectedLoseBrushKey(), u"Ladder.GreenNeg"_s);
    QSignalSpy win(&c, &OutcomeLadderColumn::profitIfWinChanged);
    // 12.3450 equals 12.345 in value, so setting it is no change and sends no signal.
    c.setProfitIfWin(dec("12.3450"));
    EXPECT_EQ(win.count(), 0);
}

} // namespace
} // namespace vexlane
