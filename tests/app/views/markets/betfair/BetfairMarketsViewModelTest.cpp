// The Betfair Markets tab over a fake adapter: the two tree modes and the menus, the stored
// choices, events, racing countries and races, volumes and the volume filter, failures and
// retries, the search over the loaded tree, live scores, the loading count and opening a
// market.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "FakeBetfairBrowse.h"
#include "app/localization/Loc.h"
#include "app/mvvm/RelayCommand.h"
#include "app/services/IMarketOpener.h"
#include "app/views/markets/betfair/BetfairMarketsViewModel.h"
#include "themes/toast/INotificationShow.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::BrowseCall;

/// An opener that keeps what it was asked to open.
class RecordingOpener final : public IMarketOpener {
public:
    // Both lists grow together, so the same index in `opened` and `ladders` belongs to one call.
    QCoro::Task<bool> openAsync(StockMarketPtr market, bool ladder, INotificationShow*) override
    {
        opened.push_back(market);
        ladders.push_back(ladder);
        co_return true;
    }
    // Opening by id is not recorded and reports failure, so a test that expects an entry in
    // `opened` also proves that the market object itself was handed over.
    QCoro::Task<bool> openByIdAsync(QString, bool, INotificationShow*) override { co_return false; }
    QCoro::Task<StockMarketPtr> fetchAsync(QString) override { co_return StockMarketPtr(); }
    bool opening() const override { return busy; }

    std::vector<StockMarketPtr> opened;
    std::vector<bool> ladders;
    // Read by opening(). Setting it emits nothing, so a test that changes it must emit
    // openingChanged itself.
    bool busy = false;
};

/// A toast host that keeps every toast as "title | body".
class RecordingHost final : public INotificationShow {
public:
    // Type and text are appended together and share an index.
    void show(NotificationType type, const QString& title, const QString& message) override
    {
        types.push_back(type);
        toasts.append(title + u" | "_s + message);
    }
    std::vector<NotificationType> types;
    QStringList toasts;
};

// A time in March 2026, in UTC. The fixture's clock stands at marketTime(10, 12), so times on day
// 10 before 12:00 are past and later ones are still to come.
QDateTime marketTime(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
}

BetfairEvent betfairEvent(const QString& id, const QString& name,
                          std::optional<QDateTime> open = {}, std::optional<QString> country = {})
{
    BetfairEvent e;
    e.id = id;
    e.name = name;
    e.openDate = open;
    e.countryCode = country;
    return e;
}

// The event name is made from the id, "e9" giving "Event e9", so a test can tell the two fields
// apart. Without other arguments the market has no start, venue or type and a matched amount of
// zero.
BetfairMarket betfairMarket(const QString& id, const QString& name, const QString& eventId,
                            std::optional<QDateTime> start = {}, std::optional<QString> venue = {},
                            std::optional<QString> type = {}, const char* matched = "0")
{
    BetfairMarket m;
    m.id = id;
    m.name = name;
    m.eventId = eventId;
    m.eventName = u"Event "_s + eventId;
    m.startAt = start;
    m.venue = venue;
    m.marketType = type;
    m.matched = Decimal::parse(std::string_view(matched));
    return m;
}

QList<BetfairNode*> kids(const BetfairNode* node)
{
    return node->nodes();
}

// Lists the direct children in tree order, whether shown or hidden, with any loading row among
// them.
QStringList betfairNames(const BetfairNode* node)
{
    QStringList list;
    for (const BetfairNode* child : kids(node))
        list.append(child->name);
    return list;
}

// Looks at each child's own shown flag only. A child of a hidden node can therefore still be
// listed, so the tests check each level separately.
QStringList shownNames(const BetfairNode* node)
{
    QStringList list;
    for (const BetfairNode* child : kids(node)) {
        if (child->isShown())
            list.append(child->name);
    }
    return list;
}

// Finds a direct child by its exact name; of equal names the first in tree order wins. A missing
// name is recorded as a non-fatal failure and gives null.
BetfairNode* child(const BetfairNode* node, const QString& name)
{
    for (BetfairNode* c : kids(node)) {
        if (c->name == name)
            return c;
    }
    ADD_FAILURE() << "no child " << name.toStdString();
    return nullptr;
}

// One Betfair session, settings, opener, toast host and clock for each test, since GoogleTest
// builds a new fixture every time. A test scripts `fake` and `settings`, makes the view model,
// attaches it, and then acts on its nodes and menus and waits with settle().
class BetfairMarketsViewModelTest : public ::testing::Test {
protected:
    BetfairMarketsViewModelTest()
    {
        browse.activate(StockType::Betfair);
        // A shared handle to the session's own adapter, so answers can still be changed after the
        // view model has been made.
        fake = browse.betfair;
        // The last sport has an id that is not a number, to test what happens where the menu needs
        // a numeric value.
        fake->sports = {{u"1"_s, u"Soccer"_s, 10},
                        {u"2"_s, u"Tennis"_s, 5},
                        {u"7"_s, u"Horse Racing"_s, 40},
                        {u"odd"_s, u"Specials"_s, 1}};
    }

    // The stored in-play, turn, period and volume choices show as soon as the view model exists,
    // so tests set those before calling this. The view model keeps a pointer to `toasts`, so it
    // must not outlive the fixture.
    std::unique_ptr<BetfairMarketsViewModel> make()
    {
        return std::make_unique<BetfairMarketsViewModel>(
            browse.session, settings, opener, Loc::instance(), clock, Logger(u"Test"_s), &toasts);
    }

    /// Runs the loads the last action started until none is left.
    void settle(const BetfairMarketsViewModel& vm)
    {
        // isLoading() is also false before a load has begun, so the wait below could end too early
        // if started work did not get a turn first. The second call gives the same turn to what
        // follows the end of the load.
        FakeClock::settle();
        // A fatal failure here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(test::spinUntil([&] { return !vm.isLoading(); }));
        FakeClock::settle();
    }

