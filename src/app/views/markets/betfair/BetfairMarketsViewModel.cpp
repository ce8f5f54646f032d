/*
 * Feeds the Betfair market browser: a lazily loaded tree of sports, countries, events, races and
 * markets, the filter menus above it, search and live scores. A reload runs the sports, then the
 * root, then the groups and events of a chosen sport; deeper levels load when a row is opened.
 * List loads run through guardAsync(), which counts them for the busy state and reports failures.
 * Since the model, a node or the user's choice can change during an await, the code rechecks weak
 * pointers and generation numbers before it touches shared state.
 */
#include "app/views/markets/betfair/BetfairMarketsViewModel.h"

#include <algorithm>
#include <limits>

#include <QCollator>
#include <QLocale>

#include "app/localization/Loc.h"
#include "app/mvvm/RelayCommand.h"
#include "app/services/AppServices.h"
#include "app/services/IMarketOpener.h"
#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"
#include "app/views/markets/betfair/BetfairBrowseFilters.h"
#include "app/views/markets/betfair/BetfairLabels.h"
#include "app/views/markets/SportIcons.h"
#include "base/Error.h"
#include "base/OrderedMap.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "base/format/Format.h"
#include "betfair/stock/IBetfairBrowse.h"
#include "net/MaskedError.h"
#include "stock/IStock.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// Names compared as the program's culture does, ignoring case.
const QCollator& collator()
{
    // Built once on first use and shared by the sorting below. Names that differ only in case
    // compare equal, and the stable sorts then keep them in the order they arrived.
    static const QCollator instance = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return instance;
}

bool before(const QString& a, const QString& b)
{
    return collator().compare(a, b) < 0;
}

const QString kTennis = u"2"_s;
const QString kWin = u"WIN"_s;

// The two callbacks are shared by the whole menu: pick takes an entry's value and stores it,
// afterPick takes nothing and starts the load that the new choice needs.
QList<FilterItem*> entryItems(const QList<BetfairFilterEntry>& entries,
                              const std::function<void(int)>& pick,
                              const std::function<void()>& afterPick)
{
    QList<FilterItem*> items;
    for (const BetfairFilterEntry& e : entries)
        items.append(new FilterItem(pick, afterPick, e.value, e.name, e.icon, e.label));
    return items;
}

} // namespace

BetfairMarketsViewModel::BetfairMarketsViewModel(StockSession& session, ISettingManager& settings,
                                                 IMarketOpener& opener, Loc& loc, Clock& clock,
                                                 Logger logger, INotificationShow* toasts,
                                                 QObject* parent)
    : QObject(parent), m_session(session), m_settings(settings), m_opener(opener), m_loc(loc),
      m_clock(clock), m_logger(std::move(logger)), m_toasts(toasts),
      m_toastsObject(dynamic_cast<QObject*>(toasts)), m_toastsGuarded(!m_toastsObject.isNull()),
      m_scoreTimer(clock)
{
    // An empty root exists from the start, so isEmpty(), search and the score refresh can use
    // m_root without a null test.
    m_root = new BetfairNode(this);
    m_root->kind = BetfairNodeKind::Sport;
    m_rows = new TreeListModel(this);
    m_rows->setRoot(m_root);

    const AppSettings& stored = m_settings.settings();
    m_showSearch = stored.betfairSearch;

    const auto reload = [this] { start(loadSportsAsync(), u"sports"_s); };
    // Makes the pick callback for one settings field, named by a member pointer. The pointer is
    // copied into the inner closure, which outlives this constructor's locals.
    const auto storeIn = [this](qint32 AppSettings::*member) {
        return [this, member](int value) {
            BetfairBrowseFilters::remember(&m_settings, [&](AppSettings& s) { s.*member = value; });
        };
    };
    // The sport and group menus stay empty until their lists arrive. The other four have fixed
    // entries and are filled below with the stored choice, clamped because the settings can hold
    // any number.
    m_sportFilters = new FilterItems({}, 0, this);
    m_groupFilters = new FilterItems({}, 0, this);
    m_inPlayFilters = new FilterItems({}, 0, this);
    m_turnFilters = new FilterItems({}, 0, this);
    m_periodFilters = new FilterItems({}, 0, this);
    m_volumeFilters = new FilterItems({}, 0, this);
    m_inPlayFilters->fill(entryItems(BetfairBrowseFilters::inPlayItems(m_loc),
                                     storeIn(&AppSettings::betfairInPlay), reload),
                          BetfairBrowseFilters::clampTri(stored.betfairInPlay));
    m_turnFilters->fill(entryItems(BetfairBrowseFilters::turnItems(m_loc),
                                   storeIn(&AppSettings::betfairTurnInPlay), reload),
                        BetfairBrowseFilters::clampTri(stored.betfairTurnInPlay));
    m_periodFilters->fill(entryItems(BetfairBrowseFilters::periodItems(m_loc),
                                     storeIn(&AppSettings::betfairPeriod), reload),
                          BetfairBrowseFilters::clampPeriod(stored.betfairPeriod));
    // The volume is not part of the request, yet picking one reloads all the same, since the
    // threshold is applied while events are being loaded.
    m_volumeFilters->fill(entryItems(BetfairBrowseFilters::volumeItems(m_loc),
                                     storeIn(&AppSettings::betfairVolume), reload),
                          BetfairBrowseFilters::clampVolume(stored.betfairVolume));

    m_refreshCommand = new RelayCommand(reload, {}, this);
    // isBusy() also covers the opening of a market, so a change in the opener is passed on as a
    // change of this property.
    connect(&m_opener, &IMarketOpener::openingChanged, this,
            &BetfairMarketsViewModel::isBusyChanged);
}

