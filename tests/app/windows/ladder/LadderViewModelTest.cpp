// The ladder model of one market: its columns on and off screen, the book on the rungs with
// one bar scale and the weight of money, centring on the spread, own orders, fills and
// green-up values, expected figures, traded volume and the last trade.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "LadderFixture.h"
#include "app/settings/AppSettings.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "polymarket/stock/PolymarketRunner.h"
#include "app/windows/market/MarketWindowOrderFiling.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;
using test::bookOf;
using test::dec;
using test::ladderOf;
using test::marketOf;

/// The five ticks of the rung examples.
std::shared_ptr<const StockLadder> fiveTicks()
{
    // The prices go in from low to high, while a column holds its rows from the highest price
    // down: 3.6 is row 0 and 3.4 is row 4.
    return ladderOf({"3.4", "3.45", "3.5", "3.55", "3.6"});
}

/// The runner ids of `columns`, joined by spaces.
QString idsOf(const QList<OutcomeLadderColumn*>& columns)
{
    // Hidden columns carry a "(hidden)" mark, so a match on plain ids proves both the order and
    // that each column listed is shown.
    QStringList ids;
    for (const OutcomeLadderColumn* column : columns)
        ids.append(column->runnerId() + (column->isShown() ? QString() : u"(hidden)"_s));
    return ids.join(u' ');
}

// The market id must stay "m1" and the default runner "r0", because the ladder files an order
// under the outcome it names.
StockOrderUpdate orderOf(const QString& id, StockSide side, const char* price, const char* size,
                         StockOrderStatus status = StockOrderStatus::Unmatched,
                         const QString& runner = u"r0"_s)
{
    StockOrderUpdate update;
    update.id = id;
    update.marketId = u"m1"_s;
    update.runnerId = runner;
    update.side = side;
    update.status = status;
    update.price = dec(price);
    update.size = dec(size);
    // Only a matched order has nothing left. A partially matched one keeps its whole size as
    // remaining, so a rung that adds up working orders counts it in full.
    update.remaining = status == StockOrderStatus::Matched ? Decimal() : dec(size);
    return update;
}

/// A matched order of "r0" with one fill of its whole size.
StockOrderUpdate filledOf(const QString& id, StockSide side, const char* price, const char* size)
{
    // The matched status sets the remaining size to zero, so the order rests on no rung and counts
    // through its fill alone.
    StockOrderUpdate update = orderOf(id, side, price, size, StockOrderStatus::Matched);
    update.fills = {StockOrderTrade{id + u"-f"_s, true, false, side, dec(price), dec(size),
                                    Decimal(), std::nullopt}};
    return update;
}

// Cases write their settings, and the market kind where it matters, before the model is built.
// Time moves only through the fixture's clock, which lets them test timers to the millisecond.
class LadderViewModelTest : public ::testing::Test, public test::LadderFixture {
protected:
    /// The price of the rung `column` is anchored on; empty when none.
    static QString anchorOf(const OutcomeLadderColumn* column)
    {
        // A negative row means no anchor, and it must be caught before it is used as an index.
        const int row = column->anchorRow();
        return row < 0 ? QString() : column->rows().at(row).price().toString();
    }
    /// A venue market "m1" of the outcomes "yes" and "no", each the other's opposite.
    StockMarketPtr yesNo(const Decimal& feeRate)
    {
        // The kind is set here because this function runs as an argument of attached(), so it is
        // in place before the model is built.
        kind = StockType::Polymarket;
        auto market = std::make_shared<PolymarketMarket>();
        market->id = u"m1"_s;
        market->state = StockMarketState::Open;
        market->feeRate = feeRate;
        // The third argument is the id of the opposite outcome. The two runners must name each
        // other, or a stake on one could not show up mirrored on the other.
        market->setRunners({std::make_shared<PolymarketRunner>(u"yes"_s, u"Yes"_s, u"no"_s),
                            std::make_shared<PolymarketRunner>(u"no"_s, u"No"_s, u"yes"_s)});
        return market;
    }
    static const LadderPriceRow& rungAt(const OutcomeLadderColumn* column, const char* price)
    {
        // ASSERT_GE needs a void function, so a missing price is recorded with EXPECT_GE and row 0
        // is returned in its place. The case then fails with the price in its message instead of
        // indexing with a negative row.
        const int row = column->rowOf(dec(price));
        EXPECT_GE(row, 0) << price;
        return column->rows().at(std::max(row, 0));
    }
};

// --- columns ----------------------------------------------------------------------------------

