// The History section over the real portfolio service and market catalogue on a FakeStock
// session: the day filter picks markets in the local zone, the search looks at titles only,
// each market's worst and best result over its outcomes, the totals and texts, the trade-id
// signature that spares quiet reads a rebuild, the fill-count menu, the reports of reads,
// names learned from the catalogue, and the tree's expansion.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "OrdersFakes.h"
#include "betdex/stock/BetDexAccount.h"
#include "betfair/stock/BetfairPositionRecords.h"
#include "app/localization/Loc.h"
#include "app/views/orders/HistoryViewModel.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using fakes::FakeCall;
using test::dec;
using test::ordersUtc;

using test::trade;

const QString kHistoryLogger = u"Test.History"_s;

/// A market the catalogue can know, with runners "A", "B", … as many as asked.
StockMarketPtr historyMarketOf(const QString& id, const QString& name, const QString& eventName,
                               int runners)
{
    auto m = std::make_shared<StockMarket>();
    m->id = id;
    m->name = name;
    m->eventName = eventName;
    QList<StockRunnerPtr> list;
    for (int i = 0; i < runners; ++i) {
        const QString runnerId(QChar(u'A' + i));
        list.append(std::make_shared<StockRunner>(runnerId, runnerId));
    }
    m->setRunners(std::move(list));
    return m;
}

HistoryNodeViewModel* nodeOf(TreeNode* node)
{
    return static_cast<HistoryNodeViewModel*>(node);
}