BetfairMarketsViewModel::~BetfairMarketsViewModel() = default;

// ---- properties ----

bool BetfairMarketsViewModel::isEmpty() const
{
    // While a load runs the answer is false even without rows, which is why setIsLoading()
    // announces this property too.
    return !m_isLoading && m_root->childCount() == 0;
}

bool BetfairMarketsViewModel::isBusy() const
{
    return m_isLoading || m_opener.opening();
}

void BetfairMarketsViewModel::setShowSearch(bool showSearch)
{
    if (!setIfChanged(m_showSearch, showSearch))
        return;
    BetfairBrowseFilters::remember(&m_settings,
                                   [&](AppSettings& s) { s.betfairSearch = showSearch; });
    // Closing the search also clears its text; otherwise rows would stay hidden by a search that
    // is no longer on screen.
    if (!showSearch)
        setSearchText(QString());
    Q_EMIT showSearchChanged();
}

void BetfairMarketsViewModel::setSearchText(const QString& searchText)
{
    if (!setIfChanged(m_searchText, searchText))
        return;
    applySearch();
    Q_EMIT searchTextChanged();
}

void BetfairMarketsViewModel::setRoot(BetfairNode* root)
{
    BetfairNode* old = m_root;
    m_root = root;
    // The list model moves to the new root before the signals go out, so a handler that reads the
    // rows finds the new tree.
    m_rows->setRoot(m_root);
    Q_EMIT isEmptyChanged();
    Q_EMIT rootChanged();
    if (old)
        old->deleteLater(); // the page may still read it until it sees the new root
}

void BetfairMarketsViewModel::setIsLoading(bool isLoading)
{
    if (!setIfChanged(m_isLoading, isLoading))
        return;
    Q_EMIT isEmptyChanged();
    Q_EMIT isBusyChanged();
    Q_EMIT isLoadingChanged();
}

void BetfairMarketsViewModel::setHasGroups(bool hasGroups)
{
    if (!setIfChanged(m_hasGroups, hasGroups))
        return;
    Q_EMIT hasGroupsChanged();
}

// ---- attach, detach, open ----

void BetfairMarketsViewModel::attach()
{
    start(onAttachedAsync(), u"attach"_s);
}

void BetfairMarketsViewModel::detach()
{
    // The flag matters as well as the stop: the timer callback asks it before arming the next
    // round. Loads already running go on, and the tree is kept for the next attach().
    m_attached = false;
    m_scoreTimer.stop();
}

QCoro::Task<void> BetfairMarketsViewModel::onAttachedAsync()
{
    m_attached = true;
    startScoreTimer();
    // A page that comes back finds the tree as it left it; only a tree without rows is loaded
    // again.
    if (m_root->childCount() == 0) {
        QCoro::Task<void> load = loadSportsAsync();
        co_await std::move(load);
    }
}

void BetfairMarketsViewModel::startScoreTimer()
{
    // A round arms the next one from its own callback as long as the page is attached. It does not
    // wait for the refresh, so a slow reply can still be pending when the next round fires;
    // refreshScoresAsync() then returns at once.
    m_scoreTimer.start(kScoreIntervalMs, [this] {
        start(refreshScoresAsync(), u"scores"_s);
        if (m_attached)
            startScoreTimer();
    });
}

void BetfairMarketsViewModel::openMarket(BetfairNode* node)
{
    start(openMarketAsync(node), u"open"_s);
}

QCoro::Task<void> BetfairMarketsViewModel::openMarketAsync(BetfairNode* node)
{
    // Rows without a market record, such as sports and events, are ignored.
    if (!node || !node->market)
        co_return;
    // The reference points into the node, which a reload may delete. Everything needed is copied
    // before the await, and neither is used after it.
    const BetfairMarket& source = *node->market;
    auto market = std::make_shared<StockMarket>();
    market->id = source.id;
    market->name = source.name;
    market->eventId = source.eventId.value_or(QString());
    market->eventName = source.eventName.value_or(QString());
    market->startTime = source.startAt;
    market->state = StockMarketState::Open;
    // The live mark comes from the row: markets of an event take it over from their event, and
    // markets of a race are made with false.
    market->inPlay = node->isLive();
    QCoro::Task<bool> opening = m_opener.openAsync(market, true, toasts());
    co_await std::move(opening);
}

void BetfairMarketsViewModel::start(QCoro::Task<void> task, const QString& origin) const
{
    // The qualified name is needed: a plain detach would find this class's own member, which takes
    // no arguments.
    vexlane::detach(std::move(task), u"Betfair markets "_s + origin, m_logger);
}

// ---- the adapter ----

std::shared_ptr<IStock> BetfairMarketsViewModel::betfair(IBetfairBrowse*& browse) const
{
    std::shared_ptr<IStock> stock = m_session.current();
    // browse points into the object that the returned pointer owns, so a caller must keep the
    // returned pointer for as long as it uses browse. Without a current stock, or with one that
    // does not offer Betfair browsing, both come back null.
    browse = dynamic_cast<IBetfairBrowse*>(stock.get());
    if (!browse)
        return nullptr;
    return stock;
}

std::optional<QString> BetfairMarketsViewModel::currency() const
{
    IBetfairBrowse* browse = nullptr;
    const std::shared_ptr<IStock> stock = betfair(browse);
    return stock ? browse->currency() : std::nullopt;
}

