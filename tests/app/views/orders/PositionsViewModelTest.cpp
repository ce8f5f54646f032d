// The Positions section over the real portfolio service and market catalogue on a FakeStock
// session: rows and totals from the positions, the search, identity kept across builds and
// filters, icons and start times filled in, the redeem road with its notices, and the
// reports of failed reads.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "ExchangeRecords.h"
#include "OrdersFakes.h"
#include "app/views/orders/PositionsViewModel.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using fakes::FakeCall;
using test::dec;
using test::ordersUtc;
using test::position;

// The log assertions look lines up under this name, so it has to be the same one that make() gives
// to the view model's Logger.
const QString kPositionsLogger = u"Test.Positions"_s;

QImage colourPicture(Qt::GlobalColor colour)
{
    // A QImage made from a size starts with undefined pixels; the fill gives the picture a
    // definite content.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Each test starts in one of two ways. make() only builds the view model, so a test can hold a
// read or set a spy before anything runs. shown() also loads the exchange, attaches and waits. The
// services come from the base class and live for the whole test, so what the portfolio has read
// stays there for a second view model.
class PositionsViewModelTest : public ::testing::Test, protected test::OrdersServices {
protected:
    std::unique_ptr<PositionsViewModel> make()
    {
        auto vm = std::make_unique<PositionsViewModel>(session, portfolio, opener, catalog, icons,
                                                       balance, Logger(kPositionsLogger), &toasts,
                                                       test::kOrdersZone);
        // The tester listens to the model's signals from here on, before the first read fills it.
        // Fatal mode ends the run at the first inconsistent insert, move or removal, so every test
        // also checks how the rows are changed, not only the final list.
        tester = std::make_unique<QAbstractItemModelTester>(
            vm->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return vm;
    }
    /// The stock holds `positions`; the view model is made and attached (which reads them).
    std::unique_ptr<PositionsViewModel> shown(QList<StockPositionPtr> positions,
                                              QList<StockCapability> capabilities = {})
    {
        // The positions have to be in place before the attach, because the attach does the first
        // read.
        exchange(std::move(capabilities)).positions = std::move(positions);
        auto vm = make();
        test::await(vm->onAttachedAsync());
        // Icons and start times are filled in after the rows exist. Tests check them straight
        // after this helper returns, so that later work has to be finished here.
        FakeClock::settle();
        return vm;
    }
    static QStringList titles(const PositionsViewModel& vm) { return test::shownTitles(vm); }

    // Each make() replaces it, so it watches the model of the latest view model only.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(PositionsViewModelTest, NoPositionsShowTheEmptyTextOnceTheReadHasEnded)
{
    fakes::FakeStock& stock = exchange();
    // Holding the read keeps the loading state in place long enough to be looked at. Without it
    // the read could end before the first check, and the test would see only the final state.
    stock.hold(FakeCall::Positions);
    auto vm = make();
    QSignalSpy emptyChanged(vm.get(), &OrdersSection::isEmptyChanged);
    vm->attach(); // holds nothing: reads on the user's behalf
    ASSERT_TRUE(test::spinUntil([&] { return vm->isLoading(); }));
    // There are no rows at this point either, so isEmpty has to depend on the read having ended
    // and not on the row count alone.
    EXPECT_FALSE(vm->isEmpty()); // the busy bar, not the empty text
    stock.release(FakeCall::Positions);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));

    EXPECT_TRUE(vm->isEmpty());
    EXPECT_GT(emptyChanged.count(), 0);
    EXPECT_EQ(vm->items()->rowCount(), 0);
    EXPECT_EQ(vm->totalValue(), QString());
    EXPECT_EQ(vm->totalPnl(), QString());
    // With nothing to add up the sign still has a value, and it is up. A sum of zero counts as up
    // as well, so only a real loss turns it.
    EXPECT_TRUE(vm->totalIsUp());
    // The attach reads the positions once; an extra read from the view model would appear here as
    // a second entry.
    EXPECT_EQ(reads, QStringList{u"Positions"_s});
}

TEST_F(PositionsViewModelTest, RowTextsAndTotals)
{
    StockPositionPtr won = position(u"m1"_s, u"Will it rain?"_s, "12.5", "3");
    won->eventTitle = u"Weather"_s;
    won->runnerTitle = u"Yes"_s;
    StockPositionPtr untitled = position(u"m2"_s, QString(), "0.4", "-1.234");
    StockPositionPtr unknown = position(u"m3"_s, u"Unknown"_s, "7", "9");
    // The amounts 7 and 9 stay in the position and only the flags mark them as unknown. Code that
    // ignored the flags would show totals of $19.90 and +$10.77 below.
    unknown->valueKnown = false;
    unknown->pnlKnown = false;
    auto vm = shown({won, untitled, unknown});

    ASSERT_EQ(vm->allRows().size(), 3);
    const PositionRowViewModel* a = vm->allRows().at(0);
    EXPECT_EQ(a->title(), u"Will it rain?"_s);
    EXPECT_EQ(a->subtitle(), u"Weather"_s);
    EXPECT_EQ(a->outcome(), u"Yes"_s);
    EXPECT_TRUE(a->hasOutcome());
    EXPECT_EQ(a->valueText(), u"$12.50"_s);
    EXPECT_EQ(a->pnlText(), u"+$3.00"_s);
    EXPECT_TRUE(a->isUp());
    const PositionRowViewModel* b = vm->allRows().at(1);
    EXPECT_EQ(b->title(), u"m2"_s); // no title: the market id
    EXPECT_FALSE(b->hasOutcome());
    EXPECT_EQ(b->valueText(), u"$0.40"_s);
    // The minus goes before the currency sign, and -1.234 is cut to two decimals for display only.
    EXPECT_EQ(b->pnlText(), u"-$1.23"_s);
    EXPECT_FALSE(b->isUp());
    const PositionRowViewModel* c = vm->allRows().at(2);
    EXPECT_EQ(c->valueText(), QString());
    EXPECT_EQ(c->pnlText(), QString());

    // Only known amounts count: 12.5 + 0.4, and 3 - 1.234.
    EXPECT_EQ(vm->totalValue(), u"$12.90"_s);
    // The sum is 1.766, which is rounded once, at the end, to 1.77.
    EXPECT_EQ(vm->totalPnl(), u"+$1.77"_s);
    EXPECT_TRUE(vm->totalIsUp());
    EXPECT_FALSE(vm->isEmpty());
}

/// A BetDex position: it tells only what each outcome brings, no value or profit.
StockPositionPtr betDexExposures()
{
    // Neither 24.5 nor -10 may reach the totals: they are two possible results of one market, not
    // amounts that add up.
    return test::betDexPosition(u"bd-1"_s, u"Full Time Result"_s, u"Inter v Milan"_s,
                                {{u"Inter"_s, "24.5"}, {u"Draw"_s, "-10"}});
}

TEST_F(PositionsViewModelTest, BetDexPositionsAloneHaveNoTotals)
{
    // Their zero value and profit are no amounts: "+$0.00" would not be their P&L.
    auto vm = shown({betDexExposures()});
    ASSERT_EQ(vm->allRows().size(), 1);
    EXPECT_EQ(vm->totalValue(), QString());
    EXPECT_EQ(vm->totalPnl(), QString());
}

TEST_F(PositionsViewModelTest, BetDexPositionsAddNothingToTheOthersTotals)
{
    // The position without amounts comes first in the list, so the totals must pass over it and
    // not stop or turn unknown there. The sign then follows the other position's loss of 3 alone.
    auto vm = shown({betDexExposures(), position(u"m1"_s, u"Will it rain?"_s, "12.5", "-3")});
    ASSERT_EQ(vm->allRows().size(), 2);
    EXPECT_EQ(vm->totalValue(), u"$12.50"_s);
    EXPECT_EQ(vm->totalPnl(), u"-$3.00"_s);
    EXPECT_FALSE(vm->totalIsUp());
}

TEST_F(PositionsViewModelTest, TotalsDecideTheirSignOnTheUnroundedSum)
{
    struct Case {
        const char* name;
        // The entries here and in valuesKnown go together by index, so both lists need the same
        // length. Each position is worth 1, which is why two known values give $2.00.
        QList<std::pair<const char*, bool>> pnls; // profit, known
        QList<bool> valuesKnown;
        QString totalValue;
        QString totalPnl;
        bool up;
    };
    // TinyLoss sums to 0.006 - 0.01 = -0.004. That prints as 0.00 but keeps its minus and counts
    // as down; rounding each profit first would give 0.01 - 0.01 and lose the loss. ExactlyEven is
    // a true zero, so it gets a plus and counts as up. In NoProfitKnown the losses of 5 and 1 are
    // ignored, which leaves an empty text and the default sign.
    const Case cases[] = {
        {"TinyLoss",
         {{"0.006", true}, {"-0.01", true}},
         {true, true},
         u"$2.00"_s,
         u"-$0.00"_s,
         false},
        {"ExactlyEven",
         {{"2.5", true}, {"-2.50", true}},
         {true, true},
         u"$2.00"_s,
         u"+$0.00"_s,
         true},
        {"NoValueKnown", {{"1", true}, {"2", true}}, {false, false}, QString(), u"+$3.00"_s, true},
        {"NoProfitKnown",
         {{"-5", false}, {"-1", false}},
         {true, true},
         u"$2.00"_s,
         QString(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<StockPositionPtr> positions;
        for (qsizetype i = 0; i < c.pnls.size(); ++i) {
            StockPositionPtr p = position(u"m%1"_s.arg(i), u"T"_s, "1", c.pnls[i].first);
            p->pnlKnown = c.pnls[i].second;
            p->valueKnown = c.valuesKnown[i];
            positions.append(p);
        }
        exchange().positions = positions;
        // The portfolio is shared by all the cases and still holds the previous case's positions.
        // An attach does not read again when positions are held, so they have to be replaced
        // before the next view model is made.
        poll(PortfolioPart::Positions);
        auto vm = make();
        test::await(vm->onAttachedAsync());
        EXPECT_EQ(vm->totalValue(), c.totalValue);
        EXPECT_EQ(vm->totalPnl(), c.totalPnl);
        EXPECT_EQ(vm->totalIsUp(), c.up);
        // The view model is destroyed at the end of this pass, so the tester is dropped while its
        // model still exists.
        tester.reset();
    }
}

TEST_F(PositionsViewModelTest, SearchMatchesTitlesOnlyAndTotalsStayOverAll)
{
    // The search text appears here in other letter case and in the middle of the title, so the
    // match has to ignore case and accept any part. The second position carries the text only in
    // its outcome and event titles.
    StockPositionPtr match = position(u"m1"_s, u"xABCy"_s, "1", "1");
    StockPositionPtr outcomeOnly = position(u"m2"_s, u"Other"_s, "2", "1");
    outcomeOnly->runnerTitle = u"abc"_s;
    outcomeOnly->eventTitle = u"abc"_s;
    auto vm = shown({match, outcomeOnly});
    QSignalSpy searchChanged(vm.get(), &OrdersSection::searchChanged);

    vm->setSearch(u"  abc "_s);
    EXPECT_EQ(titles(*vm), QStringList{u"xABCy"_s});
    // Spaces alone are trimmed to nothing, which means no filter. A search for literal spaces
    // would find neither title.
    vm->setSearch(u"   "_s);
    EXPECT_EQ(titles(*vm), (QStringList{u"xABCy"_s, u"Other"_s}));
    vm->setSearch(u"zzz"_s);
    EXPECT_TRUE(titles(*vm).isEmpty());
    // Both rows still exist in allRows; isEmpty is about the rows that pass the search.
    EXPECT_TRUE(vm->isEmpty());
    // The total is still 1 + 2 although no row is shown.
    EXPECT_EQ(vm->totalValue(), u"$3.00"_s);
    EXPECT_EQ(searchChanged.count(), 3);

    // Hiding the search box clears the search.
    vm->setShowSearch(true);
    // The search still holds "zzz" from above. If it survived the hidden box, the list would stay
    // empty with no visible reason.
    vm->setShowSearch(false);
    EXPECT_EQ(vm->search(), QString());
    EXPECT_EQ(titles(*vm), (QStringList{u"xABCy"_s, u"Other"_s}));
}

TEST_F(PositionsViewModelTest, RowsKeepTheirIdentityIconAndAddressAcrossBuildsAndFilters)
{
    fakes::FakeStock& stock = exchange();
    StockPositionPtr a = position(u"m1"_s, u"Alpha"_s, "1", "0", u"r1"_s);
    // Market and runner together identify a row. These two share the market, the title and the
    // amounts, so matching on the market id alone would merge them.
    StockPositionPtr b = position(u"m1"_s, u"Alpha"_s, "1", "0", u"r2"_s); // same market
    StockPositionPtr c = position(u"m3"_s, u"Gamma"_s, "1", "0");
    a->iconUrl = u"https://img/a.png"_s;
    icons.pictures = {{u"https://img/a.png"_s, colourPicture(Qt::red)},
                      {u"https://img/c.png"_s, colourPicture(Qt::blue)}};
    auto vm = shown({a, b, c});
    ASSERT_EQ(vm->allRows().size(), 3);
    PositionRowViewModel* rowA = vm->allRows().at(0);
    PositionRowViewModel* rowB = vm->allRows().at(1);
    PositionRowViewModel* rowC = vm->allRows().at(2);
    EXPECT_FALSE(rowA->icon().isNull());
    // The catalogue learned the first address of market m1, so its second runner shows it.
    EXPECT_EQ(rowB->iconUrl(), QString());
    EXPECT_FALSE(rowB->icon().isNull());
    EXPECT_TRUE(rowC->icon().isNull());
    // The cache key belongs to one particular image. Finding the same key after the next read
    // shows that the picture was kept and not replaced by another one.
    const qint64 iconKey = rowA->icon().cacheKey();

    // Filtered out and back: the same objects.
    vm->setSearch(u"gam"_s);
    // The comparison is by pointer, so a new row with the same texts would fail it.
    EXPECT_EQ(vm->shown(), QList<TreeNode*>{rowC});
    vm->setSearch(QString());
    EXPECT_EQ(vm->shown(), (QList<TreeNode*>{rowA, rowB, rowC}));

    // A new read: reordered, one gone, one new, addresses changed. Kept rows are the same
    // objects; a row keeps the first address it got, a row without one takes the new one.
    StockPositionPtr a2 = position(u"m1"_s, u"Alpha 2"_s, "5", "1", u"r1"_s);
    a2->iconUrl = u"https://img/other.png"_s;
    StockPositionPtr c2 = position(u"m3"_s, u"Gamma"_s, "1", "0");
    c2->iconUrl = u"https://img/c.png"_s;
    StockPositionPtr d = position(u"m4"_s, u"Delta"_s, "1", "0");
    // The second runner of m1 leaves the list with this read, so rowB must not be used from here
    // on.
    stock.positions = {c2, d, a2};
    poll(PortfolioPart::Positions);
    // Row C has just received its first address, and its picture is loaded after the build.
    FakeClock::settle();

    ASSERT_EQ(vm->allRows().size(), 3);
    EXPECT_EQ(vm->allRows().at(0), rowC);
    EXPECT_EQ(vm->allRows().at(2), rowA);
    EXPECT_EQ(vm->shown(), (QList<TreeNode*>{rowC, vm->allRows().at(1), rowA}));
    // The texts of a kept row follow the new position, while its icon address does not. Both
    // halves matter: the same object has to be updated, not merely left alone.
    EXPECT_EQ(rowA->title(), u"Alpha 2"_s);
    EXPECT_EQ(rowA->iconUrl(), u"https://img/a.png"_s);
    EXPECT_EQ(rowA->icon().cacheKey(), iconKey);
    EXPECT_EQ(rowC->iconUrl(), u"https://img/c.png"_s);
    EXPECT_FALSE(rowC->icon().isNull());
}

TEST_F(PositionsViewModelTest, StampsComeFromTheMarketStartOrThePosition)
{
    fakes::FakeStock& stock = exchange();
    auto market = std::make_shared<StockMarket>();
    market->id = u"known"_s;
    // The local zone is five hours behind UTC here, so 19:45 becomes 14:45.
    market->startTime = ordersUtc(10, 19, 45); // 14:45 local
    stock.markets = {{u"known"_s, market}};
    StockPositionPtr known = position(u"known"_s, u"Known"_s, "1", "0");
    // The market's start has to win over this time. Taken from the position, the stamp would be
    // 20:00 on the last day of February, because 01:00 UTC on 1 March is still the evening before
    // in local time.
    known->at = ordersUtc(1, 1);
    StockPositionPtr midnight = position(u"own"_s, u"Own"_s, "1", "0");
    // A time of exactly midnight is read as a date without a time, so the row shows the day and no
    // clock. The test is on local time: 05:00 UTC is 00:00 here.
    midnight->at = ordersUtc(5, 5); // exactly local midnight
    // Neither the catalogue nor the position knows a time, so both texts stay empty.
    StockPositionPtr none = position(u"none"_s, u"None"_s, "1", "0");
    auto vm = shown({known, midnight, none});

    ASSERT_EQ(vm->allRows().size(), 3);
    EXPECT_EQ(vm->allRows().at(0)->dateText(), u"10 Mar"_s);
    EXPECT_EQ(vm->allRows().at(0)->timeText(), u"14:45"_s);
    EXPECT_TRUE(vm->allRows().at(0)->hasTime());
    EXPECT_EQ(vm->allRows().at(1)->dateText(), u"5 Mar"_s);
    EXPECT_FALSE(vm->allRows().at(1)->hasTime());
    EXPECT_EQ(vm->allRows().at(2)->dateText(), QString());
    EXPECT_EQ(vm->allRows().at(2)->timeText(), QString());
    EXPECT_FALSE(vm->allRows().at(2)->hasTime());
}

TEST_F(PositionsViewModelTest, OpenGoesToTheLadderOrTheGridAndNeedsAMarketId)
{
    auto vm = shown({position(u"m1"_s, u"A"_s, "1", "0"), position(QString(), u"B"_s, "1", "0")});
    // This call is awaited, so its entry comes first. The open() calls below return nothing to
    // wait for, which is why the clock is settled before the opener's list is read.
    test::await(vm->openAsync(vm->allRows().at(0)->marketId(), true));
    vm->open(vm->allRows().at(0), false);
    vm->open(vm->allRows().at(1), true);
    vm->open(nullptr, true);
    TreeNode line; // a line under a row, as an exchange's row shows them
    vm->open(&line, true);
    FakeClock::settle();
    // Five requests leave two entries. The row without a market id, the null node and the node
    // that is no position row are all dropped without an error.
    EXPECT_EQ(opener.calls, (QStringList{u"openById m1 ladder"_s, u"openById m1 grid"_s}));
}

TEST_F(PositionsViewModelTest, RedeemShowsTheNoticeOfEachAnswer)
{
    struct Case {
        const char* name;
        // Only Done changes what the account holds, so it is the only answer followed by new
        // reads. The others must leave the list of reads empty.
        StockRedeemStatus status;
        NotificationType type;
        QString toast;
        QStringList reads;
    };
    const Case cases[] = {
        {"Done",
         StockRedeemStatus::Done,
         NotificationType::Success,
         u"Redeemed | $12.50 moved to cash."_s,
         {u"Positions"_s, u"balance"_s}},
        {"NotSupported",
         StockRedeemStatus::NotSupported,
         NotificationType::Warning,
         u"Redeem | This market cannot be redeemed from the app yet."_s,
         {}},
        {"NoKey",
         StockRedeemStatus::NoKey,
         NotificationType::Warning,
         u"Relayer key needed | Add your relayer API key in Settings \u2192 Polymarket."_s,
         {}},
        {"NothingToRedeem",
         StockRedeemStatus::NothingToRedeem,
         NotificationType::Information,
         u"Redeem | Nothing left to redeem on this market."_s,
         {}},
        {"Failed",
         StockRedeemStatus::Failed,
         NotificationType::Error,
         u"Redeem failed | The exchange did not confirm it. Try again later."_s,
         {}},
        {"Undefined",
         static_cast<StockRedeemStatus>(9),
         NotificationType::Error,
         u"Redeem failed | The exchange did not confirm it. Try again later."_s,
         {}},
    };
    // The 12.5 here is the amount named in the Done notice; the answer itself is built from a
    // status alone.
    StockPositionPtr settled = position(u"m1"_s, u"Settled"_s, "12.5", "2.5");
    settled->isSettled = true;
    auto vm = shown({settled}, {StockCapability::Redeem});
    PositionRowViewModel* row = vm->allRows().at(0);
    EXPECT_TRUE(row->canRedeem());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exchange().redeemAnswer = StockRedeem::of(c.status);
        // One view model and one row serve all the cases, so whatever the previous case recorded
        // is cleared first.
        reads.clear();
        toasts.toasts.clear();
        toasts.types.clear();
        QSignalSpy redeeming(row, &PositionRowViewModel::isRedeemingChanged);
        vm->redeemCommand()->execute(QVariant::fromValue<QObject*>(row));
        ASSERT_TRUE(test::spinUntil([&] { return !vm->redeemCommand()->isRunning(); }));
        EXPECT_EQ(toasts.toasts, QStringList{c.toast});
        EXPECT_EQ(toasts.types, QList<NotificationType>{c.type});
        EXPECT_EQ(reads, c.reads); // positions, then balance, before the notice
        // One change when the redeem starts and one when it ends, whatever the answer was.
        EXPECT_EQ(redeeming.count(), 2);
        EXPECT_FALSE(row->isRedeeming());
        // The next case uses the same pointer. If the re-read after Done had replaced the row,
        // going on would touch an object that is no longer in the list.
        ASSERT_EQ(vm->allRows().value(0), row); // the re-read kept the row
    }
}

TEST_F(PositionsViewModelTest, RedeemRunsOnceAtATimeAndAlwaysEnds)
{
    StockPositionPtr settled = position(u"m1"_s, u"Settled"_s, "3", "0");
    settled->isSettled = true;
    StockPositionPtr open = position(u"m2"_s, u"Open"_s, "3", "0");
    auto vm = shown({settled, open}, {StockCapability::Redeem});
    EXPECT_FALSE(vm->allRows().at(1)->canRedeem()); // not settled
    PositionRowViewModel* row = vm->allRows().at(0);
    fakes::FakeStock& stock = exchange();
    stock.redeemAnswer = StockRedeem::of(StockRedeemStatus::Done);

    // The held answer keeps the first redeem running, so the second click and the direct call
    // really overlap with it.
    stock.hold(FakeCall::Redeem);
    vm->redeemCommand()->execute(QVariant::fromValue<QObject*>(row));
    ASSERT_TRUE(row->isRedeeming());
    EXPECT_FALSE(vm->redeemCommand()->canExecute());
    vm->redeemCommand()->execute(QVariant::fromValue<QObject*>(row)); // a second click
    // This wait ends while the first redeem is still held, so a repeated call has to return at
    // once and not queue behind it.
    test::await(vm->redeemAsync(row));                                // and a direct call
    stock.release(FakeCall::Redeem);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->redeemCommand()->isRunning(); }));
    EXPECT_EQ(stock.calls(FakeCall::Redeem), 1);
    EXPECT_EQ(toasts.toasts.size(), 1);

    // The balance re-read throws after a done redeem: the flag still clears, no notice.
    balance.failing = true;
    toasts.toasts.clear();
    // The direct call is used because its exception reaches the test through the awaited task.
    EXPECT_THROW(test::await(vm->redeemAsync(row)), InvalidOperationException);
    EXPECT_FALSE(row->isRedeeming());
    EXPECT_TRUE(toasts.toasts.isEmpty());

    // Without the capability nothing can be redeemed.
    stock.capabilities.clear();
    // canRedeem is worked out again when rows are built, so the lost capability shows only after a
    // new read.
    poll(PortfolioPart::Positions);
    EXPECT_FALSE(row->canRedeem());
}

