// The sample market of tests, screens and benchmarks: its ladder, its book, and a ladder
// model seeded through the venue's hand-off.
#include <gtest/gtest.h>

#include <set>

#include "LadderFixture.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "betfair/stock/BetfairTicks.h"
#include "fakes/DesignSeed.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::DesignSeed;
using test::await;
using test::dec;

// A price is the odds of a whole percent p, 100 / p rounded to six places. For example p = 6 gives
// 16.666667 and p = 97 gives 1.030928.
TEST(DesignSeedTest, TheLadderHoldsTheOddsOfEveryWholePercent)
{
    const auto ladder = DesignSeed::ladder();
    ASSERT_EQ(ladder->count(), 99);
    // The set drops equal prices, so 99 entries here mean that no two percents were rounded to the
    // same price.
    std::set<Decimal> distinct(ladder->prices().begin(), ladder->prices().end());
    EXPECT_EQ(distinct.size(), 99u);
    // Prices run from low to high, so the front is the highest percent (100 / 99 = 1.010101) and
    // the back the lowest (100 / 1).
    EXPECT_EQ(ladder->prices().front(), dec("1.010101"));
    EXPECT_EQ(ladder->prices().back(), dec("100"));
    EXPECT_EQ(ladder->marketId(), DesignSeed::marketId());
    // 1 / p to 6 places, from Python's decimal.
    for (const char* tick : {"33.333333", "16.666667", "14.285714", "12.5", "11.111111", "9.090909",
                             "1.030928", "1.020408"}) {
        SCOPED_TRACE(tick);
        EXPECT_TRUE(ladder->contains(dec(tick)));
    }
}

TEST(DesignSeedTest, TheSnapshotHolds72LevelsARunnerBackSideFirst)
{
    const StockPriceUpdate snapshot = DesignSeed::snapshot();
    EXPECT_TRUE(snapshot.isSnapshot);
    EXPECT_EQ(snapshot.marketId, DesignSeed::marketId());
    // Two runners with 8 + 64 levels each.
    ASSERT_EQ(snapshot.levels.size(), 144);
    const auto ladder = DesignSeed::ladder();
    // (runner, side) in the order of the levels, with the number of levels of each run.
    QStringList runs;
    // Folds the levels into runs of equal runner and side, each kept as "runner side count". The
    // first level appends "yes 0 0" and raises it to "yes 0 1", and the eighth makes it "yes 0 8".
    // The ninth has another side and starts "yes 1 0". A run that was interrupted and resumed
    // would show up twice, so the final list checks the order of the levels as well as their
    // counts.
    for (qsizetype i = 0; i < snapshot.levels.size(); ++i) {
        const StockPriceLevel& level = snapshot.levels[i];
        EXPECT_TRUE(ladder->contains(level.price)) << level.price.toString().toStdString();
        EXPECT_GT(level.size, Decimal());
        // Any runner other than yes is labelled "no", so a foreign id would be counted there.
        const QString run = (level.runnerId == DesignSeed::yesId() ? u"yes"_s : u"no"_s) + u' ' +
                            QString::number(level.side);
        if (runs.isEmpty() || !runs.last().startsWith(run + u' '))
            runs.append(run + u" 0"_s);
        // Field 2, counted from zero, is the number of levels seen so far in this run.
        const int counted = runs.last().section(u' ', 2).toInt() + 1;
        runs.last() = run + u' ' + QString::number(counted);
    }
    EXPECT_EQ(runs, (QStringList{u"yes 0 8"_s, u"yes 1 64"_s, u"no 0 64"_s, u"no 1 8"_s}));
    // Venue-shaped ids.
    EXPECT_EQ(DesignSeed::marketId().size(), 66);
    EXPECT_TRUE(DesignSeed::marketId().startsWith(u"0x"_s));
    EXPECT_EQ(DesignSeed::yesId().size(), 75);
    EXPECT_EQ(DesignSeed::noId().size(), 77);
}

class DesignSeedModelTest : public ::testing::Test, public test::LadderFixture {};

