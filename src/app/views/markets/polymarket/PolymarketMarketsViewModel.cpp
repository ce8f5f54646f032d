/*
 * Turns the menu choices, the search text and the stored settings into adapter requests, and the
 * answers into a tree of MarketNode objects. A menu pick runs in two steps: the pick action stores
 * the choice in a member and in the settings, then the after action starts a load that reads those
 * members through browse() and buildFilter(). load() needs its order of categories, root and saved
 * sub-category, because each step uses what the one before left in m_selectedCategory or m_subs.
 * Coroutines that go on using the model after a wait first test a QPointer to it, and reload()
 * also tests its root generation.
 */
#include "app/views/markets/polymarket/PolymarketMarketsViewModel.h"

#include <algorithm>
#include <array>
#include <exception>

#include <QImage>

#include "app/AppShared_p.h"
#include "app/services/AppServices.h"
#include "app/services/IFavouriteStore.h"
#include "app/services/IIconCache.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/SportIcons.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "polymarket/stock/IPolymarketBrowse.h"
#include "polymarket/stock/PolyBrowseValues.h"
#include "stock/IStock.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// One entry of a fixed menu: label, line icon, value.
struct FixedEntry {
    // UTF-16 literals keep the tables constexpr; fixedItems() makes the QStrings when a menu is
    // built.
    const char16_t* label;
    const char16_t* icon;
    // Handed to the pick action and written to the settings, so renumbering an entry changes what
    // an already stored choice means.
    int value;
};

// browse() casts these values to PolySort and the constructor accepts 0 to 5, so a new entry has
// to fit both.
constexpr std::array<FixedEntry, 6> kSorts{{
    {u"24hr Volume", u"TrendingUp", 0},
    {u"Total Volume", u"ChartNoAxesCombined", 1},
    {u"Liquidity", u"Droplets", 2},
    {u"Newest", u"Sparkles", 3},
    {u"Ending Soon", u"Hourglass", 4},
    {u"Competitive", u"Swords", 5},
}};

// The menu offers no "all scopes": that is what every other category asks for.
constexpr std::array<FixedEntry, 2> kScopes{{
    {u"Matches", u"CalendarClock", 1},
    {u"Futures", u"Trophy", 2},
}};

// The same tie as for the sorts: cast to PolyDates in browse(), accepted from 0 to 4 in the
// constructor.
constexpr std::array<FixedEntry, 5> kDates{{
    {u"All Dates", u"Infinity", 0},
    {u"Live", u"Radio", 1},
    {u"Today", u"CalendarDays", 2},
    {u"Tomorrow", u"CalendarPlus", 3},
    {u"After", u"CalendarRange", 4},
}};

// Bounds the stored page count and sets the length of the page menu.
constexpr qint32 kMaxPages = 5;

// One pair of actions serves the whole table; the entry's value tells the pick action which choice
// was made.
template <std::size_t N>
QList<FilterItem*> fixedItems(const std::array<FixedEntry, N>& table,
                              const FilterItem::PickAction& pick,
                              const FilterItem::AfterPickAction& after)
{
    QList<FilterItem*> items;
    for (const FixedEntry& e : table) {
        const QString label = QString::fromUtf16(e.label);
        items.append(
            new FilterItem(pick, after, e.value, label, QString::fromUtf16(e.icon), label));
    }
    return items;
}

// Replaces instead of clamping, since the values are codes without a nearest neighbour: with the
// range 0 to 5 and otherwise 0, a stored 9 gives 0, not 5.
qint32 inRange(qint32 value, qint32 low, qint32 high, qint32 otherwise)
{
    return value >= low && value <= high ? value : otherwise;
}

using appshared::isBlank;

} // namespace