BetfairBrowse BetfairMarketsViewModel::browse() const
{
    return BetfairBrowseFilters::browse(m_inPlayFilters->value(), m_turnFilters->value(),
                                        m_periodFilters->value(), m_clock.utcNow());
}

INotificationShow* BetfairMarketsViewModel::toasts() const
{
    // A toast host that is a QObject is watched and given up once it is destroyed. One that is not
    // a QObject cannot be watched and is returned as it was passed in, so it has to outlive this
    // model.
    return m_toastsGuarded && m_toastsObject.isNull() ? nullptr : m_toasts;
}

QString BetfairMarketsViewModel::loadingText() const
{
    return m_loc.t(u"Common_Loading"_s);
}

// ---- guard ----

QCoro::Task<bool> BetfairMarketsViewModel::guardAsync(QString label,
                                                      std::function<QCoro::Task<void>()> action)
{
    const QPointer<BetfairMarketsViewModel> alive(this);
    // Loads overlap and nest, so a counter rather than a flag decides when loading ends: the
    // events load of a racing country holds it at 1, the race load inside raises it to 2, and the
    // state clears when both are done.
    ++m_loadCount;
    setIsLoading(true);
    bool ok = true;
    std::optional<MaskedError> failure;
    try {
        // Started inside the try, so an exception thrown by the step, at its start or after one of
        // its awaits, ends up in the handler below.
        QCoro::Task<void> work = action();
        co_await std::move(work);
    } catch (const std::exception& e) {
        ok = false;
        // Only recorded here; the log and the toast wait until the model is known to be alive,
        // since both use its members.
        failure.emplace(e);
    }
    if (!alive)
        co_return false;
    if (failure) {
        m_logger.error(*failure, u"Betfair failed to load {0}", label);
        if (INotificationShow* host = toasts())
            host->show(NotificationType::Error, label, failure->message());
    }
    if (--m_loadCount <= 0) {
        m_loadCount = 0;
        setIsLoading(false);
    }
    co_return ok;
}

// ---- sports and the root ----

QCoro::Task<void> BetfairMarketsViewModel::loadSportsAsync()
{
    IBetfairBrowse* adapter = nullptr;
    std::shared_ptr<IStock> stock = betfair(adapter);
    if (!stock)
        co_return;
    const QPointer<BetfairMarketsViewModel> alive(this);
    const BetfairBrowse filter = browse();
    // A reload takes a new number. If the filter changes twice in a row, the reply to the first
    // finds its number outdated and touches neither the menu nor the tree.
    const quint64 generation = ++m_sportsGeneration;
    QCoro::Task<bool> guarded = guardAsync(u"sports"_s, [this, stock, filter, generation] {
        return sportsStepAsync(stock, filter, generation);
    });
    const bool ok = co_await std::move(guarded);
    if (!alive)
        co_return;
    // After a failed read the previous sports, menu and tree stay in place.
    if (ok && generation == m_sportsGeneration) {
        QCoro::Task<void> root = loadRootAsync();
        co_await std::move(root);
        if (!alive)
            co_return;
    }
    Q_EMIT isEmptyChanged();
}

QCoro::Task<void> BetfairMarketsViewModel::sportsStepAsync(std::shared_ptr<IStock> stock,
                                                           BetfairBrowse filter, quint64 generation)
{
    const QPointer<BetfairMarketsViewModel> alive(this);
    auto* adapter = dynamic_cast<IBetfairBrowse*>(stock.get());
    QCoro::Task<QList<BetfairSport>> read = adapter->getSportsAsync(filter);
    QList<BetfairSport> sports = co_await std::move(read);
    if (!alive || generation != m_sportsGeneration)
        co_return; // a newer sports load owns the menu
    m_sports = std::move(sports);
    buildSportMenu();
}

void BetfairMarketsViewModel::buildSportMenu()
{
    const auto pick = [this](int value) {
        // A group belongs to the sport it was picked under, so a new sport starts without one.
        m_selectedGroup.reset();
        BetfairBrowseFilters::remember(&m_settings, [&](AppSettings& s) {
            // 0 means all sports and is stored as no sport at all.
            s.betfairSport = value == 0 ? std::nullopt : std::optional(QString::number(value));
        });
    };
    const auto follow = [this] { start(loadRootAsync(), u"root"_s); };
    QList<FilterItem*> items;
    const QString all = m_loc.t(u"Markets_AllSports"_s);
    items.append(new FilterItem(pick, follow, 0, all, u"LayoutGrid"_s, all));
    int selected = 0;
    // The stored sport is selected only if the new list has it, else the menu falls back to all
    // sports. The setting is not rewritten here, so the sport can be found again when a later list
    // brings it back.
    const std::optional<QString>& saved = m_settings.settings().betfairSport;
    for (const BetfairSport& sport : std::as_const(m_sports)) {
        const std::optional<qint32> id = tryParseInt32(sport.id);
        if (saved && sport.id == *saved && selected == 0 && id)
            selected = *id;
        // Menu values are integers, so a sport whose id is not a whole number gets no entry. It
        // still appears as a row under all sports.
        if (!id)
            continue;
        items.append(new FilterItem(pick, follow, *id, sport.name, SportIcons::resolve(sport.name),
                                    sport.name));
    }
    m_sportFilters->fill(items, selected);
}

