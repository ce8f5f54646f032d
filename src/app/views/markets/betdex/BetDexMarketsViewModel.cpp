/*
 * Turns sport, league, date and search choices into one event query and its answer into a tree of
 * nodes. A menu entry carries two actions: the pick stores the choice in a member and in the
 * settings, and the after-pick action starts reload(). load() reads the sports first because
 * reload() needs a chosen one; reload() then fills the league menu and the roots, while an event's
 * markets are read through the loader set on its node. Coroutines check a QPointer to the view
 * model after each wait before touching members, and root loads carry a generation so that only
 * the newest is shown.
 */
#include "app/views/markets/betdex/BetDexMarketsViewModel.h"

#include <exception>
#include <utility>

#include <QHash>

#include "app/services/AppServices.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/SportIcons.h"
#include "base/Error.h"
#include "base/async/Async.h"
#include "base/format/DateTimeFormat.h"
#include "betdex/stock/IBetDexBrowse.h"
#include "stock/IStock.h"
#include "stock/StockMarketSection.h"

namespace vexlane {

using namespace Qt::StringLiterals;
using betdex::BetDexDates;
using betdex::BetDexEvent;
using betdex::BetDexEventPage;
using betdex::BetDexLeague;
using betdex::BetDexSport;
using betdex::IBetDexBrowse;

namespace {

/// One entry of the fixed date menu.
struct DateEntry {
    const char16_t* label;
    const char16_t* icon;
    BetDexDates value;
};

// The values are what pickDates() receives and what the settings store. isDates() relies on All
// being the lowest of them and After the highest.
constexpr DateEntry kDateEntries[] = {
    {u"All Dates", u"Infinity", BetDexDates::All},
    {u"Live", u"Radio", BetDexDates::Live},
    {u"Today", u"CalendarDays", BetDexDates::Today},
    {u"Tomorrow", u"CalendarPlus", BetDexDates::Tomorrow},
    {u"After", u"CalendarRange", BetDexDates::After},
};

// Guards the number read from the settings, which reload() later casts to BetDexDates without
// another check. A stored 4 is kept; a stored 5 fails here and the constructor falls back to 0.
bool isDates(int value)
{
    return value >= int(BetDexDates::All) && value <= int(BetDexDates::After);
}

/// The text of an exception that is not a std::exception, for the failure reports.
const SystemException& unknownError()
{
    static const SystemException error(u"Unknown error"_s);
    return error;
}

} // namespace

BetDexMarketsViewModel::BetDexMarketsViewModel(CurrentStock current, ISettingManager& settings,
                                               IFavouriteStore& favourites, IMarketOpener& opener,
                                               IMarketCatalog& catalog, Logger logger,
                                               INotificationShow* toasts, Clock* clock,
                                               std::optional<QTimeZone> zone, QObject* parent)
    : MarketBrowserBase(std::move(current), favourites, opener, catalog, std::move(logger), toasts,
                        clock, parent),
      m_settings(settings), m_zone(zone.value_or(QTimeZone::systemTimeZone()))
{
    // The members are set directly rather than through the pick methods, which would save the
    // settings again and, for the date, emit a signal.
    const AppSettings& stored = m_settings.settings();
    m_dates = isDates(stored.betDexDates) ? stored.betDexDates : 0;
    m_selectedLeague = stored.betDexLeague;
    initShowSearch(stored.betDexSearch);

    m_leagueFilters = new FilterItems({}, kAllLeagues, this);
    QList<FilterItem*> dates;
    for (const DateEntry& entry : kDateEntries) {
        dates.append(new FilterItem(
            [this](int value) { pickDates(value); }, [this]() { startReload(); }, int(entry.value),
            QString::fromUtf16(entry.label), QString::fromUtf16(entry.icon)));
    }
    m_dateFilters = new FilterItems(dates, m_dates, this);
}

BetDexMarketsViewModel::~BetDexMarketsViewModel() = default;

// The caller must keep the returned pointer for as long as it uses `browse`, which is a plain
// pointer into the same object. Holding it across a wait keeps the adapter alive even if the
// session moves to another one. When the cast fails, both results are null.
std::shared_ptr<IStock> BetDexMarketsViewModel::betDex(IBetDexBrowse*& browse) const
{
    std::shared_ptr<IStock> current = stock();
    browse = dynamic_cast<IBetDexBrowse*>(current.get());
    return browse ? current : nullptr;
}

// Applies the change to the shared settings record and saves at once, so changes that belong
// together, such as a sport and its cleared league, go into one call.
template <typename Change> void BetDexMarketsViewModel::remember(Change&& change)
{
    std::forward<Change>(change)(m_settings.settings());
    m_settings.save();
}

void BetDexMarketsViewModel::rememberShowSearch(bool shown)
{
    remember([shown](AppSettings& s) { s.betDexSearch = shown; });
}

void BetDexMarketsViewModel::startReload()
{
    vexlane::detach(reload(), u"Loading the markets"_s, logger());
}

QCoro::Task<void> BetDexMarketsViewModel::load()
{
    // The view model can be destroyed while the sports are being read, so `alive` is tested before
    // reload() is called on it. A failed sports read does not stop here: reload() still runs, and
    // without a chosen sport it empties the tree.
    const QPointer<BetDexMarketsViewModel> alive(this);
    QCoro::Task<void> sports = loadSports();
    co_await std::move(sports);
    if (!alive)
        co_return;
    QCoro::Task<void> root = reload();
    co_await std::move(root);
}

QCoro::Task<void> BetDexMarketsViewModel::loadSports()
{
    IBetDexBrowse* browse = nullptr;
    const std::shared_ptr<IStock> adapter = betDex(browse);
    if (!adapter)
        co_return;
    const QPointer<BetDexMarketsViewModel> alive(this);
    // Counts this load as running until the coroutine returns, whichever way it leaves.
    const LoadScope counted(*this);
    QList<BetDexSport> sports;
    try {
        QCoro::Task<QList<BetDexSport>> read = browse->getSportsAsync({});
        sports = co_await std::move(read);
    } catch (const std::exception& e) {
        if (alive)
            reportLoadError(e);
        co_return;
    } catch (...) {
        if (alive)
            reportLoadError(unknownError());
        co_return;
    }
    if (!alive)
        co_return;
    m_sports = std::move(sports);
    // An empty answer leaves the chosen sport and the existing menu as they were, and announces no
    // new menu.
    if (m_sports.isEmpty())
        co_return;

    const std::optional<QString>& saved = m_settings.settings().betDexSport;
    // The first sport is the fallback when no id is saved or the saved one is not listed. With ids
    // a, b, c, a saved c gives 2 and a saved x gives 0. The fallback is not written back, so the
    // saved id can match again in a later load.
    int chosen = 0;
    for (qsizetype i = 0; saved && i < m_sports.size(); ++i) {
        if (m_sports[i].id == *saved) {
            chosen = int(i);
            break;
        }
    }
    m_selectedSport = m_sports[chosen];
    QList<FilterItem*> entries;
    for (qsizetype i = 0; i < m_sports.size(); ++i) {
        const QString& name = m_sports[i].name;
        // The entry's value is the sport's index in m_sports, which pickSport() looks up again, so
        // the menu and the list must be built from the same answer.
        entries.append(new FilterItem([this](int index) { pickSport(index); },
                                      [this]() { startReload(); }, int(i), name,
                                      SportIcons::resolve(name)));
    }
    // The new menu is in place before the signal, so a reader that reacts to it gets the new
    // object, and the old one is still alive at that moment.
    FilterItems* old = std::exchange(m_sportFilters, new FilterItems(entries, chosen, this));
    Q_EMIT sportFiltersChanged();
    // The old menu may be the one whose entry is being picked right now.
    if (old)
        old->deleteLater();
}

void BetDexMarketsViewModel::pickSport(int index)
{
    if (index < 0 || index >= m_sports.size())
        return;
    m_selectedSport = m_sports[index];
    // A league id belongs to the sport it was listed under, so a new sport starts with all
    // leagues, both here and in the settings.
    m_selectedLeague.reset();
    const QString id = m_selectedSport->id;
    remember([&id](AppSettings& s) {
        s.betDexSport = id;
        s.betDexLeague.reset();
    });
}

// kAllLeagues is -1, so the "All" entry fails the range test and clears the league like any other
// index outside the list.
void BetDexMarketsViewModel::pickLeague(int index)
{
    if (index >= 0 && index < m_leagues.size())
        m_selectedLeague = m_leagues[index].id;
    else
        m_selectedLeague.reset();
    const std::optional<QString> league = m_selectedLeague;
    remember([&league](AppSettings& s) { s.betDexLeague = league; });
}

void BetDexMarketsViewModel::pickDates(int value)
{
    // `value` must be a number of BetDexDates, since it is neither checked here nor in reload().
    // The signal goes out on each pick, even from Today to Tomorrow, where liveOn stays false.
    m_dates = value;
    Q_EMIT liveOnChanged();
    remember([value](AppSettings& s) { s.betDexDates = value; });
}

QCoro::Task<void> BetDexMarketsViewModel::reload()
{
    IBetDexBrowse* browse = nullptr;
    const std::shared_ptr<IStock> adapter = betDex(browse);
    // Taken before the early return below, so that a call which only empties the tree also
    // outdates a load still under way; otherwise that load's answer would fill the tree again.
    const quint64 generation = beginRoot();
    if (!adapter || !m_selectedSport) {
        setRoots({});
        co_return;
    }
    const QPointer<BetDexMarketsViewModel> alive(this);
    const LoadScope counted(*this);
    // The old rows go before the request is sent, so events of the former filter are not on show
    // while the new ones load, nor after a failure.
    setRoots({});

    betdex::BetDexBrowse query;
    // The query copies the choices as they are now. A pick made during the wait does not alter it;
    // the reload that follows the pick sends its own.
    query.sportId = m_selectedSport->id;
    query.leagueId = m_selectedLeague;
    // A search of blanks only trims to nothing and leaves the query's search unset, the same as an
    // empty box.
    const QString search = searchText().trimmed();
    if (!search.isEmpty())
        query.search = search;
    query.dates = BetDexDates(m_dates);

    BetDexEventPage page;
    try {
        QCoro::Task<BetDexEventPage> read = browse->getEventsAsync(std::move(query), {});
        page = co_await std::move(read);
    } catch (const std::exception& e) {
        // A failure of a load that a newer one replaced is of no interest any more.
        if (alive && isNewestRoot(generation))
            reportRootError(e);
        co_return;
    } catch (...) {
        if (alive && isNewestRoot(generation))
            reportRootError(unknownError());
        co_return;
    }
    // Overlapping loads end in any order: only the newest one's answer is shown.
    if (!alive || !isNewestRoot(generation))
        co_return;

    m_leagues = page.leagues;
    // Settled before the two calls below, because both read m_selectedLeague: the menu to mark its
    // entry, the tree to decide whether events stand under league nodes.
    if (m_selectedLeague) {
        bool listed = false;
        for (const BetDexLeague& league : std::as_const(m_leagues))
            listed = listed || league.id == *m_selectedLeague;
        // The stored key stays: the league may come back with another filter.
        if (!listed)
            m_selectedLeague.reset();
    }
    buildLeagueFilters();
    setRoots(buildTree(page));
}

QCoro::Task<void> BetDexMarketsViewModel::refresh()
{
    IBetDexBrowse* browse = nullptr;
    const std::shared_ptr<IStock> adapter = betDex(browse);
    if (adapter)
        browse->resetCatalog();
    // With a sport chosen, its menu is kept and only the root is read again. Without one, reload()
    // alone would just empty the tree, so load() reads the sports first.
    if (m_selectedSport) {
        QCoro::Task<void> root = reload();
        co_await std::move(root);
    } else {
        QCoro::Task<void> all = load();
        co_await std::move(all);
    }
}

void BetDexMarketsViewModel::buildLeagueFilters()
{
    const QString icon =
        SportIcons::resolve(m_selectedSport ? std::optional(m_selectedSport->name) : std::nullopt);
    const auto pick = [this](int index) { pickLeague(index); };
    const auto after = [this]() { startReload(); };
    QList<FilterItem*> entries{new FilterItem(pick, after, kAllLeagues, u"All"_s, u"LayoutGrid"_s)};
    int selected = kAllLeagues;
    for (qsizetype i = 0; i < m_leagues.size(); ++i) {
        entries.append(new FilterItem(pick, after, int(i), m_leagues[i].name, icon));
        // The entry values are indexes into m_leagues, with -1 for "All". For leagues A, B, C and
        // a chosen B the values are -1, 0, 1, 2 and `selected` becomes 1. If an id is listed
        // twice, the first entry is the one marked.
        if (m_selectedLeague && m_leagues[i].id == *m_selectedLeague && selected == kAllLeagues)
            selected = int(i);
    }
    // The menu object is refilled rather than replaced because its property is CONSTANT: a binding
    // would not notice a new object.
    m_leagueFilters->fill(entries, selected);
    if (!m_hasLeagues) {
        m_hasLeagues = true;
        Q_EMIT hasLeaguesChanged();
    }
}

QList<MarketNode*> BetDexMarketsViewModel::buildTree(const BetDexEventPage& page)
{
    QList<MarketNode*> roots;
    // With one league chosen a league level would hold a single node, so the events become the
    // roots themselves.
    if (m_selectedLeague) {
        for (const BetDexEvent& event : page.events)
            roots.append(buildEvent(event));
        return roots;
    }

    // The hash serves only for lookup. The order of the leagues comes from page.leagues below, and
    // the events keep their page order within each list.
    QHash<QString, QList<BetDexEvent>> byLeague;
    for (const BetDexEvent& event : page.events) {
        if (event.leagueId)
            byLeague[*event.leagueId].append(event);
    }
    const std::optional<QString> icon =
        SportIcons::resolve(m_selectedSport ? std::optional(m_selectedSport->name) : std::nullopt);
    for (const BetDexLeague& league : page.leagues) {
        const auto found = byLeague.constFind(league.id);
        if (found == byLeague.constEnd() || found->isEmpty())
            continue;
        // Copied out of the local hash because the loader below keeps the events and runs after
        // this method has returned.
        const QList<BetDexEvent> events = *found;
        // One running event is enough to mark the league: of three events with one in play, the
        // node shows a count of 3 and inPlay true.
        bool inPlay = false;
        for (const BetDexEvent& event : events)
            inPlay = inPlay || event.inPlay;
        auto* node = new MarketNode(MarketNodeInit{.id = league.id,
                                                   .displayName = league.name,
                                                   .icon = icon,
                                                   .kind = MarketNodeKind::Type,
                                                   .inPlay = inPlay,
                                                   .count = qint32(events.size())});
        // The league's events are already here: no request and no load counted.
        const QPointer<BetDexMarketsViewModel> self(this);
        // The lambda is not a coroutine itself. It passes its captures by value to a static one,
        // whose frame holds its own copies, so a running load does not depend on the lambda
        // staying alive.
        node->setChildLoader([self, events]() -> QCoro::Task<QList<MarketNode*>> {
            return leagueEvents(self, events);
        });
        roots.append(node);
    }
    // Events without a league have no node to go under and follow the leagues as roots of their
    // own.
    for (const BetDexEvent& event : page.events) {
        if (!event.leagueId)
            roots.append(buildEvent(event));
    }
    return roots;
}

QCoro::Task<QList<MarketNode*>>
BetDexMarketsViewModel::leagueEvents(QPointer<BetDexMarketsViewModel> self,
                                     QList<BetDexEvent> events)
{
    QList<MarketNode*> nodes;
    if (!self)
        co_return nodes;
    for (const BetDexEvent& event : events)
        nodes.append(self->buildEvent(event));
    co_return nodes;
}

MarketNode* BetDexMarketsViewModel::buildEvent(const BetDexEvent& event)
{
    std::optional<QString> detail;
    // Only the text is converted to m_zone: a start at 18:30 UTC reads 20:30 in a zone two hours
    // ahead. The node's `start` keeps the value as it came. An event without a start time gets no
    // detail text.
    if (event.startAt)
        detail = formatDateTime(event.startAt->toTimeZone(m_zone), u"HH:mm");
    auto* node = new MarketNode(MarketNodeInit{.id = event.id,
                                               .displayName = event.name,
                                               .detail = detail,
                                               .kind = MarketNodeKind::Event,
                                               .inPlay = event.inPlay,
                                               .start = event.startAt});
    const QPointer<BetDexMarketsViewModel> self(this);
    // The node keeps this callback, so it captures a QPointer and does nothing once the view model
    // is gone.
    node->setOnError([self](const std::exception_ptr& error) {
        if (self)
            self->reportLoadError(error);
    });
    const QString id = event.id;
    node->setChildLoader(
        [self, id]() -> QCoro::Task<QList<MarketNode*>> { return withProgress(self, id); });
    return node;
}

QCoro::Task<QList<MarketNode*>>
BetDexMarketsViewModel::withProgress(QPointer<BetDexMarketsViewModel> self, QString eventId)
{
    if (!self)
        co_return QList<MarketNode*>();
    // The scope lives in this coroutine's frame, so it spans the whole of loadMarkets(), including
    // its failure paths.
    const LoadScope counted(*self);
    QCoro::Task<QList<MarketNode*>> markets = self->loadMarkets(std::move(eventId));
    co_return co_await std::move(markets);
}

QCoro::Task<QList<MarketNode*>> BetDexMarketsViewModel::loadMarkets(QString eventId)
{
    QList<MarketNode*> nodes;
    IBetDexBrowse* browse = nullptr;
    // The sections are read through the general IStock interface; the cast only makes sure that
    // the adapter is a BetDex one.
    const std::shared_ptr<IStock> adapter = betDex(browse);
    if (!adapter)
        co_return nodes;
    const QPointer<BetDexMarketsViewModel> alive(this);
    QList<StockMarketSection> sections;
    try {
        QCoro::Task<QList<StockMarketSection>> read =
            adapter->getSectionsAsync(std::move(eventId), {});
        sections = co_await std::move(read);
    } catch (const std::exception& e) {
        // The failure is reported here and an empty list returned, so the node's loader ends
        // normally instead of passing the exception on.
        if (alive)
            reportLoadError(e);
        co_return nodes;
    } catch (...) {
        if (alive)
            reportLoadError(unknownError());
        co_return nodes;
    }
    if (!alive)
        co_return nodes;

    QList<StockMarketPtr> learned;
    for (const StockMarketSection& section : sections) {
        for (const StockMarketRow& row : section.rows)
            learned.append(row.market);
    }
    // The markets of all sections are handed over in one call, before nodes that refer to them are
    // built.
    catalog().learn(learned);

    const auto marketNode = [this](const StockMarketSection& section, const StockMarketRow& row) {
        // A row without a title of its own takes its section's. A row without a market still gets
        // a node, with state and inPlay left at their initial values.
        MarketNodeInit init{.displayName = row.title.isEmpty() ? section.title : row.title,
                            .market = row.market,
                            .kind = MarketNodeKind::Market};
        if (row.market) {
            init.state = row.market->state;
            init.inPlay = row.market->inPlay;
        }
        auto* node = new MarketNode(std::move(init));
        bindFavourite(*node);
        return node;
    };
    // Groups are collected apart so that single markets come first. Sections of 1, 3 and 1 rows
    // give two market nodes followed by one group of 3; a section of any size other than one,
    // empty included, becomes a group.
    QList<MarketNode*> groups;
    for (const StockMarketSection& section : sections) {
        if (section.rows.size() == 1) {
            nodes.append(marketNode(section, section.rows.front()));
            continue;
        }
        auto* group = new MarketNode(MarketNodeInit{.displayName = section.title,
                                                    .kind = MarketNodeKind::Group,
                                                    .count = qint32(section.rows.size())});
        // The rows are already here, so the group gets its children directly and needs no loader.
        for (const StockMarketRow& row : section.rows)
            group->appendChild(marketNode(section, row));
        groups.append(group);
    }
    nodes.append(groups);
    co_return nodes;
}

// The type_identity argument carries no data; it only selects this overload by the view model's
// type. The session is captured by reference and asked at each call, so the view model follows a
// change of adapter, and `services` must outlive it.
std::unique_ptr<BetDexMarketsViewModel> makeViewModel(AppServices& services,
                                                      std::type_identity<BetDexMarketsViewModel>,
                                                      INotificationShow* toasts)
{
    StockSession& session = services.session();
    return std::make_unique<BetDexMarketsViewModel>(
        [&session]() { return session.current(); }, services.settings(), services.favourites(),
        services.marketOpener(), services.marketCatalog(),
        Logger(u"Vexlane.App.BetDexMarketsViewModel"_s), toasts);
}

} // namespace vexlane
