// The Polymarket Markets tab over a fake adapter: the stored choices, the browse request,
// the root and sub-category loads, the search delay, event sections, favourite stars, logos,
// failures and superseded answers, and refresh.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "FakePolymarketBrowse.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/polymarket/PolymarketMarketsViewModel.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::PolyCall;

// The name is built from the id, as "Market m1" for m1, so it differs from the row and node titles
// used below and a node showing the wrong text is noticed.
StockMarketPtr polymarketMarket(const QString& id, bool inPlay = false)
{
    auto m = std::make_shared<StockMarket>();
    m->id = id;
    m->name = u"Market "_s + id;
    m->state = StockMarketState::Open;
    m->inPlay = inPlay;
    return m;
}

// A group of events (kind 0). The view model also offers such nodes in its sub-category menu.
StockNode typeNode(const QString& id, const QString& title)
{
    StockNode n;
    n.id = id;
    n.title = title;
    n.kind = 0;
    n.expandable = true;
    return n;
}

// An event (kind 1). Its children are not given here; a test puts them into `fake->sections` under
// the same id.
StockNode eventNode(const QString& id, const QString& title,
                    std::optional<QDateTime> start = std::nullopt,
                    std::optional<QString> iconUrl = std::nullopt)
{
    StockNode n;
    n.id = id;
    n.title = title;
    n.kind = 1;
    n.expandable = true;
    n.startTime = start;
    n.iconUrl = iconUrl;
    return n;
}

StockNode marketNode(const QString& id, const QString& title,
                     std::optional<QString> iconUrl = std::nullopt)
{
    StockNode n;
    // The node id has a prefix but the market inside keeps the bare id: marketNode(u"m1"_s, ...)
    // gives node "m:m1" holding market "m1", and favourites and the catalogue work with "m1".
    n.id = u"m:"_s + id;
    n.title = title;
    n.kind = 2;
    n.market = polymarketMarket(id);
    n.state = StockMarketState::Open;
    n.iconUrl = iconUrl;
    return n;
}

// One row of an event section. The title may be left empty, in which case the node is expected to
// take the section's title.
StockMarketRow polymarketRow(const QString& title, const QString& marketId,
                             const char* volume = "0")
{
    return StockMarketRow{title, polymarketMarket(marketId),
                          Decimal::parse(std::string_view(volume))};
}

// The names in display order, so that one comparison checks content and order together.
QStringList polymarketNames(const QList<MarketNode*>& nodes)
{
    QStringList list;
    for (const MarketNode* node : nodes)
        list.append(node->displayName());
    return list;
}

// Returns the first match. A miss is recorded as a failure but does not stop the test, so the
// result may be null and needs a check before use.
MarketNode* find(const QList<MarketNode*>& nodes, const QString& name)
{
    for (MarketNode* node : nodes) {
        if (node->displayName() == name)
            return node;
    }
    ADD_FAILURE() << "no node " << name.toStdString();
    return nullptr;
}

// The values of the marked entries; an empty list means that the menu marks none, which is what
// scope 0 leads to.
QList<int> selectedValues(const FilterItems* menu)
{
    QList<int> list;
    for (const FilterItem* item : menu->entries()) {
        if (item->isSelected())
            list.append(item->type());
    }
    return list;
}

QStringList menuLabels(const FilterItems* menu)
{
    QStringList list;
    for (const FilterItem* item : menu->entries())
        list.append(item->name());
    return list;
}

// Picks by the entry's value, not by its place in the menu. In the sub-category menu "All" is -1
// and the groups count from 0, so "World" is 1 although it is the third entry.
void pickPolymarket(FilterItems* menu, int value)
{
    for (FilterItem* item : menu->entries()) {
        if (item->type() == value) {
            item->set(QVariant(value));
            return;
        }
    }
    ADD_FAILURE() << "no entry " << value;
}

// Holds every collaborator of the view model as a fake. Tests create the view model as a local, so
// it is gone before these members are destroyed.
class PolymarketMarketsViewModelTest : public ::testing::Test {
protected:
    PolymarketMarketsViewModelTest()
    {
        // Ids, positions and slugs all differ: Crypto has id "21", position 2 and slug "crypto". A
        // mix-up between the stored id, the menu value and the node id therefore shows up.
        fake->categories = {{u"2"_s, u"politics"_s, u"Politics"_s},
                            {u"1"_s, u"sports"_s, u"Sports"_s},
                            {u"21"_s, u"crypto"_s, u"Crypto"_s}};
        // Two groups and one event under the same category: only the groups belong in the
        // sub-category menu, while all three are root nodes.
        fake->nodes[u"t:politics"_s] = {typeNode(u"t:us"_s, u"US Elections"_s),
                                        typeNode(u"t:world"_s, u"World"_s),
                                        eventNode(u"e:1"_s, u"Fed decision"_s)};
        fake->nodes[u"t:crypto"_s] = {eventNode(u"e:9"_s, u"Bitcoin above 100k"_s)};
    }
    // Runs before the members are destroyed, so work still queued can finish while the fakes it
    // uses exist.
    ~PolymarketMarketsViewModelTest() override { FakeClock::settle(); }

    std::unique_ptr<PolymarketMarketsViewModel> make()
    {
        // The adapter is fetched through a lambda that reads `current`, so a test can exchange it.
        // The stored choices are read during construction, so `settings` has to be arranged before
        // this call.
        return std::make_unique<PolymarketMarketsViewModel>([this] { return current; }, settings,
                                                            favourites, opener, catalog, icons,
                                                            Logger(u"Test"_s), &toasts, &clock);
    }

    /// Runs the loads the last action started until none is left.
    void settle(const PolymarketMarketsViewModel& vm)
    {
        // Lets queued work start first; otherwise isLoading() could still be false because nothing
        // has begun.
        FakeClock::settle();
        // A failed ASSERT here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_TRUE(test::spinUntil([&] { return !vm.isLoading(); }));
        FakeClock::settle();
    }

    /// Attaches and waits for the first load.
    void attach(PolymarketMarketsViewModel& vm)
    {
        test::await(vm.onAttached());
        settle(vm);
    }

    /// Opens `node` and waits for its children.
    void expand(PolymarketMarketsViewModel& vm, MarketNode* node)
    {
        // Catches a null result of find(); like in settle(), only the helper returns early.
        ASSERT_NE(node, nullptr);
        node->setIsExpanded(true);
        settle(vm);
    }