QCoro::Task<void> BetfairMarketsViewModel::loadRootAsync()
{
    const QPointer<BetfairMarketsViewModel> alive(this);
    // Marks this as the latest root load. loadGroupsAsync() and its step compare against it, so a
    // slower load for an earlier sport choice cannot fill the menu or the tree.
    const quint64 generation = ++m_rootGeneration;
    // The menu's number is compared as text with the sport ids. The value 0 matches no sport, as
    // long as none has the id "0", and so leads to the list of all sports.
    const QString chosen = QString::number(m_sportFilters->value());
    m_currentSport.reset();
    for (const BetfairSport& sport : std::as_const(m_sports)) {
        if (sport.id == chosen) {
            m_currentSport = sport;
            break;
        }
    }
    if (!m_currentSport) {
        m_selectedGroup.reset();
        m_groups.clear();
        fillGroupMenu(std::nullopt);
        setHasGroups(false);
        auto* root = new BetfairNode(this);
        root->kind = BetfairNodeKind::Sport;
        for (const BetfairSport& sport : std::as_const(m_sports))
            root->appendChild(sportNode(sport));
        setRoot(root);
        applySearch();
        Q_EMIT isEmptyChanged();
        co_return;
    }
    // Groups come first because they settle whether the group chosen before still exists; the
    // events are then read for that group.
    QCoro::Task<void> groups = loadGroupsAsync(*m_currentSport, generation);
    co_await std::move(groups);
    if (!alive || generation != m_rootGeneration)
        co_return; // a newer choice owns the tree
    QCoro::Task<void> events = loadSportRootAsync();
    co_await std::move(events);
}

BetfairNode* BetfairMarketsViewModel::sportNode(const BetfairSport& sport)
{
    auto* node = new BetfairNode();
    node->kind = BetfairNodeKind::Sport;
    node->name = sport.name;
    node->id = sport.id;
    node->sportId = sport.id;
    node->artPath = BetfairLabels::art(sport.id, sport.name);
    node->icon = SportIcons::resolve(sport.name);
    node->opened = [this](BetfairNode* n) { onOpened(*n); };
    node->expect(loadingText());
    return node;
}

QCoro::Task<void> BetfairMarketsViewModel::loadGroupsAsync(BetfairSport sport, quint64 generation)
{
    IBetfairBrowse* adapter = nullptr;
    std::shared_ptr<IStock> stock = betfair(adapter);
    if (!stock)
        co_return;
    const QPointer<BetfairMarketsViewModel> alive(this);
    const BetfairBrowse filter = browse();
    // Only the id is kept: the new list may bring the group back at another position, or not at
    // all.
    const std::optional<QString> remembered =
        m_selectedGroup ? std::optional(m_selectedGroup->id) : std::nullopt;
    // The step writes this through a reference. This coroutine stays suspended until the guard has
    // finished, so the reference holds for the step's whole run.
    bool current = true;
    QCoro::Task<bool> guarded =
        guardAsync(sport.name, [this, stock, sport, filter, generation, &current] {
            return groupsStepAsync(stock, sport, filter, generation, current);
        });
    const bool ok = co_await std::move(guarded);
    if (!alive || !current || generation != m_rootGeneration)
        co_return;
    // After a failure m_groups would still hold the groups of an earlier load, so they are dropped
    // and the menu keeps just its entry for all.
    if (!ok)
        m_groups.clear();
    m_selectedGroup.reset();
    int position = 0;
    // Position 0 is the entry for all groups, so the group at index i sits at i + 1: a remembered
    // group found at index 2 selects entry 3. With nothing remembered the loop does not run.
    for (qsizetype i = 0; remembered && i < m_groups.size(); ++i) {
        if (m_groups[i].id == *remembered) {
            m_selectedGroup = m_groups[i];
            position = int(i) + 1;
            break;
        }
    }
    // Filling the menu selects entry 0, so the real position has to be set afterwards.
    fillGroupMenu(sport);
    m_groupFilters->set(position);
    setHasGroups(!m_groups.isEmpty());
}

QCoro::Task<void> BetfairMarketsViewModel::groupsStepAsync(std::shared_ptr<IStock> stock,
                                                           BetfairSport sport, BetfairBrowse filter,
                                                           quint64 generation, bool& current)
{
    const QPointer<BetfairMarketsViewModel> alive(this);
    auto* adapter = dynamic_cast<IBetfairBrowse*>(stock.get());
    QCoro::Task<QList<BetfairGroup>> read = adapter->getGroupsAsync(sport.id, filter);
    QList<BetfairGroup> groups = co_await std::move(read);
    if (!alive || generation != m_rootGeneration) {
        current = false;
        co_return;
    }
    // A country group has its code as id. The name is replaced before the sort, so that the menu
    // is ordered by the names it shows.
    for (BetfairGroup& group : groups) {
        if (group.isCountry)
            group.name = BetfairLabels::countryName(group.id);
    }
    std::stable_sort(
        groups.begin(), groups.end(),
        [](const BetfairGroup& a, const BetfairGroup& b) { return before(a.name, b.name); });
    m_groups = std::move(groups);
}

void BetfairMarketsViewModel::fillGroupMenu(const std::optional<BetfairSport>& sport)
{
    const auto pick = [this](int value) { pickGroup(value); };
    const auto follow = [this] { start(loadSportRootAsync(), u"groups"_s); };
    const bool racing = sport && BetfairSportIds::isRacing(sport->id);
    const QString all = m_loc.t(racing ? u"Markets_AllCountries"_s : u"Markets_AllCompetitions"_s);
    QList<FilterItem*> items;
    items.append(new FilterItem(pick, follow, 0, all, u"LayoutGrid"_s, all));
    if (sport) {
        // Values are positions counted from 1, which pickGroup() maps back into m_groups. The menu
        // must therefore be refilled whenever m_groups changes.
        int position = 0;
        for (const BetfairGroup& group : std::as_const(m_groups)) {
            items.append(new FilterItem(pick, follow, ++position, group.name,
                                        group.isCountry ? u"Flag"_s : u"Trophy"_s, group.name));
        }
    }
    m_groupFilters->fill(items, 0);
}