TEST_F(PositionsViewModelTest, OnlyAFailedVisibleReadIsReported)
{
    auto vm = shown({position(u"m1"_s, u"Kept"_s, "1", "0")});
    fakes::FakeStock& stock = exchange();
    // The failure stays set for both reads below, so the only difference between them is who asked
    // for the read.
    stock.failWith(FakeCall::Positions, u"venue down"_s);

    poll(PortfolioPart::Positions); // the service's own read: quiet
    EXPECT_TRUE(toasts.toasts.isEmpty());
    EXPECT_TRUE(lines(kPositionsLogger, LogLevel::Error).isEmpty());

    vm->reload();
    ASSERT_TRUE(test::spinUntil([&] { return !vm->reloadCommand()->isRunning(); }));
    EXPECT_EQ(toasts.toasts, QStringList{u"Failed to load positions | venue down"_s});
    EXPECT_EQ(toasts.types, QList<NotificationType>{NotificationType::Error});
    EXPECT_EQ(lines(kPositionsLogger, LogLevel::Error),
              QStringList{u"Failed to load positions | InvalidOperationException: venue down"_s});
    // A failed read brings no positions, and that must not be taken for an empty account.
    EXPECT_EQ(titles(*vm), QStringList{u"Kept"_s});
    EXPECT_FALSE(vm->isLoading());
}

