/*
 * Drives one open market window: it copies the market's identity and state into bindable fields,
 * listens to the venue's signals and hands the work on to helper parts for own orders, sending,
 * options, the clock and sibling markets. The constructor builds these parts and joins them
 * through hook lambdas, onAttachedAsync() connects the venue and loads data step by step, and
 * close() undoes the connections. Price updates do not redraw directly; they mark outcomes stale,
 * and a repeating timer redraws the marked ones in a batch. Coroutines share m_closed and a
 * QPointer to the window, which they test after an await before touching members. Derived views
 * supply the drawing through the hooks at the end.
 */
#include "app/windows/market/MarketWindowViewModel.h"

#include <utility>

#include <QPointer>

#include "app/format/DisplayText.h"
#include "app/localization/Loc.h"
#include "app/mvvm/ErrorText.h"
#include "app/services/IBalanceService.h"
#include "app/services/IFavouriteStore.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IOwnStateService.h"
#include "app/settings/AppSettings.h"
#include "app/settings/ISettingManager.h"
#include "base/Error.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "themes/toast/INotificationShow.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// Shorter than the redraw period, so with redraws on successive ticks the lamp is lit for 140 ms
// and dark for about 60 ms, which shows as a blink and not as a steady light.
constexpr qint64 kLampMs = 140;
constexpr qint64 kRedrawMs = 200;

// Wording for the STATUS log line; the text for the window comes from stateText().
QString phaseName(bool inPlay)
{
    return inPlay ? u"in-play"_s : u"pre-play"_s;
}

} // namespace