void BetfairMarketsViewModel::pickGroup(int value)
{
    // Position 3 picks index 2. A position beyond the list, as an outdated menu could send, counts
    // as all groups.
    if (value > 0 && value <= m_groups.size())
        m_selectedGroup = m_groups[value - 1];
    else
        m_selectedGroup.reset();
}

QCoro::Task<void> BetfairMarketsViewModel::loadSportRootAsync()
{
    if (!m_currentSport)
        co_return;
    // Not a new sport choice: a sport load still waiting for its groups goes on, so a group
    // picked from the previous sport's menu meanwhile cannot keep that menu in place.
    const QPointer<BetfairMarketsViewModel> alive(this);
    auto* root = new BetfairNode(this);
    root->kind = BetfairNodeKind::Sport;
    // loadEventsAsync() takes the sport id, and the label for its messages, from the node, so both
    // must be set before the call.
    root->name = m_currentSport->name;
    root->id = m_currentSport->id;
    root->sportId = m_currentSport->id;
    // The empty root goes up at once and the events follow later. This also ends an events load
    // still running for the old root: its weak pointer turns null once that root is deleted, and
    // the step stops there.
    setRoot(root);
    QCoro::Task<void> events = loadEventsAsync(QPointer<BetfairNode>(root), m_selectedGroup);
    co_await std::move(events);
    if (!alive)
        co_return;
    Q_EMIT isEmptyChanged();
}

// ---- lazily loaded children ----

void BetfairMarketsViewModel::onOpened(BetfairNode& node)
{
    if (node.loaded)
        return;
    // Set before the load starts, so closing and reopening the row meanwhile does not start a
    // second one. A failed load sets it back to false.
    node.loaded = true;
    const QPointer<BetfairNode> target(&node);
    switch (node.kind) {
    case BetfairNodeKind::Sport:
        // Sport rows that can be opened stand under the list of all sports, where no group is
        // chosen.
        start(loadEventsAsync(target, std::nullopt), u"events"_s);
        break;
    case BetfairNodeKind::Country:
        start(loadRacesAsync(target), u"races"_s);
        break;
    case BetfairNodeKind::Event:
        start(loadMarketsAsync(target), u"markets"_s);
        break;
    default:
        break;
    }
}

QCoro::Task<void> BetfairMarketsViewModel::loadEventsAsync(QPointer<BetfairNode> node,
                                                           std::optional<BetfairGroup> group)
{
    IBetfairBrowse* adapter = nullptr;
    std::shared_ptr<IStock> stock = betfair(adapter);
    if (!stock || !node || !node->sportId)
        co_return;
    const QPointer<BetfairMarketsViewModel> alive(this);
    const BetfairBrowse filter = browse();
    QCoro::Task<bool> guarded = guardAsync(node->name, [this, stock, node, group, filter] {
        return eventsStepAsync(stock, node, group, filter);
    });
    const bool ok = co_await std::move(guarded);
    if (!alive)
        co_return;
    if (node) {
        if (ok) {
            // The step has just read which events are in play, so their scores are fetched now and
            // not only at the next timer round.
            start(refreshScoresAsync(), u"scores"_s);
        } else {
            // With the row folded up and loaded back at false, opening it again repeats the load.
            node->loaded = false;
            node->setIsExpanded(false);
        }
    }
    // New rows have not been tested against the search text yet, so the filter runs over the whole
    // tree again.
    applySearch();
}