TEST_F(PositionsViewModelTest, AFailedReadKeepsTheRowsAndTotalsAndSaysSo)
{
    auto vm = shown({position(u"m1"_s, u"Kept"_s, "25", "4")});
    ASSERT_EQ(vm->totalValue(), u"$25.00"_s);
    EXPECT_EQ(vm->readFailure(), QString());
    fakes::FakeStock& stock = exchange();
    QSignalSpy said(vm.get(), &OrdersSection::readFailureChanged);

    // The service's own read fails: no toast, but the line says the rows may be out of date.
    stock.failWith(FakeCall::Positions, u"HTTP 503"_s);
    poll(PortfolioPart::Positions);
    EXPECT_EQ(titles(*vm), QStringList{u"Kept"_s});
    EXPECT_EQ(vm->totalValue(), u"$25.00"_s);
    EXPECT_EQ(vm->totalPnl(), u"+$4.00"_s);
    EXPECT_EQ(vm->readFailure(), u"Failed to load positions"_s);
    // One signal for the text appearing; the second, further down, is for it being cleared.
    EXPECT_EQ(said.count(), 1);
    EXPECT_TRUE(toasts.toasts.isEmpty());

    // The next read that ends well clears it.
    stock.clearFailure(FakeCall::Positions);
    stock.positions = {position(u"m1"_s, u"Kept"_s, "30", "9")};
    poll(PortfolioPart::Positions);
    EXPECT_EQ(vm->readFailure(), QString());
    EXPECT_EQ(vm->totalValue(), u"$30.00"_s);
    EXPECT_EQ(said.count(), 2);
}