PolymarketMarketsViewModel::PolymarketMarketsViewModel(
    CurrentStock current, ISettingManager& settings, IFavouriteStore& favourites,
    IMarketOpener& opener, IMarketCatalog& catalog, IIconCache& icons, Logger logger,
    INotificationShow* toasts, Clock* clock, QObject* parent)
    : MarketBrowserBase(std::move(current), favourites, opener, catalog, std::move(logger), toasts,
                        clock, parent),
      m_settings(settings), m_icons(icons)
{
    // Read before the menus are built, because each menu takes its current value as the initial
    // selection.
    const AppSettings& stored = m_settings.settings();
    m_sort = inRange(stored.marketSort, 0, 5, 0);
    // A page count is a quantity, so here the nearest allowed value is right: a stored 9 gives 5
    // and a stored 0 gives 1.
    m_pages = std::clamp(stored.marketPages, 1, kMaxPages);
    // Falls back on 1, the Matches entry. A stored 0 passes the check although kScopes has no
    // entry with that value.
    m_scope = inRange(stored.marketScope, 0, 2, 1);
    m_dates = inRange(stored.marketDates, 0, 4, 0);
    initShowSearch(stored.marketSearch);
    // Set directly and not through setHasDates(), as nobody can be connected to the signals during
    // construction.
    m_hasDates = m_scope == qint32(PolyScope::Matches);

    const FilterItem::AfterPickAction reload = [this] { startReload(); };
    m_sortFilters = new FilterItems(fixedItems(
                                        kSorts, [this](int v) { pickSort(v); }, reload),
                                    m_sort, this);
    // The value is the number of pages while the label counts events: v = 3 gives the label "300".
    QList<FilterItem*> pages;
    for (int v = 1; v <= kMaxPages; ++v) {
        const QString label = QString::number(v * kPageSize);
        pages.append(
            new FilterItem([this](int p) { pickPages(p); }, reload, v, label, u"Layers"_s, label));
    }
    m_pageFilters = new FilterItems(pages, m_pages, this);
    m_scopeFilters = new FilterItems(fixedItems(
                                         kScopes, [this](int v) { pickScope(v); }, reload),
                                     m_scope, this);
    m_dateFilters = new FilterItems(fixedItems(
                                        kDates, [this](int v) { pickDates(v); }, reload),
                                    m_dates, this);
    // The property is CONSTANT, so this object stays for the model's whole life; reload() and
    // buildSubFilters() only exchange its content with fill().
    m_subFilters = new FilterItems({}, -1, this);
}

PolymarketMarketsViewModel::~PolymarketMarketsViewModel() = default;

// ---- settings and properties ----

void PolymarketMarketsViewModel::remember(const std::function<void(AppSettings&)>& change)
{
    // Applied in place on the shared settings object, so later readers such as restoreSub() see
    // the change.
    change(m_settings.settings());
    m_settings.save();
}

void PolymarketMarketsViewModel::rememberShowSearch(bool shown)
{
    remember([shown](AppSettings& s) { s.marketSearch = shown; });
}

void PolymarketMarketsViewModel::setHasSubs(bool value)
{
    // A rebuilding reload() comes here twice, and true is the only value passed, so just the very
    // first call emits.
    if (!setIfChanged(m_hasSubs, value))
        return;
    Q_EMIT hasSubsChanged();
}

void PolymarketMarketsViewModel::setHasScopes(bool value)
{
    if (!setIfChanged(m_hasScopes, value))
        return;
    // showDates is computed from both flags, so either setter has to announce it. The signal can
    // also go out when the result stayed false because the other flag is false.
    Q_EMIT showDatesChanged();
    Q_EMIT hasScopesChanged();
}

void PolymarketMarketsViewModel::setHasDates(bool value)
{
    if (!setIfChanged(m_hasDates, value))
        return;
    Q_EMIT showDatesChanged();
    Q_EMIT hasDatesChanged();
}

std::pair<std::shared_ptr<IStock>, IPolymarketBrowse*> PolymarketMarketsViewModel::adapter() const
{
    std::shared_ptr<IStock> current = stock();
    // The cast is the test for the right kind of adapter. It gives null for a null pointer too, so
    // no adapter and another kind of adapter end in the same way.
    auto* browse = dynamic_cast<IPolymarketBrowse*>(current.get());
    if (!browse)
        return {nullptr, nullptr};
    // The raw pointer points into the object the shared pointer owns. A caller that waits on a
    // request must hold the shared pointer until the answer is in, or a change of session could
    // destroy the adapter in between.
    return {std::move(current), browse};
}