TEST_F(DesignSeedModelTest, ASeededLadderShowsTheSampleOrderAndBothFillsOnce)
{
    kind = StockType::Polymarket;
    StockMarketPtr market = DesignSeed::fill(*stock);
    LadderViewModel& ladder = model(market);
    await(ladder.onAttachedAsync());
    // The second round raises the same order and fills again. Every count and sum below must come
    // out as in the first round, so a repeated hand-off has to be recognised, not added.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        DesignSeed::raise(*stock, clock.utcNow());
        ladder.redrawStale();
        // Stops the test on a wrong count, because first() below needs a card.
        ASSERT_EQ(ladder.cards().size(), 1);
        EXPECT_EQ(ladder.cards().first()->orderId(), u"design-1"_s);
        EXPECT_EQ(ladder.lists().trades().size(), 2);
        const OutcomeLadderColumn* yes = ladder.column(DesignSeed::yesId());
        ASSERT_NE(yes, nullptr);
        EXPECT_EQ(yes->title(), u"Yes"_s);
        const LadderPriceRow& own = yes->rows().at(yes->rowOf(dec("12.5")));
        EXPECT_EQ(own.ownBack(), dec("500"));
        EXPECT_EQ(own.ownBackOrderId(), u"design-1"_s);
        // The two fills sit on separate rungs. Were the second round added on top, these would
        // read 400 and 200.
        EXPECT_EQ(yes->rows().at(yes->rowOf(dec("11.111111"))).backMatched(), dec("200"));
        EXPECT_EQ(yes->rows().at(yes->rowOf(dec("10"))).backMatched(), dec("100"));
        EXPECT_EQ(yes->trades().size(), 2);
        EXPECT_TRUE(yes->hasPosition());
        // The book: best back 12.5 and best lay 11.111111, centred between them.
        EXPECT_EQ(own.backSize(), DesignSeed::snapshot().levels[7].size);
        EXPECT_EQ(yes->rows().at(yes->anchorRow()).price(), dec("12.5"));
    }
}

TEST(DesignSeedWideTest, EveryRunnerHasABookOnTheLadder)
{
    StockAdapter<fakes::FakeStock> stock;
    const auto ladder = BetfairTicks::ladder(u"wide-1"_s);
    StockMarketPtr market = DesignSeed::fillWide(stock, 20, ladder);
    ASSERT_EQ(market->runners().size(), 20);
    EXPECT_EQ(stock.markets.value(u"wide-1"_s), market);
    EXPECT_EQ(stock.ladders.value(u"wide-1"_s), ladder);
    const StockPriceUpdate snapshot = DesignSeed::wideSnapshot(*market, *ladder, 10);
    // 20 runners × 2 sides × 10 levels.
    ASSERT_EQ(snapshot.levels.size(), 20 * 20);
    // Applied to the market directly, so the books are checked without a view model or price
    // events in between.
    market->apply(snapshot);
    for (const StockRunnerPtr& runner : market->runners()) {
        SCOPED_TRACE(runner->id.toStdString());
        // These two stop the test on an empty side, since the best prices below are dereferenced
        // without a check.
        ASSERT_EQ(runner->book.count(0), 10);
        ASSERT_EQ(runner->book.count(1), 10);
        // The back side lies above the lay side, one tick apart.
        const qsizetype bestLay = *ladder->indexOf(*runner->book.bestLay());
        // The distance is measured in ladder indexes because the price step grows along the
        // ladder: 1.49 to 1.5 is one tick, and so is 9 to 9.2.
        EXPECT_EQ(*ladder->indexOf(*runner->book.bestBack()), bestLay + 1);
    }
}

// Books around the ticks asked for, one per runner; a runner past the list keeps its own.
TEST(DesignSeedWideTest, BooksStandWhereTheyAreAskedFor)
{
    StockAdapter<fakes::FakeStock> stock;
    const auto ladder = BetfairTicks::ladder(u"wide-1"_s);
    StockMarketPtr market = DesignSeed::fillWide(stock, 3, ladder);
    // Two entries for three runners, matched by position. Each is a ladder index, not a price, and
    // names the runner's best lay; its best back follows one tick higher.
    const QList<qsizetype> bestLays = {*ladder->indexOf(dec("1.49")), *ladder->indexOf(dec("9"))};
    market->apply(DesignSeed::wideSnapshot(*market, *ladder, 5, bestLays));
    const struct {
        const char* bestLay;
        const char* bestBack;
    } expected[] = {{"1.49", "1.5"}, {"9", "9.2"}};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const StockBook& book = market->runners()[r]->book;
        EXPECT_EQ(book.count(0), 5);
        EXPECT_EQ(book.count(1), 5);
        EXPECT_EQ(*book.bestLay(), dec(expected[r].bestLay));
        EXPECT_EQ(*book.bestBack(), dec(expected[r].bestBack));
    }
    // Runner 2 has no entry in the list, so its best lay stands at the default index that
    // wideCentre gives for runner 2 at depth 5.
    EXPECT_EQ(*ladder->indexOf(*market->runners()[2]->book.bestLay()),
              DesignSeed::wideCentre(*ladder, 2, 5));
}

} // namespace
} // namespace vexlane
