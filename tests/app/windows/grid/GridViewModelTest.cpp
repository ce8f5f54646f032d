// The depth grid's rows: cells on the tick ladder around each spread, cells straight from
// the book before a ladder is known, the depth and its setting, and taps staging drafts.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/views/cards/DraftOrderViewModel.h"
#include "app/windows/grid/GridViewModel.h"
#include "app/windows/market/MarketWindowFixture.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;
using test::dec;
using test::ticks;

/// The price of ladder index `i` on `ticks(…, n)`: 1.01 + i × 0.01.
Decimal at(int i)
{
    return Decimal(quint32(101 + i), 0, 0, false, 2);
}

/// A book whose back run (side 1) holds `back` and lay run (side 0) holds `lay`, as ladder
/// indexes with sizes 10 + index.
StockBook gridBook(const QList<int>& back, const QList<int>& lay)
{
    StockBook out;
    for (int i : back)
        out.set(1, at(i), Decimal(10 + i));
    for (int i : lay)
        out.set(0, at(i), Decimal(10 + i));
    return out;
}

/// "b" back, "g" gap, "l" lay per cell, upper-case when best, with the first index.
QString layout(const QList<PriceCell>& cells, const StockLadder& ladder)
{
    if (cells.isEmpty())
        return {};
    QString out = QString::number(*ladder.indexOf(cells.first().price)) + u':';
    for (const PriceCell& cell : cells) {
        QChar c = cell.isGap ? u'g' : cell.side == StockSide::Back ? u'b' : u'l';
        out += cell.isBest ? c.toUpper() : c;
    }
    return out;
}

TEST(GridBuildTest, LadderedRows)
{
    const auto ladder = ticks(u"m"_s, 350);
    struct Case {
        const char* name;
        QList<int> back;
        QList<int> lay;
        QString expected;
    };
    const Case cases[] = {
        {"one-tick spread", {98, 99, 100}, {101, 103}, u"95:bbbbbBLllll"_s},
        {"gap of three ticks", {100}, {104, 105}, u"97:bbbBgggLlll"_s},
        {"back only: the next tick is the best lay", {100}, {}, u"95:bbbbbBLllll"_s},
        {"lay only: the tick before is the best back", {}, {104}, u"98:bbbbbBLllll"_s},
        {"empty book: around the tick at or above 2.0", {}, {}, u"94:bbbbbblllll"_s},
        {"low end of the ladder", {2}, {3}, u"0:bbBLllll"_s},
        {"crossed book", {50}, {48}, u"45:bbbbbBLllll"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<PriceCell> cells =
            GridViewModel::buildLaddered(gridBook(c.back, c.lay), *ladder, 5, 99);
        EXPECT_EQ(layout(cells, *ladder), c.expected);
    }

    // Sizes come from the cell's own side at exactly its price; gap cells hold none.
    const QList<PriceCell> cells =
        GridViewModel::buildLaddered(gridBook({100}, {104}), *ladder, 5, 99);
    EXPECT_EQ(cells[3].size, Decimal(110));
    EXPECT_EQ(cells[4].size, Decimal(0));
    EXPECT_EQ(cells[7].size, Decimal(114));
    EXPECT_EQ(cells[8].size, Decimal(0));
    EXPECT_TRUE(cells[8].isBest == false && cells[8].side == StockSide::Lay);
}

TEST(GridBuildTest, RowsWithoutALadder)
{
    const QList<PriceCell> cells =
        GridViewModel::buildFallback(gridBook({1, 2, 3, 4, 5, 6, 7}, {20, 21}), 5);
    QStringList shown;
    for (const PriceCell& cell : cells) {
        shown.append((cell.side == StockSide::Back ? u"b"_s : u"l"_s) + cell.price.toString());
        EXPECT_FALSE(cell.isBest || cell.isGap);
    }
    EXPECT_EQ(shown, (QStringList{u"b1.04"_s, u"b1.05"_s, u"b1.06"_s, u"b1.07"_s, u"b1.08"_s,
                                  u"l1.21"_s, u"l1.22"_s}));
    EXPECT_TRUE(GridViewModel::buildFallback(StockBook(), 5).isEmpty());
}

class GridViewModelTest : public ::testing::Test, public test::MarketWindowFixture {
protected:
    std::unique_ptr<GridViewModel> grid(StockMarketPtr market = test::threeWayMarket())
    {
        return std::make_unique<GridViewModel>(context(), std::move(market), &toasts);
    }
    static int cellCount(const GridViewModel& model, int row)
    {
        return int(model.rows()[row]->cells().size());
    }
};

TEST_F(GridViewModelTest, RowsFollowTheLadderAndTheBook)
{
    stock->ladders.insert(u"m1"_s, ticks(u"m1"_s, 350));
    auto model = grid();
    ASSERT_EQ(model->rows().size(), 3);
    EXPECT_EQ(model->rows()[2]->title(), u"r2"_s);
    QAbstractItemModelTester tester(model->rows()[0]->cellsModel());

    // Before a ladder: straight from the book.
    StockPriceUpdate update;
    update.marketId = u"m1"_s;
    update.levels = {{u"r0"_s, 1, dec("2.5"), dec("3")}, {u"r0"_s, 0, dec("2.51"), dec("0.3")}};
    stock->emitPrice(update);
    clock.advance(200);
    EXPECT_EQ(cellCount(*model, 0), 0); // not attached yet: no prices are followed

    await(model->onAttachedAsync());
    EXPECT_EQ(model->anchorIndex(), 99);
    EXPECT_EQ(cellCount(*model, 1), 11);
    stock->emitPrice(update);
    clock.advance(200);
    const QList<PriceCell>& cells = model->rows()[0]->cells();
    ASSERT_EQ(cells.size(), 11);
    EXPECT_EQ(cells[5].priceText, u"2.50"_s);
    EXPECT_TRUE(cells[5].isBest);
    EXPECT_EQ(cells[5].brushKey, u"Cell.BackBest"_s);
    EXPECT_EQ(cells[6].sizeText, u"1"_s); // 0.3 rounds up
    EXPECT_EQ(cells[4].sizeText, QString());

    // A change of one level redraws only its cell.
    QSignalSpy changed(model->rows()[0]->cellsModel(), &QAbstractItemModel::dataChanged);
    update.levels = {{u"r0"_s, 0, dec("2.51"), dec("7")}};
    stock->emitPrice(update);
    clock.advance(200);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 6);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 6);
    model->close();
}