TEST_F(LadderViewModelTest, AHiddenColumnTakesItsBookWhenShown)
{
    // Six outcomes are needed because only four columns are shown at first, which leaves r4 and r5
    // hidden.
    LadderViewModel& ladder = attached(marketOf(6), fiveTicks());
    OutcomeLadderColumn* hidden = ladder.column(u"r5"_s);
    ASSERT_FALSE(hidden->isShown());
    raise(ladder, bookOf(u"r5"_s, {{"3.6", "7"}}, {{"3.5", "4"}}));
    EXPECT_EQ(rungAt(hidden, "3.6").backSize(), Decimal()); // nobody sees it yet

    // Shown in a column's place: the book as it is now, its header too.
    ladder.pickRunner(ladder.column(u"r0"_s), hidden);
    // No update is raised between picking and reading, so these sizes can only come from the book
    // the market kept while the column was hidden.
    EXPECT_EQ(rungAt(hidden, "3.6").backSize(), dec("7"));
    EXPECT_EQ(rungAt(hidden, "3.5").laySize(), dec("4"));
    // One level a side gives 3.6 × 7 = 25.2 against 3.5 × 4 = 14, a back share of 25.2 / 39.2,
    // about 64%. A header left over from the time without a book would fail here.
    EXPECT_NE(hidden->backHeaderText(), u"0%"_s);
    // While shown, each redraw reaches it.
    raise(ladder, bookOf(u"r5"_s, {{"3.6", "9"}}, {}));
    EXPECT_EQ(rungAt(hidden, "3.6").backSize(), dec("9"));
    // The update had an empty lay side. Its lists replace the outcome's book, so the 4 laid at 3.5
    // must go rather than linger.
    EXPECT_EQ(rungAt(hidden, "3.5").laySize(), Decimal());

    // Hidden again, then shown again: the changes made meanwhile.
    ladder.closeColumn(hidden);
    // The market's book changes but the hidden column does not: 3.6 still reads 9 although the
    // book now holds 3.4 alone.
    raise(ladder, bookOf(u"r5"_s, {{"3.4", "2"}}, {}));
    EXPECT_EQ(rungAt(hidden, "3.6").backSize(), dec("9"));
    ladder.pickRunner(ladder.column(u"r1"_s), hidden);
    ASSERT_TRUE(hidden->isShown());
    EXPECT_EQ(rungAt(hidden, "3.4").backSize(), dec("2"));
    // Showing the column must also clear rungs that the current book no longer has, not just write
    // the ones it does have.
    EXPECT_EQ(rungAt(hidden, "3.6").backSize(), Decimal());
}