void PolymarketMarketsViewModel::startReload()
{
    // Menu actions are plain functions that cannot wait for a task, so it runs detached.
    vexlane::detach(reload(), u"Polymarket markets reload"_s, logger());
}

// ---- requests ----

PolyBrowse PolymarketMarketsViewModel::browse() const
{
    PolyBrowse b;
    b.sort = PolySort(m_sort);
    b.scope = PolyScopes::appliesTo(m_selectedCategory) ? PolyScope(m_scope) : PolyScope::All;
    // Tests b.scope and not m_scope, so a category without scopes loses the dates too. With
    // m_scope 1 and m_dates 2, a category with scopes asks for Matches and Today, another one for
    // All and All.
    b.dates = b.scope == PolyScope::Matches ? PolyDates(m_dates) : PolyDates::All;
    b.pages = m_pages;
    return b;
}

StockMarketFilter
PolymarketMarketsViewModel::buildFilter(const std::optional<QString>& nodeId) const
{
    StockMarketFilter filter;
    // The most specific place wins: the given node, then the picked sub-category, then the
    // category's slug behind "t:". With none of them the filter names no node and only the text
    // narrows the request.
    if (nodeId)
        filter.nodeId = nodeId;
    else if (m_selectedSub)
        filter.nodeId = m_selectedSub;
    else if (m_selectedCategory)
        filter.nodeId = u"t:"_s + m_selectedCategory->slug;
    // The text also goes with requests for child nodes, so a group opened during a search is asked
    // for with the same words.
    if (!isBlank(searchText()))
        filter.text = searchText().trimmed();
    filter.limit = kPageSize;
    return filter;
}

// ---- the first load and the categories ----

QCoro::Task<void> PolymarketMarketsViewModel::load()
{
    const QPointer<PolymarketMarketsViewModel> alive(this);
    QCoro::Task<void> categories = loadCategories();
    co_await std::move(categories);
    if (!alive)
        co_return;
    // Runs even when no category could be chosen; reload() then only empties the tree, unless
    // there is a search text.
    QCoro::Task<void> root = reload();
    co_await std::move(root);
    if (!alive)
        co_return;
    // Comes last because the root load fills m_subs; any earlier it would find an empty list and
    // return.
    QCoro::Task<void> sub = restoreSub();
    co_await std::move(sub);
}

QCoro::Task<void> PolymarketMarketsViewModel::loadCategories()
{
    // Held until the coroutine ends, so the adapter survives the wait even if the session moves to
    // another one.
    const std::pair<std::shared_ptr<IStock>, IPolymarketBrowse*> source = adapter();
    if (!source.second)
        co_return;
    const QPointer<PolymarketMarketsViewModel> alive(this);
    // Ends with the coroutine, so every return below also ends the counted load.
    const LoadScope progress(*this);
    std::optional<QList<PolyCategory>> answer;
    // The error is only kept here, because reporting it needs the model and its existence is
    // tested first.
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<PolyCategory>> read = source.second->getCategoriesAsync({});
        answer = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // After a failure the steps below still run on the list of an earlier read, and stop at the
    // empty check when there is none.
    if (failure)
        reportLoadError(failure);
    else
        m_categories = std::move(*answer);
    if (m_categories.isEmpty())
        co_return;

    const std::optional<QString>& saved = m_settings.settings().marketCategory;
    // An absent or unknown saved id leaves the first category chosen. The settings are not written
    // here, so the saved id stays available for a later load.
    int chosen = 0;
    for (int i = 0; saved && i < m_categories.size(); ++i) {
        if (m_categories.at(i).id == *saved) {
            chosen = i;
            break;
        }
    }
    // Not pickCategory(): that would clear the saved sub-category, which restoreSub() still needs
    // at the end of load().
    selectCategory(m_categories.at(chosen));

    // The value of an entry is its index in m_categories, so the list and the menu have to be
    // replaced together.
    const FilterItem::PickAction pick = [this](int i) { pickCategory(i); };
    const FilterItem::AfterPickAction after = [this] {
        vexlane::detach(reloadCategory(), u"Polymarket markets category"_s, logger());
    };
    QList<FilterItem*> items;
    for (int i = 0; i < m_categories.size(); ++i) {
        const QString& name = m_categories.at(i).name;
        items.append(new FilterItem(pick, after, i, name, SportIcons::resolve(name), name));
    }
    // The new menu is in place before the signal, so a view that reads the property in response
    // gets the new pointer.
    FilterItems* old = std::exchange(m_categoryFilters, new FilterItems(items, chosen, this));
    Q_EMIT categoryFiltersChanged();
    if (old)
        old->deleteLater(); // the view may still read it until it sees the new menu
}