// The timers read the clock from m_context and not from the parameter, which has already been
// moved from. Members are initialised in declaration order, so m_context has to stay declared
// ahead of both timers.
MarketWindowViewModel::MarketWindowViewModel(MarketWindowContext context, StockMarketPtr market,
                                             INotificationShow* toasts, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_market(std::move(market)), m_toasts(toasts),
      m_lampTimer(m_context.clock), m_staleTimer(m_context.clock)
{
    // Tests the member because the parameter was moved into it. It must come before the first use
    // of the market below.
    if (!m_market)
        throw ArgumentNullException(u"A market window needs a market."_s);
    m_context.catalog.learn(m_market);
    // Shared by the order lists and the order road, so both name an outcome alike. It reads
    // m_outcomes when called, and that list is filled only at the end of this constructor.
    const auto titles = [this](const QString& outcomeId, const std::optional<QString>& fallback) {
        return this->titleFor(outcomeId, fallback);
    };
    // The lists come before the road because the road's constructor is given *m_lists. The hooks
    // capture this and read the fields at call time, so they see the venue or the closed flag as
    // it is then, not as it was here. The sending hook checks m_road for null because the road
    // does not exist yet while the lists are being built.
    m_lists = std::make_unique<OwnOrderLists>(
        m_market, this, winRule(), m_context.ownState, m_context.balance, m_context.sounds,
        m_context.loc, m_context.clock, m_context.zone,
        OwnOrderLists::Hooks{
            .stock = [this] { return m_stock; },
            .belongsHere = [this](const QString& outcomeId) { return belongsHere(outcomeId); },
            .titleFor = titles,
            .showsDetail =
                [this] {
                    // Fill details are the Polymarket venue's, and shown while no venue is
                    // known.
                    const std::optional<StockType> kind = m_context.currentKind();
                    return !kind || *kind == StockType::Polymarket;
                },
            .recompute = [this](const QString& outcomeId) { recomputeOutcome(outcomeId); },
            .syncOrderCard = [this](OwnOrderViewModel* card,
                                    bool show) { syncOrderCard(card, show); },
            .tradeAdded = [this](TradeViewModel* card) { onTradeAdded(card); },
            .tradeRemoved = [this](TradeViewModel* card) { onTradeRemoved(card); },
            .closed = [this] { return m_closed; },
            .sending = [this] { return m_road && m_road->isSending(); },
            .notify = [this](NotificationType type, const QString& title,
                             const QString& body) { notify(type, title, body); }});
    // The ladder and stock hooks return the current members on each call, so a ladder swapped by
    // changeLadder() is seen by the road without telling it.
    m_road = std::make_unique<OrderRoad>(
        m_market, *m_lists, this, m_context.ownState, m_context.balance, m_context.sounds,
        m_context.loc, m_context.clock,
        OrderRoad::Hooks{
            .stock = [this] { return m_stock; },
            .ladder = [this] { return m_ladder; },
            .keepInPlay = [this] { return keepInPlay(); },
            .cancelUnmatched = [this] { return cancelUnmatched(); },
            .titleFor = titles,
            .greeningChanged =
                [this](const QString& outcomeId) { Q_EMIT greeningChanged(outcomeId); },
            .notify = [this](NotificationType type, const QString& title,
                             const QString& body) { notify(type, title, body); }});

    // A saved setting reaches onSettingsChanged(), which rebuilds the outcomes; pinToggled goes to
    // the derived view through onPinSpreadToggled().
    m_options = std::make_unique<MarketWindowOptions>(
        &m_context.settings,
        MarketWindowOptions::Hooks{
            .currentKind = [this] { return m_context.currentKind(); },
            .tradesVolume = [this] { return supports(StockCapability::TradedVolume); },
            .pinToggled = [this] { onPinSpreadToggled(); },
            .settingsSaved = [this] { onSettingsChanged(); }});
    using Options = MarketWindowOptions;
    using Self = MarketWindowViewModel;
    // The window's option getters only pass on values held by m_options, so a change there must be
    // re-emitted as the window's own signal or bindings to the window would keep the old value. A
    // new forwarded option needs a row here as well as its getter.
    const std::pair<void (Options::*)(), void (Self::*)()> forwarded[] = {
        {&Options::keepInPlayChanged, &Self::keepInPlayChanged},
        {&Options::cancelUnmatchedChanged, &Self::cancelUnmatchedChanged},
        {&Options::oneClickChanged, &Self::oneClickChanged},
        {&Options::stakeIsLiabilityChanged, &Self::stakeIsLiabilityChanged},
        {&Options::showPresetsChanged, &Self::showPresetsChanged},
        {&Options::pinSpreadChanged, &Self::pinSpreadChanged},
        {&Options::showOrderPanelChanged, &Self::showOrderPanelChanged},
        {&Options::showTradedChanged, &Self::showTradedChanged},
        {&Options::lastStakeChanged, &Self::lastStakeChanged},
        {&Options::stakePresetsChanged, &Self::stakePresetsChanged}};
    for (const auto& [from, to] : forwarded)
        connect(m_options.get(), from, this, to);
    // The clock may change the in-play flag itself, through setIsInPlay(), so the flag has two
    // sources: the game's live state and price updates. applyPrice() holds the rule for combining
    // them.
    m_marketClock = std::make_unique<MarketClock>(
        m_market, m_context.clock, m_context.zone,
        MarketClock::Hooks{.state = [this] { return m_state; },
                           .isInPlay = [this] { return m_isInPlay; },
                           .setInPlay = [this](bool inPlay) { setIsInPlay(inPlay); },
                           .drawsBoard = [this] { return supports(StockCapability::ScoreBoard); }});
    const std::pair<void (MarketClock::*)(), void (Self::*)()> clockLines[] = {
        {&MarketClock::countdownChanged, &Self::countdownChanged},
        {&MarketClock::isCountingUpChanged, &Self::isCountingUpChanged},
        {&MarketClock::scoreTextChanged, &Self::scoreTextChanged},
        {&MarketClock::gameMinuteChanged, &Self::gameMinuteChanged},
        {&MarketClock::hasBoardChanged, &Self::hasBoardChanged}};
    for (const auto& [from, to] : clockLines)
        connect(m_marketClock.get(), from, this, to);
    m_events = std::make_unique<EventMarkets>(m_market, m_context.catalog,
                                              EventMarkets::Hooks{.windows = m_context.windows});
    connect(m_events.get(), &EventMarkets::optionsChanged, this, &Self::eventMarketsChanged);

    // These fields are assigned directly and not through the setters, so no change signal is
    // emitted and the clock is not ticked during construction.
    m_marketId = m_market->id;
    m_title = m_market->name.isEmpty() ? m_market->id : m_market->name;
    m_subtitle = m_market->eventName;
    m_isInPlay = m_market->inPlay;
    m_state = m_market->state;
    m_isFavourite = m_context.favourites.contains(m_marketId);

    // The connection is kept so that close() can stop favourite updates while the object itself
    // lives on.
    m_favouritesHook = connect(&m_context.favourites, &IFavouriteStore::changed, this,
                               &MarketWindowViewModel::onFavouritesChanged);

    for (const StockRunnerPtr& runner : m_market->runners()) {
        const QString title = runner->title.isEmpty() ? runner->id : runner->title;
        m_outcomes.append(OutcomeOption{runner->id, title});
        // The index is taken before the append, so it equals the position the id is about to get:
        // the first runner maps to 0, the second to 1. markStale() and redrawStale() rely on this
        // match between m_runnerIndex, m_runnerIds and m_staleFlags.
        m_runnerIndex.insert(runner->id, m_runnerIds.size());
        m_runnerIds.append(runner->id);
    }
    // One flag per runner, zero meaning not marked. The flags keep an index from being listed
    // twice, so neither list outgrows the runner count and the reserved space is enough.
    m_staleFlags.assign(static_cast<std::size_t>(m_runnerIds.size()), 0);
    m_stale.reserve(static_cast<std::size_t>(m_runnerIds.size()));
    m_staleWork.reserve(static_cast<std::size_t>(m_runnerIds.size()));
}

// Disconnects by hand because the QObject base would do it only after the members are gone, and a
// venue signal in between would reach a destroyed m_lists or m_marketClock. After close() the
// steps repeat harmlessly: the list of venue hooks is already empty.
MarketWindowViewModel::~MarketWindowViewModel()
{
    disconnectStock();
    disconnect(m_favouritesHook);
    m_options->close();
}

// --- the market -------------------------------------------------------------------------

QString MarketWindowViewModel::tabTitle() const
{
    return m_market->shortName();
}

QVariantList MarketWindowViewModel::outcomeList() const
{
    QVariantList out;
    out.reserve(m_outcomes.size());
    for (const OutcomeOption& outcome : m_outcomes)
        out.append(QVariant::fromValue(outcome));
    return out;
}

// Has an effect only before onAttachedAsync() reads it. A null or empty ladder is ignored there
// and one is requested from the venue.
void MarketWindowViewModel::setPreloadedLadder(std::shared_ptr<const StockLadder> ladder)
{
    m_preloadedLadder = std::move(ladder);
}

// True for a runner the market had when the window was built; the index is not extended later.
bool MarketWindowViewModel::belongsHere(const QString& outcomeId) const
{
    return m_runnerIndex.contains(outcomeId);
}

// Looks first among the window's own outcomes, then takes a non-empty fallback, and last returns
// the id itself, so an unknown outcome still gets a label.
QString MarketWindowViewModel::titleFor(const QString& outcomeId,
                                        const std::optional<QString>& fallback) const
{
    for (const OutcomeOption& outcome : m_outcomes) {
        if (outcome.id == outcomeId)
            return outcome.title;
    }
    if (fallback && !fallback->isEmpty())
        return *fallback;
    return outcomeId;
}

// The rule captures its own copy of the market pointer and not this, so it does not depend on the
// window. Without a market it computes the profit at decimal odds: size 10 at price 2.5 gives 10 *
// (2.5 - 1) = 15.
CardWinRule MarketWindowViewModel::winRule() const
{
    return [market = m_market](const Decimal& size, const Decimal& price) {
        return market ? market->positions().win(size, price) : size * (price - Decimal(1));
    };
}

// --- state ------------------------------------------------------------------------------

void MarketWindowViewModel::setState(StockMarketState state)
{
    if (!setIfChanged(m_state, state))
        return;
    // m_state already holds the new value here, so the clock's tick, which reads it through the
    // state hook, works with the new state. The dependent properties are signalled before
    // stateChanged.
    onStateChanged();
    Q_EMIT stateChanged();
}

void MarketWindowViewModel::onStateChanged()
{
    m_marketClock->tick();
    Q_EMIT isTradingChanged();
    Q_EMIT isLiveChanged();
    Q_EMIT stateTextChanged();
}

// Called from applyPrice() and from the clock's hook. The unchanged check also ends the circle in
// which the clock sets the flag, onIsInPlayChanged() calls the clock back and the clock sets the
// same value again.
void MarketWindowViewModel::setIsInPlay(bool isInPlay)
{
    if (!setIfChanged(m_isInPlay, isInPlay))
        return;
    onIsInPlayChanged(isInPlay);
    Q_EMIT isInPlayChanged();
}

void MarketWindowViewModel::onIsInPlayChanged(bool value)
{
    m_marketClock->followInPlay(value);
    Q_EMIT isLiveChanged();
    Q_EMIT stateTextChanged();
}

QString MarketWindowViewModel::stateText() const
{
    switch (m_state) {
    case StockMarketState::Open:
        return m_isInPlay ? u"IN-PLAY"_s : u"OPEN"_s;
    case StockMarketState::Suspended:
        return u"SUSPENDED"_s;
    // Any state other than Open or Suspended reads as closed, including one added to the enum
    // later.
    default:
        return u"CLOSED"_s;
    }
}

void MarketWindowViewModel::setIsConnected(bool value)
{
    if (setIfChanged(m_isConnected, value))
        Q_EMIT isConnectedChanged();
}

// --- options ----------------------------------------------------------------------------

QString MarketWindowViewModel::defaultStakeText() const
{
    return sizeText(defaultStake());
}

// Rebuilds each outcome at once and not through the stale list, so a changed option shows without
// waiting for the next redraw tick and without blinking the lamp.
void MarketWindowViewModel::onSettingsChanged()
{
    for (const QString& id : std::as_const(m_runnerIds))
        rebuildOutcome(id);
}

void MarketWindowViewModel::setIsFavourite(bool value)
{
    if (setIfChanged(m_isFavourite, value))
        Q_EMIT isFavouriteChanged();
}

void MarketWindowViewModel::onFavouritesChanged()
{
    setIsFavourite(m_context.favourites.contains(m_marketId));
}

void MarketWindowViewModel::toggleFavourite()
{
    // Uses the value toggle() returns. If the store also emits changed, onFavouritesChanged() sets
    // the same value and the unchanged check keeps the signal from going out twice.
    setIsFavourite(m_context.favourites.toggle(m_marketId));
}

RelayCommand* MarketWindowViewModel::toggleFavouriteCommand()
{
    // Created on first use and parented to the window, which therefore deletes it.
    if (!m_toggleFavouriteCommand)
        m_toggleFavouriteCommand = new RelayCommand([this] { toggleFavourite(); }, {}, this);
    return m_toggleFavouriteCommand;
}

// Once attached, the window asks its own venue, even if the current one has since changed. Before
// that it asks the current venue, and with none the answer is false.
bool MarketWindowViewModel::supports(StockCapability capability) const
{
    if (m_stock)
        return m_stock->supports(capability);
    const std::shared_ptr<IStock> current = m_context.currentStock();
    return current && current->supports(capability);
}

// --- timers -----------------------------------------------------------------------------

void MarketWindowViewModel::blink()
{
    setLamp(true);
    m_lampTimer.start(kLampMs, [this] { setLamp(false); });
}

void MarketWindowViewModel::setLamp(bool value)
{
    if (setIfChanged(m_lamp, value))
        Q_EMIT lampChanged();
}

void MarketWindowViewModel::startRedraw()
{
    m_staleTimer.start(kRedrawMs, [this] {
        // Arms the next tick before redrawing. If a redraw leads to close(), the timer stop there
        // cancels this tick; with the order reversed, the timer would be armed again after the
        // window had closed.
        startRedraw();
        redrawStale();
    });
}

// --- attach and close -------------------------------------------------------------------

QCoro::Task<void> MarketWindowViewModel::onAttachedAsync()
{
    if (m_attached || m_closed)
        co_return;
    // Set before the first await, so a second call made while this one is suspended returns at
    // once and does not connect the venue signals twice.
    m_attached = true;
    // The window can be deleted while the coroutine is suspended. After each await self is tested
    // first, because reading m_closed through a deleted window would itself be invalid.
    QPointer<MarketWindowViewModel> self(this);

    m_marketClock->start();
    startRedraw();

    std::shared_ptr<IStock> stock = m_context.currentStock();
    if (!stock)
        throw InvalidOperationException(u"No venue is connected."_s);
    m_stock = stock;
    // Connected before subscribing, so updates that arrive while the subscription is still being
    // awaited are handled and not lost.
    hookStock(*stock);
    Q_EMIT capabilitiesChanged();
    m_options->venueChanged();

    // A ladder handed in beforehand is drawn before the first await, so the view need not wait for
    // the network, and loadLadderAsync() is then skipped below.
    if (m_preloadedLadder && !m_preloadedLadder->isEmpty()) {
        m_ladder = m_preloadedLadder;
        onLadderLoaded(m_ladder);
    }

    const QString marketId = m_marketId;
    // A list built outside the awaited call: g++ 12 cannot keep a braced list's array in
    // a coroutine frame.
    QStringList marketIds;
    marketIds.append(marketId);
    try {
        co_await stock->subscribeMarketsAsync(marketIds, {});
        if (!self || m_closed)
            co_return;
        setIsConnected(true);
    } catch (const std::exception& e) {
        // A failed subscription is reported but does not end the attach: the ladder, own orders,
        // balance and sibling markets are still loaded, while the connected flag is left unset.
        if (!self || m_closed)
            co_return;
        logger().error(e, u"Failed to subscribe market {0}", marketId);
        notify(NotificationType::Error, u"Subscription failed"_s, errorText(e));
    }

    co_await followGameAsync(stock);
    if (!self || m_closed)
        co_return;
    // Still null unless a usable ladder was preloaded, since changeLadder() refuses to install a
    // first one.
    if (!m_ladder) {
        co_await loadLadderAsync(stock);
        if (!self || m_closed)
            co_return;
    }

    co_await m_lists->loadOwnStateAsync();
    if (!self || m_closed)
        co_return;
    co_await refreshBalanceAsync();
    if (!self || m_closed)
        co_return;
    co_await m_events->loadAsync(m_stock);
    if (!self || m_closed)
        co_return;
    // The last step, so no check follows it; loadTradedAsync() makes its own before using the
    // result.
    co_await loadTradedAsync(stock);
}

// Does nothing for a market without a game or a venue without live scores. A failure is only
// logged, without a toast, and the attach goes on. The stock is taken by value so that the
// coroutine holds it across the await.
QCoro::Task<void> MarketWindowViewModel::followGameAsync(std::shared_ptr<IStock> stock)
{
    const QString gameId = m_market->gameId;
    if (gameId.isEmpty() || !stock->supports(StockCapability::LiveScores))
        co_return;
    QPointer<MarketWindowViewModel> self(this);
    QStringList gameIds;
    gameIds.append(gameId);
    try {
        co_await stock->subscribeGamesAsync(gameIds, {});
    } catch (const std::exception& e) {
        if (self)
            logger().warn(e, u"Failed to follow game {0}", gameId);
    }
}

QCoro::Task<void> MarketWindowViewModel::loadLadderAsync(std::shared_ptr<IStock> stock)
{
    QPointer<MarketWindowViewModel> self(this);
    const QString marketId = m_marketId;
    std::shared_ptr<const StockLadder> ladder;
    try {
        ladder = co_await stock->getLadderAsync(marketId, {});
    } catch (const std::exception& e) {
        if (!self || m_closed)
            co_return;
        logger().error(e, u"Failed to read ladder for {0}", marketId);
        notify(NotificationType::Error, u"No price ladder"_s, errorText(e));
        co_return;
    }
    if (!self || m_closed)
        co_return;
    // The result is stored and passed on even when it is null or empty, so an onLadderLoaded()
    // implementation has to accept both. The warning comes afterwards. If the request throws,
    // m_ladder stays as it was and the hook is not called.
    m_ladder = ladder;
    onLadderLoaded(m_ladder);
    if (!m_ladder || m_ladder->isEmpty()) {
        notify(NotificationType::Warning, m_context.loc.t(u"Order_NoLadder_Title"_s),
               m_context.loc.t(u"Order_NoLadder_Body"_s));
    }
}

QCoro::Task<void> MarketWindowViewModel::loadTradedAsync(std::shared_ptr<IStock> stock)
{
    if (!stock->supports(StockCapability::TradedVolume))
        co_return;
    QPointer<MarketWindowViewModel> self(this);
    const QString marketId = m_marketId;
    try {
        QList<StockTradedLevel> traded = co_await stock->getTradedAsync(marketId, {});
        // The volume is dropped if the window closed during the request; setTraded() must not run
        // on a closed view.
        if (self && !m_closed)
            setTraded(traded);
    } catch (const std::exception& e) {
        if (self)
            logger().warn(e, u"Failed to read traded volume for {0}", marketId);
    }
}

void MarketWindowViewModel::reportAttachFailure(const std::exception& error) const
{
    logger().error(error, u"Failed to attach market {0}", m_marketId);
    notify(NotificationType::Error, u"Failed to attach market"_s, errorText(error));
}

void MarketWindowViewModel::close()
{
    if (m_closed)
        return;
    // Set first, so that coroutines resuming later give up and the closed hook already answers
    // true while onClosing() runs. A second call returns above, so onClosing() runs once at most.
    m_closed = true;
    onClosing();
    m_marketClock->stop();
    m_lampTimer.stop();
    m_staleTimer.stop();
    disconnect(m_favouritesHook);
    m_options->close();
    disconnectStock();
}

void MarketWindowViewModel::hookStock(IStock& stock)
{
    // The connections are collected so that disconnectStock() can drop exactly these. The order
    // and link signals go through lambdas because their receiver is m_lists, and not the window
    // itself.
    m_stockHooks = {
        connect(&stock, &IStock::priceUpdated, this, &MarketWindowViewModel::onPriceUpdated),
        connect(&stock, &IStock::orderUpdated, this,
                [this](const StockOrderUpdate& update) { m_lists->applyOrder(update); }),
        connect(&stock, &IStock::linkChanged, this,
                [this](StockLink link) { m_lists->onLinkChanged(link); }),
        connect(&stock, &IStock::gameUpdated, this, &MarketWindowViewModel::onGameUpdated)};
}

void MarketWindowViewModel::disconnectStock()
{
    for (const QMetaObject::Connection& hook : std::as_const(m_stockHooks))
        disconnect(hook);
    m_stockHooks.clear();
}

void MarketWindowViewModel::notify(NotificationType type, const QString& title,
                                   const QString& body) const
{
    if (m_toasts)
        m_toasts->show(type, title, body);
}

// --- live hand-off ----------------------------------------------------------------------

void MarketWindowViewModel::onPriceUpdated(const StockPriceUpdate& update)
{
    // The venue's signal is not limited to this market. An update also counts as ours when its
    // market id differs but a price level, the last trade, a traded level or the tick change names
    // one of our runners. The checks stop at the first match.
    bool mine = update.marketId == m_marketId;
    if (!mine) {
        for (const StockPriceLevel& level : update.levels) {
            if (m_runnerIndex.contains(level.runnerId)) {
                mine = true;
                break;
            }
        }
    }
    if (!mine && update.lastTrade)
        mine = m_runnerIndex.contains(update.lastTrade->runnerId);
    if (!mine) {
        for (const StockTradedLevel& level : update.traded) {
            if (m_runnerIndex.contains(level.runnerId)) {
                mine = true;
                break;
            }
        }
    }
    if (!mine && update.tickChange)
        mine = m_runnerIndex.contains(update.tickChange->runnerId);
    if (mine)
        applyPrice(update);
}

void MarketWindowViewModel::applyPrice(const StockPriceUpdate& update)
{
    // Comes first because the comparison below reads the new state and flag back from the market.
    m_market->apply(update);

    // Only an update that carries the in-play flag sets it: between them the window keeps
    // what the last flag or the game's live state said.
    const bool inPlay = update.inPlay ? m_market->inPlay : m_isInPlay;
    if (m_market->state != m_state || inPlay != m_isInPlay) {
        logger().info(u"STATUS window market={0}: {1}/{2} -> {3}/{4}", m_marketId, m_state,
                      phaseName(m_isInPlay), m_market->state, phaseName(inPlay));
        // Either value may be the one that changed. Both setters are called, and the one whose
        // value is the same returns without a signal.
        setState(m_market->state);
        setIsInPlay(inPlay);
    }

    // A snapshot marks each runner, including those it has no level for, so an outcome whose
    // prices have disappeared is redrawn too. Otherwise only runners with a level in the update
    // are marked, and foreign runner ids are skipped.
    if (update.isSnapshot) {
        for (qsizetype i = 0; i < m_runnerIds.size(); ++i)
            markStale(i);
    } else {
        for (const StockPriceLevel& level : update.levels) {
            const auto found = m_runnerIndex.constFind(level.runnerId);
            if (found != m_runnerIndex.cend())
                markStale(found.value());
        }
    }

    // The traded list is passed on whole and may include other markets' runners, while the last
    // trade is first checked to be ours.
    if (!update.traded.isEmpty())
        setTraded(update.traded);
    if (update.lastTrade && belongsHere(update.lastTrade->runnerId))
        onLastTrade(*update.lastTrade);
    if (update.tickChange)
        changeLadder(update.marketId, update.tickChange->ladder);
}

// The index must come from m_runnerIndex or lie within m_runnerIds; it is not checked. Three
// updates for the same runner between two ticks set the flag once and add one entry, so the runner
// is redrawn once.
void MarketWindowViewModel::markStale(qsizetype index)
{
    char& flag = m_staleFlags[static_cast<std::size_t>(index)];
    if (flag)
        return;
    flag = 1;
    m_stale.push_back(index);
}

// Replaces a ladder that is already loaded, comparing by rung count alone. With 100 rungs in use,
// a ladder of 100 is ignored whatever its source. One of 50 is taken if it comes from this market
// and refused if it comes from another, while one of 1000 is taken from either. So another market
// can refine the ladder but not coarsen it.
void MarketWindowViewModel::changeLadder(const QString& sourceMarketId,
                                         std::shared_ptr<const StockLadder> ladder)
{
    if (!m_ladder || !ladder)
        return;
    const qsizetype oldCount = m_ladder->count();
    const qsizetype newCount = ladder->count();
    if (newCount == oldCount)
        return;
    if (sourceMarketId != m_marketId && newCount < oldCount)
        return;
    logger().info(u"ACT Ladder market={0} from={1} rungs={2} to={3}", m_marketId, sourceMarketId,
                  oldCount, newCount);
    m_ladder = std::move(ladder);
    onLadderChanged(m_ladder);
}

void MarketWindowViewModel::redrawStale()
{
    if (m_stale.empty())
        return;
    blink();
    // Marks made while the outcomes redraw wait for the next tick.
    m_staleWork.swap(m_stale);
    // Flags are cleared before any rebuild, so an outcome marked again during its own redraw
    // enters m_stale for the next tick. Cleared afterwards, the flag would be lost while the entry
    // stayed, and the outcome could be listed twice.
    for (qsizetype index : m_staleWork)
        m_staleFlags[static_cast<std::size_t>(index)] = 0;
    for (qsizetype index : m_staleWork)
        rebuildOutcome(m_runnerIds[index]);
    // Must be empty before the next swap, which turns this vector into the new m_stale.
    m_staleWork.clear();
}

void MarketWindowViewModel::onGameUpdated(const StockGameUpdate& update)
{
    const QString& gameId = m_market->gameId;
    // The empty check matters on its own: without it, a market with no game would accept an update
    // whose game id is also empty.
    if (gameId.isEmpty() || gameId != update.gameId)
        return;
    // Tested up front so the score strings are not built when debug logging is off.
    if (logger().isEnabled(LogLevel::Debug)) {
        logger().debug(u"ACT Game {0} {1}:{2} period={3} elapsed={4} live={5} ended={6}",
                       update.gameId,
                       update.homeScore ? QString::number(*update.homeScore) : QString(),
                       update.awayScore ? QString::number(*update.awayScore) : QString(),
                       update.period.value_or(QString()), update.elapsed.value_or(QString()),
                       update.isLive, update.isFinished);
    }
    m_marketClock->applyGame(update);
}

// --- own orders -------------------------------------------------------------------------

QCoro::Task<void> MarketWindowViewModel::refreshBalanceAsync()
{
    co_await m_context.balance.updatePositionsAsync({});
}

// --- forwards to the parts ------------------------------------------------------------

bool MarketWindowViewModel::keepInPlay() const
{
    return m_options->keepInPlay();
}

void MarketWindowViewModel::setKeepInPlay(bool value)
{
    m_options->setKeepInPlay(value);
}

bool MarketWindowViewModel::cancelUnmatched() const
{
    return m_options->cancelUnmatched();
}

void MarketWindowViewModel::setCancelUnmatched(bool value)
{
    m_options->setCancelUnmatched(value);
}

bool MarketWindowViewModel::canKeepInPlay() const
{
    return supports(StockCapability::KeepInPlay);
}

bool MarketWindowViewModel::oneClick() const
{
    return m_options->oneClick();
}

void MarketWindowViewModel::setOneClick(bool value)
{
    m_options->setOneClick(value);
}

bool MarketWindowViewModel::stakeIsLiability() const
{
    return m_options->stakeIsLiability();
}

void MarketWindowViewModel::setStakeIsLiability(bool value)
{
    m_options->setStakeIsLiability(value);
}

bool MarketWindowViewModel::showPresets() const
{
    return m_options->showPresets();
}

void MarketWindowViewModel::setShowPresets(bool value)
{
    m_options->setShowPresets(value);
}

bool MarketWindowViewModel::pinSpread() const
{
    return m_options->pinSpread();
}

void MarketWindowViewModel::setPinSpread(bool value)
{
    m_options->setPinSpread(value);
}

bool MarketWindowViewModel::showOrderPanel() const
{
    return m_options->showOrderPanel();
}

void MarketWindowViewModel::setShowOrderPanel(bool value)
{
    m_options->setShowOrderPanel(value);
}

bool MarketWindowViewModel::showTraded() const
{
    return m_options->showTraded();
}

void MarketWindowViewModel::setLastStake(const Decimal& stake)
{
    m_options->setLastStake(stake);
}

Decimal MarketWindowViewModel::defaultStake() const
{
    return m_options->defaultStake();
}

QStringList MarketWindowViewModel::stakePresetTexts() const
{
    return m_options->stakePresetTexts();
}

QString MarketWindowViewModel::countdown() const
{
    return m_marketClock->countdown();
}

bool MarketWindowViewModel::isCountingUp() const
{
    return m_marketClock->isCountingUp();
}

QString MarketWindowViewModel::eventTime() const
{
    return m_marketClock->eventTime();
}

bool MarketWindowViewModel::hasEventTime() const
{
    return m_marketClock->hasEventTime();
}

QString MarketWindowViewModel::scoreText() const
{
    return m_marketClock->scoreText();
}

bool MarketWindowViewModel::hasScore() const
{
    return m_marketClock->hasScore();
}

QString MarketWindowViewModel::gameMinute() const
{
    return m_marketClock->gameMinute();
}

bool MarketWindowViewModel::hasGameMinute() const
{
    return m_marketClock->hasGameMinute();
}

bool MarketWindowViewModel::hasBoard() const
{
    return m_marketClock->hasBoard();
}

GameBoardModel* MarketWindowViewModel::board() const
{
    return m_marketClock->board();
}

QVariantList MarketWindowViewModel::eventMarketList() const
{
    return m_events->optionList();
}

RelayCommand* MarketWindowViewModel::openMarketCommand()
{
    return m_events->openCommand();
}

const QList<OwnOrderViewModel*>& MarketWindowViewModel::cards() const
{
    return m_lists->book().cards();
}

const QList<OwnOrderViewModel*>& MarketWindowViewModel::workingCards() const
{
    return m_lists->book().working();
}

QList<TradeViewModel*> MarketWindowViewModel::trades() const
{
    return m_lists->trades();
}

QList<DraftOrderViewModel*> MarketWindowViewModel::drafts() const
{
    return m_lists->drafts();
}

QAbstractItemModel* MarketWindowViewModel::currentOrdersModel() const
{
    return m_lists->currentOrdersModel();
}

QAbstractItemModel* MarketWindowViewModel::unacceptedOrdersModel() const
{
    return m_lists->unacceptedOrdersModel();
}

QAbstractItemModel* MarketWindowViewModel::tradesModel() const
{
    return m_lists->tradesModel();
}

QAbstractItemModel* MarketWindowViewModel::draftsModel() const
{
    return m_lists->draftsModel();
}

AsyncCommand* MarketWindowViewModel::cancelCommand()
{
    return m_road->cancelCommand();
}

AsyncCommand* MarketWindowViewModel::sendDraftCommand()
{
    return m_road->sendDraftCommand();
}

RelayCommand* MarketWindowViewModel::removeDraftCommand()
{
    return m_lists->removeDraftCommand();
}

// Not a coroutine itself: it returns the road's task as it is, so the caller awaits that task
// directly and gets its result or exception. The other order calls below work the same way.
QCoro::Task<bool> MarketWindowViewModel::moveOrderAsync(QString orderId, Decimal price)
{
    return m_road->moveOrderAsync(std::move(orderId), price);
}

QCoro::Task<MarketWindowViewModel::SendOutcome>
MarketWindowViewModel::hedgeAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                  Decimal price, Decimal size)
{
    return m_road->hedgeAsync(std::move(outcomeId), std::move(outcomeTitle), side, price, size);
}