    // Chooses an entry as a user would, by its value and not by its position. For sports the value
    // is the numeric id, for groups a number in the menu's order, and 0 stands for all.
    static void pick(FilterItems* menu, int value)
    {
        for (FilterItem* item : menu->entries()) {
            if (item->type() == value) {
                item->set(QVariant(value));
                return;
            }
        }
        ADD_FAILURE() << "no entry " << value;
    }

    // The entries' values in menu order, the leading 0 of the "all" entry included.
    static QList<int> values(FilterItems* menu)
    {
        QList<int> list;
        for (FilterItem* item : menu->entries())
            list.append(item->type());
        return list;
    }

    ScopedLogCapture logs;
    test::BrowseSession browse;
    std::shared_ptr<test::FakeBetfairBrowse> fake;
    test::MemorySettings settings;
    RecordingOpener opener;
    RecordingHost toasts;
    // Noon on 10 March; it moves only when a test advances it, so time windows and score ticks are
    // exact.
    FakeClock clock{marketTime(10, 12)};
};

TEST_F(BetfairMarketsViewModelTest, StartsFromTheStoredChoicesClampedWithoutLoading)
{
    struct Case {
        const char* name;
        int inPlay, turn, period, volume;
        int wantInPlay, wantTurn, wantPeriod, wantVolume;
        const char* volumeLabel;
    };
    // In-play, turn and period go to the nearest end of their range: 7 becomes 2, and -3 becomes
    // 0. Volume is not clamped that way: 5000 is not on the menu and falls back to 0, "Any", and
    // not to the nearest threshold.
    const Case cases[] = {
        {"High", 7, 5, 9, 5000, 2, 2, 6, 0, "Any"},
        {"Low", -3, -1, -1, 10000, 0, 0, 0, 10000, "10K+"},
        {"Kept", 1, 2, 3, 100000, 1, 2, 3, 100000, "100K+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.record.betfairInPlay = c.inPlay;
        settings.record.betfairTurnInPlay = c.turn;
        settings.record.betfairPeriod = c.period;
        settings.record.betfairVolume = c.volume;
        settings.record.betfairSearch = true;
        const auto vm = make();
        EXPECT_EQ(vm->inPlayFilters()->value(), c.wantInPlay);
        EXPECT_EQ(vm->turnFilters()->value(), c.wantTurn);
        EXPECT_EQ(vm->periodFilters()->value(), c.wantPeriod);
        EXPECT_EQ(vm->volumeFilters()->value(), c.wantVolume);
        EXPECT_EQ(vm->volumeFilters()->name(), QString::fromLatin1(c.volumeLabel));
        EXPECT_TRUE(vm->showSearch());
        EXPECT_TRUE(vm->isEmpty());
    }
    // The corrected values are not written back, and the sports are not asked for until the view
    // model is attached.
    EXPECT_EQ(settings.saves, 0);
    EXPECT_EQ(fake->calls(BrowseCall::Sports), 0);
}

// Attaching loads the sports only. Each sport starts with one loading row as its child, and its
// events are asked for when it is first expanded; after that the `loaded` flag keeps a new
// expansion from asking again.
TEST_F(BetfairMarketsViewModelTest, AllSportsModeListsEverySportLazily)
{
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    EXPECT_EQ(betfairNames(vm->root()),
              (QStringList{u"Soccer"_s, u"Tennis"_s, u"Horse Racing"_s, u"Specials"_s}));
    // Sports without a numeric id still stand in the tree but not in the menu.
    EXPECT_EQ(values(vm->sportFilters()), (QList<int>{0, 1, 2, 7}));
    EXPECT_EQ(vm->sportFilters()->name(), u"All sports"_s);
    EXPECT_EQ(values(vm->groupFilters()), (QList<int>{0}));
    EXPECT_EQ(vm->groupFilters()->name(), u"All competitions"_s);
    EXPECT_FALSE(vm->hasGroups());
    EXPECT_FALSE(vm->currentSport());
    const BetfairNode* soccer = kids(vm->root())[0];
    EXPECT_EQ(soccer->kind, BetfairNodeKind::Sport);
    EXPECT_EQ(soccer->id, u"1"_s);
    EXPECT_EQ(soccer->sportId, u"1"_s);
    EXPECT_EQ(soccer->icon, u"Goal"_s);
    EXPECT_EQ(soccer->artPath, u"qrc:/Vexlane/App/assets/Sport/1.svg"_s);
    ASSERT_EQ(kids(soccer).size(), 1);
    EXPECT_EQ(kids(soccer)[0]->kind, BetfairNodeKind::Placeholder);
    EXPECT_EQ(kids(soccer)[0]->name, u"Loading…"_s);
    EXPECT_FALSE(vm->isEmpty());
    EXPECT_EQ(fake->calls(BrowseCall::Events), 0);

    // The browse filter of the request is the one of the stored choices at the clock's now.
    ASSERT_EQ(fake->browses.size(), 1);
    // The clock says 12:00, but the window runs from midnight to midnight: the default choices
    // cover the whole day, not the hours from now on.
    EXPECT_EQ(fake->browses[0].from, marketTime(10, 0));
    EXPECT_EQ(fake->browses[0].to, marketTime(11, 0));

    // Set only after attaching, which works because the events have not been asked for yet.
    fake->events[u"1"_s] = {betfairEvent(u"e1"_s, u"Arsenal v Chelsea"_s, marketTime(10, 15))};
    kids(vm->root())[0]->setIsExpanded(true);
    settle(*vm);
    EXPECT_EQ(betfairNames(soccer), (QStringList{u"Arsenal v Chelsea"_s}));
    EXPECT_TRUE(soccer->loaded);
    // Expanding again asks nothing more.
    kids(vm->root())[0]->setIsExpanded(false);
    kids(vm->root())[0]->setIsExpanded(true);
    settle(*vm);
    EXPECT_EQ(fake->calls(BrowseCall::Events), 1);
}

TEST_F(BetfairMarketsViewModelTest, OneSportModeLoadsItsGroupsAndEventsAtOnce)
{
    fake->groups[u"1"_s] = {{u"c2"_s, u"premier league"_s, u"GB"_s, 3, false},
                            {u"c1"_s, u"Bundesliga"_s, u"DE"_s, 2, false}};
    fake->events[u"1"_s] = {betfairEvent(u"e1"_s, u"Arsenal v Chelsea"_s, marketTime(10, 15))};
    // The fake keeps the events of a group under the sport id, a slash and the group id.
    fake->events[u"1/c1"_s] = {betfairEvent(u"e2"_s, u"Bayern v Dortmund"_s, marketTime(10, 18))};
    const auto vm = make();
    test::await(vm->onAttachedAsync());

    pick(vm->sportFilters(), 1);
    settle(*vm);
    EXPECT_EQ(settings.record.betfairSport, u"1"_s);
    ASSERT_TRUE(vm->currentSport());
    EXPECT_EQ(vm->root()->name, u"Soccer"_s);
    EXPECT_EQ(betfairNames(vm->root()), (QStringList{u"Arsenal v Chelsea"_s}));
    // Groups sorted by name ignoring case, numbered from 1 in that order.
    EXPECT_EQ(values(vm->groupFilters()), (QList<int>{0, 1, 2}));
    EXPECT_EQ(vm->groupFilters()->entries()[1]->name(), u"Bundesliga"_s);
    EXPECT_EQ(vm->groupFilters()->entries()[2]->name(), u"premier league"_s);
    EXPECT_EQ(vm->groupFilters()->entries()[2]->icon(), u"Trophy"_s);
    EXPECT_TRUE(vm->hasGroups());

    // Value 1 is Bundesliga, the first by name, although the fake lists its group second. The view
    // model has to map the number back to the sorted group, here c1.
    pick(vm->groupFilters(), 1);
    settle(*vm);
    EXPECT_EQ(vm->selectedGroup()->id, u"c1"_s);
    EXPECT_EQ(betfairNames(vm->root()), (QStringList{u"Bayern v Dortmund"_s}));
    // Two event requests so far: the first for the whole sport, the second for the chosen group.
    ASSERT_EQ(fake->eventGroups.size(), 2);
    EXPECT_EQ(fake->eventGroups[1]->id, u"c1"_s);
    // The group is never stored.
    EXPECT_EQ(settings.record.betfairSport, u"1"_s);

    // Back to all sports: the stored sport is cleared, the group menu has its first entry only.
    pick(vm->sportFilters(), 0);
    settle(*vm);
    EXPECT_EQ(settings.record.betfairSport, std::nullopt);
    EXPECT_FALSE(vm->selectedGroup());
    EXPECT_FALSE(vm->hasGroups());
    EXPECT_EQ(betfairNames(vm->root()).size(), 4);
}

TEST_F(BetfairMarketsViewModelTest, ASavedSportMissingFromTheListSelectsAllSportsButStaysSaved)
{
    settings.record.betfairSport = u"7"_s;
    const auto vm = make();
    // Takes Horse Racing out before the first load, so the saved id 7 finds no match.
    fake->sports.removeAt(2);
    test::await(vm->onAttachedAsync());
    EXPECT_EQ(vm->sportFilters()->value(), 0);
    EXPECT_FALSE(vm->currentSport());
    // Falling back to all sports must not overwrite the saved choice, since the refresh below can
    // select the sport again only because it is still stored.
    EXPECT_EQ(settings.record.betfairSport, u"7"_s);

    fake->sports.append({u"7"_s, u"Horse Racing"_s, 40});
    vm->refreshCommand()->execute();
    settle(*vm);
    EXPECT_EQ(vm->sportFilters()->value(), 7);
    EXPECT_EQ(vm->root()->name, u"Horse Racing"_s);
}

TEST_F(BetfairMarketsViewModelTest, TennisLeavesOutSetEventsAndSortsByStartThenName)
{
    settings.record.betfairSport = u"2"_s;
    // Only "Set 1 Winner" is left out. "Best of sets" and "offset v early" contain the same
    // letters elsewhere and stay, so a plain search for "set" would remove too much. The rest sort
    // as 11:00, 13:00, the two at 14:00 by name, and the undated one last.
    fake->events[u"2"_s] = {
        betfairEvent(u"e1"_s, u"Set 1 Winner"_s, marketTime(10, 13)),
        betfairEvent(u"e2"_s, u"zverev v Alcaraz"_s, marketTime(10, 14)),
        betfairEvent(u"e3"_s, u"Undated"_s),
        betfairEvent(u"e4"_s, u"Sinner v Ruud"_s, marketTime(10, 14)),
        betfairEvent(u"e5"_s, u"offset v early"_s, marketTime(10, 13)),
        betfairEvent(u"e6"_s, u"Best of sets"_s, marketTime(10, 11)),
    };
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    EXPECT_EQ(betfairNames(vm->root()),
              (QStringList{u"Best of sets"_s, u"offset v early"_s, u"Sinner v Ruud"_s,
                           u"zverev v Alcaraz"_s, u"Undated"_s}));
    // Without an open date there is nothing to show as detail, but the event is still listed.
    const BetfairNode* undated = child(vm->root(), u"Undated"_s);
    EXPECT_EQ(undated->detail, std::nullopt);
    EXPECT_EQ(undated->kind, BetfairNodeKind::Event);
    EXPECT_TRUE(child(vm->root(), u"Sinner v Ruud"_s)->detail.has_value());
}

TEST_F(BetfairMarketsViewModelTest, RacingListsCountriesOrOneCountrysRacesDirectly)
{
    settings.record.betfairSport = u"7"_s;
    fake->groups[u"7"_s] = {{u"GB"_s, u"GB"_s, u"GB"_s, 9, true},
                            {u"IE"_s, u"IE"_s, u"IE"_s, 4, true}};
    // Of five events, two belong to GB, one to IE, one has no country and one an empty code; the
    // last two give no country node.
    fake->events[u"7"_s] = {
        betfairEvent(u"a"_s, u"Ascot 10th Mar"_s, marketTime(10, 13), u"GB"_s),
        betfairEvent(u"d"_s, u"Dundalk 10th Mar"_s, marketTime(10, 17), u"IE"_s),
        betfairEvent(u"x"_s, u"Nowhere"_s, marketTime(10, 13)),
        betfairEvent(u"y"_s, u"Blank"_s, marketTime(10, 13), u""_s),
        betfairEvent(u"k"_s, u"Kempton 10th Mar"_s, marketTime(10, 14), u"GB"_s),
    };
    fake->markets[u"a"_s] = {
        betfairMarket(u"1.1"_s, u"2m Hcap"_s, u"a"_s, marketTime(10, 13), u"Ascot"_s, u"WIN"_s)};
    fake->markets[u"k"_s] = {
        betfairMarket(u"1.2"_s, u"1m Mdn"_s, u"k"_s, marketTime(10, 14), u"Kempton"_s, u"WIN"_s)};
    // Asked for when Ireland is chosen: a country acts as a group here and its code is the group
    // id.
    fake->events[u"7/IE"_s] = {
        betfairEvent(u"d"_s, u"Dundalk 10th Mar"_s, marketTime(10, 17), u"IE"_s)};
    fake->markets[u"d"_s] = {
        betfairMarket(u"1.3"_s, u"5f Hcap"_s, u"d"_s, marketTime(10, 17), u"Dundalk"_s, u"WIN"_s)};
    const auto vm = make();
    test::await(vm->onAttachedAsync());

    // All countries: one node per code, named and sorted by country name; no code, no node.
    EXPECT_EQ(betfairNames(vm->root()), (QStringList{u"Ireland"_s, u"United Kingdom"_s}));
    EXPECT_EQ(vm->groupFilters()->name(), u"All countries"_s);
    EXPECT_EQ(vm->groupFilters()->entries()[1]->name(), u"Ireland"_s);
    EXPECT_EQ(vm->groupFilters()->entries()[1]->icon(), u"Flag"_s);
    BetfairNode* uk = child(vm->root(), u"United Kingdom"_s);
    EXPECT_EQ(uk->kind, BetfairNodeKind::Country);
    EXPECT_EQ(uk->id, u"GB"_s);
    EXPECT_EQ(uk->flagPath, u"qrc:/Vexlane/App/assets/flags/gb.svg"_s);
    // The country node keeps its events, and expanding it asks for the markets of both meetings in
    // one request, as the check on the asked ids shows.
    EXPECT_EQ(uk->events.size(), 2);
    // Racing events are never counted for volume.
    EXPECT_EQ(fake->calls(BrowseCall::MainMarkets), 0);

    uk->setIsExpanded(true);
    settle(*vm);
    EXPECT_EQ(fake->asked(BrowseCall::EventMarkets).last(), (QStringList{u"a"_s, u"k"_s}));
    EXPECT_EQ(betfairNames(uk), (QStringList{u"Ascot 2m Hcap"_s, u"Kempton 1m Mdn"_s}));

    // One country chosen: its races stand on the top level.
    pick(vm->groupFilters(), 1);
    settle(*vm);
    // The race is named by venue and market, while the market below it keeps its bare name.
    EXPECT_EQ(betfairNames(vm->root()), (QStringList{u"Dundalk 5f Hcap"_s}));
    EXPECT_EQ(kids(vm->root())[0]->kind, BetfairNodeKind::Race);
    EXPECT_EQ(betfairNames(kids(vm->root())[0]), (QStringList{u"5f Hcap"_s}));
}

TEST_F(BetfairMarketsViewModelTest, RacesAreOneNodePerMeetingAndStartNamedByTheWinMarket)
{
    BetfairNode country;
    country.kind = BetfairNodeKind::Country;
    const auto vm = make();
    // Set after the view model was made, yet still in time: the saved sport is applied when the
    // sports load.
    settings.record.betfairSport = u"7"_s;
    fake->events[u"7"_s] = {betfairEvent(u"a"_s, u"Ascot"_s, marketTime(10, 13), u"GB"_s),
                            betfairEvent(u"k"_s, u"Kempton"_s, marketTime(10, 13), u"GB"_s)};
    // The place market comes first in the answer, so a race named after the first market received
    // would be called "Ascot To Be Placed". The forecast has no start and cannot join the 14:00
    // race, so it becomes one of its own.
    fake->markets[u"a"_s] = {
        betfairMarket(u"1.11"_s, u"To Be Placed"_s, u"a"_s, marketTime(10, 14), u"Ascot"_s,
                      u"PLACE"_s),
        betfairMarket(u"1.10"_s, u"2m Hcap"_s, u"a"_s, marketTime(10, 14), u"Ascot"_s, u"WIN"_s,
                      "150"),
        betfairMarket(u"1.12"_s, u"Forecast"_s, u"a"_s, std::nullopt, u"Ascot"_s, u"FORECAST"_s),
    };
    // Kempton also starts at 14:00, so start time alone must not merge races. "Early race" has no
    // venue and is named by its market only; at 13:30 it comes first. Five markets thus give four
    // races.
    fake->markets[u"k"_s] = {
        betfairMarket(u"1.20"_s, u"1m Mdn"_s, u"k"_s, marketTime(10, 14), u"Kempton"_s, u"WIN"_s),
        betfairMarket(u"1.21"_s, u"Early race"_s, u"k"_s, marketTime(10, 13, 30), std::nullopt),
    };
    test::await(vm->onAttachedAsync());
    BetfairNode* uk = child(vm->root(), u"United Kingdom"_s);
    uk->setIsExpanded(true);
    settle(*vm);
    // Start order, the race without a start last; two meetings at 14:00 stay two races.
    EXPECT_EQ(betfairNames(uk), (QStringList{u"Early race"_s, u"Ascot 2m Hcap"_s,
                                             u"Kempton 1m Mdn"_s, u"Ascot Forecast"_s}));
    const BetfairNode* ascot = kids(uk)[1];
    EXPECT_EQ(ascot->kind, BetfairNodeKind::Race);
    EXPECT_EQ(ascot->id, u"a"_s);
    EXPECT_EQ(ascot->startAt, marketTime(10, 14));
    // A race has its markets as soon as it is made, as they came with the country's load, so
    // expanding it has nothing to fetch.
    EXPECT_TRUE(ascot->loaded);
    EXPECT_EQ(betfairNames(ascot), (QStringList{u"2m Hcap"_s, u"To Be Placed"_s}));
    const BetfairNode* win = kids(ascot)[0];
    EXPECT_EQ(win->kind, BetfairNodeKind::Market);
    EXPECT_FALSE(win->isLive());
    // A matched amount of zero gives no volume text at all, as the place market on the next line
    // shows.
    EXPECT_EQ(win->volumeText(), u"£150"_s);
    EXPECT_EQ(kids(ascot)[1]->volumeText(), std::nullopt);
}

TEST_F(BetfairMarketsViewModelTest, VolumeThresholdRemovesEventsStrictlyBelowIt)
{
    settings.record.betfairSport = u"1"_s;
    settings.record.betfairVolume = 10000;
    // The events start at 13:00, 14:00, 15:00 and 11:00, so the order of the answer differs from
    // the order of the tree.
    fake->events[u"1"_s] = {betfairEvent(u"e1"_s, u"Below"_s, marketTime(10, 13)),
                            betfairEvent(u"e2"_s, u"Exactly"_s, marketTime(10, 14)),
                            betfairEvent(u"e3"_s, u"No main"_s, marketTime(10, 15)),
                            betfairEvent(u"e4"_s, u"Live"_s, marketTime(10, 11))};
    // One hundredth below the threshold of 10000 is enough to be removed, while the event at
    // exactly 10000 stays. The event without a main market has no amount to compare and is removed
    // too.
    fake->mains[u"e1"_s] = betfairMarket(u"1.1"_s, u"Match Odds"_s, u"e1"_s, {}, {}, {}, "9999.99");
    fake->mains[u"e2"_s] = betfairMarket(u"1.2"_s, u"Match Odds"_s, u"e2"_s, {}, {}, {}, "10000");
    fake->mains[u"e4"_s] = betfairMarket(u"1.4"_s, u"Match Odds"_s, u"e4"_s, {}, {}, {}, "250000");
    // The state's amount replaces the one that came with the main market: 10000 turns into 12000
    // and is shown as "€12K". Event e1 gets no state and keeps its 9999.99.
    fake->states[u"1.2"_s] = {u"1.2"_s, false, Decimal(12000)};
    fake->states[u"1.4"_s] = {u"1.4"_s, true, Decimal(1250000)};
    fake->currencyCode = u"EUR"_s;
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    EXPECT_EQ(betfairNames(vm->root()), (QStringList{u"Live"_s, u"Exactly"_s}));
    const BetfairNode* live = child(vm->root(), u"Live"_s);
    EXPECT_TRUE(live->isLive());
    EXPECT_EQ(live->volumeText(), u"€1.3M"_s);
    const BetfairNode* exactly = child(vm->root(), u"Exactly"_s);
    EXPECT_FALSE(exactly->isLive());
    EXPECT_EQ(exactly->volume, Decimal(12000));
    EXPECT_EQ(exactly->volumeText(), u"€12K"_s);
    // Only the recorded main markets are asked for their state, in the listed events' order
    // (by start), the removed one included.
    EXPECT_EQ(fake->asked(BrowseCall::States).last(), (QStringList{u"1.4"_s, u"1.1"_s, u"1.2"_s}));

    // Markets of an event take its in-play mark when they load.
    fake->markets[u"e4"_s] = {betfairMarket(u"1.4"_s, u"Match Odds"_s, u"e4"_s, {}, {}, {}, "0"),
                              betfairMarket(u"1.5"_s, u"correct score"_s, u"e4"_s)};
    child(vm->root(), u"Live"_s)->setIsExpanded(true);
    settle(*vm);
    // Names are compared without case; by character code "Match Odds" would come first.
    EXPECT_EQ(betfairNames(live), (QStringList{u"correct score"_s, u"Match Odds"_s}));
    // "correct score" has no state of its own, so its live mark can only come from the event.
    EXPECT_TRUE(kids(live)[0]->isLive());
}

TEST_F(BetfairMarketsViewModelTest, AFailedExpansionCollapsesAndTheNextOneAsksAgain)
{
    fake->markets[u"e1"_s] = {betfairMarket(u"1.1"_s, u"Match Odds"_s, u"e1"_s)};
    fake->events[u"1"_s] = {betfairEvent(u"e1"_s, u"Arsenal v Chelsea"_s, marketTime(10, 15))};
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    BetfairNode* soccer = kids(vm->root())[0];
    // The error text carries a password on purpose: the toast must keep the message but mask the
    // value, and the log's exception text must not hold it either.
    fake->failWith(BrowseCall::Events, u"TOO_MUCH_DATA: {\"password\":\"hunter2\"}"_s);
    soccer->setIsExpanded(true);
    settle(*vm);
    // Collapsed, not loaded and with its loading row back, the node is as it was before the first
    // expansion, which is what lets the next one ask again.
    EXPECT_FALSE(soccer->isExpanded());
    EXPECT_FALSE(soccer->loaded);
    ASSERT_EQ(kids(soccer).size(), 1);
    EXPECT_EQ(kids(soccer)[0]->kind, BetfairNodeKind::Placeholder);
    const QString masked = u"TOO_MUCH_DATA: {\"password\":\"***\"}"_s;
    EXPECT_EQ(toasts.toasts, (QStringList{u"Soccer | "_s + masked}));
    EXPECT_EQ(toasts.types, (std::vector<NotificationType>{NotificationType::Error}));
    ASSERT_EQ(logs->messages(LogLevel::Error), (QStringList{u"Betfair failed to load Soccer"_s}));
    EXPECT_FALSE(logs->records().back().exception.contains(u"hunter2"_s));

    fake->clearFailure(BrowseCall::Events);
    soccer->setIsExpanded(true);
    settle(*vm);
    // The failed request counts as well, so two means one failure and one success.
    EXPECT_EQ(fake->calls(BrowseCall::Events), 2);
    EXPECT_EQ(betfairNames(soccer), (QStringList{u"Arsenal v Chelsea"_s}));

    // A failed market load collapses the event the same way.
    BetfairNode* match = kids(soccer)[0];
    fake->failWith(BrowseCall::EventMarkets, u"Betfair request failed"_s);
    match->setIsExpanded(true);
    settle(*vm);
    EXPECT_FALSE(match->isExpanded());
    EXPECT_FALSE(match->loaded);
    EXPECT_EQ(toasts.toasts.last(), u"Arsenal v Chelsea | Betfair request failed"_s);
}

TEST_F(BetfairMarketsViewModelTest,
       AFailedSportsLoadKeepsTheTreeAndAFailedGroupsLoadStillListsEvents)
{
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    fake->failWith(BrowseCall::Sports, u"DSC-0008"_s);
    // Called directly, as a reload over a tree that is already filled. The failure must leave the
    // four sports in place and still bring the loading count down.
    test::await(vm->loadSportsAsync());
    EXPECT_EQ(betfairNames(vm->root()).size(), 4);
    EXPECT_EQ(toasts.toasts.last(), u"sports | DSC-0008"_s);
    EXPECT_FALSE(vm->isLoading());

    fake->clearFailure(BrowseCall::Sports);
    fake->groups[u"1"_s] = {{u"c1"_s, u"Bundesliga"_s, u"DE"_s, 2, false}};
    // Groups and events fail independently: the menu keeps only its "all" entry, the toast is
    // titled with the sport, and the events are still listed.
    fake->failWith(BrowseCall::Groups, u"groups down"_s);
    fake->events[u"1"_s] = {betfairEvent(u"e1"_s, u"Arsenal v Chelsea"_s, marketTime(10, 15))};
    pick(vm->sportFilters(), 1);
    settle(*vm);
    EXPECT_EQ(toasts.toasts.last(), u"Soccer | groups down"_s);
    EXPECT_EQ(values(vm->groupFilters()), (QList<int>{0}));
    EXPECT_FALSE(vm->hasGroups());
    EXPECT_EQ(betfairNames(vm->root()), (QStringList{u"Arsenal v Chelsea"_s}));
}

TEST_F(BetfairMarketsViewModelTest, SearchShowsMatchesWithTheirLoadedSubtreesAndAncestors)
{
    fake->events[u"1"_s] = {betfairEvent(u"e1"_s, u"Arsenal v Chelsea"_s, marketTime(10, 15)),
                            betfairEvent(u"e2"_s, u"Leeds v Hull"_s, marketTime(10, 16))};
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    BetfairNode* soccer = kids(vm->root())[0];
    soccer->setIsExpanded(true);
    settle(*vm);

    // The search text is trimmed and compared without case, so this finds "Arsenal v Chelsea".
    // Soccer is shown only because a child matches, and the other event is hidden.
    vm->setSearchText(u"  chelsea "_s);
    EXPECT_EQ(shownNames(vm->root()), (QStringList{u"Soccer"_s}));
    EXPECT_EQ(shownNames(soccer), (QStringList{u"Arsenal v Chelsea"_s}));
    // A match shows its whole loaded subtree, the loading row of an unopened event included.
    const BetfairNode* arsenal = kids(soccer)[0];
    EXPECT_TRUE(kids(arsenal)[0]->isShown());

    vm->setSearchText(u"TENNIS"_s);
    EXPECT_EQ(shownNames(vm->root()), (QStringList{u"Tennis"_s}));
    EXPECT_TRUE(kids(child(vm->root(), u"Tennis"_s))[0]->isShown());

    // The loading rows match their own text, and so show the nodes that still hold one.
    vm->setSearchText(u"load"_s);
    EXPECT_EQ(shownNames(vm->root()),
              (QStringList{u"Soccer"_s, u"Tennis"_s, u"Horse Racing"_s, u"Specials"_s}));
    EXPECT_EQ(shownNames(soccer), (QStringList{u"Arsenal v Chelsea"_s, u"Leeds v Hull"_s}));

    vm->setSearchText(u"nothing like it"_s);
    EXPECT_TRUE(shownNames(vm->root()).isEmpty());
    // The placeholder itself stays shown, but it does not show its parent.
    EXPECT_TRUE(kids(child(vm->root(), u"Tennis"_s))[0]->isShown());

    // Hiding the search box clears the text and shows everything again.
    vm->setShowSearch(true);
    vm->setShowSearch(false);
    EXPECT_EQ(vm->searchText(), QString());
    EXPECT_EQ(shownNames(vm->root()).size(), 4);
    EXPECT_EQ(shownNames(soccer).size(), 2);
    EXPECT_FALSE(settings.record.betfairSearch);
    EXPECT_EQ(settings.saves, 2);
}

TEST_F(BetfairMarketsViewModelTest, ScoresRefreshForLiveEventsInScopeOneRefreshAtATime)
{
    fake->events[u"1"_s] = {betfairEvent(u"e1"_s, u"Live one"_s, marketTime(10, 11)),
                            betfairEvent(u"e2"_s, u"Later"_s, marketTime(10, 18))};
    fake->events[u"2"_s] = {betfairEvent(u"t1"_s, u"Live tennis"_s, marketTime(10, 11))};
    // An event is live when the state of its main market says so. "Later" has no main market here,
    // so it is never asked for a score.
    fake->mains[u"e1"_s] = betfairMarket(u"1.1"_s, u"Match Odds"_s, u"e1"_s, {}, {}, {}, "10");
    fake->mains[u"t1"_s] = betfairMarket(u"1.9"_s, u"Match Odds"_s, u"t1"_s, {}, {}, {}, "10");
    fake->states[u"1.1"_s] = {u"1.1"_s, true, Decimal(10)};
    fake->states[u"1.9"_s] = {u"1.9"_s, true, Decimal(10)};
    StockGameUpdate game;
    game.gameId = u"e1"_s;
    game.summary = u"1 - 0"_s;
    game.elapsed = u" 67 "_s;
    StockGameUpdate tennis;
    tennis.gameId = u"t1"_s;
    tennis.summary = u"6-4 2-1"_s;
    fake->games = {game, tennis};
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    BetfairNode* soccer = kids(vm->root())[0];
    BetfairNode* tennisNode = kids(vm->root())[1];
    // Tennis is opened before soccer, yet the request names e1 before t1: the ids follow the order
    // of the tree, not that of the expansions.
    tennisNode->setIsExpanded(true);
    settle(*vm);
    soccer->setIsExpanded(true);
    settle(*vm);
    // Each events load refreshes the scores of the live events under expanded sports.
    EXPECT_EQ(fake->asked(BrowseCall::Games).last(), (QStringList{u"e1"_s, u"t1"_s}));
    const BetfairNode* liveOne = child(soccer, u"Live one"_s);
    EXPECT_EQ(liveOne->clock(), u"67'"_s);
    EXPECT_EQ(liveOne->scoreText(), u"1 - 0"_s);

    // A collapsed sport is out of scope.
    tennisNode->setIsExpanded(false);
    // The loads above have already caused some refreshes, so the steps below count from here.
    const int before = fake->calls(BrowseCall::Games);
    clock.advance(BetfairMarketsViewModel::kScoreIntervalMs);
    settle(*vm);
    EXPECT_EQ(fake->calls(BrowseCall::Games), before + 1);
    EXPECT_EQ(fake->asked(BrowseCall::Games).last(), (QStringList{u"e1"_s}));

    // A tick while a refresh waits does nothing.
    fake->hold(BrowseCall::Games);
    clock.advance(BetfairMarketsViewModel::kScoreIntervalMs);
    EXPECT_TRUE(vm->refreshing());
    clock.advance(BetfairMarketsViewModel::kScoreIntervalMs);
    EXPECT_EQ(fake->calls(BrowseCall::Games), before + 2);
    fake->release(BrowseCall::Games);
    // Waits on refreshing() and not on settle(), which watches only isLoading().
    ASSERT_TRUE(test::spinUntil([&] { return !vm->refreshing(); }));

    // Detached: no refresh; attached again: no reload, refreshes go on.
    vm->detach();
    // Three whole intervals pass, so a timer still running would show in the count.
    clock.advance(3 * BetfairMarketsViewModel::kScoreIntervalMs);
    EXPECT_EQ(fake->calls(BrowseCall::Games), before + 2);
    // The sports are not asked for again, so the tree survives the time away; only the ticks start
    // again.
    test::await(vm->onAttachedAsync());
    EXPECT_EQ(fake->calls(BrowseCall::Sports), 1);
    clock.advance(BetfairMarketsViewModel::kScoreIntervalMs);
    settle(*vm);
    EXPECT_EQ(fake->calls(BrowseCall::Games), before + 3);
}

TEST_F(BetfairMarketsViewModelTest, IsLoadingStaysSetUntilTheLastNestedLoadEnds)
{
    settings.record.betfairSport = u"7"_s;
    fake->groups[u"7"_s] = {{u"GB"_s, u"GB"_s, u"GB"_s, 9, true}};
    fake->events[u"7"_s] = {betfairEvent(u"a"_s, u"Ascot"_s, marketTime(10, 13), u"GB"_s)};
    // The same meeting is the answer both for the whole sport and for the chosen country.
    fake->events[u"7/GB"_s] = fake->events[u"7"_s];
    fake->markets[u"a"_s] = {
        betfairMarket(u"1.1"_s, u"2m Hcap"_s, u"a"_s, marketTime(10, 14), u"Ascot"_s)};
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    // Created after attaching, so it counts only the changes the pick causes.
    QSignalSpy loading(vm.get(), &BetfairMarketsViewModel::isLoadingChanged);
    fake->hold(BrowseCall::EventMarkets);
    pick(vm->groupFilters(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return fake->held(BrowseCall::EventMarkets) == 1; }));
    EXPECT_EQ(vm->loadCount(), 2); // the events load and the country's races inside it
    EXPECT_TRUE(vm->isLoading());
    EXPECT_TRUE(vm->isBusy());
    EXPECT_FALSE(vm->isEmpty());
    fake->release(BrowseCall::EventMarkets);
    settle(*vm);
    EXPECT_EQ(vm->loadCount(), 0);
    // One change to loading and one back. The nested load raises the count from 1 to 2 and lowers
    // it again, but isLoading() does not flicker in between.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(betfairNames(vm->root()), (QStringList{u"Ascot 2m Hcap"_s}));
}