void PolymarketMarketsViewModel::selectCategory(const PolyCategory& category)
{
    // A copy, so the selection stays valid when a later read replaces m_categories.
    m_selectedCategory = category;
    setHasScopes(PolyScopes::appliesTo(m_selectedCategory));
}

void PolymarketMarketsViewModel::pickCategory(int index)
{
    // An entry of a replaced menu may carry an index the present list no longer has; such a pick
    // changes nothing.
    if (index < 0 || index >= m_categories.size())
        return;
    selectCategory(m_categories.at(index));
    const QString id = m_selectedCategory->id;
    remember([&id](AppSettings& s) {
        s.marketCategory = id;
        // A sub-category belongs to the groups of one category, so the saved one is dropped in the
        // same save that stores the new category.
        s.marketSub.reset();
    });
}

QCoro::Task<void> PolymarketMarketsViewModel::reloadCategory()
{
    // Has to come before reload(): a sub-category still set would become the node of the request
    // and would keep the sub-category menu from being rebuilt.
    m_selectedSub.reset();
    QCoro::Task<void> root = reload();
    co_await std::move(root);
}

// ---- the root ----

QCoro::Task<void> PolymarketMarketsViewModel::reload()
{
    if (!adapter().second)
        co_return;
    // Any answer still on its way belongs to older menus from here on.
    const quint64 generation = beginRoot();
    // Comes after beginRoot(), so even this early exit makes an answer still under way count as
    // outdated.
    if (!m_selectedCategory && isBlank(searchText())) {
        setRoots({});
        co_return;
    }
    const QPointer<PolymarketMarketsViewModel> alive(this);
    const LoadScope progress(*this);
    QList<MarketNode*> roots; // built, not yet shown
    try {
        setRoots({});
        // The sub-category menu is derived only from the plain root of a category. With a
        // sub-category the answer holds that group's children, and with a text just the matches,
        // so rebuilding from either would lose the groups the user can switch to.
        const bool rebuild = !m_selectedSub && isBlank(searchText());
        if (rebuild) {
            // Shows "All" alone during the wait, so the groups of the former category cannot be
            // picked meanwhile.
            m_subFilters->fill({allSub()}, -1);
            setHasSubs(true);
        }
        // A failed request is reported inside loadNodes() and comes back as an empty list, so it
        // ends as an empty root and, on a rebuild, a menu with only "All".
        QCoro::Task<QList<StockNode>> read = loadNodes(std::nullopt);
        const QList<StockNode> nodes = co_await std::move(read);
        // The test of alive has to stand first, since isNewestRoot() is a call on the model.
        if (!alive || !isNewestRoot(generation))
            co_return; // a newer load owns the tree and the menus
        if (rebuild)
            buildSubFilters(nodes);
        roots.reserve(nodes.size());
        for (const StockNode& node : nodes)
            roots.append(buildNode(node));
        // The exchange leaves roots empty as the nodes are handed over, so the handler below
        // cannot delete nodes the tree already has.
        setRoots(std::exchange(roots, {}));
    } catch (const std::exception& e) {
        // Request errors do not arrive here; this frees the nodes built before one of the building
        // steps threw.
        qDeleteAll(roots);
        if (alive)
            reportRootError(e);
    }
}

FilterItem* PolymarketMarketsViewModel::allSub()
{
    // The value -1 lies outside m_subs, which pickSub() takes as no sub-category. Each fill()
    // needs a new item, so this makes one per call.
    return new FilterItem([this](int i) { pickSub(i); }, [this] { startReload(); }, -1, u"All"_s,
                          u"LayoutGrid"_s, u"All"_s);
}