bool MarketWindowViewModel::isGreening(const QString& outcomeId) const
{
    return m_road->isGreening(outcomeId);
}

QCoro::Task<void> MarketWindowViewModel::cancelAsync(QPointer<OwnOrderViewModel> card)
{
    return m_road->cancelAsync(std::move(card));
}

void MarketWindowViewModel::cancelById(const QString& orderId)
{
    m_road->cancelById(orderId);
}

// The draft starts with the default stake from the options as it stands at this moment.
DraftOrderViewModel* MarketWindowViewModel::addDraft(const QString& outcomeId, StockSide side,
                                                     const Decimal& price)
{
    return m_lists->addDraft(outcomeId, side, price, defaultStake());
}

QCoro::Task<void> MarketWindowViewModel::sendDraftAsync(QPointer<DraftOrderViewModel> draft)
{
    return m_road->sendDraftAsync(std::move(draft));
}

bool MarketWindowViewModel::isPriming() const
{
    return m_lists->book().isPriming();
}

QCoro::Task<MarketWindowViewModel::SendOutcome>
MarketWindowViewModel::sendOrderAsync(QString outcomeId, QString outcomeTitle, StockSide side,
                                      Decimal price, Decimal size)
{
    return m_road->sendOrderAsync(std::move(outcomeId), std::move(outcomeTitle), side, price, size);
}