TEST_F(BetfairMarketsViewModelTest, AnOlderSportsLoadThatEndsLaterIsDropped)
{
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    fake->hold(BrowseCall::Sports);
    pick(vm->periodFilters(), 2); // stores the choice and reloads; this load waits
    ASSERT_TRUE(test::spinUntil([&] { return fake->held(BrowseCall::Sports) == 1; }));
    EXPECT_EQ(settings.record.betfairPeriod, 2);
    EXPECT_EQ(settings.saves, 1);
    // With the clock at 12:00, period entry 2 ends the window at 16:00, so the reload already uses
    // the new choice.
    EXPECT_EQ(fake->browses.last().to, marketTime(10, 16));
    // Takes the waiting load's gate out of the fake, so the next load can run to its end while
    // this one is still open.
    const std::shared_ptr<OneShot<void>> older = fake->takeGate(BrowseCall::Sports);

    fake->sports = {{u"1"_s, u"Soccer"_s, 10}};
    test::await(vm->loadSportsAsync());
    EXPECT_EQ(betfairNames(vm->root()), (QStringList{u"Soccer"_s}));

    // The list changes once more before the older load goes on, so its answer would differ from
    // the Soccer tree and show if it were applied.
    fake->sports = {{u"2"_s, u"Tennis"_s, 5}};
    older->trySetResult();
    settle(*vm);
    EXPECT_EQ(betfairNames(vm->root()), (QStringList{u"Soccer"_s}));
    EXPECT_EQ(values(vm->sportFilters()), (QList<int>{0, 1}));
    // The attach, the held reload and the direct one: the older load did run and only its result
    // was dropped.
    EXPECT_EQ(fake->calls(BrowseCall::Sports), 3);
}

