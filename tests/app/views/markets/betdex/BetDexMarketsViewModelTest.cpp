// The BetDex Markets tab over a fake adapter: the stored choices and what a pick writes, the
// sport and league menus, the tree of leagues, events and market sections, the load count,
// the search delay, stars, dropped answers of replaced loads, failures and refresh.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "FakeBetDexBrowse.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/services/AccountServiceFakes.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/TreeListModel.h"
#include "app/views/markets/betdex/BetDexMarketsViewModel.h"
#include "app/views/markets/SportIcons.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using betdex::BetDexBrowse;
using betdex::BetDexEvent;
using betdex::BetDexEventPage;
using betdex::BetDexLeague;
using fakes::FakeCall;

// Uses one fixed day in UTC, the same day the fixture's clock starts on at 12:00. The model is
// built with a zone two hours ahead, so an event at todayAt(12, 30) must read 14:30 in the tree.
QDateTime todayAt(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute), Qt::UTC);
}

// Without a `start` the event has no time, and a null `league` makes an event that hangs directly
// under the root instead of under a league.
BetDexEvent betDexEvent(const char* id, const char* name, std::optional<QString> league,
                        std::optional<QDateTime> start = {}, bool inPlay = false)
{
    return BetDexEvent{QString::fromLatin1(id), QString::fromLatin1(name), std::move(league),
                       std::move(start), inPlay};
}

// Each call makes a separate market object, so two nodes with the same id share nothing but that
// id. The star test relies on this.
StockMarketPtr betDexMarket(const char* id, StockMarketState state = StockMarketState::Open,
                            bool inPlay = false)
{
    auto m = std::make_shared<StockMarket>();
    m->id = QString::fromLatin1(id);
    m->state = state;
    m->inPlay = inPlay;
    return m;
}

StockMarketSection section(const char* title, QList<StockMarketRow> rows)
{
    return StockMarketSection{QString::fromLatin1(title), std::move(rows)};
}

// An empty title has a meaning: the node then takes the title of its section as its name.
StockMarketRow betDexRow(const char* title, StockMarketPtr m)
{
    return StockMarketRow{QString::fromLatin1(title), std::move(m), Decimal()};
}

QStringList betDexNames(const QList<MarketNode*>& nodes)
{
    QStringList out;
    for (const MarketNode* node : nodes)
        out.append(node->displayName());
    return out;
}

// Reads the names in menu order. In the league menu "All" stands first, so a league's position
// here is one higher than the value that picks it: Premier League is at position 1 and has value
// 0.
QStringList entryNames(const FilterItems* menu)
{
    QStringList out;
    for (const FilterItem* item : menu->entries())
        out.append(item->name());
    return out;
}

// Picks as the menu itself would, by setting the entry whose type() equals `value`. The value is
// not a position: in the league menu 0 is Premier League, although "All" comes first, and "All" is
// picked with kAllLeagues.
void pickBetDex(FilterItems* menu, int value)
{
    for (FilterItem* item : menu->entries()) {
        if (item->type() == value) {
            item->set(QVariant(value));
            return;
        }
    }
    // This records a failure without ending the test, so the expectations after it run with
    // nothing picked.
    ADD_FAILURE() << "no entry " << value;
}

/// Football with two leagues of events, a league without events, an event without a league
/// and one of a league the page does not list; tennis with one league. The fake narrows the
/// events to the browse's league after listing the leagues, as the adapter does.
class BetDexMarketsViewModelTest : public ::testing::Test {
protected:
    // The answer reads the event and league lists when it is called, not here. A sport id other
    // than TENNIS gets the football lists.
    BetDexMarketsViewModelTest()
    {
        fake->sports = {{u"FOOTBALL"_s, u"Football"_s}, {u"TENNIS"_s, u"Tennis"_s}};
        fake->answer = [this](const BetDexBrowse& browse) {
            BetDexEventPage page;
            const QList<BetDexEvent>& all =
                browse.sportId == u"TENNIS"_s ? tennisEvents : footballEvents;
            page.leagues = browse.sportId == u"TENNIS"_s ? tennisLeagues : footballLeagues;
            for (const BetDexEvent& e : all) {
                // Both sides are optionals, so asking for "epl" keeps e1 and e3 and drops e4,
                // whose league is null. Asking for an id that no event has gives no events, while
                // the league list stays full.
                if (!browse.leagueId || e.leagueId == browse.leagueId)
                    page.events.append(e);
            }
            return page;
        };
    }

    // The waits of the models a test made end before the clock goes.
    ~BetDexMarketsViewModelTest() override { FakeClock::settle(); }