// --- hooks of the derived views ---------------------------------------------------------

void MarketWindowViewModel::onLadderChanged(const std::shared_ptr<const StockLadder>& ladder)
{
    // By default a changed ladder is handled like a newly loaded one. A view that must keep
    // something across the change, such as its scroll position, can treat the two apart here.
    onLadderLoaded(ladder);
}

void MarketWindowViewModel::onLastTrade(const StockLastTrade&) {}

// Reached through the recompute hook of m_lists, for the one outcome named.
void MarketWindowViewModel::recomputeOutcome(const QString&) {}

void MarketWindowViewModel::onPinSpreadToggled() {}

// Called with the volume loaded at attach and again with each price update that carries traded
// levels. The base ignores it.
void MarketWindowViewModel::setTraded(const QList<StockTradedLevel>&) {}

// Runs inside close() after m_closed is set but before the clock and timers stop and the venue is
// disconnected, so the parts and m_stock are still usable here.
void MarketWindowViewModel::onClosing() {}

void MarketWindowViewModel::onTradeAdded(TradeViewModel*) {}

void MarketWindowViewModel::onTradeRemoved(TradeViewModel*) {}

// Called by m_lists with a card and whether to show it. The base draws no cards on a ladder, so
// there is nothing to do.
void MarketWindowViewModel::syncOrderCard(OwnOrderViewModel*, bool) {}

// The base has no ladder columns, so callers get an empty list and loops over it do nothing.
QList<OutcomeLadderColumn*> MarketWindowViewModel::allColumns() const
{
    return {};
}

void MarketWindowViewModel::pickRunner(OutcomeLadderColumn*, OutcomeLadderColumn*) {}

} // namespace vexlane