QCoro::Task<void> BetfairMarketsViewModel::eventsStepAsync(std::shared_ptr<IStock> stock,
                                                           QPointer<BetfairNode> node,
                                                           std::optional<BetfairGroup> group,
                                                           BetfairBrowse filter)
{
    const QPointer<BetfairMarketsViewModel> alive(this);
    auto* adapter = dynamic_cast<IBetfairBrowse*>(stock.get());
    const QString sportId = *node->sportId;
    QCoro::Task<QList<BetfairEvent>> read = adapter->getEventsAsync(sportId, filter, group);
    QList<BetfairEvent> events = co_await std::move(read);
    if (!alive || !node)
        co_return;
    // Old children go only once the reply is there, so a failed read leaves them in place.
    node->clearChildren();
    const bool racing = BetfairSportIds::isRacing(sportId);

    if (racing && group) {
        // The chosen country's races stand on the top level, loaded as that country's races:
        // a failure there is reported under the country's name and leaves this list empty.
        QCoro::Task<bool> races = guardAsync(group->name, [this, stock, node, events, filter] {
            return racesStepAsync(stock, node, events, filter);
        });
        // The inner guard has already dealt with a failure, so its result is not used: this step
        // ends normally and the outer load counts as successful.
        co_await std::move(races);
        co_return;
    }

    if (racing) {
        struct Country {
            QString code;
            QString name;
            QList<BetfairEvent> events;
        };
        QList<Country> countries;
        // Maps a code to an index in countries, not to a pointer, because appending can move the
        // list's elements. Events from GB, IE and GB give GB with two events and IE with one.
        QHash<QString, qsizetype> byCode;
        for (const BetfairEvent& event : std::as_const(events)) {
            // Without a code there is no country row to put the event under, so it is left out.
            if (!event.countryCode || event.countryCode->isEmpty())
                continue;
            const QString& code = *event.countryCode;
            auto found = byCode.constFind(code);
            if (found == byCode.constEnd()) {
                found = byCode.insert(code, countries.size());
                countries.append({code, BetfairLabels::countryName(code), {}});
            }
            countries[*found].events.append(event);
        }
        std::stable_sort(countries.begin(), countries.end(),
                         [](const Country& a, const Country& b) { return before(a.name, b.name); });
        for (const Country& c : std::as_const(countries)) {
            auto* country = new BetfairNode();
            country->kind = BetfairNodeKind::Country;
            country->name = c.name;
            country->id = c.code;
            country->sportId = sportId;
            country->flagPath = BetfairLabels::flag(c.code);
            // The events travel with the row, so opening it has to read only their markets.
            country->events = c.events;
            country->opened = [this](BetfairNode* n) { onOpened(*n); };
            country->expect(loadingText());
            node->appendChild(country);
        }
        co_return;
    }

    // The test is case-sensitive and looks anywhere in the name: "Set 1" is dropped, "Sunset"
    // stays.
    if (sportId == kTennis) {
        // Set-betting events repeat their match; they are left out of the tennis list.
        events.removeIf([](const BetfairEvent& e) { return e.name.contains(u"Set"_s); });
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const BetfairEvent& a, const BetfairEvent& b) {
                         // Equal dates and two missing dates fall through to the name, so undated
                         // events are ordered by name among themselves and the comparison stays
                         // consistent for the sort.
                         if (a.openDate != b.openDate) {
                             if (!a.openDate || !b.openDate)
                                 return bool(a.openDate); // undated events come last
                             if (*a.openDate != *b.openDate)
                                 return *a.openDate < *b.openDate;
                         }
                         return before(a.name, b.name);
                     });
    // Weak pointers, because the rows are already in the tree and can be deleted while the volumes
    // are being read.
    QList<QPointer<BetfairNode>> eventNodes;
    const QDateTime now = m_clock.utcNow();
    for (const BetfairEvent& event : std::as_const(events)) {
        auto* child = new BetfairNode();
        child->kind = BetfairNodeKind::Event;
        child->name = event.name;
        child->id = event.id;
        child->sportId = sportId;
        child->detail = BetfairLabels::when(event.openDate, now);
        child->startAt = event.openDate;
        child->opened = [this](BetfairNode* n) { onOpened(*n); };
        child->expect(loadingText());
        node->appendChild(child);
        eventNodes.append(child);
    }
    QCoro::Task<void> volumes = countVolumeAsync(stock, node, eventNodes, filter);
    co_await std::move(volumes);
}

// Works in two reads: the main market of an event gives a matched amount and a market id, then the
// states of those markets give the live mark and a newer reading of the amount. It runs inside the
// guard of the events load, so an error here fails that load as a whole, even though the rows are
// already there.
QCoro::Task<void> BetfairMarketsViewModel::countVolumeAsync(std::shared_ptr<IStock> stock,
                                                            QPointer<BetfairNode> parent,
                                                            QList<QPointer<BetfairNode>> events,
                                                            BetfairBrowse filter)
{
    if (events.isEmpty() || !parent || !parent->sportId)
        co_return;
    const QPointer<BetfairMarketsViewModel> alive(this);
    auto* adapter = dynamic_cast<IBetfairBrowse*>(stock.get());
    QStringList ids;
    for (const QPointer<BetfairNode>& node : std::as_const(events))
        ids.append(node ? node->id.value_or(QString()) : QString());
    QCoro::Task<OrderedMap<QString, BetfairMarket>> readMains =
        adapter->getMainMarketsAsync(*parent->sportId, ids, filter);
    const OrderedMap<QString, BetfairMarket> mains = co_await std::move(readMains);
    if (!alive)
        co_return;
    // The first answer is keyed by event, while the states come back by market id, so this lookup
    // leads from a market to its row.
    OrderedMap<QString, QPointer<BetfairNode>> byMarket;
    for (const QPointer<BetfairNode>& node : std::as_const(events)) {
        if (!node || !node->id)
            continue;
        const BetfairMarket* main = mains.find(*node->id);
        if (!main)
            continue;
        setVolume(*node, main->matched);
        byMarket.insert(main->id, node);
    }
    // Reaching the threshold is enough: with 1000 chosen, 1000 stays and 999 goes. The test uses
    // the amount of the first read; the one from the states changes the text but no longer decides
    // whether the row stays.
    const int threshold = m_volumeFilters->value();
    if (threshold > 0 && parent) {
        const Decimal least(threshold);
        for (const QPointer<BetfairNode>& node : std::as_const(events)) {
            // The index is looked up anew for each row, because a removal shifts the rows behind
            // it.
            const qsizetype at = node ? parent->childNodes().indexOf(node.data()) : -1;
            if (at >= 0 && node->volume < least)
                parent->removeChildAt(int(at));
        }
    }
    QStringList marketIds;
    for (const auto& [id, node] : byMarket)
        marketIds.append(id);
    QCoro::Task<QList<BetfairMarketState>> readStates = adapter->getMarketStatesAsync(marketIds);
    const QList<BetfairMarketState> states = co_await std::move(readStates);
    if (!alive)
        co_return;
    for (const BetfairMarketState& state : states) {
        const QPointer<BetfairNode>* node = byMarket.find(state.marketId);
        // A row removed by the threshold may be gone by now, although its market id was still part
        // of the request.
        if (!node || !*node)
            continue;
        (*node)->setIsLive(state.inPlay);
        setVolume(**node, state.matched);
    }
}