void PolymarketMarketsViewModel::buildSubFilters(const QList<StockNode>& nodes)
{
    m_subs.clear();
    for (const StockNode& node : nodes) {
        // Only groups, kind 0, become entries, and an entry's value is its position in m_subs, not
        // in nodes: a group, an event and a group give the values 0 and 1 for the first and third
        // node.
        if (node.kind == 0)
            m_subs.append({node.id, node.title});
    }
    QList<FilterItem*> items{allSub()};
    for (int i = 0; i < m_subs.size(); ++i) {
        const QString& title = m_subs.at(i).second;
        items.append(new FilterItem([this](int v) { pickSub(v); }, [this] { startReload(); }, i,
                                    title, SportIcons::resolve(title), title));
    }
    m_subFilters->fill(items, -1);
    setHasSubs(true);
}

void PolymarketMarketsViewModel::pickSub(int index)
{
    // The -1 of "All", like any index m_subs lacks, means the whole category.
    if (index >= 0 && index < m_subs.size())
        m_selectedSub = m_subs.at(index).first;
    else
        m_selectedSub.reset();
    const std::optional<QString> sub = m_selectedSub;
    remember([&sub](AppSettings& s) { s.marketSub = sub; });
}

QCoro::Task<void> PolymarketMarketsViewModel::restoreSub()
{
    const std::optional<QString> saved = m_settings.settings().marketSub;
    // m_subs is empty until a root load has found groups, so there is nothing to compare with
    // before that.
    if (!saved || m_subs.isEmpty())
        co_return;
    int found = -1;
    for (int i = 0; i < m_subs.size(); ++i) {
        if (m_subs.at(i).first == *saved) {
            found = i;
            break;
        }
    }
    // When the group is not offered now, "All" stays selected and the saved id is left alone, so a
    // later load can still find it.
    if (found < 0)
        co_return;
    // The menu's selection and m_selectedSub are separate states; both are set before the reload,
    // which reads only the second.
    m_subFilters->set(found);
    pickSub(found);
    // A second root load: now that m_selectedSub is set, it shows the group's children as the root
    // and leaves the sub-category menu as it is.
    QCoro::Task<void> root = reload();
    co_await std::move(root);
}

QCoro::Task<void> PolymarketMarketsViewModel::refresh()
{
    // Done before the load, so that its first request already meets the reset window.
    if (IPolymarketBrowse* browse = adapter().second)
        browse->resetBrowseWindow();
    if (m_selectedCategory) {
        QCoro::Task<void> root = reload();
        co_await std::move(root);
    } else {
        QCoro::Task<void> all = load();
        co_await std::move(all);
    }
}

// ---- the other menus ----

void PolymarketMarketsViewModel::pickSort(int value)
{
    // Requests read the member, while the saved value serves the constructor of a later model. As
    // in the other picks, the reload belongs to the menu's after action, so calling this directly
    // loads nothing.
    m_sort = value;
    remember([value](AppSettings& s) { s.marketSort = value; });
}

void PolymarketMarketsViewModel::pickPages(int value)
{
    m_pages = value;
    remember([value](AppSettings& s) { s.marketPages = value; });
}

void PolymarketMarketsViewModel::pickScope(int value)
{
    m_scope = value;
    // Only the flag changes; m_dates keeps its value, so going back to Matches brings the former
    // date choice back.
    setHasDates(value == qint32(PolyScope::Matches));
    remember([value](AppSettings& s) { s.marketScope = value; });
}

void PolymarketMarketsViewModel::pickDates(int value)
{
    m_dates = value;
    // Sent at every pick, even when a change from Today to Tomorrow leaves liveOn false.
    Q_EMIT liveOnChanged();
    remember([value](AppSettings& s) { s.marketDates = value; });
}

// ---- nodes and sections ----