TEST_F(GridViewModelTest, AnEmptyLadderKeepsTheRowsFromTheBook)
{
    stock->ladders.insert(u"m1"_s, std::make_shared<StockLadder>());
    auto model = grid();
    await(model->onAttachedAsync());
    EXPECT_EQ(model->anchorIndex(), -1);
    StockPriceUpdate update;
    update.marketId = u"m1"_s;
    update.levels = {{u"r1"_s, 1, dec("2.5"), dec("3")}};
    stock->emitPrice(update);
    clock.advance(200);
    ASSERT_EQ(cellCount(*model, 1), 1);
    EXPECT_FALSE(model->rows()[1]->cells()[0].isBest);
    model->close();
}

TEST_F(GridViewModelTest, DepthIsKeptInRangeSavedAndRebuilt)
{
    settings.record.gridDepth = 42;
    auto model = grid();
    EXPECT_EQ(model->depth(), 20);
    EXPECT_EQ(settings.record.gridDepth, 42); // not written back until changed
    model->setPreloadedLadder(ticks(u"m1"_s, 350));
    await(model->onAttachedAsync());
    EXPECT_EQ(cellCount(*model, 0), 41);

    QSignalSpy depth(model.get(), &GridViewModel::depthChanged);
    const struct {
        int asked;
        int kept;
        int cells;
    } cases[] = {{3, 5, 11}, {25, 20, 41}, {8, 8, 17}};
    for (const auto& c : cases) {
        model->setDepth(c.asked);
        EXPECT_EQ(model->depth(), c.kept);
        EXPECT_EQ(settings.record.gridDepth, c.kept);
        EXPECT_EQ(cellCount(*model, 0), c.cells);
    }
    const int saves = settings.saves;
    const qsizetype signals = depth.count();
    model->setDepth(8);
    EXPECT_EQ(settings.saves, saves);
    EXPECT_EQ(depth.count(), signals);
    model->close();
}

TEST_F(GridViewModelTest, ATapStagesADraftOfTheCellsSideAndPrice)
{
    auto model = grid();
    model->setPreloadedLadder(ticks(u"m1"_s, 350));
    await(model->onAttachedAsync());
    model->tapCell(1, 7);  // a lay cell of the empty book
    model->tapCell(1, 2);  // a back cell
    model->tapCell(9, 0);  // no such row
    model->tapCell(1, 99); // no such cell
    const QList<DraftOrderViewModel*> drafts = model->lists().drafts();
    ASSERT_EQ(drafts.size(), 2);
    EXPECT_TRUE(drafts[0]->isBack());
    EXPECT_EQ(drafts[0]->price(), at(96));
    EXPECT_EQ(drafts[1]->side(), StockSide::Lay);
    EXPECT_EQ(drafts[1]->price(), at(101));
    EXPECT_EQ(drafts[1]->outcomeTitle(), u"Beta"_s);
    model->close();
}

} // namespace
} // namespace vexlane