// A group picked from the old sport's menu while the new sport's groups load: the new groups
// still arrive and the new sport's tree loads without the stale group.
TEST_F(BetfairMarketsViewModelTest, AGroupPickedWhileANewSportsGroupsLoadDoesNotKeepTheOldMenu)
{
    // Both sports have one group, so value 1 means Premier League in the old menu and ATP Vienna
    // in the new one. A pick kept by number alone would select the wrong group.
    fake->groups[u"1"_s] = {{u"c2"_s, u"Premier League"_s, u"GB"_s, 3, false}};
    fake->groups[u"2"_s] = {{u"t1"_s, u"ATP Vienna"_s, u"AT"_s, 4, false}};
    fake->events[u"2"_s] = {betfairEvent(u"t9"_s, u"Sinner v Alcaraz"_s, marketTime(10, 15))};
    const auto vm = make();
    test::await(vm->onAttachedAsync());
    pick(vm->sportFilters(), 1);
    settle(*vm);
    ASSERT_EQ(vm->groupFilters()->entries()[1]->name(), u"Premier League"_s);

    // Stops the switch to tennis halfway: the sport is already chosen, but the menu still shows
    // the soccer groups.
    fake->hold(BrowseCall::Groups);
    pick(vm->sportFilters(), 2);
    ASSERT_TRUE(test::spinUntil([&] { return fake->held(BrowseCall::Groups) == 1; }));
    const int eventsBefore = fake->calls(BrowseCall::Events);
    pick(vm->groupFilters(), 1); // still the soccer menu
    // Waits until the pick has led to an events request, so that the groups arrive after it and
    // not before.
    ASSERT_TRUE(test::spinUntil([&] { return fake->calls(BrowseCall::Events) > eventsBefore; }));
    fake->release(BrowseCall::Groups);
    settle(*vm);

    EXPECT_EQ(vm->currentSport()->id, u"2"_s);
    EXPECT_EQ(values(vm->groupFilters()), (QList<int>{0, 1}));
    EXPECT_EQ(vm->groupFilters()->entries()[1]->name(), u"ATP Vienna"_s);
    EXPECT_FALSE(vm->selectedGroup());
    EXPECT_EQ(betfairNames(vm->root()), QStringList{u"Sinner v Alcaraz"_s});
    // The last events request carries no group, so the tree comes from the whole sport.
    EXPECT_EQ(fake->eventGroups.last(), std::nullopt);
    EXPECT_FALSE(vm->isLoading());
}