class HistoryViewModelTest : public ::testing::Test, protected test::OrdersServices {
protected:
    HistoryViewModelTest()
    {
        clock.setUtcNow(ordersUtc(5, 15)); // 10:00 on 5 March in the test's zone
    }
    std::unique_ptr<HistoryViewModel> make()
    {
        auto vm = std::make_unique<HistoryViewModel>(
            portfolio, opener, catalog, icons, Logger(kHistoryLogger), &toasts, clock, test::kOrdersZone);
        tester = std::make_unique<QAbstractItemModelTester>(
            vm->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return vm;
    }
    /// The stock holds `trades`; the view model is made and attached (which reads them).
    std::unique_ptr<HistoryViewModel> shown(QList<StockTradePtr> trades)
    {
        exchange().trades = std::move(trades);
        auto vm = make();
        test::await(vm->onAttachedAsync());
        FakeClock::settle();
        return vm;
    }
    static QStringList titles(const HistoryViewModel& vm) { return test::shownTitles(vm); }
    static HistoryNodeViewModel* group(const HistoryViewModel& vm, int i)
    {
        return nodeOf(vm.groups().at(i));
    }
    /// The ids of a group's fills as its trade nodes show them, by their runner titles.
    static QStringList childTitles(const HistoryNodeViewModel& group)
    {
        QStringList out;
        for (const TreeNode* child : group.childNodes())
            out.append(static_cast<const HistoryNodeViewModel*>(child)->title());
        return out;
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Fills named by their runner title, so the trade nodes tell which fill they show.
QList<StockTradePtr> dayFills()
{
    QList<StockTradePtr> out = {
        trade(u"t1"_s, u"m1"_s, u"Match Odds"_s, ordersUtc(5, 14)),        // today 09:00
        trade(u"t2"_s, u"m2"_s, u"Yesterday only"_s, ordersUtc(5, 4, 59)), // 23:59 the day before
        trade(u"t3"_s, u"m1"_s, u"Match Odds"_s, ordersUtc(4, 15)),        // yesterday
        trade(u"t4"_s, u"m3"_s, u"No time"_s, std::nullopt),
        trade(u"t5"_s, u"m4"_s, u"Midnight"_s, ordersUtc(5, 5)),   // exactly local midnight
        trade(u"t6"_s, u"m1"_s, u"Match Odds"_s, ordersUtc(6, 4)), // 23:00 today
    };
    for (const StockTradePtr& t : out)
        t->runnerTitle = t->id;
    return out;
}

TEST_F(HistoryViewModelTest, TheDayPicksMarketsAndAPickedMarketShowsAllItsFills)
{
    auto vm = shown(dayFills());
    EXPECT_EQ(vm->day(), QDate(2026, 3, 5)); // the local date, not the UTC one
    EXPECT_EQ(vm->dayText(), u"5 Mar 2026"_s);
    EXPECT_EQ(vm->dayIso(), u"2026-03-05"_s);
    QSignalSpy dayChanged(vm.get(), &HistoryViewModel::dayChanged);
    QSignalSpy dayTextChanged(vm.get(), &HistoryViewModel::dayTextChanged);

    struct Case {
        const char* name;
        QDate day;
        QStringList titles;
    };
    const Case cases[] = {
        {"Today", QDate(2026, 3, 5), {u"Match Odds"_s, u"Midnight"_s}},
        {"Yesterday", QDate(2026, 3, 4), {u"Match Odds"_s, u"Yesterday only"_s}},
        {"NoFills", QDate(2026, 3, 1), {}},
        {"AllDays", QDate(), {u"Match Odds"_s, u"Yesterday only"_s, u"No time"_s, u"Midnight"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vm->setDay(c.day);
        EXPECT_EQ(titles(*vm), c.titles);
        EXPECT_EQ(vm->isEmpty(), c.titles.isEmpty());
        if (!c.titles.isEmpty() && c.titles.first() == u"Match Odds"_s) {
            // Newest first, the fills of other days included.
            EXPECT_EQ(childTitles(*group(*vm, 0)), (QStringList{u"t6"_s, u"t1"_s, u"t3"_s}));
        }
    }
    EXPECT_EQ(dayChanged.count(), 3); // today again changed nothing
    EXPECT_EQ(dayTextChanged.count(), 3);
    EXPECT_EQ(vm->dayIso(), QString());

    // "All days" are the same words in every language.
    Loc::instance().setLanguage(AppLanguage::Spanish);
    EXPECT_EQ(vm->dayText(), u"All days"_s);
    Loc::instance().setLanguage(AppLanguage::English);

    // No time: no date, no clock. Local midnight: a date and no clock.
    const HistoryNodeViewModel* untimed = group(*vm, 2);
    EXPECT_EQ(untimed->dateText(), QString());
    EXPECT_EQ(untimed->timeText(), QString());
    EXPECT_FALSE(untimed->hasTime());
    const HistoryNodeViewModel* midnight = group(*vm, 3);
    EXPECT_EQ(midnight->dateText(), u"5 Mar"_s);
    EXPECT_FALSE(midnight->hasTime());
    EXPECT_FALSE(nodeOf(midnight->childAt(0))->hasTime());
    // The group's stamp is its latest fill: 23:00 on the 5th.
    const HistoryNodeViewModel* match = group(*vm, 0);
    EXPECT_EQ(match->dateText(), u"5 Mar"_s);
    EXPECT_EQ(match->timeText(), u"23:00"_s);

    // The calendar's text form reaches the same day; an unreadable one means every day.
    vm->setDayIso(u"2026-03-04"_s);
    EXPECT_EQ(vm->day(), QDate(2026, 3, 4));
    EXPECT_EQ(vm->dayText(), u"4 Mar 2026"_s);
    vm->setDayIso(u"not a day"_s);
    EXPECT_FALSE(vm->day().isValid());
}

TEST_F(HistoryViewModelTest, TheSearchLooksAtTitlesOnly)
{
    StockTradePtr goals = trade(u"t1"_s, u"m1"_s, u"Over/Under 2.5 Goals"_s, ordersUtc(5, 14));
    StockTradePtr eventOnly = trade(u"t2"_s, u"m2"_s, u"Match Odds"_s, ordersUtc(5, 14));
    eventOnly->eventTitle = u"Over the moon FC v Rovers"_s;
    StockTradePtr runnerOnly = trade(u"t3"_s, u"m3"_s, u"Total Goals"_s, ordersUtc(5, 14));
    runnerOnly->runnerTitle = u"Over 3.5"_s;
    auto vm = shown({goals, eventOnly, runnerOnly});
    QSignalSpy searchChanged(vm.get(), &OrdersSection::searchChanged);
    const QStringList all = {u"Over/Under 2.5 Goals"_s, u"Match Odds"_s, u"Total Goals"_s};

    struct Case {
        const char* name;
        QString search;
        QStringList titles;
    };
    const Case cases[] = {
        {"TrimmedAndCaseIgnored", u" over "_s, {u"Over/Under 2.5 Goals"_s}},
        {"BlanksOnly", u"   "_s, all},
        {"NothingMatches", u"zzz"_s, {}},
        {"Part", u"GOALS"_s, {u"Over/Under 2.5 Goals"_s, u"Total Goals"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vm->setSearch(c.search);
        EXPECT_EQ(titles(*vm), c.titles);
        EXPECT_EQ(vm->isEmpty(), c.titles.isEmpty());
    }
    EXPECT_EQ(searchChanged.count(), 4);

    // Hiding the search box clears the search and shows every group again.
    vm->setShowSearch(true);
    vm->setSearch(u"over"_s);
    vm->setShowSearch(false);
    EXPECT_EQ(vm->search(), QString());
    EXPECT_EQ(titles(*vm), all);
}

TEST_F(HistoryViewModelTest, AGroupSettlesToItsWorstOutcome)
{
    struct Leg {
        QString runnerId;
        StockSide side;
        const char* price;
        const char* size;
        const char* fee = "0";
        const char* shares = "0";
    };
    struct Case {
        const char* name;
        QList<Leg> legs;
        int runnersKnown; // -1: the catalogue does not know the market
        const char* worst;
        const char* best;
        QString valueText;
        bool up;
    };
    // Worked by hand: a back of s at p wins s(p-1) and loses s; a lay the other way round;
    // the fee is paid on every outcome.
    const Case cases[] = {
        {"OneBackUnknownMarket",
         {{u"A"_s, StockSide::Back, "3.0", "10"}},
         -1,
         "-10",
         "20",
         u"-$10.00"_s,
         false},
        // A wins 20 - 10 = 10, B wins 30 - 10 = 20, neither wins -20.
        {"TwoBacksThreeRunners",
         {{u"A"_s, StockSide::Back, "3.0", "10"}, {u"B"_s, StockSide::Back, "4.0", "10"}},
         3,
         "-20",
         "20",
         u"-$20.00"_s,
         false},
        {"TwoBacksTwoRunners",
         {{u"A"_s, StockSide::Back, "3.0", "10"}, {u"B"_s, StockSide::Back, "4.0", "10"}},
         2,
         "10",
         "20",
         u"+$10.00"_s,
         true},
        {"TwoBacksUnknownMarket",
         {{u"A"_s, StockSide::Back, "3.0", "10"}, {u"B"_s, StockSide::Back, "4.0", "10"}},
         -1,
         "10",
         "20",
         u"+$10.00"_s,
         true},
        // Lay 10 at 3: A wins -20, A loses +10.
        {"OneLay", {{u"A"_s, StockSide::Lay, "3", "10"}}, -1, "-20", "10", u"-$20.00"_s, false},
        // The fee of 1 comes off both outcomes: 19 and -11.
        {"Fee", {{u"A"_s, StockSide::Back, "3", "10", "1"}}, -1, "-11", "19", u"-$11.00"_s, false},
        // 50 shares at 2.5 are a stake of 20, whatever the recorded size: 30 and -20.
        {"Shares",
         {{u"A"_s, StockSide::Back, "2.5", "999", "0", "50"}},
         -1,
         "-20",
         "30",
         u"-$20.00"_s,
         false},
        // No runner: the cash flow, -10.2 + 4.9.
        {"NoRunner",
         {{u"A"_s, StockSide::Back, "3", "10", "0.2"},
          {QString(), StockSide::Lay, "2", "5", "0.1"}},
         -1,
         "-5.3",
         "-5.3",
         u"-$5.30"_s,
         false},
        // Back and lay the same stake at the same price on one runner: flat on A and on
        // "none", so 0 shows with the plus sign.
        {"Flat",
         {{u"A"_s, StockSide::Back, "2", "10"}, {u"A"_s, StockSide::Lay, "2", "10"}},
         -1,
         "0",
         "0",
         u"+$0.00"_s,
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString marketId = u"case%1"_s.arg(++n);
        QList<StockTradePtr> trades;
        for (const Leg& leg : c.legs) {
            StockTradePtr t = trade(u"%1-%2"_s.arg(marketId).arg(trades.size()), marketId, u"M"_s,
                                    ordersUtc(5, 14), leg.runnerId, leg.side, leg.price, leg.size);
            t->fee = dec(leg.fee);
            t->shares = dec(leg.shares);
            trades.append(t);
        }
        if (c.runnersKnown >= 0)
            catalog.learn(historyMarketOf(marketId, u"M"_s, u"E"_s, c.runnersKnown));
        exchange().trades = trades;
        poll(PortfolioPart::Trades);
        auto vm = make();
        test::await(vm->onAttachedAsync());
        ASSERT_EQ(vm->groups().size(), 1);
        const HistoryNodeViewModel* g = group(*vm, 0);
        EXPECT_EQ(g->value(), dec(c.worst));
        EXPECT_EQ(g->best(), dec(c.best));
        EXPECT_EQ(g->valueText(), c.valueText);
        EXPECT_EQ(g->isUp(), c.up);
        EXPECT_EQ(vm->totalPnl(), c.valueText);
        EXPECT_EQ(vm->totalIsUp(), c.up);
        tester.reset();
    }
}

TEST_F(HistoryViewModelTest, TradeNodesShowTheirFill)
{
    StockTradePtr back =
        trade(u"t1"_s, u"m1"_s, u"M"_s, ordersUtc(5, 14), u"A"_s, StockSide::Back, "3.0", "10");
    back->runnerTitle = u"Arsenal"_s;
    StockTradePtr unpriced =
        trade(u"t2"_s, u"m1"_s, u"M"_s, ordersUtc(5, 13), u"A"_s, StockSide::Lay, "0", "2.5");
    StockTradePtr cents = trade(u"t3"_s, u"m1"_s, u"M"_s, ordersUtc(5, 12), u"A"_s, StockSide::Back,
                                "1.555", "2.555");
    cents->fee = dec("0.5");
    auto vm = shown({back, unpriced, cents});
    const HistoryNodeViewModel* g = group(*vm, 0);
    ASSERT_EQ(g->childCount(), 3);

    struct Row {
        QString title;
        QString sideText;
        bool isBuy;
        QString stakeText;
        QString avgPriceText;
        const char* value; // -size - fee for a back, size - fee for a lay
    };
    const Row rows[] = {
        {u"Arsenal"_s, u"BUY"_s, true, u"$10"_s, u"3"_s, "-10"},
        {QString(), u"SELL"_s, false, u"$2.5"_s, u"\u2014"_s, "2.5"},
        {QString(), u"BUY"_s, true, u"$2.56"_s, u"1.56"_s, "-3.055"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const HistoryNodeViewModel* t = nodeOf(g->childAt(i));
        EXPECT_TRUE(t->isTrade());
        EXPECT_EQ(t->kind(), OrdersRowKind::HistoryTrade);
        EXPECT_EQ(t->marketId(), u"m1"_s);
        EXPECT_EQ(t->title(), rows[i].title);
        EXPECT_EQ(t->outcomeTitle(), rows[i].title);
        EXPECT_EQ(t->sideText(), rows[i].sideText);
        EXPECT_EQ(t->isBuy(), rows[i].isBuy);
        EXPECT_EQ(t->stakeText(), rows[i].stakeText);
        EXPECT_EQ(t->avgPriceText(), rows[i].avgPriceText);
        EXPECT_EQ(t->value(), dec(rows[i].value));
    }
    EXPECT_TRUE(g->isGroup());
    EXPECT_EQ(g->kind(), OrdersRowKind::HistoryGroup);
}

TEST_F(HistoryViewModelTest, GroupLinesAndTotals)
{
    StockTradePtr a = trade(u"t1"_s, u"m1"_s, u"Match Odds"_s, ordersUtc(5, 14), u"A"_s,
                            StockSide::Back, "3", "10"); // -10 on a market nobody knows
    a->eventTitle = u"Arsenal v Chelsea"_s;
    a->iconUrl = QString();
    StockTradePtr b = trade(u"t2"_s, u"m1"_s, u"Match Odds"_s, ordersUtc(5, 13), u"A"_s);
    b->iconUrl = u"https://img/m1.png"_s; // the first address among the fills
    StockTradePtr c = trade(u"t3"_s, u"m2"_s, QString(), ordersUtc(5, 14), QString(),
                            StockSide::Lay, "2", "4.5"); // no title, no runner: +4.5
    auto vm = shown({a, b, c});
    ASSERT_EQ(vm->groups().size(), 2);
    const HistoryNodeViewModel* first = group(*vm, 0);
    EXPECT_EQ(first->eventText(), u"Arsenal v Chelsea"_s);
    EXPECT_EQ(first->marketText(), u"Match Odds"_s);
    EXPECT_TRUE(first->showMarket());
    EXPECT_EQ(first->iconUrl(), u"https://img/m1.png"_s);
    const HistoryNodeViewModel* second = group(*vm, 1);
    EXPECT_EQ(second->title(), u"m2"_s); // no title: the market id
    EXPECT_EQ(second->market(), QString());
    EXPECT_EQ(second->eventText(), u"m2"_s);
    EXPECT_FALSE(second->showMarket());
    EXPECT_EQ(second->valueText(), u"+$4.50"_s);

    // Back 10 at 3 and back 10 at 2 on one runner: wins 20 + 10 = 30, loses -20. The
    // total is over the groups shown.
    EXPECT_EQ(first->value(), dec("-20"));
    EXPECT_EQ(vm->totalPnl(), u"-$15.50"_s);
    EXPECT_FALSE(vm->totalIsUp());
    vm->setSearch(u"m2"_s);
    EXPECT_EQ(vm->totalPnl(), u"+$4.50"_s);
    EXPECT_TRUE(vm->totalIsUp());
    // No group shown: no total, and "up".
    vm->setSearch(u"zzz"_s);
    EXPECT_EQ(vm->totalPnl(), QString());
    EXPECT_TRUE(vm->totalIsUp());
}

TEST_F(HistoryViewModelTest, OnlyANewListOfTradeIdsRebuilds)
{
    fakes::FakeStock& stock = exchange();
    auto vm = shown({trade(u"t1"_s, u"m1"_s, u"Alpha"_s, ordersUtc(5, 14)),
                     trade(u"t2"_s, u"m2"_s, u"Beta"_s, ordersUtc(5, 14))});
    EXPECT_EQ(vm->lastReading(), u"t1|t2"_s);
    TreeNode* before = vm->groups().at(0);
    QSignalSpy resets(vm->items(), &QAbstractItemModel::modelReset);

    // The same ids in the same order: other prices and names change nothing.
    stock.trades = {
        trade(u"t1"_s, u"m1"_s, u"Renamed"_s, ordersUtc(5, 14), u"r1"_s, StockSide::Lay, "9", "99"),
        trade(u"t2"_s, u"m2"_s, u"Beta"_s, ordersUtc(5, 14))};
    poll(PortfolioPart::Trades);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(vm->groups().at(0), before);
    EXPECT_EQ(titles(*vm), (QStringList{u"Alpha"_s, u"Beta"_s}));

    // The same ids in another order are another list.
    std::swap(stock.trades[0], stock.trades[1]);
    poll(PortfolioPart::Trades);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(titles(*vm), (QStringList{u"Beta"_s, u"Renamed"_s}));

    // One more fill: one rebuild, one reset, every node new.
    stock.trades.append(trade(u"t3"_s, u"m3"_s, u"Gamma"_s, ordersUtc(5, 14)));
    poll(PortfolioPart::Trades);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(vm->lastReading(), u"t2|t1|t3"_s);
    EXPECT_EQ(titles(*vm), (QStringList{u"Beta"_s, u"Renamed"_s, u"Gamma"_s}));

    // While detached the tree stays; the next attach rebuilds from what the service holds.
    vm->detach();
    stock.trades.removeLast();
    poll(PortfolioPart::Trades);
    EXPECT_EQ(vm->groups().size(), 3);
    test::await(vm->onAttachedAsync());
    EXPECT_EQ(vm->groups().size(), 2);
}

TEST_F(HistoryViewModelTest, AMarketThatSettlesUnderTheSameTradeIdsShowsSettledOnTheNextPoll)
{
    // Each exchange's fill as it is read before and after its market settled: the same id,
    // the same order, only the settlement added.
    const auto betDex = [](const char* settled) {
        auto t = std::make_shared<betdex::BetDexTrade>();
        *static_cast<StockTrade*>(t.get()) =
            *trade(u"t1"_s, u"m1"_s, u"Alpha"_s, ordersUtc(5, 14), u"A"_s, StockSide::Back, "3");
        if (settled)
            t->profitLoss = dec(settled);
        return StockTradePtr(t);
    };
    const auto betfair = [](const char* settled, const char* commission = "0") {
        auto t = std::make_shared<BetfairTrade>();
        *static_cast<StockTrade*>(t.get()) =
            *trade(u"t1"_s, u"m1"_s, u"Alpha"_s, ordersUtc(5, 14), u"A"_s, StockSide::Back, "3");
        if (settled)
            t->profit = dec(settled);
        t->commission = dec(commission);
        return StockTradePtr(t);
    };
    const struct {
        const char* name;
        StockTradePtr open;
        StockTradePtr settled;
        StockTradePtr amended; // settled again for another amount
        const char* settledText;
        const char* amendedText;
    } cases[] = {
        {"BetDex", betDex(nullptr), betDex("20"), betDex("-10"), "+$20.00", "-$10.00"},
        {"Betfair", betfair(nullptr), betfair("20", "1"), betfair("20", "2"), "+$19.00", "+$18.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeStock& stock = exchange();
        stock.trades = {c.open};
        poll(PortfolioPart::Trades); // the portfolio still holds the case before
        auto vm = shown({c.open});
        ASSERT_EQ(vm->groups().size(), 1);
        EXPECT_FALSE(group(*vm, 0)->property("isSettled").toBool());

        stock.trades = {c.settled};
        poll(PortfolioPart::Trades);
        ASSERT_EQ(vm->groups().size(), 1);
        EXPECT_TRUE(group(*vm, 0)->property("isSettled").toBool());
        EXPECT_EQ(group(*vm, 0)->valueText(), QString::fromLatin1(c.settledText));

        stock.trades = {c.amended};
        poll(PortfolioPart::Trades);
        EXPECT_EQ(group(*vm, 0)->valueText(), QString::fromLatin1(c.amendedText));

        // The same settlement read again: nothing to redraw.
        TreeNode* before = vm->groups().at(0);
        poll(PortfolioPart::Trades);
        EXPECT_EQ(vm->groups().at(0), before);
    }
}

TEST_F(HistoryViewModelTest, TheTotalAddsOnlyTheFiguresTheGroupsShow)
{
    // An exchange's open group hides its figure (its worst outcome), so the header leaves it
    // out; once the market settled it shows the settled result, and the header counts that.
    const auto betDex = [](const QString& id, const QString& market, const char* runner,
                           const char* price, const char* settled) {
        auto t = std::make_shared<betdex::BetDexTrade>();
        *static_cast<StockTrade*>(t.get()) =
            *trade(id, market, u"BetDex "_s + market, ordersUtc(5, 14), QString::fromLatin1(runner),
                   StockSide::Back, price, "10");
        if (settled)
            t->profitLoss = dec(settled);
        return StockTradePtr(t);
    };
    const auto betfair = [](const char* settled) {
        auto t = std::make_shared<BetfairTrade>();
        *static_cast<StockTrade*>(t.get()) =
            *trade(u"f1"_s, u"bf"_s, u"Betfair"_s, ordersUtc(5, 14), u"A"_s, StockSide::Back, "3");
        if (settled)
            t->profit = dec(settled);
        t->commission = dec("0");
        return StockTradePtr(t);
    };
    // Lay 4.5 at 2 on a plain market without a runner: its cash flow, +$4.50, shown.
    const StockTradePtr plain = trade(u"p1"_s, u"pm"_s, u"Plain"_s, ordersUtc(5, 14), QString(),
                                      StockSide::Lay, "2", "4.5");
    const struct {
        const char* name;
        QList<StockTradePtr> trades;
        const char* total;
    } cases[] = {
        // Back 10 at 3 on A and at 2 on B: the worst outcome (-$10.00 if neither wins, +$0.00
        // if B does) stays hidden.
        {"OpenBetDex",
         {betDex(u"d1"_s, u"bd"_s, "A", "3", nullptr), betDex(u"d2"_s, u"bd"_s, "B", "2", nullptr),
          plain},
         "+$4.50"},
        {"OpenBetfair", {betfair(nullptr), plain}, "+$4.50"},
        {"OnlyOpenGroups", {betDex(u"d1"_s, u"bd"_s, "A", "3", nullptr), betfair(nullptr)}, ""},
        {"SettledBetDex",
         {betDex(u"d1"_s, u"bd"_s, "A", "3", "20"), betDex(u"d2"_s, u"bd"_s, "B", "2", "-10"),
          plain},
         "+$14.50"},
        {"SettledBetfair", {betfair("-3"), plain}, "+$1.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exchange().trades = c.trades;
        poll(PortfolioPart::Trades); // the portfolio still holds the case before
        auto vm = shown(c.trades);
        EXPECT_EQ(vm->totalPnl(), QString::fromLatin1(c.total));
        qsizetype shownFigures = 0;
        for (int i = 0; i < int(vm->groups().size()); ++i)
            shownFigures += group(*vm, i)->showsValue() ? 1 : 0;
        EXPECT_EQ(shownFigures > 0, !vm->totalPnl().isEmpty());
    }
}

TEST_F(HistoryViewModelTest, TheDepthMenuSetsThePortfolioDepth)
{
    exchange();
    auto vm = make();
    const FilterItems* depths = vm->depthFilters();
    ASSERT_EQ(depths->entries().size(), 5);
    QStringList names;
    for (const FilterItem* item : depths->entries()) {
        names.append(item->name());
        EXPECT_EQ(item->icon(), u"Layers"_s);
        EXPECT_EQ(item->type(), item->name().toInt());
    }
    EXPECT_EQ(names, (QStringList{u"100"_s, u"200"_s, u"300"_s, u"400"_s, u"500"_s}));
    EXPECT_EQ(depths->name(), u"500"_s); // the default setting
    EXPECT_EQ(depths->icon(), u"Layers"_s);

    depths->entries().at(2)->set(300);
    EXPECT_EQ(settings.record.tradeDepth, 300);
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(depths->name(), u"300"_s);
    EXPECT_TRUE(depths->entries().at(2)->isSelected());
    EXPECT_FALSE(depths->entries().at(4)->isSelected());
    ASSERT_TRUE(test::spinUntil([&] { return reads.contains(u"Trades"_s); }));
    depths->entries().at(2)->set(300); // the same depth: nothing
    FakeClock::settle();
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(reads.count(u"Trades"_s), 1);

    // A depth no choice has (an edited settings file): no mark, no label, no icon.
    settings.record.tradeDepth = 250;
    tester.reset();
    auto edited = make();
    EXPECT_EQ(edited->depthFilters()->name(), QString());
    EXPECT_EQ(edited->depthFilters()->icon(), QString());
    for (const FilterItem* item : edited->depthFilters()->entries())
        EXPECT_FALSE(item->isSelected());
}

TEST_F(HistoryViewModelTest, ReadsTheUserAskedForShowTheirBusyStateAndFailures)
{
    fakes::FakeStock& stock = exchange();
    stock.hold(FakeCall::TradeHistory);
    auto vm = make();
    vm->attach(); // holds nothing: reads on the user's behalf
    ASSERT_TRUE(test::spinUntil([&] { return vm->isLoading(); }));
    EXPECT_FALSE(vm->isEmpty()); // the busy bar, not the empty text
    stock.trades = {trade(u"t1"_s, u"m1"_s, u"Alpha"_s, ordersUtc(5, 14))};
    stock.release(FakeCall::TradeHistory);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    EXPECT_EQ(titles(*vm), QStringList{u"Alpha"_s});

    // A failed read the user asked for: logged and shown once; the tree stays.
    stock.failWith(FakeCall::TradeHistory, u"venue down"_s);
    vm->reload();
    ASSERT_TRUE(test::spinUntil([&] { return !toasts.toasts.isEmpty(); }));
    FakeClock::settle();
    EXPECT_EQ(toasts.toasts, QStringList{u"Failed to load history | venue down"_s});
    EXPECT_EQ(toasts.types, QList<NotificationType>{NotificationType::Error});
    EXPECT_EQ(
        lines(kHistoryLogger, LogLevel::Error),
        QStringList{u"Failed to load trade history | InvalidOperationException: venue down"_s});
    EXPECT_FALSE(vm->isLoading());
    EXPECT_EQ(titles(*vm), QStringList{u"Alpha"_s});

    // The service's own poll fails quietly.
    poll(PortfolioPart::Trades);
    EXPECT_EQ(toasts.toasts.size(), 1);
    EXPECT_EQ(lines(kHistoryLogger, LogLevel::Error).size(), 1);
    EXPECT_FALSE(vm->isLoading());
}

TEST_F(HistoryViewModelTest, TheCatalogueNamesGroupsOnceAndCountsTheirRunners)
{
    fakes::FakeStock& stock = exchange();
    // Back 10 at 3 on A and at 4 on B: 10 and 20 while the runners are unknown; with the
    // third runner known, "none of them" adds -20.
    StockTradePtr a =
        trade(u"t1"_s, u"m1"_s, u"1.2345"_s, ordersUtc(5, 14), u"A"_s, StockSide::Back, "3", "10");
    StockTradePtr b =
        trade(u"t2"_s, u"m1"_s, u"1.2345"_s, ordersUtc(5, 14), u"B"_s, StockSide::Back, "4", "10");
    StockMarketPtr market = historyMarketOf(u"m1"_s, u"Match Odds"_s, u"Arsenal v Chelsea"_s, 3);
    market->iconUrl = u"https://img/m1.png"_s;
    stock.markets = {{u"m1"_s, market}};
    icons.pictures = {{u"https://img/m1.png"_s, QImage(4, 4, QImage::Format_ARGB32)}};
    stock.hold(FakeCall::Market);
    auto vm = shown({a, b});
    HistoryNodeViewModel* g = group(*vm, 0);
    EXPECT_EQ(g->value(), dec("10"));
    EXPECT_EQ(g->title(), u"1.2345"_s);
    QSignalSpy valueText(g, &HistoryNodeViewModel::valueTextChanged);
    QSignalSpy eventText(g, &HistoryNodeViewModel::eventTextChanged);

    stock.release(FakeCall::Market);
    ASSERT_TRUE(test::spinUntil([&] { return !g->icon().isNull(); }));
    EXPECT_EQ(g->value(), dec("-20"));
    EXPECT_EQ(g->best(), dec("20"));
    EXPECT_EQ(g->valueText(), u"-$20.00"_s);
    EXPECT_GE(valueText.count(), 1);
    EXPECT_GE(eventText.count(), 1);
    EXPECT_EQ(g->title(), u"Match Odds"_s);
    EXPECT_EQ(g->eventText(), u"Arsenal v Chelsea"_s);
    EXPECT_EQ(g->marketText(), u"Match Odds"_s);
    EXPECT_EQ(vm->knownNames().value(u"m1"_s),
              std::make_pair(u"Match Odds"_s, u"Arsenal v Chelsea"_s));
    EXPECT_EQ(vm->totalPnl(), u"-$20.00"_s); // the header follows the figure shown

    // The next rebuild takes the names it learned and asks the catalogue nothing.
    const int marketReads = stock.calls(FakeCall::Market);
    catalog.clear(); // a catalogue asked again would read the exchange again
    vm->setSearch(u"match"_s);
    FakeClock::settle();
    EXPECT_EQ(titles(*vm), QStringList{u"Match Odds"_s});
    EXPECT_EQ(group(*vm, 0)->subtitle(), u"Arsenal v Chelsea"_s);
    EXPECT_EQ(stock.calls(FakeCall::Market), marketReads);
}

TEST_F(HistoryViewModelTest, APassOfAnOlderRebuildLeavesTheNewNodesAlone)
{
    fakes::FakeStock& stock = exchange();
    stock.markets = {{u"m1"_s, historyMarketOf(u"m1"_s, u"Catalogue name"_s, u"E"_s, 2)}};
    stock.hold(FakeCall::Market);
    auto vm = shown({trade(u"t1"_s, u"m1"_s, u"Fill title"_s, ordersUtc(5, 14))});
    QPointer<HistoryNodeViewModel> old = group(*vm, 0);
    vm->setSearch(u"fill"_s); // a new rebuild while the first one's pass waits
    HistoryNodeViewModel* current = group(*vm, 0);
    ASSERT_NE(current, old.data());
    QSignalSpy currentTitle(current, &OrdersRow::titleChanged);
    stock.release(FakeCall::Market);
    ASSERT_TRUE(test::spinUntil([&] { return vm->knownNames().contains(u"m1"_s); }));
    FakeClock::settle();
    // Both passes shared one read; the newer one renamed its own node.
    EXPECT_EQ(stock.calls(FakeCall::Market), 1);
    EXPECT_EQ(current->title(), u"Catalogue name"_s);
    EXPECT_EQ(currentTitle.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()); // the replaced node is gone
}

TEST_F(HistoryViewModelTest, NodesAndTheTreeShareTheirExpansion)
{
    auto vm = shown({trade(u"t1"_s, u"m1"_s, u"Alpha"_s, ordersUtc(5, 14)),
                     trade(u"t2"_s, u"m1"_s, u"Alpha"_s, ordersUtc(5, 13)),
                     trade(u"t3"_s, u"m2"_s, u"Beta"_s, ordersUtc(5, 14))});
    TreeListModel* tree = vm->items();
    HistoryNodeViewModel* alpha = group(*vm, 0);
    EXPECT_FALSE(alpha->isExpanded());
    EXPECT_EQ(tree->rowCount(), 2);

    alpha->setIsExpanded(true); // set in code: the tree opens the node
    EXPECT_EQ(tree->rowCount(), 4);
    EXPECT_EQ(tree->nodeAt(1), alpha->childAt(0));
    EXPECT_EQ(tree->depthAt(1), 1);
    alpha->setIsExpanded(false); // folded: the node is closed
    EXPECT_EQ(tree->rowCount(), 2);
    EXPECT_FALSE(alpha->isExpanded());

    // A rebuild makes every node anew, folded.
    alpha->setIsExpanded(true);
    vm->setSearch(u"a"_s);
    EXPECT_FALSE(group(*vm, 0)->isExpanded());
    EXPECT_EQ(tree->rowCount(), 2);
}

TEST_F(HistoryViewModelTest, AGroupOrAFillOpensItsMarket)
{
    auto vm = shown({trade(u"t1"_s, u"m1"_s, u"Alpha"_s, ordersUtc(5, 14)),
                     trade(u"t2"_s, QString(), u"No market"_s, ordersUtc(5, 14))});
    ASSERT_EQ(vm->groups().size(), 2);
    vm->open(group(*vm, 0), true);
    vm->open(group(*vm, 0)->childAt(0), false); // a fill opens its market too
    vm->open(group(*vm, 1), true);              // no market id: nothing
    vm->open(group(*vm, 1)->childAt(0), true);
    FakeClock::settle();
    EXPECT_EQ(opener.calls, (QStringList{u"openById m1 ladder"_s, u"openById m1 grid"_s}));
}

} // namespace
} // namespace vexlane