    // Builds a model on the fixture's stores without attaching it, so nothing is loaded yet. Tests
    // set `settings` before this call and read back from the same objects what the model wrote.
    // With `betDex` false the model is given a stock of another type.
    std::unique_ptr<BetDexMarketsViewModel> make(bool betDex = true)
    {
        // The offset of 2 * 3600 seconds is a fixed UTC+2 without daylight saving, so the expected
        // times do not depend on the machine's own zone.
        auto vm = std::make_unique<BetDexMarketsViewModel>(
            [this, betDex]() -> std::shared_ptr<IStock> {
                // The two returns have different pointer types, so the lambda names IStock as its
                // return type to let both convert.
                if (betDex)
                    return fake;
                return other;
            },
            settings, favourites, opener, catalog, Logger(u"Test"_s), &toasts, &clock,
            QTimeZone(2 * 3600));
        // Replaces the tester of an earlier make(), so just the latest model's tree is watched. In
        // Fatal mode an inconsistent row update aborts the run at the moment it happens.
        tester = std::make_unique<QAbstractItemModelTester>(
            vm->markets(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return vm;
    }

    /// Attaches and runs the first load to its end.
    std::unique_ptr<BetDexMarketsViewModel> loaded()
    {
        // Settings, sports and failures for the first load have to be set on the fixture before
        // this is called.
        auto vm = make();
        test::await(vm->onAttached());
        settle(*vm);
        return vm;
    }

    // Waits for the loads in progress to finish. A load the fake still holds keeps isLoading()
    // true, so held calls must be released first. On a timeout the ASSERT leaves just this helper:
    // the test is marked failed but goes on.
    void settle(const BetDexMarketsViewModel& vm)
    {
        FakeClock::settle();
        ASSERT_TRUE(test::spinUntil([&] { return !vm.isLoading(); }));
        FakeClock::settle();
    }

    // Looks through the given level only, not into children, and returns the first node with that
    // name. A miss gives null after a non-fatal failure, so a caller that uses the result directly
    // needs the node to be there.
    static MarketNode* find(const QList<MarketNode*>& nodes, const QString& name)
    {
        for (MarketNode* node : nodes) {
            if (node->displayName() == name)
                return node;
        }
        ADD_FAILURE() << "no node " << name.toStdString();
        return nullptr;
    }

    /// Opens `node` and waits until its children have replaced the placeholder.
    void expand(MarketNode* node)
    {
        // Checked here because find() returns null on a miss. The ASSERT ends this helper and not
        // the calling test.
        ASSERT_NE(node, nullptr);
        node->setIsExpanded(true);
        // An unopened node holds one child named with an ellipsis. An empty list also ends the
        // wait, because a load that failed or found nothing leaves no children; waiting for a
        // first real child would then run into the timeout.
        ASSERT_TRUE(test::spinUntil([&] {
            return node->items().isEmpty() || node->items().front()->displayName() != u"\u2026"_s;
        }));
    }

    // Declared first among the members, so it is destroyed last and outlives the stores and fakes
    // below.
    ScopedLogCapture logs;
    std::shared_ptr<test::FakeBetDexBrowse> fake =
        std::make_shared<StockAdapter<test::FakeBetDexBrowse>>();
    // Stands in for a selected exchange that is not BetDex; make(false) hands it to the model.
    std::shared_ptr<fakes::FakeStock> other =
        std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Polymarket);
    test::MemorySettings settings;
    test::MemoryFavourites favourites;
    test::RecordingOpener opener;
    test::LearningCatalog catalog;
    test::RecordingToasts toasts;
    // Starts at noon and is moved by advance(), which lets the search test stop one step before
    // the delay runs out.
    FakeClock clock{todayAt(12, 0)};
    std::unique_ptr<QAbstractItemModelTester> tester;

    // The order matters: a league's index here is the value its menu entry is picked with, so 0 is
    // Premier League and 2 is La Liga.
    QList<BetDexLeague> footballLeagues{{u"epl"_s, u"Premier League"_s, u"FOOTBALL"_s},
                                        {u"quiet"_s, u"Quiet League"_s, u"FOOTBALL"_s},
                                        {u"liga"_s, u"La Liga"_s, u"FOOTBALL"_s}};
    // The two Premier League events are not neighbours, so its count of 2 shows that events are
    // grouped by league id. Of the two just e1 is in play, which is enough to mark the whole
    // league as in play.
    QList<BetDexEvent> footballEvents{
        betDexEvent("e1", "Arsenal v Chelsea", u"epl"_s, todayAt(12, 30), true),
        betDexEvent("e2", "Real v Barca", u"liga"_s, todayAt(19, 0)),
        betDexEvent("e3", "Spurs v Leeds", u"epl"_s, todayAt(20, 15)),
        betDexEvent("e4", "Friendly", std::nullopt),
        betDexEvent("e5", "Ghost match", u"ghost"_s, todayAt(21, 0)),
    };
    QList<BetDexLeague> tennisLeagues{{u"atp"_s, u"ATP Tour"_s, u"TENNIS"_s}};
    QList<BetDexEvent> tennisEvents{
        betDexEvent("t1", "Alcaraz v Sinner", u"atp"_s, todayAt(15, 0))};
};

// The models here are made but not attached, which separates what the constructor reads from the
// settings from what a load brings.
TEST_F(BetDexMarketsViewModelTest, StartsFromTheStoredChoicesWithoutLoading)
{
    struct Case {
        const char* name;
        qint32 dates;
        int wantDates;
        const char* dateName;
        bool liveOn;
    };
    // The stored number is valid from 0 to 4. Both 9 and -1 fall back to 0, "All Dates", while 4
    // is the last value taken as it is.
    const Case cases[] = {
        {"Undefined", 9, 0, "All Dates", false},
        {"Negative", -1, 0, "All Dates", false},
        {"Live", 1, 1, "Live", true},
        {"After", 4, 4, "After", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.record.betDexDates = c.dates;
        settings.record.betDexLeague = u"epl"_s;
        settings.record.betDexSearch = true;
        const auto vm = make();
        EXPECT_EQ(vm->dates(), c.wantDates);
        EXPECT_EQ(vm->dateFilters()->value(), c.wantDates);
        EXPECT_EQ(vm->dateFilters()->name(), QString::fromLatin1(c.dateName));
        EXPECT_EQ(vm->liveOn(), c.liveOn);
        EXPECT_EQ(vm->selectedLeague(), std::optional(u"epl"_s));
        EXPECT_TRUE(vm->showSearch());
        // Before the first load there is no sport menu at all, whereas the league menu exists and
        // is empty. Code that reads the sport menu has to allow for null.
        EXPECT_EQ(vm->sportFilters(), nullptr);
        EXPECT_FALSE(vm->hasLeagues());
        EXPECT_EQ(entryNames(vm->leagueFilters()), QStringList());
        EXPECT_TRUE(vm->isEmpty());
    }
    EXPECT_EQ(entryNames(make()->dateFilters()),
              (QStringList{u"All Dates"_s, u"Live"_s, u"Today"_s, u"Tomorrow"_s, u"After"_s}));
    EXPECT_EQ(fake->sportReads + fake->eventReads, 0);
    EXPECT_EQ(settings.record.betDexDates, 4); // read, never rewritten
    EXPECT_EQ(settings.saves, 0);
}

// The saved sport is looked up by its exact id among the sports offered. With no match the first
// sport is loaded, but the setting keeps the old key and is not saved.
TEST_F(BetDexMarketsViewModelTest, TheSavedSportIsChosenWhenOfferedElseTheFirstWithTheKeyKept)
{
    struct Case {
        const char* name;
        std::optional<QString> saved;
        int index;
        const char* sportId;
    };
    const Case cases[] = {
        {"Offered", u"TENNIS"_s, 1, "TENNIS"},
        {"Gone", u"CRICKET"_s, 0, "FOOTBALL"},
        {"None", std::nullopt, 0, "FOOTBALL"},
        {"OtherCase", u"tennis"_s, 0, "FOOTBALL"}, // ids compare exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.record.betDexSport = c.saved;
        // The fake is shared by the cases, so its record is emptied to let the size of 1 below
        // count this case's load alone.
        fake->browses.clear();
        const auto vm = loaded();
        ASSERT_NE(vm->sportFilters(), nullptr);
        EXPECT_EQ(entryNames(vm->sportFilters()), (QStringList{u"Football"_s, u"Tennis"_s}));
        EXPECT_EQ(vm->sportFilters()->value(), c.index);
        EXPECT_EQ(vm->sportFilters()->entries().at(c.index)->isSelected(), true);
        // The icon is found from the sport's display name, "Tennis", and not from its id,
        // "TENNIS".
        EXPECT_EQ(vm->sportFilters()->entries().at(1)->icon(), SportIcons::resolve(u"Tennis"_s));
        ASSERT_EQ(fake->browses.size(), 1);
        EXPECT_EQ(fake->browses[0].sportId, QString::fromLatin1(c.sportId));
        EXPECT_EQ(settings.record.betDexSport, c.saved);
        EXPECT_EQ(settings.saves, 0);
    }
}

// The first request carries the saved league before the model knows which leagues exist. When the
// answer does not list it, the selection falls back to All, but the setting stays as it was.
TEST_F(BetDexMarketsViewModelTest, ASavedLeagueTheAnswerLacksLeavesAllMarkedAndTheKeyStored)
{
    settings.record.betDexLeague = u"gone"_s;
    const auto vm = loaded();
    ASSERT_EQ(fake->browses.size(), 1);
    EXPECT_EQ(fake->browses[0].leagueId, std::optional(u"gone"_s));
    // The page was asked for the missing league: no events, so an empty tree this time.
    EXPECT_TRUE(vm->roots().isEmpty());
    EXPECT_TRUE(vm->isEmpty());
    // The selection in the model and the key in the settings differ from here on: null here, still
    // "gone" in the record.
    EXPECT_EQ(vm->selectedLeague(), std::nullopt);
    EXPECT_TRUE(vm->hasLeagues());
    EXPECT_EQ(entryNames(vm->leagueFilters()),
              (QStringList{u"All"_s, u"Premier League"_s, u"Quiet League"_s, u"La Liga"_s}));
    EXPECT_EQ(vm->leagueFilters()->value(), BetDexMarketsViewModel::kAllLeagues);
    EXPECT_TRUE(vm->leagueFilters()->entries().front()->isSelected());
    EXPECT_EQ(vm->leagueFilters()->name(), u"All"_s);
    EXPECT_EQ(settings.record.betDexLeague, std::optional(u"gone"_s));
    EXPECT_EQ(settings.saves, 0);

    // The reload sends the current selection, which is now no league, and so gets the full tree.
    // It does not go back to the stored key.
    test::await(vm->reload());
    EXPECT_EQ(fake->browses.back().leagueId, std::nullopt);
    EXPECT_EQ(betDexNames(vm->roots()),
              (QStringList{u"Premier League"_s, u"La Liga"_s, u"Friendly"_s}));
    EXPECT_EQ(settings.record.betDexLeague, std::optional(u"gone"_s));
}

// The expected counts follow from the fixture: e1 and e3 give Premier League 2, e2 gives La Liga
// 1, and e4 has no league and follows the leagues as an event.
TEST_F(BetDexMarketsViewModelTest, TheTreeShowsLeaguesWithEventsThenEventsWithoutALeague)
{
    const auto vm = loaded();
    const QList<MarketNode*> roots = vm->roots();
    // The quiet league has no events and the ghost league is not listed: neither shows.
    ASSERT_EQ(betDexNames(roots), (QStringList{u"Premier League"_s, u"La Liga"_s, u"Friendly"_s}));

    struct Want {
        MarketNodeKind kind;
        std::optional<qint32> count;
        bool inPlay;
        std::optional<QString> icon;
        std::optional<QString> id;
    };
    const Want wants[] = {
        {MarketNodeKind::Type, 2, true, u"Football"_s, u"epl"_s},
        {MarketNodeKind::Type, 1, false, u"Football"_s, u"liga"_s},
        {MarketNodeKind::Event, std::nullopt, false, std::nullopt, u"e4"_s},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MarketNode* node = roots[i];
        EXPECT_EQ(node->kind(), wants[i].kind);
        EXPECT_EQ(node->count(), wants[i].count);
        EXPECT_EQ(node->inPlay(), wants[i].inPlay);
        // Compares just whether an icon is set. The "Football" text in the table marks its
        // presence; the icon itself is compared with the sport menu's after the loop.
        EXPECT_EQ(node->icon().has_value(), wants[i].icon.has_value());
        EXPECT_EQ(node->id(), wants[i].id);
        EXPECT_EQ(node->market(), nullptr);
        EXPECT_TRUE(node->hasChildren()); // the placeholder until opened
    }
    // A league shows its sport's icon, as the league menu's entries do.
    EXPECT_EQ(roots[0]->icon(), vm->sportFilters()->entries().at(0)->icon());
    // Position 1 is the first league, because position 0 is "All" with its own icon.
    EXPECT_EQ(vm->leagueFilters()->entries().at(1)->icon(), *roots[0]->icon());
    EXPECT_EQ(vm->leagueFilters()->entries().at(0)->icon(), u"LayoutGrid"_s);
    EXPECT_EQ(roots[0]->countText(), std::optional(u"2"_s));

    // Choosing a league: its events only, no league level; All brings the level back.
    pickBetDex(vm->leagueFilters(), 0);
    settle(*vm);
    // The menu works with indexes but the setting stores the league's id: value 0 is written as
    // "epl".
    EXPECT_EQ(settings.record.betDexLeague, std::optional(u"epl"_s));
    EXPECT_EQ(fake->browses.back().leagueId, std::optional(u"epl"_s));
    // "Friendly" is gone as well, since an event without a league does not match a chosen one.
    EXPECT_EQ(betDexNames(vm->roots()), (QStringList{u"Arsenal v Chelsea"_s, u"Spurs v Leeds"_s}));
    EXPECT_EQ(vm->roots().front()->kind(), MarketNodeKind::Event);
    EXPECT_EQ(vm->leagueFilters()->value(), 0);
    EXPECT_EQ(vm->leagueFilters()->name(), u"Premier League"_s);

    pickBetDex(vm->leagueFilters(), BetDexMarketsViewModel::kAllLeagues);
    settle(*vm);
    EXPECT_EQ(settings.record.betDexLeague, std::nullopt);
    EXPECT_EQ(betDexNames(vm->roots()),
              (QStringList{u"Premier League"_s, u"La Liga"_s, u"Friendly"_s}));
    // One save for each of the two picks; the loads they start save nothing.
    EXPECT_EQ(settings.saves, 2);
}

// Follows the settings through a league, a sport and a date pick in a row, then through a pick
// that must be ignored.
TEST_F(BetDexMarketsViewModelTest, PicksWriteTheirKeysAndASportPickClearsTheLeague)
{
    const auto vm = loaded();
    pickBetDex(vm->leagueFilters(), 2); // La Liga
    settle(*vm);
    EXPECT_EQ(settings.record.betDexLeague, std::optional(u"liga"_s));

    pickBetDex(vm->sportFilters(), 1);
    settle(*vm);
    EXPECT_EQ(settings.record.betDexSport, std::optional(u"TENNIS"_s));
    // A league id belongs to one sport. If "liga" were kept, the tennis request would ask for a
    // league that tennis does not have and come back empty.
    EXPECT_EQ(settings.record.betDexLeague, std::nullopt);
    EXPECT_EQ(vm->selectedLeague(), std::nullopt);
    EXPECT_EQ(fake->browses.back().sportId, u"TENNIS"_s);
    EXPECT_EQ(fake->browses.back().leagueId, std::nullopt);
    EXPECT_EQ(betDexNames(vm->roots()), QStringList{u"ATP Tour"_s});
    EXPECT_EQ(entryNames(vm->leagueFilters()), (QStringList{u"All"_s, u"ATP Tour"_s}));

    pickBetDex(vm->dateFilters(), 1);
    settle(*vm);
    EXPECT_EQ(settings.record.betDexDates, 1);
    EXPECT_TRUE(vm->liveOn());
    EXPECT_EQ(fake->browses.back().dates, betdex::BetDexDates::Live);
    // Three picks and three saves: the sport pick writes the new sport and the cleared league in a
    // single save.
    EXPECT_EQ(settings.saves, 3);

    // An index the sports do not have changes nothing.
    vm->pickSport(5);
    // The index is passed to pickSport() directly because the menu has no such entry to pick. With
    // two sports, 5 is out of range: no key is changed and nothing is saved.
    EXPECT_EQ(settings.record.betDexSport, std::optional(u"TENNIS"_s));
    EXPECT_EQ(settings.saves, 3);

    vm->setShowSearch(true);
    EXPECT_TRUE(settings.record.betDexSearch);
    EXPECT_EQ(settings.saves, 4);
}

// Contrasts the two levels of the tree: a league's children are already in memory, while an
// event's children need a request that counts as a load.
TEST_F(BetDexMarketsViewModelTest, ALeagueOpensFromMemoryAndAnEventReadsItsSectionsCounted)
{
    const auto vm = loaded();
    MarketNode* epl = find(vm->roots(), u"Premier League"_s);
    QSignalSpy loading(vm.get(), &BetDexMarketsViewModel::isLoadingChanged);
    // The first load has already read the events, so the count is compared with this starting
    // value and not with zero.
    const int reads = fake->eventReads;

    epl->setIsExpanded(true);
    // Built at once from the events of the root load: no request, no load counted.
    EXPECT_EQ(betDexNames(epl->items()), (QStringList{u"Arsenal v Chelsea"_s, u"Spurs v Leeds"_s}));
    EXPECT_EQ(loading.count(), 0);
    EXPECT_EQ(fake->eventReads, reads);
    EXPECT_EQ(fake->calls(FakeCall::Sections), 0);

    MarketNode* match = epl->items().front();
    EXPECT_EQ(match->kind(), MarketNodeKind::Event);
    EXPECT_EQ(match->detail(), std::optional(u"14:30"_s)); // 12:30 UTC two hours ahead
    // start() keeps the moment in UTC; just the detail text is moved to the model's zone.
    EXPECT_EQ(match->start(), std::optional(todayAt(12, 30)));
    EXPECT_TRUE(match->inPlay());
    EXPECT_TRUE(match->hasLiveTime());
    EXPECT_EQ(epl->items().at(1)->detail(), std::optional(u"22:15"_s));
    // An event without a start has no detail.
    EXPECT_EQ(find(vm->roots(), u"Friendly"_s)->detail(), std::nullopt);

    fake->sections[u"e1"_s] = {
        section("Match Result", {betDexRow("Match Result", betDexMarket("m1"))})};
    // Holding the answer keeps the load open long enough to look at the loading state. The wait
    // for heldCount() makes sure that the request has reached the fake first.
    fake->hold(FakeCall::Sections);
    match->setIsExpanded(true);
    ASSERT_TRUE(test::spinUntil([&] { return fake->heldCount(FakeCall::Sections) == 1; }));
    EXPECT_TRUE(vm->isLoading());
    EXPECT_TRUE(vm->isBusy());
    // The tree still shows its roots while one event loads, so loading a branch does not make the
    // view empty.
    EXPECT_FALSE(vm->isEmpty());
    fake->release(FakeCall::Sections);
    settle(*vm);
    EXPECT_FALSE(vm->isLoading());
    EXPECT_EQ(fake->calls(FakeCall::Sections), 1);
    EXPECT_EQ(betDexNames(match->items()), QStringList{u"Match Result"_s});

    // Closing and opening again asks no more.
    match->setIsExpanded(false);
    match->setIsExpanded(true);
    FakeClock::settle();
    EXPECT_EQ(fake->calls(FakeCall::Sections), 1);
}

// A section with one row becomes a market node directly, and a section with more rows becomes a
// group with a count.
TEST_F(BetDexMarketsViewModelTest, SectionsPutSingleMarketsFirstAndNameRowsAfterTheirSection)
{
    fake->sections[u"e4"_s] = {
        section("Total Goals", {betDexRow("Over/Under 1.5", betDexMarket("tg1")),
                                betDexRow("", betDexMarket("tg2", StockMarketState::Suspended)),
                                betDexRow("Over/Under 3.5", betDexMarket("tg3"))}),
        section("Match Result", {betDexRow("", betDexMarket("mr", StockMarketState::Open, true))}),
        section("Handicap",
                {betDexRow("-1", betDexMarket("h1")), betDexRow("+1", betDexMarket("h2"))}),
        section("Both Teams To Score", {betDexRow("Yes/No", betDexMarket("btts"))}),
    };
    const auto vm = loaded();
    MarketNode* friendly = find(vm->roots(), u"Friendly"_s);
    expand(friendly);

    const QList<MarketNode*> items = friendly->items();
    // Single markets come first, then groups, each in the order of the answer. The row with an
    // empty title is named "Match Result" after its section, while "Yes/No" keeps its own title
    // instead of "Both Teams To Score".
    EXPECT_EQ(betDexNames(items),
              (QStringList{u"Match Result"_s, u"Yes/No"_s, u"Total Goals"_s, u"Handicap"_s}));
    EXPECT_EQ(items[0]->kind(), MarketNodeKind::Market);
    EXPECT_TRUE(items[0]->isMarket());
    EXPECT_EQ(items[0]->state(), std::optional(StockMarketState::Open));
    EXPECT_TRUE(items[0]->inPlay());
    EXPECT_EQ(items[0]->market()->id, u"mr"_s);

    MarketNode* goals = items[2];
    EXPECT_EQ(goals->kind(), MarketNodeKind::Group);
    EXPECT_EQ(goals->count(), 3);
    EXPECT_EQ(goals->countText(), std::optional(u"3"_s));
    EXPECT_EQ(goals->market(), nullptr);
    EXPECT_EQ(betDexNames(goals->items()),
              (QStringList{u"Over/Under 1.5"_s, u"Total Goals"_s, u"Over/Under 3.5"_s}));
    // The suspended state shows that the row named "Total Goals" is tg2, the one whose title was
    // empty.
    EXPECT_EQ(goals->items().at(1)->state(), std::optional(StockMarketState::Suspended));
    EXPECT_EQ(items[3]->count(), 2);

    // The catalogue learns the markets in the order of the answer, not of the tree: "mr" is fourth
    // here although it is the first node shown.
    EXPECT_EQ(catalog.learned,
              (QStringList{u"tg1"_s, u"tg2"_s, u"tg3"_s, u"mr"_s, u"h1"_s, u"h2"_s, u"btts"_s}));
}

// The same market id sits under two events in different branches, so a star set on one node has to
// reach the other through the favourites store.
TEST_F(BetDexMarketsViewModelTest, AStarToggledOnOneNodeMarksEveryNodeOfThatMarket)
{
    favourites.ids = {u"shared"_s};
    fake->sections[u"e4"_s] = {
        section("Winner", {betDexRow("Winner", betDexMarket("shared"))}),
        section("Other", {betDexRow("A", betDexMarket("a")), betDexRow("B", betDexMarket("b"))})};
    fake->sections[u"e2"_s] = {section("Specials", {betDexRow("Winner", betDexMarket("shared"))})};
    const auto vm = loaded();
    MarketNode* friendly = find(vm->roots(), u"Friendly"_s);
    MarketNode* liga = find(vm->roots(), u"La Liga"_s);
    expand(friendly);
    liga->setIsExpanded(true);
    // The league's children are there at once, so they can be used without a wait; the event below
    // it has to be waited for.
    expand(liga->items().front());

    MarketNode* first = friendly->items().front();
    MarketNode* second = liga->items().front()->items().front();
    EXPECT_TRUE(first->isFavourite());
    EXPECT_TRUE(second->isFavourite());

    // Toggled on the second node so that the change seen on the first one can come only from the
    // shared id.
    second->toggleFavourite();
    EXPECT_EQ(favourites.ids, QStringList());
    EXPECT_FALSE(first->isFavourite());
    EXPECT_FALSE(second->isFavourite());

    // The second item of the event is the group "Other", and its second row is market B. Its
    // neighbour A must stay unmarked.
    MarketNode* b = friendly->items().at(1)->items().at(1);
    b->toggleFavourite();
    EXPECT_TRUE(b->isFavourite());
    EXPECT_FALSE(friendly->items().at(1)->items().at(0)->isFavourite());

    // Detached, the marks no longer follow the store; attaching again brings them up to date.
    vm->detach();
    // Changes the store directly, past the model, so that the detached nodes have a change to
    // miss.
    favourites.add(u"shared"_s);
    EXPECT_FALSE(first->isFavourite());
    test::await(vm->onAttached());
    EXPECT_TRUE(first->isFavourite());
    EXPECT_EQ(fake->sportReads, 1); // a second attach loads nothing
}

// Three ways to end up without a sport: an empty list, a failed read and an exchange that is not
// BetDex. In each of them a reload must stop before it counts a load.
TEST_F(BetDexMarketsViewModelTest, WithoutASportTheTreeIsEmptiedWithoutACallOrLoading)
{
    struct Case {
        const char* name;
        bool betDex;
        bool noSports;
        std::optional<QString> sportsFailure;
        int sportReads;
        QStringList toasts;
    };
    const Case cases[] = {
        {"NoSports", true, true, std::nullopt, 1, {}},
        {"SportsFail", true, false, u"Service down"_s, 1, {u"Failed to load | Service down"_s}},
        {"OtherExchange", false, false, std::nullopt, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->sportReads = 0;
        fake->eventReads = 0;
        toasts.toasts.clear();
        // The failing case still has a sport in the list, so the missing menu there comes from the
        // failure and not from an empty answer.
        fake->sports = c.noSports ? QList<betdex::BetDexSport>()
                                  : QList<betdex::BetDexSport>{{u"FOOTBALL"_s, u"Football"_s}};
        fake->sportsFailure = c.sportsFailure;
        const auto vm = make(c.betDex);
        test::await(vm->onAttached());
        EXPECT_EQ(fake->sportReads, c.sportReads);
        EXPECT_EQ(vm->sportFilters(), nullptr);
        EXPECT_EQ(vm->selectedSport(), std::nullopt);
        EXPECT_EQ(toasts.toasts, c.toasts);

        // Created after the attach, so it covers the reload alone. A count of 0 means that the
        // loading state did not flicker on and off either.
        QSignalSpy loading(vm.get(), &BetDexMarketsViewModel::isLoadingChanged);
        test::await(vm->reload());
        EXPECT_EQ(loading.count(), 0);
        EXPECT_EQ(fake->eventReads, 0);
        EXPECT_TRUE(vm->roots().isEmpty());
        EXPECT_TRUE(vm->isEmpty());
        EXPECT_FALSE(vm->hasLeagues());
    }
    // One error for the three cases together: just the failed read is logged, while having no
    // sports or another exchange is a normal state.
    EXPECT_EQ(logs->messages(LogLevel::Error), QStringList{u"Failed to load tree branch"_s});
}

// The delay is 200 and starts again at each change of the text, so quick typing ends in one
// request.
TEST_F(BetDexMarketsViewModelTest, QuickSearchChangesReloadOnceWithTheLastTrimmedText)
{
    const auto vm = loaded();
    const int reads = fake->eventReads;
    vm->setSearchText(u"ars"_s);
    clock.advance(150);
    vm->setSearchText(u"arse"_s);
    clock.advance(150);
    vm->setSearchText(u"  arsenal "_s);
    // By now 499 have passed since the first text but just 199 since the last one, so nothing may
    // have been read. The next step of 1 completes the 200.
    clock.advance(199);
    EXPECT_EQ(fake->eventReads, reads);
    clock.advance(1);
    settle(*vm);
    ASSERT_EQ(fake->eventReads, reads + 1);
    EXPECT_EQ(fake->browses.back().search, std::optional(u"arsenal"_s));

    // Blanks are no search; hiding the box empties the text and reloads once.
    vm->setSearchText(u"   "_s);
    clock.advance(200);
    settle(*vm);
    // The text is trimmed before it is sent, and an empty result is sent as null, not as an empty
    // string.
    EXPECT_EQ(fake->browses.back().search, std::nullopt);
    vm->setShowSearch(true);
    vm->setSearchText(u"x"_s);
    vm->setShowSearch(false);
    EXPECT_EQ(vm->searchText(), QString());
    clock.advance(200);
    settle(*vm);
    // Three reloads in total: for "arsenal", for the blanks and for the hidden box. The "x" is not
    // searched, because hiding the box replaced it before its delay ran out.
    EXPECT_EQ(fake->eventReads, reads + 3);
    EXPECT_EQ(fake->browses.back().search, std::nullopt);
}

// Replacing a load does not take it off the load count. It stays counted until its own answer
// arrives, and that answer is then thrown away.
TEST_F(BetDexMarketsViewModelTest, AnAnswerOfAReplacedLoadIsDropped)
{
    const auto vm = loaded();
    fake->holdEvents = true;
    pickBetDex(vm->sportFilters(), 1); // tennis, held
    pickBetDex(vm->sportFilters(), 0); // football, held
    ASSERT_TRUE(test::spinUntil([&] { return fake->heldEvents() == 2; }));
    EXPECT_TRUE(vm->isLoading());
    EXPECT_EQ(vm->loadCount(), 2);

    // The index is the position among the held requests, oldest first: 1 is football, the newer
    // one. Afterwards tennis is the only one left, at index 0.
    fake->releaseEvents(1); // the newer answers first
    ASSERT_TRUE(test::spinUntil([&] { return vm->loadCount() == 1; }));
    EXPECT_EQ(betDexNames(vm->roots()),
              (QStringList{u"Premier League"_s, u"La Liga"_s, u"Friendly"_s}));
    EXPECT_TRUE(vm->isLoading());

    fake->releaseEvents(0);
    settle(*vm);
    EXPECT_EQ(betDexNames(vm->roots()),
              (QStringList{u"Premier League"_s, u"La Liga"_s, u"Friendly"_s}));
    // Four entries are All and the three football leagues. Had the late tennis answer been used,
    // there would be two.
    EXPECT_EQ(entryNames(vm->leagueFilters()).size(), 4);

    // A failure of a replaced load is not reported either; the newest one's is.
    fake->eventsFailure = u"Gateway timeout"_s;
    pickBetDex(vm->dateFilters(), 2);
    pickBetDex(vm->dateFilters(), 3);
    ASSERT_TRUE(test::spinUntil([&] { return fake->heldEvents() == 2; }));
    // The same index twice: once the older request is gone, the newer one moves to 0. Both fail,
    // and the single toast belongs to the newer.
    fake->releaseEvents(0);
    fake->releaseEvents(0);
    settle(*vm);
    EXPECT_EQ(toasts.toasts, QStringList{u"Failed to load markets | Gateway timeout"_s});
}

TEST_F(BetDexMarketsViewModelTest, FailuresAreReportedAndEveryLoadEnds)
{
    const auto vm = loaded();
    // The events: the root report, an empty tree, the league menu as it was.
    fake->eventsFailure = u"Bad gateway api_key=abc123"_s;
    test::await(vm->reload());
    EXPECT_FALSE(vm->isLoading());
    EXPECT_TRUE(vm->roots().isEmpty());
    EXPECT_TRUE(vm->isEmpty());
    // A failed root load empties the tree but keeps the league menu, so another league can still
    // be picked.
    EXPECT_EQ(entryNames(vm->leagueFilters()).size(), 4);
    ASSERT_EQ(toasts.toasts.size(), 1);
    EXPECT_TRUE(toasts.toasts[0].startsWith(u"Failed to load markets | Bad gateway"_s));
    // The text of the failure reaches the toast, but the value after "api_key=" must not.
    EXPECT_FALSE(toasts.toasts[0].contains(u"abc123"_s));

    // An event's sections: the branch report; the event stays loaded without children.
    fake->eventsFailure.reset();
    test::await(vm->reload());
    fake->failWith(FakeCall::Sections, u"Markets unavailable"_s);
    MarketNode* friendly = find(vm->roots(), u"Friendly"_s);
    // This returns although the load fails, because a failed event ends up with no children and
    // expand() accepts an empty list.
    expand(friendly);
    settle(*vm);
    EXPECT_TRUE(friendly->items().isEmpty());
    EXPECT_EQ(toasts.toasts.back(), u"Failed to load | Markets unavailable"_s);
    // With the failure cleared, a second request would succeed. The count staying at 1 therefore
    // shows that opening the node again sends none.
    fake->clearFailure(FakeCall::Sections);
    friendly->setIsExpanded(false);
    friendly->setIsExpanded(true);
    FakeClock::settle();
    EXPECT_EQ(fake->calls(FakeCall::Sections), 1);
    EXPECT_EQ(logs->messages(LogLevel::Error),
              (QStringList{u"Failed to load markets"_s, u"Failed to load tree branch"_s}));
}

// A refresh resets the adapter in both cases. What it reads next depends on whether a sport is
// known.
TEST_F(BetDexMarketsViewModelTest, RefreshDropsTheCatalogueAndReloadsOrStartsOverWithoutASport)
{
    fake->sportsFailure = u"Down"_s;
    const auto vm = loaded();
    EXPECT_EQ(vm->sportFilters(), nullptr);
    EXPECT_EQ(fake->eventReads, 0);

    // No sport yet: the sports and the root again.
    fake->sportsFailure.reset();
    test::await(vm->refresh());
    EXPECT_EQ(fake->resets, 1);
    // Two reads: the failed one of the first load and the one this refresh made.
    EXPECT_EQ(fake->sportReads, 2);
    EXPECT_EQ(fake->eventReads, 1);
    ASSERT_NE(vm->sportFilters(), nullptr);
    EXPECT_EQ(vm->roots().size(), 3);

    // With a sport: the root only, through the command.
    vm->refreshCommand()->execute();
    settle(*vm);
    // execute() does not hand back anything to await, and the loading state may not have been set
    // when settle() looked. Waiting for the second read itself closes that gap.
    ASSERT_TRUE(test::spinUntil([&] { return fake->eventReads == 2; }));
    EXPECT_EQ(fake->resets, 2);
    // Still 2: with a sport known, the refresh reads the events again but not the sports.
    EXPECT_EQ(fake->sportReads, 2);
}

} // namespace
} // namespace vexlane