TEST_F(BetfairMarketsViewModelTest, OpensABareMarketOfAMarketNodeInTheLadder)
{
    const auto vm = make();
    // Built by hand and not part of the tree: opening needs only the node's kind, its market and
    // its live flag.
    BetfairNode node;
    node.kind = BetfairNodeKind::Market;
    // The opened market's in-play flag comes from here, as the source market is given none.
    node.setIsLive(true);
    BetfairMarket source = betfairMarket(u"1.234"_s, u"Match Odds"_s, u"e9"_s, marketTime(10, 15));
    node.market = source;
    test::await(vm->openMarketAsync(&node));
    ASSERT_EQ(opener.opened.size(), 1u);
    const StockMarket& opened = *opener.opened[0];
    EXPECT_EQ(opened.id, u"1.234"_s);
    EXPECT_EQ(opened.name, u"Match Odds"_s);
    EXPECT_EQ(opened.eventId, u"e9"_s);
    EXPECT_EQ(opened.eventName, u"Event e9"_s);
    EXPECT_EQ(opened.startTime, marketTime(10, 15));
    EXPECT_EQ(opened.state, StockMarketState::Open);
    EXPECT_TRUE(opened.inPlay);
    // Only what the browse tree knows is filled in: ids, names, start, state and the in-play flag.
    // Runners are left empty.
    EXPECT_TRUE(opened.runners().isEmpty());
    EXPECT_TRUE(opener.ladders[0]);

    // A node of another kind is ignored, so the opener still has one entry.
    BetfairNode event;
    event.kind = BetfairNodeKind::Event;
    test::await(vm->openMarketAsync(&event));
    EXPECT_EQ(opener.opened.size(), 1u);

    QSignalSpy busy(vm.get(), &BetfairMarketsViewModel::isBusyChanged);
    opener.busy = true;
    // `busy` is a plain field, so the signal has to be sent by hand. The view model passes it on
    // as its own isBusyChanged, since it is busy while a load runs or while a market is being
    // opened.
    Q_EMIT opener.openingChanged();
    EXPECT_EQ(busy.count(), 1);
    EXPECT_TRUE(vm->isBusy());
}

TEST_F(BetfairMarketsViewModelTest, AnotherExchangeLoadsNothing)
{
    // Declared before the view model and so destroyed after it. It is separate from the fixture's
    // session, which stays on Betfair.
    test::BrowseSession other;
    other.activate(StockType::Polymarket);
    BetfairMarketsViewModel vm(other.session, settings, opener, Loc::instance(), clock,
                               Logger(u"Test"_s), &toasts);
    test::await(vm.onAttachedAsync());
    // Called directly, because the score refresh needs the same check as the attach. Another
    // active exchange is a normal state and not an error, so no toast appears.
    test::await(vm.refreshScoresAsync());
    EXPECT_TRUE(vm.isEmpty());
    EXPECT_FALSE(vm.isLoading());
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

} // namespace
} // namespace vexlane