QCoro::Task<QList<StockNode>> PolymarketMarketsViewModel::loadNodes(std::optional<QString> nodeId)
{
    const std::pair<std::shared_ptr<IStock>, IPolymarketBrowse*> source = adapter();
    if (!source.second)
        co_return QList<StockNode>();
    const QPointer<PolymarketMarketsViewModel> alive(this);
    const LoadScope progress(*this);
    // Filter and browse settings are both taken before the wait, so one request never mixes two
    // states of the menus.
    StockMarketFilter filter = buildFilter(nodeId);
    PolyBrowse settings = browse();
    QList<StockNode> nodes;
    std::exception_ptr failure;
    try {
        QCoro::Task<StockNodePage> read =
            source.second->getNodesAsync(std::move(filter), std::move(settings), {});
        StockNodePage page = co_await std::move(read);
        nodes = std::move(page.nodes);
    } catch (...) {
        failure = std::current_exception();
    }
    // An empty list can mean a destroyed model, a failed request or no children, which is why
    // callers test their own alive before using the model.
    if (!alive)
        co_return QList<StockNode>();
    if (failure)
        reportLoadError(failure);
    co_return nodes;
}

// Takes the id by value: the coroutine keeps its own copy, where a reference could dangle once it
// is suspended.
QCoro::Task<QList<MarketNode*>> PolymarketMarketsViewModel::loadSections(QString eventId)
{
    // Sections come from the general IStock interface, but going through adapter() still limits
    // them to a Polymarket adapter and keeps that alive during the wait.
    std::shared_ptr<IStock> stock = adapter().first;
    if (!stock)
        co_return QList<MarketNode*>();
    const QPointer<PolymarketMarketsViewModel> alive(this);
    QList<StockMarketSection> sections;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<StockMarketSection>> read = stock->getSectionsAsync(eventId, {});
        sections = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return QList<MarketNode*>();
    if (failure) {
        reportLoadError(failure);
        co_return QList<MarketNode*>();
    }
    QList<StockMarketPtr> markets;
    for (const StockMarketSection& section : std::as_const(sections)) {
        for (const StockMarketRow& row : section.rows)
            markets.append(row.market);
    }
    // The catalogue gets all markets of the event in one call, before any node for them exists.
    catalog().learn(markets);

    QList<MarketNode*> singles;
    QList<MarketNode*> groups;
    for (const StockMarketSection& section : std::as_const(sections)) {
        // A section with one row becomes a plain market, named after the section if the row has no
        // title. Sections of 1, 3 and 1 rows give two markets followed by one group of three. A
        // section without rows falls through and becomes an empty group.
        if (section.rows.size() == 1) {
            const StockMarketRow& row = section.rows.front();
            singles.append(marketNode(row.title.isEmpty() ? section.title : row.title, row));
            continue;
        }
        MarketNodeInit init;
        init.kind = MarketNodeKind::Group;
        init.displayName = section.title;
        auto* group = new MarketNode(std::move(init));
        for (const StockMarketRow& row : section.rows)
            group->appendChild(marketNode(row.title, row));
        groups.append(group);
    }
    co_return singles + groups;
}

MarketNode* PolymarketMarketsViewModel::marketNode(const QString& title, const StockMarketRow& row)
{
    MarketNodeInit init;
    init.kind = MarketNodeKind::Market;
    init.displayName = title;
    // A row may come without a market; its node then keeps the default state and in-play flag but
    // still shows title and volume.
    if (row.market) {
        init.state = row.market->state;
        init.inPlay = row.market->inPlay;
    }
    init.market = row.market;
    init.volume = row.volume;
    auto* node = new MarketNode(std::move(init));
    bindFavourite(*node);
    return node;
}