    ScopedLogCapture logs;
    std::shared_ptr<test::FakePolymarketBrowse> fake =
        std::make_shared<StockAdapter<test::FakePolymarketBrowse>>();
    // What the view model sees as the current adapter. It is initialised from `fake` and so must
    // be declared after it; a test that replaces `fake` has to set this as well.
    std::shared_ptr<IStock> current = fake;
    test::MemorySettings settings;
    test::MemoryFavourites favourites;
    test::RecordingOpener opener;
    test::LearningCatalog catalog;
    test::MapIcons icons;
    test::RecordingToasts toasts;
    // Time stands still at noon unless a test calls advance(), which makes the search delay exact
    // to the millisecond.
    FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC)};
};

// Looks at freshly built view models that are never attached, so every value checked comes from
// the constructor reading the settings.
TEST_F(PolymarketMarketsViewModelTest, StoredChoicesAreReadWithTheirRulesAndNothingIsWritten)
{
    struct Case {
        const char* name;
        qint32 pages, sort, scope, dates;
        qint32 wantPages, wantSort, wantScope, wantDates;
        const char* pageLabel;
        const char* sortLabel;
        const char* scopeLabel; // empty: no entry marked
        const char* dateLabel;
    };
    // Pages go to the nearest end of 1 to 5 (0 gives 1, 9 gives 5), while a sort, date or scope
    // out of range falls back to a fixed value: 0, 0 and 1. Scope 0 is accepted as it is, although
    // the menu has no entry for it.
    const Case cases[] = {
        {"PagesZero", 0, 0, 1, 0, 1, 0, 1, 0, "100", "24hr Volume", "Matches", "All Dates"},
        {"PagesNine", 9, 0, 1, 0, 5, 0, 1, 0, "500", "24hr Volume", "Matches", "All Dates"},
        {"SortSeven", 3, 7, 1, 0, 3, 0, 1, 0, "300", "24hr Volume", "Matches", "All Dates"},
        {"DatesEight", 3, 0, 1, 8, 3, 0, 1, 0, "300", "24hr Volume", "Matches", "All Dates"},
        {"ScopeAllStays", 3, 0, 0, 2, 3, 0, 0, 2, "300", "24hr Volume", "", "Today"},
        {"ScopeFive", 3, 0, 5, 1, 3, 0, 1, 1, "300", "24hr Volume", "Matches", "Live"},
        {"Kept", 2, 4, 2, 3, 2, 4, 2, 3, "200", "Ending Soon", "Futures", "Tomorrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.record.marketPages = c.pages;
        settings.record.marketSort = c.sort;
        settings.record.marketScope = c.scope;
        settings.record.marketDates = c.dates;
        settings.record.marketSearch = true;
        const auto vm = make();
        EXPECT_EQ(vm->pages(), c.wantPages);
        EXPECT_EQ(vm->sort(), c.wantSort);
        EXPECT_EQ(vm->scope(), c.wantScope);
        EXPECT_EQ(vm->dates(), c.wantDates);
        EXPECT_EQ(vm->pageFilters()->name(), QString::fromLatin1(c.pageLabel));
        EXPECT_EQ(vm->sortFilters()->name(), QString::fromLatin1(c.sortLabel));
        EXPECT_EQ(vm->scopeFilters()->name(), QString::fromLatin1(c.scopeLabel));
        EXPECT_EQ(vm->dateFilters()->name(), QString::fromLatin1(c.dateLabel));
        // hasDates() follows the scope alone; showDates() also needs the Sports category, which is
        // not there before the first load.
        EXPECT_EQ(vm->hasDates(), c.wantScope == 1);
        EXPECT_FALSE(vm->showDates()); // no category yet
        EXPECT_EQ(vm->liveOn(), c.wantDates == 1);
        if (c.wantScope == 0) {
            EXPECT_TRUE(selectedValues(vm->scopeFilters()).isEmpty());
        }
        EXPECT_TRUE(vm->showSearch());
        EXPECT_EQ(vm->categoryFilters(), nullptr);
        EXPECT_TRUE(vm->isEmpty());
    }
    // Corrected values are used but not stored: pages 9 acts as 5 and the record keeps 9.
    EXPECT_EQ(settings.saves, 0);
    // Constructing the view model sends nothing to the adapter; loading starts with attaching.
    EXPECT_EQ(fake->calls(PolyCall::Categories), 0);
}

// Needs no attach, since these menus do not depend on the adapter's answers.
TEST_F(PolymarketMarketsViewModelTest, MenusOfferTheirFixedEntries)
{
    const auto vm = make();
    EXPECT_EQ(menuLabels(vm->sortFilters()),
              (QStringList{u"24hr Volume"_s, u"Total Volume"_s, u"Liquidity"_s, u"Newest"_s,
                           u"Ending Soon"_s, u"Competitive"_s}));
    // The labels are a hundred times the value: pages 3 is shown as "300".
    EXPECT_EQ(menuLabels(vm->pageFilters()),
              (QStringList{u"100"_s, u"200"_s, u"300"_s, u"400"_s, u"500"_s}));
    EXPECT_EQ(vm->pageFilters()->icon(), u"Layers"_s);
    EXPECT_EQ(menuLabels(vm->scopeFilters()), (QStringList{u"Matches"_s, u"Futures"_s}));
    EXPECT_EQ(menuLabels(vm->dateFilters()),
              (QStringList{u"All Dates"_s, u"Live"_s, u"Today"_s, u"Tomorrow"_s, u"After"_s}));
    EXPECT_EQ(vm->sortFilters()->icon(), u"TrendingUp"_s);
    // Even "All" is missing until a root load has brought the groups.
    EXPECT_TRUE(vm->subFilters()->entries().isEmpty());
}

TEST_F(PolymarketMarketsViewModelTest, TheSavedCategoryIsSelectedWhenOfferedElseTheFirst)
{
    // `index` is the expected place in the categories, which is also the menu's value; `saved` is
    // a category id.
    struct Case {
        const char* name;
        std::optional<QString> saved;
        int index;
        const char* label;
    };
    // The stored id "21" is found at position 2. An id that is no longer offered selects the first
    // category, yet stays in the settings so that it counts again once it is offered.
    const Case cases[] = {
        {"Offered", u"21"_s, 2, "Crypto"},
        {"Gone", u"999"_s, 0, "Politics"},
        {"None", std::nullopt, 0, "Politics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.record.marketCategory = c.saved;
        // The counter runs on through the cases, so each compares with its own starting value.
        const int saves = settings.saves;
        const auto vm = make();
        attach(*vm);
        ASSERT_NE(vm->categoryFilters(), nullptr);
        EXPECT_EQ(vm->categoryFilters()->value(), c.index);
        EXPECT_EQ(vm->categoryFilters()->name(), QString::fromLatin1(c.label));
        EXPECT_EQ(menuLabels(vm->categoryFilters()),
                  (QStringList{u"Politics"_s, u"Sports"_s, u"Crypto"_s}));
        EXPECT_EQ(vm->selectedCategory(), fake->categories.at(c.index));
        // Reading the choice writes nothing back.
        EXPECT_EQ(settings.record.marketCategory, c.saved);
        EXPECT_EQ(settings.saves, saves);
    }
}

// Checks that stored choices which do not apply to the current category are left out of the
// request instead of being changed.
TEST_F(PolymarketMarketsViewModelTest, TheRequestCarriesScopeOnlyForSportsAndDatesOnlyForMatches)
{
    struct Case {
        const char* name;
        int category; // index in the categories
        qint32 scope, dates;
        PolyScope wantScope;
        PolyDates wantDates;
        bool showDates;
    };
    // Scope 1 and dates 2 reach the adapter as Matches and Today for Sports, but as All and All
    // for Politics. With Futures, or with scope 0, the dates are dropped even for Sports.
    const Case cases[] = {
        {"OtherCategory", 0, 1, 2, PolyScope::All, PolyDates::All, false},
        {"SportsMatches", 1, 1, 2, PolyScope::Matches, PolyDates::Today, true},
        {"SportsFutures", 1, 2, 2, PolyScope::Futures, PolyDates::All, false},
        {"SportsAll", 1, 0, 3, PolyScope::All, PolyDates::All, false},
    };
    // The fixture has no nodes for Sports, so the case would otherwise load an empty tree.
    fake->nodes[u"t:sports"_s] = {eventNode(u"e:5"_s, u"Lakers vs Celtics"_s)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.record.marketSort = 4;
        settings.record.marketPages = 2;
        settings.record.marketScope = c.scope;
        settings.record.marketDates = c.dates;
        settings.record.marketCategory = fake->categories.at(c.category).id;
        const auto vm = make();
        attach(*vm);
        // Sort 4 and pages 2 pass through unchanged in every case; only scope and dates depend on
        // the category.
        const PolyBrowse want{PolySort::EndingSoon, c.wantScope, c.wantDates, 2};
        EXPECT_EQ(vm->browse(), want);
        ASSERT_FALSE(fake->browses.isEmpty());
        EXPECT_EQ(fake->browses.back(), want);
        // The node id is made from the slug, not from the stored id: category "1" is asked for as
        // "t:sports".
        EXPECT_EQ(fake->filters.back().nodeId, u"t:"_s + fake->categories.at(c.category).slug);
        // The filter's limit stays 100 although two pages are chosen; the page count travels in
        // the browse settings.
        EXPECT_EQ(fake->filters.back().limit, 100);
        EXPECT_EQ(vm->showDates(), c.showDates);
        // The stored choices stay as they were.
        EXPECT_EQ(vm->scope(), c.scope);
        EXPECT_EQ(vm->dates(), c.dates);
    }
}

// Follows one view model through a series of picks; each step relies on the choices left by the
// one before.
TEST_F(PolymarketMarketsViewModelTest, PicksAreSavedAndChoosingSportsAgainUsesTheStoredChoices)
{
    settings.record.marketScope = 1;
    settings.record.marketDates = 2;
    const auto vm = make();
    attach(*vm);
    // The first category, Politics, is selected, so the stored Matches and Today have no effect
    // yet.
    ASSERT_FALSE(vm->hasScopes());

    // Created after attaching, so that it counts only the change caused by the pick.
    QSignalSpy showDates(vm.get(), &PolymarketMarketsViewModel::showDatesChanged);
    pickPolymarket(vm->categoryFilters(), 1); // Sports
    settle(*vm);
    EXPECT_TRUE(vm->hasScopes());
    EXPECT_TRUE(vm->showDates());
    EXPECT_EQ(showDates.count(), 1);
    EXPECT_EQ(settings.record.marketCategory, u"1"_s);
    // Scope 1 and dates 2 from the start of the test come into force without being picked. Sort
    // and pages are the values the settings had from the beginning.
    EXPECT_EQ(fake->browses.back(),
              (PolyBrowse{PolySort::Volume24Hr, PolyScope::Matches, PolyDates::Today, 3}));

    pickPolymarket(vm->scopeFilters(), 2); // Futures: dates hidden and not asked for
    settle(*vm);
    EXPECT_FALSE(vm->showDates());
    EXPECT_EQ(settings.record.marketScope, 2);
    EXPECT_EQ(fake->browses.back().dates, PolyDates::All);

    pickPolymarket(vm->scopeFilters(), 1); // Matches brings the dates back
    settle(*vm);
    // The dates were only left out while Futures was chosen; the stored 2 is used again without a
    // new pick.
    EXPECT_EQ(fake->browses.back().dates, PolyDates::Today);

    QSignalSpy live(vm.get(), &PolymarketMarketsViewModel::liveOnChanged);
    pickPolymarket(vm->dateFilters(), 1);
    settle(*vm);
    EXPECT_TRUE(vm->liveOn());
    EXPECT_EQ(live.count(), 1);
    EXPECT_EQ(settings.record.marketDates, 1);

    // Two picks without waiting in between: the last request has to carry both the new sort and
    // the new page count.
    pickPolymarket(vm->sortFilters(), 5);
    pickPolymarket(vm->pageFilters(), 4);
    settle(*vm);
    EXPECT_EQ(settings.record.marketSort, 5);
    EXPECT_EQ(settings.record.marketPages, 4);
    EXPECT_EQ(fake->browses.back(),
              (PolyBrowse{PolySort::Competitive, PolyScope::Matches, PolyDates::Live, 4}));

    // Every pick saved at once: category, scope twice, dates, sort, pages.
    EXPECT_EQ(settings.saves, 6);
}

// Goes through the root, a sub-category, a group node and a change of category on the same view
// model, in that order.
TEST_F(PolymarketMarketsViewModelTest, TheRootShowsTheCategoryAndItsGroupsFillTheSubMenu)
{
    const auto vm = make();
    attach(*vm);
    EXPECT_EQ(polymarketNames(vm->roots()),
              (QStringList{u"US Elections"_s, u"World"_s, u"Fed decision"_s}));
    EXPECT_TRUE(vm->hasSubs());
    // "All" comes first, followed by the groups in the adapter's order; the event "Fed decision"
    // is not offered.
    EXPECT_EQ(menuLabels(vm->subFilters()), (QStringList{u"All"_s, u"US Elections"_s, u"World"_s}));
    EXPECT_EQ(vm->subFilters()->entries().front()->icon(), u"LayoutGrid"_s);
    EXPECT_EQ(vm->subFilters()->name(), u"All"_s);
    EXPECT_FALSE(vm->isEmpty());
    EXPECT_EQ(vm->loadCount(), 0);

    // A sub-category: its node id is asked for and the menu keeps its entries.
    fake->nodes[u"t:world"_s] = {eventNode(u"e:7"_s, u"Ceasefire"_s)};
    // Value 1 is "World", the second group, as "All" has the value -1.
    pickPolymarket(vm->subFilters(), 1);
    settle(*vm);
    EXPECT_EQ(settings.record.marketSub, u"t:world"_s);
    EXPECT_EQ(fake->filters.back().nodeId, u"t:world"_s);
    EXPECT_EQ(polymarketNames(vm->roots()), (QStringList{u"Ceasefire"_s}));
    // The answer for "World" holds no groups. Rebuilding the menu from it would leave just "All"
    // and no direct way to the other groups.
    EXPECT_EQ(menuLabels(vm->subFilters()), (QStringList{u"All"_s, u"US Elections"_s, u"World"_s}));

    // A type node's children come from the adapter again; the sub-category does not win.
    fake->nodes[u"t:us"_s] = {eventNode(u"e:2"_s, u"Who wins?"_s)};
    pickPolymarket(vm->subFilters(), -1);
    settle(*vm);
    // "All" is stored as no sub-category at all, not as an id of its own.
    EXPECT_EQ(settings.record.marketSub, std::nullopt);
    expand(*vm, find(vm->roots(), u"US Elections"_s));
    // The request for children uses the opened node's own id instead of the category or a
    // sub-category.
    EXPECT_EQ(fake->filters.back().nodeId, u"t:us"_s);
    EXPECT_EQ(polymarketNames(find(vm->roots(), u"US Elections"_s)->items()),
              (QStringList{u"Who wins?"_s}));

    // Picking a category forgets the sub-category.
    pickPolymarket(vm->subFilters(), 0);
    settle(*vm);
    pickPolymarket(vm->categoryFilters(), 2);
    settle(*vm);
    EXPECT_EQ(vm->selectedSub(), std::nullopt);
    // Sub-categories belong to one category, so a stored "t:us" would mean nothing under Crypto.
    EXPECT_EQ(settings.record.marketSub, std::nullopt);
    EXPECT_EQ(settings.record.marketCategory, u"21"_s);
    EXPECT_EQ(polymarketNames(vm->roots()), (QStringList{u"Bitcoin above 100k"_s}));
    // Crypto answers with a single event and no groups, so the menu rebuilt for it has only "All".
    EXPECT_EQ(menuLabels(vm->subFilters()), (QStringList{u"All"_s}));
}

TEST_F(PolymarketMarketsViewModelTest, TheSavedSubCategoryIsRestoredOnlyWhenOffered)
{
    struct Case {
        const char* name;
        QString saved;
        int rootLoads;
        const char* label;
        std::optional<QString> selected;
        int saves;
    };
    // An offered sub-category takes two loads: the category is read first to learn its groups,
    // then "t:world" is selected, which also saves once. One that is gone takes the first load
    // only and saves nothing.
    const Case cases[] = {
        {"Offered", u"t:world"_s, 2, "World", u"t:world"_s, 1},
        {"Gone", u"t:moon"_s, 1, "All", std::nullopt, 0},
    };
    fake->nodes[u"t:world"_s] = {eventNode(u"e:7"_s, u"Ceasefire"_s)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.record.marketSub = c.saved;
        const int saves = settings.saves;
        // The adapter and its counters are shared by the cases, so loads are compared as
        // differences.
        const int before = fake->calls(PolyCall::Nodes);
        const auto vm = make();
        attach(*vm);
        EXPECT_EQ(fake->calls(PolyCall::Nodes) - before, c.rootLoads);
        EXPECT_EQ(vm->subFilters()->name(), QString::fromLatin1(c.label));
        EXPECT_EQ(vm->selectedSub(), c.selected);
        EXPECT_EQ(settings.saves - saves, c.saves);
        // Holds in both cases: the sub-category that is gone is ignored for now but not erased
        // from the settings.
        EXPECT_EQ(settings.record.marketSub, c.saved);
        EXPECT_EQ(fake->filters.back().nodeId, c.selected.value_or(u"t:politics"_s));
    }
}

// Separates the two ways to have no category: with no search text there is nothing to ask for,
// with one the request goes out without a node id.
TEST_F(PolymarketMarketsViewModelTest, WithoutCategoryOrSearchTheTreeEmptiesWithoutARequest)
{
    fake->failWith(PolyCall::Categories, u"categories down"_s);
    // The fake looks up a request that has no node id under this key.
    fake->nodes[QString()] = {eventNode(u"e:3"_s, u"Trump out?"_s)};
    settings.record.marketSearch = true;
    const auto vm = make();
    attach(*vm);
    EXPECT_EQ(vm->categoryFilters(), nullptr);
    EXPECT_FALSE(vm->hasScopes());
    EXPECT_EQ(fake->calls(PolyCall::Nodes), 0);
    EXPECT_TRUE(vm->isEmpty());

    // A search without a category asks the whole catalogue.
    vm->setSearchText(u"trump"_s);
    // The delay has to pass on the fake clock before the search is sent.
    clock.advance(200);
    settle(*vm);
    ASSERT_EQ(fake->calls(PolyCall::Nodes), 1);
    // An absent id makes the adapter search everything rather than below one category.
    EXPECT_EQ(fake->filters.back().nodeId, std::nullopt);
    EXPECT_EQ(fake->filters.back().text, u"trump"_s);
    EXPECT_EQ(polymarketNames(vm->roots()), (QStringList{u"Trump out?"_s}));

    // Both spies start after the first search has finished, so they see only what clearing the
    // text does.
    QSignalSpy loading(vm.get(), &MarketBrowserBase::isLoadingChanged);
    QSignalSpy empty(vm.get(), &MarketBrowserBase::isEmptyChanged);
    vm->setSearchText(QString());
    clock.advance(200);
    FakeClock::settle();
    EXPECT_TRUE(vm->roots().isEmpty());
    EXPECT_TRUE(vm->isEmpty());
    EXPECT_GE(empty.count(), 1);
    // No loading signal at all shows that the tree was emptied directly and not by a very quick
    // load.
    EXPECT_EQ(loading.count(), 0);
    EXPECT_EQ(fake->calls(PolyCall::Nodes), 1);
}

// Measures the delay, which starts again with each change, and what the text turns into when it is
// sent.
TEST_F(PolymarketMarketsViewModelTest, TheSearchIsSentOnce200msAfterTheLastChange)
{
    const auto vm = make();
    attach(*vm);
    vm->setShowSearch(true);
    EXPECT_TRUE(settings.record.marketSearch);
    const int calls = fake->calls(PolyCall::Nodes);
    const QStringList subs = menuLabels(vm->subFilters());

    // The changes come 100 ms apart, at 0, 100 and 200. Nothing may be sent at 399, and exactly
    // one request goes out at 400.
    vm->setSearchText(u"f"_s);
    clock.advance(100);
    vm->setSearchText(u"fe"_s);
    clock.advance(100);
    vm->setSearchText(u" fed "_s);
    clock.advance(199);
    EXPECT_EQ(fake->calls(PolyCall::Nodes), calls);
    clock.advance(1);
    settle(*vm);
    ASSERT_EQ(fake->calls(PolyCall::Nodes), calls + 1);
    // The blanks around the text are cut off before sending.
    EXPECT_EQ(fake->filters.back().text, u"fed"_s);
    // With a category selected, the search stays inside that category.
    EXPECT_EQ(fake->filters.back().nodeId, u"t:politics"_s);
    EXPECT_EQ(menuLabels(vm->subFilters()), subs); // a search keeps the menu

    // Blanks only are no search: the request has no text and the menu is rebuilt.
    fake->nodes[u"t:politics"_s].removeFirst();
    vm->setSearchText(u"   "_s);
    clock.advance(200);
    settle(*vm);
    ASSERT_EQ(fake->calls(PolyCall::Nodes), calls + 2);
    EXPECT_EQ(fake->filters.back().text, std::nullopt);
    EXPECT_EQ(menuLabels(vm->subFilters()), (QStringList{u"All"_s, u"World"_s}));

    // Hiding the box with text in it empties it and reloads once after the delay.
    vm->setShowSearch(false);
    EXPECT_FALSE(settings.record.marketSearch);
    EXPECT_EQ(vm->searchText(), QString());
    // The text is emptied at once, but the reload waits the same 200 ms as typed text.
    clock.advance(199);
    EXPECT_EQ(fake->calls(PolyCall::Nodes), calls + 2);
    clock.advance(1);
    settle(*vm);
    EXPECT_EQ(fake->calls(PolyCall::Nodes), calls + 3);

    // Hiding it empty reloads nothing.
    vm->setShowSearch(true);
    vm->setShowSearch(false);
    // Far longer than the delay, so a reload wrongly scheduled by hiding the box would have run.
    clock.advance(1000);
    settle(*vm);
    EXPECT_EQ(fake->calls(PolyCall::Nodes), calls + 3);
}

// A new text replaces a search that is still in its delay, but not one whose request is already
// out.
TEST_F(PolymarketMarketsViewModelTest, AStartedSearchIsNotCancelledByTheNextChange)
{
    const auto vm = make();
    attach(*vm);
    const int calls = fake->calls(PolyCall::Nodes);
    fake->hold(PolyCall::Nodes);
    vm->setSearchText(u"fed"_s);
    clock.advance(200);
    // The fake counts a request before it waits at the gate, so the held search is already visible
    // here.
    EXPECT_EQ(fake->calls(PolyCall::Nodes), calls + 1);
    EXPECT_TRUE(vm->isLoading());
    vm->setSearchText(u"fed chair"_s);
    // Opens the gate and removes it, so the second search is not held.
    fake->release(PolyCall::Nodes);
    clock.advance(200);
    settle(*vm);
    // Both searches reached the adapter: the second was sent in addition to the first, not in its
    // place.
    EXPECT_EQ(fake->calls(PolyCall::Nodes), calls + 2);
    EXPECT_EQ(fake->filters.back().text, u"fed chair"_s);
    // Each load must have ended its own count, including the one overtaken by a newer search.
    EXPECT_EQ(vm->loadCount(), 0);
}

// Checks how the sections of an event become nodes: a section with one market turns into that
// market, one with several turns into a group.
TEST_F(PolymarketMarketsViewModelTest, EventSectionsListSingleMarketsBeforeGroups)
{
    const QDateTime start(QDate(2026, 3, 11), QTime(19, 30), Qt::UTC);
    fake->nodes[u"t:politics"_s] = {eventNode(u"e:1"_s, u"Lakers vs Celtics"_s, start),
                                    eventNode(u"e:2"_s, u"Oscars"_s)};
    // Chosen so that single and multiple sections alternate: "Winner" with two rows, "Spread" and
    // "Totals" with one each, then "Props" with three. The row under "Spread" has no title of its
    // own.
    fake->sections[u"e:1"_s] = {
        {u"Winner"_s,
         {polymarketRow(u"Lakers"_s, u"m1"_s, "1200"), polymarketRow(u"Celtics"_s, u"m2"_s)}},
        {u"Spread"_s, {polymarketRow(QString(), u"m3"_s)}},
        {u"Totals"_s, {polymarketRow(u"O/U 220.5"_s, u"m4"_s)}},
        {u"Props"_s,
         {polymarketRow(u"A"_s, u"m5"_s), polymarketRow(u"B"_s, u"m6"_s),
          polymarketRow(u"C"_s, u"m7"_s)}},
    };
    fake->sections[u"e:2"_s] = {{u"Best Picture"_s, {polymarketRow(u"Dune"_s, u"m8"_s)}},
                                {u"Best Actor"_s, {polymarketRow(QString(), u"m9"_s)}}};
    const auto vm = make();
    attach(*vm);

    MarketNode* game = find(vm->roots(), u"Lakers vs Celtics"_s);
    MarketNode* oscars = find(vm->roots(), u"Oscars"_s);
    ASSERT_TRUE(game && oscars);
    EXPECT_EQ(game->kind(), MarketNodeKind::Event);
    EXPECT_EQ(game->start(), start);
    // The start is given in UTC but shown in local time, so the expected text is computed here and
    // the test passes in any time zone.
    const QTime local = start.toLocalTime().time();
    EXPECT_EQ(game->detail(), QString::asprintf("%02d:%02d", local.hour(), local.minute()));
    EXPECT_EQ(oscars->detail(), std::nullopt);
    EXPECT_FALSE(oscars->hasTime());

    expand(*vm, game);
    const QList<MarketNode*> items = game->items();
    // The two single markets move to the front and the groups follow, each part in the order of
    // the sections. "Spread" takes its section's title, while "Totals" gives way to the row's own
    // "O/U 220.5".
    EXPECT_EQ(polymarketNames(items),
              (QStringList{u"Spread"_s, u"O/U 220.5"_s, u"Winner"_s, u"Props"_s}));
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->kind(), MarketNodeKind::Market);
    EXPECT_EQ(items[0]->market()->id, u"m3"_s);
    EXPECT_EQ(items[2]->kind(), MarketNodeKind::Group);
    // A group only holds other nodes, so it has no market that could be opened or starred.
    EXPECT_EQ(items[2]->market(), nullptr);
    EXPECT_EQ(polymarketNames(items[2]->items()), (QStringList{u"Lakers"_s, u"Celtics"_s}));
    EXPECT_EQ(items[2]->items()[0]->volume(), Decimal::parse(std::string_view("1200")));
    EXPECT_EQ(items[2]->items()[0]->state(), StockMarketState::Open);
    EXPECT_EQ(polymarketNames(items[3]->items()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

    expand(*vm, oscars);
    // Neither section has more than one market, so no group is made and the order stays as given.
    EXPECT_EQ(polymarketNames(oscars->items()), (QStringList{u"Dune"_s, u"Best Actor"_s}));
    for (const MarketNode* node : oscars->items())
        EXPECT_EQ(node->kind(), MarketNodeKind::Market);

    // Markets are learned in the order of the sections, not of the display: m1 and m2 from
    // "Winner" come before m3, although "Spread" is shown first.
    EXPECT_EQ(catalog.learned, (QStringList{u"m1"_s, u"m2"_s, u"m3"_s, u"m4"_s, u"m5"_s, u"m6"_s,
                                            u"m7"_s, u"m8"_s, u"m9"_s}));
    EXPECT_EQ(vm->loadCount(), 0);
}

TEST_F(PolymarketMarketsViewModelTest,
       AStarTogglesEveryNodeOfItsMarketAndDetachedChangesShowOnAttach)
{
    // Market m1 appears twice, as a root node and inside the event, so that one star has two nodes
    // to update.
    fake->nodes[u"t:politics"_s] = {marketNode(u"m1"_s, u"Fed cuts?"_s),
                                    eventNode(u"e:1"_s, u"Fed decision"_s)};
    fake->sections[u"e:1"_s] = {{u"Cut"_s, {polymarketRow(u"Cut"_s, u"m1"_s)}},
                                {u"Hold"_s, {polymarketRow(u"Hold"_s, u"m2"_s)}}};
    // Already a favourite before anything loads; its node must show the star from the start.
    favourites.ids = {u"m2"_s};
    const auto vm = make();
    attach(*vm);
    MarketNode* root = find(vm->roots(), u"Fed cuts?"_s);
    MarketNode* event = find(vm->roots(), u"Fed decision"_s);
    expand(*vm, event);
    ASSERT_EQ(event->items().size(), 2);
    // Each section has one market, so the items are the markets themselves: m1 first, m2 second.
    MarketNode* inner = event->items()[0];
    MarketNode* hold = event->items()[1];
    EXPECT_FALSE(root->isFavourite());
    EXPECT_TRUE(hold->isFavourite());

    root->toggleFavourite();
    EXPECT_EQ(favourites.ids, (QStringList{u"m2"_s, u"m1"_s}));
    EXPECT_TRUE(root->isFavourite());
    // Only the root node was toggled; the inner one follows because it carries the same market id.
    EXPECT_TRUE(inner->isFavourite());
    EXPECT_EQ(inner->favouriteAction(), u"Remove from favourites"_s);

    vm->detach();
    // Changed while the view model is not listening. The stars therefore still show the old state
    // until the next attach.
    favourites.remove(u"m1"_s);
    favourites.remove(u"m2"_s);
    EXPECT_TRUE(root->isFavourite());
    EXPECT_TRUE(hold->isFavourite());

    // Attaching again compares every node with the store, including those below an opened event.
    test::await(vm->onAttached());
    EXPECT_FALSE(root->isFavourite());
    EXPECT_FALSE(inner->isFavourite());
    EXPECT_FALSE(hold->isFavourite());
    // The second attach only re-marks: nothing is read again.
    EXPECT_EQ(fake->calls(PolyCall::Categories), 1);

    // Hooked once, however often attached; unhooked on detach.
    test::await(vm->onAttached());
    // A second attach without a detach in between must not add another listener, or every change
    // would be handled twice.
    EXPECT_EQ(favourites.listeners(), 1);
    vm->detach();
    EXPECT_EQ(favourites.listeners(), 0);
}

// Distinguishes learning a logo's address, which needs a market, from fetching its picture, which
// works for any node with an address.
TEST_F(PolymarketMarketsViewModelTest, LogosAreLearnedAndShownWhenTheirPictureArrives)
{
    const QString good = u"https://img.example/fed.png"_s;
    const QString bad = u"not an address"_s;
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    icons.images[good] = picture;
    // A market with a known picture, one with an address that leads to none, an event sharing the
    // first address, and a market with an empty address.
    fake->nodes[u"t:politics"_s] = {marketNode(u"m1"_s, u"Fed cuts?"_s, good),
                                    marketNode(u"m2"_s, u"Fed holds?"_s, bad),
                                    eventNode(u"e:1"_s, u"Fed decision"_s, std::nullopt, good),
                                    marketNode(u"m3"_s, u"No picture"_s, QString())};
    const auto vm = make();
    attach(*vm);
    // The unusable address is learned as well, since nothing is known of its picture at that
    // point. The event is missing because there is no market id to learn it under.
    EXPECT_EQ(catalog.icons, (QStringList{u"m1 = "_s + good, u"m2 = "_s + bad}));
    // The shared address is asked for twice, once per node; avoiding repeated work is left to the
    // icon cache.
    EXPECT_EQ(icons.asked, (QStringList{good, bad, good}));
    EXPECT_TRUE(find(vm->roots(), u"Fed cuts?"_s)->hasLogo());
    // The cache answers a null image here, which leaves the node without a logo and is not an
    // error.
    EXPECT_FALSE(find(vm->roots(), u"Fed holds?"_s)->hasLogo());
    EXPECT_TRUE(find(vm->roots(), u"Fed decision"_s)->hasLogo());
    EXPECT_FALSE(find(vm->roots(), u"No picture"_s)->hasLogo());
}

// Runs each source of failure through the same checks: one toast, one log line, nothing readable
// from the password and no load left running.
TEST_F(PolymarketMarketsViewModelTest, FailuresAreReportedMaskedAndEndTheirLoad)
{
    const QString secret = u"bad answer {\"password\":\"hunter2\"}"_s;
    // Only the password's value is replaced; the rest of the message stays so that the failure can
    // still be understood.
    const QString masked = u"bad answer {\"password\":\"***\"}"_s;
    struct Case {
        const char* name;
        std::function<void(test::FakePolymarketBrowse&, test::LearningCatalog&)> arrange;
        // Set when the failure shows only after the event is opened, because sections are read at
        // that point and not with the root.
        bool expandEvent;
        QString toast;
        QString line;
    };
    // The first three fail in the adapter. In the last one the answers arrive and the catalogue
    // throws while nodes are built from them, which is reported under a title and log line of its
    // own.
    const Case cases[] = {
        {"Categories",
         [&](test::FakePolymarketBrowse& f, test::LearningCatalog&) {
             f.failWith(PolyCall::Categories, secret);
         },
         false, u"Failed to load | "_s + masked, u"Failed to load tree branch"_s},
        {"RootNodes",
         [&](test::FakePolymarketBrowse& f, test::LearningCatalog&) {
             f.failWith(PolyCall::Nodes, secret);
         },
         false, u"Failed to load | "_s + masked, u"Failed to load tree branch"_s},
        {"Sections",
         [&](test::FakePolymarketBrowse& f, test::LearningCatalog&) {
             // Sections are a read of the base adapter, so the failure is set through its own call
             // type and not through PolyCall.
             f.failWith(fakes::FakeCall::Sections, secret);
         },
         true, u"Failed to load | "_s + masked, u"Failed to load tree branch"_s},
        {"BuildingTheRoot",
         [&](test::FakePolymarketBrowse&, test::LearningCatalog& c) { c.failLearning = true; },
         false, u"Failed to load markets | catalogue full"_s, u"Failed to load markets"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failure stays set on the fake, so each case starts with a new one; `current` has to
        // follow, or the view model would keep using the old adapter.
        fake = std::make_shared<StockAdapter<test::FakePolymarketBrowse>>();
        current = fake;
        fake->categories = {{u"2"_s, u"politics"_s, u"Politics"_s}};
        fake->nodes[u"t:politics"_s] = {eventNode(u"e:1"_s, u"Fed decision"_s)};
        // Catalogue, toasts and logs are shared by the cases and must be reset by hand.
        catalog.failLearning = false;
        toasts.toasts.clear();
        toasts.types.clear();
        logs.sink().clear();
        const auto vm = make();
        c.arrange(*fake, catalog);
        attach(*vm);
        if (c.expandEvent) {
            MarketNode* event = find(vm->roots(), u"Fed decision"_s);
            expand(*vm, event);
            // Loaded, and empty: the failed part of the tree stays empty.
            EXPECT_TRUE(event->items().isEmpty());
        }
        EXPECT_EQ(toasts.toasts, (QStringList{c.toast}));
        EXPECT_EQ(toasts.types, (QList<NotificationType>{NotificationType::Error}));
        // The log line is a fixed text; the adapter's message goes into the record's exception,
        // checked next.
        EXPECT_EQ(logs->messages(LogLevel::Error), (QStringList{c.line}));
        EXPECT_FALSE(logs->records().back().exception.contains(u"hunter2"_s));
        // A failed load must still end its count, or the tab would show itself as loading for
        // good.
        EXPECT_EQ(vm->loadCount(), 0);
        EXPECT_FALSE(vm->isLoading());
        EXPECT_FALSE(vm->isBusy());
    }
}

// Lets the answer for Politics arrive after the one for Crypto, although it was asked for first.
TEST_F(PolymarketMarketsViewModelTest, ASupersededRootAnswerIsDropped)
{
    const auto vm = make();
    fake->hold(PolyCall::Nodes);
    // Not awaited, because the first load cannot finish while the gate is closed.
    vm->attach();
    // One node request means that the categories have arrived and the request for Politics is
    // waiting at the gate.
    ASSERT_TRUE(test::spinUntil([&] { return fake->calls(PolyCall::Nodes) == 1; }));
    EXPECT_TRUE(vm->isLoading());
    EXPECT_FALSE(vm->isEmpty()); // nothing shown, yet not empty while loading
    EXPECT_TRUE(vm->isBusy());

    // The first request keeps waiting while a quick pick of another category is answered.
    const std::shared_ptr<OneShot<void>> first = fake->takeGate(PolyCall::Nodes);
    pickPolymarket(vm->categoryFilters(), 2);
    // Waits for the nodes instead of using settle(), which would wait for the held first load as
    // well.
    ASSERT_TRUE(test::spinUntil([&] { return !vm->roots().isEmpty(); }));
    EXPECT_EQ(polymarketNames(vm->roots()), (QStringList{u"Bitcoin above 100k"_s}));
    EXPECT_TRUE(vm->isLoading()); // the first load still runs

    // Now the late answer for Politics arrives.
    first->trySetResult();
    settle(*vm);
    EXPECT_EQ(polymarketNames(vm->roots()), (QStringList{u"Bitcoin above 100k"_s}));
    // The late answer must not touch the menu either: its groups "US Elections" and "World" would
    // show here.
    EXPECT_EQ(menuLabels(vm->subFilters()), (QStringList{u"All"_s}));
    // Dropping an answer still ends its load.
    EXPECT_EQ(vm->loadCount(), 0);
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

TEST_F(PolymarketMarketsViewModelTest, TheOpenersBusyStateShowsInIsBusy)
{
    const auto vm = make();
    QSignalSpy busy(vm.get(), &MarketBrowserBase::isBusyChanged);
    opener.setBusy(true);
    EXPECT_TRUE(vm->isBusy());
    opener.setBusy(false);
    EXPECT_FALSE(vm->isBusy());
    // One signal for each change, even though no load of the view model's own is involved.
    EXPECT_EQ(busy.count(), 2);
}

// Refresh depends on what is there: with a category it reads the root again, without one it starts
// from the categories.
TEST_F(PolymarketMarketsViewModelTest, RefreshRereadsTheCatalogue)
{
    const auto vm = make();
    attach(*vm);
    const int nodes = fake->calls(PolyCall::Nodes);
    vm->refreshCommand()->execute();
    settle(*vm);
    EXPECT_EQ(fake->resets, 1);
    // The categories already read are kept; only the nodes are asked for again.
    EXPECT_EQ(fake->calls(PolyCall::Categories), 1);
    EXPECT_EQ(fake->calls(PolyCall::Nodes), nodes + 1);

    // Without a category (the categories failed), refresh runs the whole first load again.
    fake->failWith(PolyCall::Categories, u"down"_s);
    // A second view model on the same adapter, so the counters go on from the first one.
    const auto lost = make();
    attach(*lost);
    EXPECT_EQ(lost->categoryFilters(), nullptr);
    fake->clearFailure(PolyCall::Categories);
    lost->refreshCommand()->execute();
    settle(*lost);
    EXPECT_EQ(fake->resets, 2);
    // One read by the first view model, one failed read while attaching `lost` and one by its
    // refresh.
    EXPECT_EQ(fake->calls(PolyCall::Categories), 3);
    ASSERT_NE(lost->categoryFilters(), nullptr);
    EXPECT_EQ(polymarketNames(lost->roots()),
              (QStringList{u"US Elections"_s, u"World"_s, u"Fed decision"_s}));
}

// Attach, search and refresh are each tried, as every one of them could reach for the adapter.
TEST_F(PolymarketMarketsViewModelTest, WithoutAPolymarketAdapterNothingLoads)
{
    // A plain adapter that lacks the Polymarket browse interface.
    current = std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
    const auto vm = make();
    attach(*vm);
    vm->setSearchText(u"fed"_s);
    clock.advance(200);
    FakeClock::settle();
    vm->refreshCommand()->execute();
    FakeClock::settle();
    EXPECT_EQ(vm->categoryFilters(), nullptr);
    EXPECT_TRUE(vm->roots().isEmpty());
    EXPECT_EQ(vm->loadCount(), 0);
    // `fake` is no longer the current adapter, so any call on it would come from somewhere other
    // than the `current` lambda.
    EXPECT_EQ(fake->calls(PolyCall::Categories), 0);
    // Another exchange being active is a normal state and not reported as a failure.
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

/// A toast host that is a QObject, as the page's relay is.
class ObjectToasts final : public QObject, public INotificationShow {
public:
    void show(NotificationType, const QString& title, const QString&) override
    {
        // The title alone is kept, which is enough to tell whether a toast was shown.
        titles.append(title);
    }
    QStringList titles;
};

TEST_F(PolymarketMarketsViewModelTest, AToastHostThatIsGoneIsNotCalled)
{
    // Owned separately so that it can be destroyed while the view model lives on.
    auto host = std::make_unique<ObjectToasts>();
    fake->failWith(PolyCall::Categories, u"down"_s);
    // Built by hand because make() passes the fixture's toast recorder.
    const auto vm = std::make_unique<PolymarketMarketsViewModel>(
        [this] { return current; }, settings, favourites, opener, catalog, icons, Logger(u"Test"_s),
        host.get(), &clock);
    attach(*vm);
    EXPECT_EQ(host->titles, (QStringList{u"Failed to load"_s}));
    EXPECT_EQ(vm->toasts(), host.get());

    host.reset();
    // Nobody tells the view model that the host is gone; its pointer has to become null with the
    // destruction of the QObject.
    EXPECT_EQ(vm->toasts(), nullptr);
    // No category was loaded, so refresh reads the categories again and meets the same failure,
    // this time without a host to show it.
    vm->refreshCommand()->execute();
    settle(*vm);
    EXPECT_EQ(fake->calls(PolyCall::Categories), 2);
    // Still logged, never shown.
    EXPECT_EQ(logs->messages(LogLevel::Error),
              (QStringList{u"Failed to load tree branch"_s, u"Failed to load tree branch"_s}));
}

TEST_F(PolymarketMarketsViewModelTest, OnlyANodeWithAMarketOpens)
{
    const auto vm = make();
    MarketNodeInit withMarket;
    withMarket.kind = MarketNodeKind::Event; // the kind is not looked at
    withMarket.market = polymarketMarket(u"m1"_s);
    MarketNode carrying(withMarket);
    MarketNode bare;
    vm->openMarket(&carrying, false);
    // The ignored calls pass true and the valid one false, so a true among the recorded ladders
    // would show that one of them got through.
    vm->openMarket(&bare, true);
    // A null node is accepted and does nothing.
    vm->openMarket(nullptr, true);
    FakeClock::settle();
    EXPECT_EQ(opener.opened, (QStringList{u"m1"_s}));
    EXPECT_EQ(opener.ladders, (QList<bool>{false}));
}

} // namespace
} // namespace vexlane