QCoro::Task<void> BetfairMarketsViewModel::loadRacesAsync(QPointer<BetfairNode> node)
{
    return loadChildrenAsync(std::move(node), &BetfairMarketsViewModel::countryRacesStepAsync);
}

QCoro::Task<void> BetfairMarketsViewModel::countryRacesStepAsync(std::shared_ptr<IStock> stock,
                                                                 QPointer<BetfairNode> node,
                                                                 BetfairBrowse filter)
{
    // Copied out first, because node is moved from in the call below and the order in which
    // arguments are evaluated is not fixed.
    const QList<BetfairEvent> events = node->events;
    return racesStepAsync(std::move(stock), std::move(node), events, std::move(filter));
}

// The common frame for opening country and event rows: step is the member function that fills the
// node, and this wrapper adds the adapter lookup, the current filter, the guard and the reset
// after a failure.
QCoro::Task<void> BetfairMarketsViewModel::loadChildrenAsync(QPointer<BetfairNode> node, Step step)
{
    IBetfairBrowse* adapter = nullptr;
    std::shared_ptr<IStock> stock = betfair(adapter);
    if (!stock || !node)
        co_return;
    const QPointer<BetfairMarketsViewModel> alive(this);
    const BetfairBrowse filter = browse();
    QCoro::Task<bool> guarded = guardAsync(node->name, [this, stock, node, filter, step] {
        return (this->*step)(stock, node, filter);
    });
    const bool ok = co_await std::move(guarded);
    if (!alive)
        co_return;
    if (node && !ok) {
        node->loaded = false;
        node->setIsExpanded(false);
    }
    applySearch();
}

QCoro::Task<void> BetfairMarketsViewModel::racesStepAsync(std::shared_ptr<IStock> stock,
                                                          QPointer<BetfairNode> node,
                                                          QList<BetfairEvent> events,
                                                          BetfairBrowse filter)
{
    const QPointer<BetfairMarketsViewModel> alive(this);
    auto* adapter = dynamic_cast<IBetfairBrowse*>(stock.get());
    // All events are asked for in one request; the markets come back as one flat list and are
    // sorted into races below.
    QStringList ids;
    for (const BetfairEvent& event : std::as_const(events))
        ids.append(event.id);
    QCoro::Task<QList<BetfairMarket>> read = adapter->getEventMarketsAsync(ids, filter);
    const QList<BetfairMarket> markets = co_await std::move(read);
    if (!alive || !node)
        co_return;
    node->clearChildren();

    // One race per meeting and start time: two venues racing at the same minute stay apart.
    struct Race {
        std::optional<QString> eventId;
        std::optional<QDateTime> start;
        QList<BetfairMarket> markets;
    };
    QList<Race> races;
    for (const BetfairMarket& market : markets) {
        auto found = std::find_if(races.begin(), races.end(), [&](const Race& r) {
            return r.eventId == market.eventId && r.start == market.startAt;
        });
        if (found == races.end()) {
            races.append({market.eventId, market.startAt, {}});
            found = races.end() - 1;
        }
        found->markets.append(market);
    }
    std::stable_sort(races.begin(), races.end(), [](const Race& a, const Race& b) {
        // Races without a start go last; two of them compare equal and keep their order.
        if (!a.start || !b.start)
            return a.start.has_value() && !b.start.has_value();
        return *a.start < *b.start;
    });
    const QDateTime now = m_clock.utcNow();
    for (Race& race : races) {
        const auto win = std::find_if(race.markets.cbegin(), race.markets.cend(),
                                      [](const BetfairMarket& m) { return m.marketType == kWin; });
        // The win market names the race, and without one the first market does. front() is valid
        // because a race is created only together with its first market.
        const BetfairMarket& naming = win != race.markets.cend() ? *win : race.markets.front();
        auto* child = new BetfairNode();
        child->kind = BetfairNodeKind::Race;
        // naming refers into race.markets, so the name and the id have to be read before the sort
        // below moves the elements.
        child->name = naming.venue && !naming.venue->isEmpty() ? *naming.venue + u' ' + naming.name
                                                               : naming.name;
        child->id = naming.eventId;
        child->detail = BetfairLabels::when(race.start, now);
        child->startAt = race.start;
        // Its markets are attached right here, so opening the row must not start a load.
        child->loaded = true;
        std::stable_sort(
            race.markets.begin(), race.markets.end(),
            [](const BetfairMarket& a, const BetfairMarket& b) { return before(a.name, b.name); });
        for (const BetfairMarket& market : std::as_const(race.markets))
            child->appendChild(marketNode(market, false));
        node->appendChild(child);
    }
}

QCoro::Task<void> BetfairMarketsViewModel::loadMarketsAsync(QPointer<BetfairNode> node)
{
    // marketsStepAsync() reads the id without a test of its own and relies on this one.
    if (!node || !node->id)
        co_return;
    QCoro::Task<void> load =
        loadChildrenAsync(std::move(node), &BetfairMarketsViewModel::marketsStepAsync);
    co_await std::move(load);
}

QCoro::Task<void> BetfairMarketsViewModel::marketsStepAsync(std::shared_ptr<IStock> stock,
                                                            QPointer<BetfairNode> node,
                                                            BetfairBrowse filter)
{
    const QPointer<BetfairMarketsViewModel> alive(this);
    auto* adapter = dynamic_cast<IBetfairBrowse*>(stock.get());
    const QStringList ids{*node->id};
    QCoro::Task<QList<BetfairMarket>> read = adapter->getEventMarketsAsync(ids, filter);
    QList<BetfairMarket> markets = co_await std::move(read);
    if (!alive || !node)
        co_return;
    node->clearChildren();
    std::stable_sort(
        markets.begin(), markets.end(),
        [](const BetfairMarket& a, const BetfairMarket& b) { return before(a.name, b.name); });
    // Read after the reply has come, so the market rows take over the mark the event has by then.
    const bool live = node->isLive();
    for (const BetfairMarket& market : std::as_const(markets))
        node->appendChild(marketNode(market, live));
}