QCoro::Task<QList<MarketNode*>> PolymarketMarketsViewModel::loadChildren(QString nodeId,
                                                                         bool isEvent)
{
    const QPointer<PolymarketMarketsViewModel> alive(this);
    const LoadScope progress(*this);
    if (isEvent) {
        QCoro::Task<QList<MarketNode*>> read = loadSections(std::move(nodeId));
        QList<MarketNode*> sections = co_await std::move(read);
        co_return sections;
    }
    QCoro::Task<QList<StockNode>> read = loadNodes(std::move(nodeId));
    const QList<StockNode> nodes = co_await std::move(read);
    QList<MarketNode*> children;
    // buildNode() uses the model's catalogue and services, so nothing may be built once the model
    // is gone.
    if (!alive)
        co_return children;
    children.reserve(nodes.size());
    try {
        for (const StockNode& node : nodes)
            children.append(buildNode(node));
    } catch (...) {
        // No parent has taken these nodes yet, so they are freed here before the error goes on.
        qDeleteAll(children);
        throw; // the node reports it and loads again on its next opening
    }
    co_return children;
}

MarketNode* PolymarketMarketsViewModel::buildNode(const StockNode& source)
{
    MarketNodeInit init;
    // Kind 0 is a group and 1 an event; every other number is treated as a market.
    init.kind = source.kind == 0   ? MarketNodeKind::Type
                : source.kind == 1 ? MarketNodeKind::Event
                                   : MarketNodeKind::Market;
    init.id = source.id;
    init.displayName = source.title;
    if (source.kind == 1) {
        init.start = source.startTime;
        // Shown in the user's time zone: a start at 18:30 UTC reads 20:30 where local time is two
        // hours ahead.
        if (source.startTime)
            init.detail = source.startTime->toLocalTime().toString(u"HH:mm"_s);
    }
    if (source.kind == 0) {
        init.icon = SportIcons::resolve(source.title);
        init.iconPath = SportIcons::picture(source.title);
    }
    init.imageUrl = source.iconUrl;
    init.countryCode = source.countryCode;
    init.inPlay = source.inPlay;
    init.count = source.count;
    init.state = source.state;
    init.market = source.market;
    init.onError =
        [alive = QPointer<PolymarketMarketsViewModel>(this)](const std::exception_ptr& error) {
            if (alive)
                alive->reportLoadError(error);
        };
    catalog().learn(source.market);
    auto* node = new MarketNode(std::move(init));
    bindFavourite(*node);
    bindLogo(*node);
    if (source.kind != 2) {
        const QString id = source.id;
        const bool isEvent = source.kind == 1;
        // Only stored here; the request starts when the node asks for its children. The id and the
        // flag are copied because source belongs to a list that does not outlive the load.
        node->setChildLoader([this, id, isEvent] { return loadChildren(id, isEvent); });
    }
    return node;
}

// ---- logos ----

void PolymarketMarketsViewModel::bindLogo(MarketNode& node)
{
    const QString address = node.imageUrl().value_or(QString());
    if (address.isEmpty())
        return;
    // Only a market with an id can be learned by the catalogue; groups and events just fetch their
    // picture.
    if (const StockMarketPtr& market = node.market(); market && !market->id.isEmpty())
        catalog().learnIcon(market->id, address);
    // Detached, so the node can be shown at once and gets its picture later.
    vexlane::detach(fetchLogo(QPointer<MarketNode>(&node), address), u"Polymarket markets logo"_s,
                    logger());
}

QCoro::Task<void> PolymarketMarketsViewModel::fetchLogo(QPointer<MarketNode> node, QString address)
{
    QCoro::Task<QImage> read = m_icons.getAsync(std::move(address));
    const QImage image = co_await std::move(read);
    // The node may have been deleted during the wait, and a null image leaves its logo as it was.
    // The model is not used after the wait, so it needs no test.
    if (node && !image.isNull())
        node->setLogo(image);
}

// ---- the page's factory ----

std::unique_ptr<PolymarketMarketsViewModel>
makeViewModel(AppServices& services, std::type_identity<PolymarketMarketsViewModel>,
              INotificationShow* toasts)
{
    // The model gets a function instead of the present adapter, so it can follow a change of
    // session. The captured reference requires the session to outlive the model.
    StockSession& session = services.session();
    return std::make_unique<PolymarketMarketsViewModel>(
        [&session] { return session.current(); }, services.settings(), services.favourites(),
        services.marketOpener(), services.marketCatalog(), services.iconCache(),
        Logger(u"Vexlane.App.PolymarketMarketsViewModel"_s), toasts);
}

} // namespace vexlane