TEST_F(PositionsViewModelTest, APositionReportedTwiceIsListedOnce)
{
    auto vm = shown({position(u"m1"_s, u"First"_s, "1", "1", u"r"_s),
                     position(u"m1"_s, u"Second"_s, "2", "2", u"r"_s),
                     position(u"m2"_s, u"Other"_s, "4", "4", u"r"_s)});
    // The first and second share market m1 and runner r, so the second is dropped. The third has
    // the same runner on another market and stays. The total is therefore 1 + 4 = 5, not 7.
    EXPECT_EQ(titles(*vm), (QStringList{u"First"_s, u"Other"_s}));
    EXPECT_EQ(vm->totalValue(), u"$5.00"_s);
    EXPECT_EQ(lines(kPositionsLogger, LogLevel::Warn),
              QStringList{u"Position m1/r reported twice; the first is kept"_s});
}

TEST_F(PositionsViewModelTest, ADetachedListMissesChangesAndCatchesUpOnAttach)
{
    auto vm = shown({position(u"m1"_s, u"One"_s, "1", "0")});
    vm->detach();
    // This changes only what the exchange would answer; the portfolio learns of it through the
    // poll below.
    exchange().positions.append(position(u"m2"_s, u"Two"_s, "1", "0"));
    poll(PortfolioPart::Positions);
    EXPECT_EQ(titles(*vm), QStringList{u"One"_s});
    // The poll above has recorded its own read, which would otherwise be blamed on the attach.
    reads.clear();
    test::await(vm->onAttachedAsync()); // holds positions: no read, a build
    EXPECT_EQ(titles(*vm), (QStringList{u"One"_s, u"Two"_s}));
    EXPECT_TRUE(reads.isEmpty());
}

} // namespace
} // namespace vexlane