BetfairNode* BetfairMarketsViewModel::marketNode(const BetfairMarket& market, bool live)
{
    auto* node = new BetfairNode();
    node->kind = BetfairNodeKind::Market;
    node->name = market.name;
    node->id = market.id;
    node->market = market;
    node->startAt = market.startAt;
    node->setIsLive(live);
    node->loaded = true;
    setVolume(*node, market.matched);
    return node;
}

void BetfairMarketsViewModel::setVolume(BetfairNode& node, const Decimal& amount)
{
    // The number is kept even when no text is shown, because the volume threshold compares against
    // it. A zero amount shows nothing rather than "0".
    node.volume = amount;
    node.setVolumeText(amount > Decimal() ? std::optional(BetfairLabels::money(amount, currency()))
                                          : std::nullopt);
}

// ---- live scores ----

QList<BetfairNode*> BetfairMarketsViewModel::eventNodes() const
{
    QList<BetfairNode*> list;
    const auto keep = [&](BetfairNode* node) {
        if (node->kind == BetfairNodeKind::Event)
            list.append(node);
    };
    // The tree has two shapes: under a chosen sport the events stand directly below the root,
    // under all sports they are one level deeper. Folded sports are skipped, so no scores are
    // requested for them.
    for (BetfairNode* child : m_root->nodes()) {
        if (child->kind != BetfairNodeKind::Sport) {
            keep(child);
        } else if (child->isExpanded()) {
            for (BetfairNode* grandChild : child->nodes())
                keep(grandChild);
        }
    }
    return list;
}

QCoro::Task<void> BetfairMarketsViewModel::refreshScoresAsync()
{
    // Both the timer and finished event loads come here. While one request is out, further calls
    // are dropped, not queued.
    if (m_refreshing)
        co_return;
    IBetfairBrowse* adapter = nullptr;
    std::shared_ptr<IStock> stock = betfair(adapter);
    if (!stock)
        co_return;
    OrderedMap<QString, QPointer<BetfairNode>> live;
    for (BetfairNode* node : eventNodes()) {
        // Only events in play are asked for, and if an id appears on two rows the first one gets
        // the score.
        if (node->isLive() && node->id && !live.contains(*node->id))
            live.insert(*node->id, QPointer<BetfairNode>(node));
    }
    if (live.isEmpty())
        co_return;
    const QPointer<BetfairMarketsViewModel> alive(this);
    // Raised only after the early returns above, since none of them would lower it again.
    m_refreshing = true;
    QStringList ids;
    for (const auto& [id, node] : live)
        ids.append(id);
    try {
        QCoro::Task<QList<StockGameUpdate>> read = adapter->getGamesAsync(ids);
        const QList<StockGameUpdate> games = co_await std::move(read);
        if (!alive)
            co_return;
        // Updates are matched by id and not by position, so a game missing from the reply leaves
        // its row as it was, and an unknown one is passed over.
        for (const StockGameUpdate& game : games) {
            const QPointer<BetfairNode>* node = live.find(game.gameId);
            if (node && *node)
                BetfairLabels::showGame(**node, game);
        }
    } catch (const std::exception& e) {
        // A failure is only logged, without a toast or a change of the busy state; the rows keep
        // their last score until a later round succeeds.
        if (alive)
            m_logger.warn(MaskedError(e), u"Betfair live scores failed");
    }
    if (alive)
        m_refreshing = false;
}

// ---- search ----

void BetfairMarketsViewModel::applySearch()
{
    const TreeListModel::Batch batch(*m_rows);
    const QString text = m_searchText.trimmed();
    for (BetfairNode* child : m_root->nodes())
        show(*child, text);
}

// Decides visibility from the leaves up and tells the parent whether something here matches.
// Searching for "odds" keeps an event whose loaded child "Match Odds" matches, while its child
// "Correct Score" is hidden. Children that have not been loaded yet cannot be found.
bool BetfairMarketsViewModel::show(BetfairNode& node, const QString& text)
{
    const bool match = text.isEmpty() || node.name.contains(text, Qt::CaseInsensitive);
    bool childMatch = false;
    // A matching row passes an empty text down, which shows its whole subtree. show() stands
    // before the || so that it runs for each child; the other way round, siblings after the first
    // match would keep their old visibility.
    for (BetfairNode* child : node.nodes())
        childMatch = show(*child, match ? QString() : text) || childMatch;
    // Being a placeholder makes the row visible but is not returned as a match, so it does not by
    // itself keep its parent on screen.
    node.setIsShown(match || childMatch || node.kind == BetfairNodeKind::Placeholder);
    return match || childMatch;
}

// The type_identity argument carries no data and only selects this overload by the view model's
// type. The result keeps references to the services, so they must outlive it.
std::unique_ptr<BetfairMarketsViewModel> makeViewModel(AppServices& services,
                                                       std::type_identity<BetfairMarketsViewModel>,
                                                       INotificationShow* toasts)
{
    return std::make_unique<BetfairMarketsViewModel>(
        services.session(), services.settings(), services.marketOpener(), services.loc(),
        Clock::system(), Logger(u"Vexlane.App.BetfairMarketsViewModel"_s), toasts);
}

} // namespace vexlane