TEST_F(LadderViewModelTest, FourOfSixColumnsAreShown)
{
    LadderViewModel& ladder = attached(marketOf(6), fiveTicks());
    EXPECT_EQ(idsOf(ladder.columns()), u"r0 r1 r2 r3"_s);
    EXPECT_EQ(idsOf(ladder.allColumns()), u"r0 r1 r2 r3 r4(hidden) r5(hidden)"_s);
    // Two outcomes are still hidden here, so it is the limit of four shown columns that blocks
    // adding, not a lack of columns.
    EXPECT_FALSE(ladder.canAddColumn());
    EXPECT_TRUE(ladder.canCloseColumn());
    // The column's outcome picker lists every column.
    EXPECT_EQ(ladder.column(u"r1"_s)->siblings(), ladder.allColumns());

    // The spies are made after attaching, so they count only the changes made below.
    QSignalSpy canAdd(&ladder, &LadderViewModel::canAddColumnChanged);
    QSignalSpy canClose(&ladder, &LadderViewModel::canCloseColumnChanged);
    // The cases share one ladder and run in order, each starting from the columns the one before
    // left. Closing r1 leaves r0 r2 r3, and adding puts r1 at the end. Closing r3 then leaves r0
    // r2 r1, and r3 comes back last.
    const struct {
        const char* name;
        const char* close; // the column closed first, empty for none
        const char* shown; // the columns shown after addColumn
    } cases[] = {
        {"the column just closed comes back first", "r1", "r0 r2 r3 r1"},
        {"the first hidden in runner order", "r3", "r0 r2 r1 r3"},
        {"nothing to add while four are shown", "", "r0 r2 r1 r3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name skips the closing step, so addColumn meets four shown columns and has to
        // leave them alone.
        if (*c.close) {
            ladder.closeColumn(ladder.column(QString::fromLatin1(c.close)));
            EXPECT_TRUE(ladder.canAddColumn());
            EXPECT_FALSE(ladder.column(QString::fromLatin1(c.close))->isShown());
        }
        ladder.addColumn();
        EXPECT_EQ(idsOf(ladder.columns()), QString::fromLatin1(c.shown));
        EXPECT_FALSE(ladder.canAddColumn());
    }
    // Each change of the shown columns announces both flags once.
    EXPECT_EQ(canAdd.count(), 4);
    // Two closes and two adds make four; the add that did nothing is silent. canCloseColumn stays
    // true throughout, with three or four columns shown, so the signal follows changes of the
    // shown columns and not changes of the flag's value.
    EXPECT_EQ(canClose.count(), 4);

    // The commands run the same operations.
    ladder.closeColumnCommand()->execute(QVariant::fromValue<QObject*>(ladder.column(u"r0"_s)));
    EXPECT_EQ(idsOf(ladder.columns()), u"r2 r1 r3"_s);
    ladder.addColumnCommand()->execute();
    EXPECT_EQ(idsOf(ladder.columns()), u"r2 r1 r3 r0"_s);
}

TEST_F(LadderViewModelTest, TheLastShownColumnStays)
{
    LadderViewModel& ladder = attached(marketOf(2), fiveTicks());
    EXPECT_FALSE(ladder.canAddColumn()); // every column is shown
    QSignalSpy canClose(&ladder, &LadderViewModel::canCloseColumnChanged);
    // Closing nothing must be harmless and silent; the signal count below includes no entry for
    // it.
    ladder.closeColumn(nullptr);
    ladder.closeColumn(ladder.column(u"r1"_s));
    EXPECT_EQ(idsOf(ladder.columns()), u"r0"_s);
    EXPECT_FALSE(ladder.canCloseColumn());
    ladder.closeColumn(ladder.column(u"r0"_s));
    ladder.closeColumn(ladder.column(u"r1"_s)); // not shown
    EXPECT_EQ(idsOf(ladder.columns()), u"r0"_s);
    // Only closing r1 counts. The null column, the last shown column and the column already hidden
    // change nothing and so announce nothing.
    EXPECT_EQ(canClose.count(), 1);
    EXPECT_TRUE(ladder.canAddColumn());
}

TEST_F(LadderViewModelTest, PickingARunnerReplacesOrSwaps)
{
    LadderViewModel& ladder = attached(marketOf(6), fiveTicks());
    // The pointer stays usable after the column goes hidden, since hiding takes it out of
    // columns() but not out of allColumns().
    OutcomeLadderColumn* r1 = ladder.column(u"r1"_s);
    QSignalSpy canAdd(&ladder, &LadderViewModel::canAddColumnChanged);

    // A hidden outcome takes the picked column's place; the column goes hidden.
    r1->pickRunner(ladder.column(u"r5"_s));
    // r5 takes the exact place of r1, second from the left, rather than going to the end as an
    // added column does.
    EXPECT_EQ(idsOf(ladder.columns()), u"r0 r5 r2 r3"_s);
    EXPECT_FALSE(r1->isShown());
    // A shown outcome swaps places with it.
    ladder.pickRunner(ladder.column(u"r0"_s), ladder.column(u"r3"_s));
    EXPECT_EQ(idsOf(ladder.columns()), u"r3 r5 r2 r0"_s);
    // Nothing for none, for itself, or from a column that is not shown.
    ladder.pickRunner(ladder.column(u"r0"_s), nullptr);
    ladder.pickRunner(ladder.column(u"r0"_s), ladder.column(u"r0"_s));
    ladder.pickRunner(r1, ladder.column(u"r4"_s));
    // allColumns() keeps the runner order however the shown columns are arranged, so the swap of
    // r0 and r3 appears only in columns().
    EXPECT_EQ(idsOf(ladder.allColumns()), u"r0 r1(hidden) r2 r3 r4(hidden) r5"_s);
    EXPECT_EQ(idsOf(ladder.columns()), u"r3 r5 r2 r0"_s);
    // Replacing and swapping both leave four columns shown, so neither flag can change and no
    // signal is sent.
    EXPECT_EQ(canAdd.count(), 0);
}

TEST_F(LadderViewModelTest, NoColumnWithoutATickLadder)
{
    // model() is used in place of attached() because no ticks are to be supplied; attaching is
    // then awaited by hand.
    LadderViewModel& ladder = model(marketOf(3)); // the venue has no ladder for "m1"
    await(ladder.onAttachedAsync());
    EXPECT_TRUE(ladder.allColumns().isEmpty());
    EXPECT_FALSE(ladder.canAddColumn());
    // A book can still arrive for the market, and it must be dropped quietly when there is no
    // column to put it on.
    raise(ladder, bookOf(u"r0"_s, {{"3.5", "10"}}, {}));
    EXPECT_TRUE(debugLines(u"ACT Ladder columns"_s).isEmpty());
}

// --- the book on the rungs ------------------------------------------------------------------

TEST_F(LadderViewModelTest, BookSizesShareOneBarScale)
{
    // Each case gives the ticks and one book, then the rungs expected from the highest price down
    // and the price the column is centred on.
    struct Case {
        const char* name;
        std::shared_ptr<const StockLadder> ticks;
        StockPriceUpdate book;
        // A bar is the size divided by the largest size on any rung of the column, back and lay
        // together. With 40 the largest, 10 gives 0.25 and 20 gives 0.5.
        QStringList rungs; // "price back/backBar lay/layBar" for every rung with a size
        const char* anchor;
    };
    // The best back is the lowest back price and the best lay the highest lay price. 3.5 and 3.4
    // give a mid of 3.45; without that tick it lies halfway between 3.4 and 3.5 and goes up to
    // 3.5. With 3.52 the mid is 3.46, nearest to 3.45. The 100 at 3.52 has no rung, so the scale
    // stays 40; counting it would cut the bar of 40 to 0.4.
    const Case cases[] = {
        {"the rung at the mid",
         fiveTicks(),
         bookOf(u"r0"_s, {{"3.5", "10"}, {"3.6", "40"}}, {{"3.4", "20"}}),
         {u"3.6 40/1 0/0"_s, u"3.5 10/0.25 0/0"_s, u"3.4 0/0 20/0.5"_s},
         "3.45"},
        {"a mid halfway between ticks goes up",
         ladderOf({"3.4", "3.5", "3.55", "3.6"}),
         bookOf(u"r0"_s, {{"3.5", "10"}, {"3.6", "40"}}, {{"3.4", "20"}}),
         {u"3.6 40/1 0/0"_s, u"3.5 10/0.25 0/0"_s, u"3.4 0/0 20/0.5"_s},
         "3.5"},
        {"an off-ladder best back enters the mid but not the scale",
         fiveTicks(),
         bookOf(u"r0"_s, {{"3.52", "100"}, {"3.6", "40"}}, {{"3.4", "20"}}),
         {u"3.6 40/1 0/0"_s, u"3.4 0/0 20/0.5"_s},
         "3.45"},
        {"only a back side: its best price",
         fiveTicks(),
         bookOf(u"r0"_s, {{"3.55", "8"}, {"3.6", "2"}}, {}),
         {u"3.6 2/0.25 0/0"_s, u"3.55 8/1 0/0"_s},
         "3.55"},
        {"only a lay side: its best price",
         fiveTicks(),
         bookOf(u"r0"_s, {}, {{"3.4", "5"}, {"3.45", "5"}}),
         {u"3.45 0/0 5/1"_s, u"3.4 0/0 5/1"_s},
         "3.45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LadderViewModel& ladder = attached(test::threeWayMarket(), c.ticks);
        raise(ladder, c.book);
        // The column is looked up anew in each pass, since it belongs to the ladder attached for
        // that case.
        const OutcomeLadderColumn* column = ladder.column(u"r0"_s);
        QStringList rungs;
        for (const LadderPriceRow& rung : column->rows().rows()) {
            if (rung.hasBack() || rung.hasLay())
                rungs.append(rung.price().toString() + u' ' + rung.backSize().toString() + u'/' +
                             QString::number(rung.backBar()) + u' ' + rung.laySize().toString() +
                             u'/' + QString::number(rung.layBar()));
        }
        EXPECT_EQ(rungs, c.rungs);
        EXPECT_EQ(anchorOf(column), QString::fromLatin1(c.anchor));
        ladder.close(); // hears the venue no more
    }
    // The log covers all the cases together, and only one of them has a price between ticks. A
    // ladder left open would hear the later books too and could log that price again.
    EXPECT_EQ(debugLines(u"OFF-LADDER"_s),
              QStringList{u"OFF-LADDER book back price=3.52 market=m1"_s});
}

TEST_F(LadderViewModelTest, WeightOfMoneyCountsTheBestLevelsOfEachSide)
{
    // Back side 3.5 × 10 + 3.6 × 40 = 179 from its lowest price; lay side 3.45 × 10 = 34.5,
    // then 3.4 × 20 = 68, from its highest; an off-ladder level counts too.
    const struct {
        // A depth of 0 means no limit, and 3 is more than the two levels a side has, so both count
        // the whole book: 179 / 281.5, about 0.636. A depth of 1 takes the best level alone: 35 /
        // 69.5, about 0.504.
        int depth;
        const char* back;
        const char* lay;
    } cases[] = {{0, "179", "102.5"}, {3, "179", "102.5"}, {1, "35", "34.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        settings.record.weightDepth = c.depth;
        // 3.45 is missing from these ticks on purpose: its 34.5 must still count in the weight,
        // although a level off the ladder plays no part in the bar scale.
        LadderViewModel& ladder = attached(test::threeWayMarket(), ladderOf({"3.4", "3.5", "3.6"}));
        raise(ladder,
              bookOf(u"r0"_s, {{"3.5", "10"}, {"3.6", "40"}}, {{"3.4", "20"}, {"3.45", "10"}}));
        const OutcomeLadderColumn* column = ladder.column(u"r0"_s);
        const Decimal back = dec(c.back);
        const Decimal lay = dec(c.lay);
        // The expected share is worked out with the same decimal division as a quotient, which
        // spares a rounded literal for a value that does not end.
        EXPECT_EQ(column->backHeader(), back / (back + lay));
        EXPECT_EQ(column->layHeader(), lay / (back + lay));
        ladder.close();
    }
}

TEST_F(LadderViewModelTest, AnEmptyBookIsNotCentred)
{
    LadderViewModel& ladder = attached(test::threeWayMarket(), fiveTicks());
    const OutcomeLadderColumn* column = ladder.column(u"r0"_s);
    EXPECT_EQ(column->anchorRow(), 4); // where the column starts: its lowest rung
    // With no size on either side the largest size is 0, so the bars have to come out as 0 without
    // dividing by it.
    for (const LadderPriceRow& rung : column->rows().rows()) {
        EXPECT_EQ(rung.backBar(), 0.0);
        EXPECT_EQ(rung.layBar(), 0.0);
        EXPECT_FALSE(rung.hasBack() || rung.hasLay());
    }
    // The log may hold centring lines of the other two outcomes as well, so it is narrowed to r0
    // before comparing.
    const QStringList centre = debugLines(u"ACT Centre"_s);
    EXPECT_EQ(centre.filter(u"outcome=r0"_s),
              QStringList{u"ACT Centre skipped outcome=r0 rows=5: book empty"_s});
    EXPECT_EQ(debugLines(u"ACT Ladder"_s),
              QStringList{u"ACT Ladder columns market=m1 runners=3"_s});
}

// --- centring -------------------------------------------------------------------------------

TEST_F(LadderViewModelTest, TheFirstBookCentresAtOnceWhateverThePin)
{
    for (const bool pin : {false, true}) {
        SCOPED_TRACE(pin);
        settings.record.pinSpread = pin;
        StockMarketPtr market = test::threeWayMarket();
        // Index 0 is the back side and 1 the lay side. The book is filled in before the ladder
        // attaches, so centring has to happen while attaching, with no update from the venue.
        market->runner(u"r0"_s)->book.set(0, dec("3.6"), dec("5"));
        market->runner(u"r0"_s)->book.set(1, dec("3.5"), dec("5"));
        LadderViewModel& ladder = attached(market, fiveTicks());
        EXPECT_EQ(anchorOf(ladder.column(u"r0"_s)), u"3.55"_s);
        // Even with the pin on, a first book goes straight to the column and does not pass through
        // the timed queue.
        EXPECT_FALSE(ladder.hasPendingAnchors());
        // A later first book of another outcome is centred at once too: its mid 3.425 lies
        // halfway between two ticks.
        raise(ladder, bookOf(u"r1"_s, {{"3.45", "1"}}, {{"3.4", "1"}}));
        EXPECT_EQ(anchorOf(ladder.column(u"r1"_s)), u"3.45"_s);
        ladder.close();
    }
    // These lines come from the pass without the pin; the log is kept across both passes, so the
    // check asks for a line among others.
    EXPECT_TRUE(
        debugLines(u"ACT Centre"_s)
            .contains(u"ACT Centre outcome=r0 bestBack=3.6 bestLay=3.5 first=True pin=False"_s));
    EXPECT_TRUE(
        debugLines(u"ACT Centre"_s).contains(u"ACT Centre outcome=r0 mid=3.55 anchor=3.55"_s));
}

TEST_F(LadderViewModelTest, WithoutThePinLaterBooksDoNotMoveTheColumn)
{
    settings.record.pinSpread = false;
    LadderViewModel& ladder = attached(test::threeWayMarket(), fiveTicks());
    raise(ladder, bookOf(u"r0"_s, {{"3.5", "1"}}, {{"3.4", "1"}}));
    // This book has a mid of 3.575, halfway between ticks, which would go up to 3.6 if the column
    // followed it.
    raise(ladder, bookOf(u"r0"_s, {{"3.6", "1"}}, {{"3.55", "1"}}));
    // A full second is well past the 0.4 s the queue waits, so a target queued by mistake would
    // have moved the column by now.
    clock.advance(1000);
    EXPECT_EQ(anchorOf(ladder.column(u"r0"_s)), u"3.45"_s);
    EXPECT_FALSE(ladder.hasPendingAnchors());
    // The line is logged although the column stays put: centring is considered for each book and
    // then turned down, with first=False and pin=False as the reasons.
    EXPECT_TRUE(
        debugLines(u"ACT Centre"_s)
            .contains(u"ACT Centre outcome=r0 bestBack=3.6 bestLay=3.55 first=False pin=False"_s));
}

TEST_F(LadderViewModelTest, WithThePinColumnsFollowTheSpreadAtMostEveryFourTenths)
{
    // The pin is left at the fixture's default, which is on here; the queue below depends on it.
    LadderViewModel& ladder = attached(test::threeWayMarket(), fiveTicks());
    const OutcomeLadderColumn* column = ladder.column(u"r0"_s);
    raise(ladder, bookOf(u"r0"_s, {{"3.5", "1"}}, {{"3.4", "1"}}));
    ASSERT_EQ(anchorOf(column), u"3.45"_s);

    // The mid 3.525 is halfway between 3.5 and 3.55, so the queued target is 3.55.
    raise(ladder, bookOf(u"r0"_s, {{"3.55", "1"}}, {{"3.5", "1"}})); // queued, timer starts
    EXPECT_TRUE(ladder.isAnchorTimerActive());
    clock.advance(200);
    // The mid is now 3.575, which goes up to 3.6 and takes the place of 3.55 as the one target of
    // this column.
    raise(ladder, bookOf(u"r0"_s, {{"3.6", "1"}}, {{"3.55", "1"}})); // replaces the target
    clock.advance(199);
    EXPECT_EQ(anchorOf(column), u"3.45"_s);
    // The clock has now run 200 + 199 + 1 = 400 ms since the first entry. Restarting the timer
    // with each book would postpone the move for as long as books keep coming.
    clock.advance(1); // 0.4 s after the first entry: the timer was not restarted
    EXPECT_EQ(anchorOf(column), u"3.6"_s);
    EXPECT_FALSE(ladder.hasPendingAnchors());
    // Once the queue is empty the timer stops, so the next book starts a fresh wait of 0.4 s.
    EXPECT_FALSE(ladder.isAnchorTimerActive());
}

TEST_F(LadderViewModelTest, SwitchingThePinCentresEveryColumnOrDropsTheQueue)
{
    settings.record.pinSpread = false;
    LadderViewModel& ladder = attached(test::threeWayMarket(), fiveTicks());
    raise(ladder, bookOf(u"r0"_s, {{"3.5", "1"}}, {{"3.4", "1"}}));
    raise(ladder, bookOf(u"r1"_s, {{"3.5", "1"}}, {{"3.4", "1"}}));
    // Without the pin these books leave both columns at 3.45, but their mids, 3.575 and 3.525,
    // point to 3.6 and 3.55.
    raise(ladder, bookOf(u"r0"_s, {{"3.6", "1"}}, {{"3.55", "1"}}));
    raise(ladder, bookOf(u"r1"_s, {{"3.55", "1"}}, {{"3.5", "1"}}));
    ASSERT_EQ(anchorOf(ladder.column(u"r0"_s)), u"3.45"_s);

    // Switching on uses the books already held and moves the columns at once, with nothing queued;
    // otherwise they would stay off the spread until the next update.
    ladder.setPinSpread(true);
    EXPECT_EQ(anchorOf(ladder.column(u"r0"_s)), u"3.6"_s);
    EXPECT_EQ(anchorOf(ladder.column(u"r1"_s)), u"3.55"_s);
    EXPECT_FALSE(ladder.isAnchorTimerActive());

    // The mid 3.45 differs from the anchor 3.6, so a target waits in the queue when the pin goes
    // off.
    raise(ladder, bookOf(u"r0"_s, {{"3.5", "1"}}, {{"3.4", "1"}}));
    ASSERT_TRUE(ladder.hasPendingAnchors());
    ladder.setPinSpread(false);
    EXPECT_FALSE(ladder.hasPendingAnchors());
    EXPECT_FALSE(ladder.isAnchorTimerActive());
    clock.advance(1000);
    // The column stays where it was when the target was dropped, even after the time at which it
    // would have moved.
    EXPECT_EQ(anchorOf(ladder.column(u"r0"_s)), u"3.6"_s);

    // Closing the window drops a queued target as well.
    ladder.setPinSpread(true);
    // Switching the pin on has just centred r0 on 3.45, and the mid 3.425 also goes up to 3.45.
    // The target is queued all the same, so the timer runs even when the rung is already the
    // anchor.
    raise(ladder, bookOf(u"r0"_s, {{"3.45", "1"}}, {{"3.4", "1"}}));
    ASSERT_TRUE(ladder.isAnchorTimerActive());
    ladder.close();
    EXPECT_FALSE(ladder.hasPendingAnchors());
    EXPECT_FALSE(ladder.isAnchorTimerActive());
}

TEST_F(LadderViewModelTest, TheFirstCentringHappensOnceAlsoAcrossANewTickLadder)
{
    settings.record.pinSpread = false;
    LadderViewModel& ladder = attached(test::threeWayMarket(), fiveTicks());
    raise(ladder, bookOf(u"r0"_s, {{"3.5", "1"}}, {{"3.4", "1"}}));
    // The second book has a mid of 3.575, so a column centred anew after the tick change would
    // land on 3.6 and not on 3.45.
    raise(ladder, bookOf(u"r0"_s, {{"3.6", "1"}}, {{"3.55", "1"}}));

    StockPriceUpdate change;
    change.marketId = u"m1"_s;
    // The change names one outcome and brings its whole new ladder, which replaces the five old
    // rows.
    change.tickChange = StockTickChange{
        u"r0"_s, ladderOf({"3.3", "3.35", "3.4", "3.45", "3.5", "3.55", "3.6", "3.65"})};
    raise(ladder, change);
    const OutcomeLadderColumn* column = ladder.column(u"r0"_s);
    ASSERT_EQ(column->rows().count(), 8);
    // The anchor is kept by price, not by row: 3.45 was row 3 of five and is row 4 of eight.
    EXPECT_EQ(anchorOf(column), u"3.45"_s); // kept, not the new book's mid
    // The new rungs hold the book.
    EXPECT_EQ(rungAt(column, "3.6").backSize(), dec("1"));
    // The tick change carries no book, so the new rows are filled from the one the market holds.
    // Without that they would stay empty until the next update.
    EXPECT_EQ(rungAt(column, "3.55").laySize(), dec("1"));
}

// --- rungs of own orders and fills ----------------------------------------------------------

TEST_F(LadderViewModelTest, PricesOffTheLadderShowOnTheNearestTick)
{
    // Nothing needs attaching here, since rung() takes the ticks as an argument and uses the model
    // only for the market id in the log.
    LadderViewModel& ladder = model();
    const auto ticks = ladderOf({"3.4", "3.45", "3.5"});
    // The nearest tick wins and a tie goes up, so 3.475 becomes 3.5. Prices beyond either end stop
    // at the outermost tick: 1000 at 3.5 and 1.01 at 3.4.
    const struct {
        const char* price;
        const char* rung;
    } cases[] = {{"3.45", "3.45"}, {"3.475", "3.5"}, {"3.46", "3.45"},
                 {"3.49", "3.5"},  {"1000", "3.5"},  {"1.01", "3.4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(ladder.rung(*ticks, dec(c.price), u"fill"), dec(c.rung));
    }
    // With no ticks there is no nearest one, so the result is empty and nothing is logged.
    EXPECT_EQ(ladder.rung(StockLadder(), dec("3.4"), u"fill"), std::nullopt);
    const QStringList off = debugLines(u"OFF-LADDER"_s);
    // Five of the six prices are off the ladder; 3.45 is a tick itself and leaves no line.
    ASSERT_EQ(off.size(), 5);
    EXPECT_EQ(off.first(), u"OFF-LADDER fill price=3.475 rung=3.5 market=m1"_s);
}

TEST_F(LadderViewModelTest, WorkingOrdersOnTheirRungs)
{
    LadderViewModel& ladder = attached(test::threeWayMarket(), fiveTicks());
    stock->emitOrder(orderOf(u"o1"_s, StockSide::Back, "3.5", "10"));
    stock->emitOrder(
        orderOf(u"o2"_s, StockSide::Back, "3.5", "5", StockOrderStatus::PartiallyMatched));
    // 3.47 is 0.02 from 3.45 and 0.03 from 3.5, so the order shows on 3.45.
    stock->emitOrder(orderOf(u"o3"_s, StockSide::Lay, "3.47", "4"));
    test::upsert(ladder, u"o4"_s, u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3.6"), dec("2"),
                 dec("2"), StockOrderStatus::Pending);
    // An order of another outcome, which must not reach the rungs or the order list of r0.
    test::upsert(ladder, u"o5"_s, u"r1"_s, u"Beta"_s, StockSide::Back, dec("3.4"), dec("9"),
                 dec("9"), StockOrderStatus::Unmatched);

    const OutcomeLadderColumn* column = ladder.column(u"r0"_s);
    QStringList shown;
    for (const LadderPriceRow& rung : column->rows().rows()) {
        if (rung.hasBet())
            shown.append(rung.price().toString() + u" back " + rung.ownBack().toString() + u' ' +
                         rung.ownBackOrderId().value_or(u"-"_s) + u" lay " +
                         rung.ownLay().toString() + u' ' + rung.ownLayOrderId().value_or(u"-"_s));
    }
    // The back orders at 3.5 add up to 10 + 5 = 15, and the rung names the first of them, o1. The
    // pending order o4 counts as working.
    EXPECT_EQ(shown, (QStringList{u"3.6 back 0 - lay 2 o4"_s, u"3.5 back 15 o1 lay 0 -"_s,
                                  u"3.45 back 0 - lay 4 o3"_s}));
    EXPECT_TRUE(debugLines(u"OFF-LADDER"_s)
                    .contains(u"OFF-LADDER own order price=3.47 rung=3.45 market=m1"_s));
    // o1 to o4 belong to r0; o5 is listed under r1.
    EXPECT_EQ(ladder.column(u"r0"_s)->orders().size(), 4);

    // Orders that are no longer working leave their rungs.
    const struct {
        const char* name;
        StockOrderStatus status;
        const char* remaining;
    } gone[] = {{"matched", StockOrderStatus::Matched, "0"},
                {"cancelled", StockOrderStatus::Cancelled, "3"},
                {"nothing left", StockOrderStatus::PartiallyMatched, "0"}};
    for (const auto& g : gone) {
        SCOPED_TRACE(g.name);
        // Each pass puts o4 back under the same id first, and the assertion below it makes sure
        // there is something to remove.
        test::upsert(ladder, u"o4"_s, u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3.6"), dec("2"),
                     dec("2"), StockOrderStatus::Pending);
        ASSERT_TRUE(rungAt(column, "3.6").hasOwnLay());
        test::upsert(ladder, u"o4"_s, u"r0"_s, u"Alpha"_s, StockSide::Lay, dec("3.6"), dec("2"),
                     dec(g.remaining), g.status);
        EXPECT_FALSE(rungAt(column, "3.6").hasOwnLay());
        // The order id must go along with the amount, or the rung would still point to an order
        // that no longer works.
        EXPECT_EQ(rungAt(column, "3.6").ownLayOrderId(), std::nullopt);
    }
}

TEST_F(LadderViewModelTest, FillsGiveTheMatchedAmountsPositionAndGreenUp)
{
    LadderViewModel& ladder = attached(test::threeWayMarket(), fiveTicks());
    const OutcomeLadderColumn* column = ladder.column(u"r0"_s);
    // An unmatched order is no position, so there is nothing to green up yet.
    stock->emitOrder(orderOf(u"o1"_s, StockSide::Back, "3.5", "10"));
    for (const LadderPriceRow& rung : column->rows().rows())
        EXPECT_FALSE(rung.hasGreen());
    EXPECT_FALSE(column->hasPosition());

    stock->emitOrder(filledOf(u"o2"_s, StockSide::Back, "3.5", "10"));
    EXPECT_TRUE(column->hasPosition());
    // A back of 10 at 3.5 wins 10 × 2.5 = 25 and loses its stake of 10. The 35 in the green-up
    // formula is the gap between the two results, 25 - (-10).
    EXPECT_EQ(column->profitIfWin(), dec("25"));
    EXPECT_EQ(column->profitIfLose(), dec("-10"));
    EXPECT_EQ(rungAt(column, "3.5").backMatched(), dec("10"));
    EXPECT_EQ(column->trades().size(), 1);
    // -10 + 35 / price; values from Python's decimal, to 12 places.
    const struct {
        const char* price;
        const char* green;
    } greens[] = {{"3.4", "0.294117647059"},
                  {"3.45", "0.144927536232"},
                  {"3.5", "0"},
                  {"3.55", "-0.140845070423"},
                  {"3.6", "-0.277777777778"}};
    for (const auto& g : greens) {
        SCOPED_TRACE(g.price);
        // The value is optional, so it is asserted before it is read; 35 / 3.4 does not end, hence
        // the rounding before the comparison.
        ASSERT_TRUE(rungAt(column, g.price).green());
        EXPECT_EQ(rungAt(column, g.price).green()->round(12), dec(g.green));
    }
    // Other outcomes hold no fill.
    EXPECT_FALSE(rungAt(ladder.column(u"r1"_s), "3.5").hasGreen());

    // A lay of the same size at the same price leaves the position flat: 0 on every rung.
    stock->emitOrder(filledOf(u"o3"_s, StockSide::Lay, "3.5", "10"));
    EXPECT_EQ(rungAt(column, "3.5").layMatched(), dec("10"));
    // The lay adds -25 and +10 to the two results, which makes both 0. The rungs then hold a value
    // of 0, unlike the rungs of an outcome without fills, which hold none.
    for (const LadderPriceRow& rung : column->rows().rows())
        EXPECT_EQ(rung.green(), std::optional<Decimal>(Decimal()));
}

TEST_F(LadderViewModelTest, AVenueFeeLowersTheGreenUp)
{
    LadderViewModel& ladder = attached(yesNo(dec("0.02")), ladderOf({"2", "2.5", "4"}));
    StockOrderUpdate fill = filledOf(u"o1"_s, StockSide::Back, "2", "10");
    // The helper fills in "r0", which this market does not have, so the outcome is set before the
    // order is sent.
    fill.runnerId = u"yes"_s;
    stock->emitOrder(fill);

    // IfWin 10, IfLose -10: -10 + 20 / price - 20 × 0.02 × p × (1 - p), p = 1 / price.
    const OutcomeLadderColumn* column = ladder.column(u"yes"_s);
    // At 2.5, p is 0.4: -10 + 8 = -2, less 0.4 × 0.4 × 0.6 = 0.096, gives -2.096. At 2 the
    // position is even before the fee, and the fee alone makes -0.1. These values end, so they are
    // compared without rounding.
    const struct {
        const char* price;
        const char* green;
    } greens[] = {{"2", "-0.1"}, {"2.5", "-2.096"}, {"4", "-5.075"}};
    for (const auto& g : greens) {
        SCOPED_TRACE(g.price);
        EXPECT_EQ(rungAt(column, g.price).green(), std::optional<Decimal>(dec(g.green)));
    }
}

TEST_F(LadderViewModelTest, StagingOnOneOutcomeChangesTheOthersExpectedFigures)
{
    // The fee is zero, so the expected figures are plain stake and odds and mirror each other
    // exactly.
    LadderViewModel& ladder = attached(yesNo(Decimal()), ladderOf({"2", "2.5", "4"}));
    OutcomeLadderColumn* yes = ladder.column(u"yes"_s);
    const OutcomeLadderColumn* no = ladder.column(u"no"_s);
    EXPECT_FALSE(no->hasExpected());

    // Backing "Yes" 10 at 2 is laying "No" 10 at 2.
    yes->stage(StockSide::Back, dec("2"), dec("10"), Decimal());
    EXPECT_TRUE(yes->hasExpected());
    EXPECT_EQ(yes->expectedIfWin(), dec("10"));
    EXPECT_EQ(yes->expectedIfLose(), dec("-10"));
    EXPECT_TRUE(no->hasExpected());
    // Laying 10 at 2 loses 10 × (2 - 1) = 10 if "No" wins and keeps the 10 if it does not.
    EXPECT_EQ(no->expectedIfWin(), dec("-10"));
    EXPECT_EQ(no->expectedIfLose(), dec("10"));
    // A staged draft moves only the expected figures; a position takes a fill.
    EXPECT_FALSE(no->hasPosition());

    yes->drop(yes->drafts().first());
    EXPECT_FALSE(no->hasExpected());
    // Dropping the only draft sets the other outcome's figures back to zero as well as clearing
    // its flag.
    EXPECT_EQ(no->expectedIfWin(), Decimal());
}

// --- traded volume and the last trade ---------------------------------------------------------

TEST_F(LadderViewModelTest, TradedVolumeAndTheLastTrade)
{
    LadderViewModel& ladder = attached(test::threeWayMarket(), fiveTicks());
    const OutcomeLadderColumn* r0 = ladder.column(u"r0"_s);
    const OutcomeLadderColumn* r1 = ladder.column(u"r1"_s);

    StockPriceUpdate traded;
    traded.marketId = u"m1"_s;
    // The list mixes two outcomes, one price between ticks and one outcome, r9, that the market
    // does not have; the last must be passed over.
    traded.traded = {{u"r0"_s, dec("3.5"), dec("100")},
                     {u"r1"_s, dec("3.4"), dec("7")},
                     {u"r0"_s, dec("3.6"), dec("50")},
                     {u"r0"_s, dec("3.42"), dec("9")},
                     {u"r9"_s, dec("3.5"), dec("1")}};
    raise(ladder, traded);
    EXPECT_EQ(rungAt(r0, "3.5").traded(), dec("100"));
    // Each column has its own scale: 50 of 100 is half a bar on r0, while 7 is the largest volume
    // of r1 and fills it.
    EXPECT_EQ(rungAt(r0, "3.6").tradedBar(), 0.5);
    EXPECT_EQ(rungAt(r1, "3.4").tradedBar(), 1.0);
    // The total is 100 + 50; the 9 at 3.42 has no rung and is left out.
    EXPECT_EQ(r0->totalTraded(), dec("150"));
    EXPECT_EQ(debugLines(u"OFF-LADDER"_s),
              QStringList{u"OFF-LADDER traded volume price=3.42 market=m1"_s});

    // A new list replaces the volumes it names.
    traded.traded = {{u"r0"_s, dec("3.5"), dec("20")}};
    raise(ladder, traded);
    EXPECT_EQ(rungAt(r0, "3.5").traded(), dec("20"));
    // The new list does not name 3.6, so its 50 stays. It is now the largest volume, ahead of 20,
    // and its bar grows to full though its own size did not change.
    EXPECT_EQ(rungAt(r0, "3.6").tradedBar(), 1.0);

    // A last trade adds to its rung and lights it for 0.2 s.
    StockPriceUpdate last;
    last.marketId = u"m1"_s;
    last.lastTrade = StockLastTrade{u"r0"_s, StockSide::Back, dec("3.5"), dec("5")};
    raise(ladder, last);
    // The 5 just traded is added to the 20 there, where a volume list would have replaced it.
    EXPECT_EQ(rungAt(r0, "3.5").traded(), dec("25"));
    EXPECT_TRUE(rungAt(r0, "3.5").isLastTraded());
    clock.advance(200);
    EXPECT_FALSE(rungAt(r0, "3.5").isLastTraded());

    // Without a size it only lights; off the ladder it does neither.
    last.lastTrade = StockLastTrade{u"r0"_s, StockSide::Back, dec("3.6"), Decimal()};
    raise(ladder, last);
    EXPECT_EQ(rungAt(r0, "3.6").traded(), dec("50"));
    EXPECT_TRUE(rungAt(r0, "3.6").isLastTraded());
    last.lastTrade = StockLastTrade{u"r0"_s, StockSide::Back, dec("3.42"), dec("5")};
    raise(ladder, last);
    // 25 at 3.5 and 50 at 3.6 make 75, so the 5 traded at 3.42 was not added to a neighbouring
    // rung.
    EXPECT_EQ(r0->totalTraded(), dec("75"));
    // The clock has not moved since 3.6 was lit, so that one rung must still be alight: a trade
    // off the ladder neither lights a rung nor puts out the current one.
    int lit = 0;
    for (const LadderPriceRow& rung : r0->rows().rows())
        lit += rung.isLastTraded() ? 1 : 0;
    EXPECT_EQ(lit, 1);
}

} // namespace
} // namespace vexlane
