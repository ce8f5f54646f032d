#include "app/windows/market/OwnOrderLists.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "app/localization/Loc.h"
#include "app/services/IBalanceService.h"
#include "app/services/IOwnStateService.h"
#include "app/services/ISoundService.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "base/async/Async.h"
#include "themes/toast/INotificationShow.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// The items a list's rows hold, in order.
template <typename Row, typename Item>
QList<Item*> itemsOf(const ObjectListModel<Row>& list, Item* Row::*member)
{
    QList<Item*> out;
    out.reserve(list.count());
    for (const Row& row : list.rows())
        out.append(row.*member);
    return out;
}

} // namespace

QList<ListRole<OrderCardRow>> OrderCardRow::listRoles()
{
    return {{"card", [](const OrderCardRow& r) { return QVariant::fromValue<QObject*>(r.card); }}};
}

QList<ListRole<TradeCardRow>> TradeCardRow::listRoles()
{
    return {
        {"trade", [](const TradeCardRow& r) { return QVariant::fromValue<QObject*>(r.trade); }}};
}

QList<ListRole<DraftRow>> DraftRow::listRoles()
{
    return {{"draft", [](const DraftRow& r) { return QVariant::fromValue<QObject*>(r.draft); }}};
}

OwnOrderLists::OwnOrderLists(StockMarketPtr market, QObject* owner, CardWinRule winRule,
                             IOwnStateService& ownState, IBalanceService& balance,
                             ISoundService& sounds, Loc& loc, Clock& clock, QTimeZone zone,
                             Hooks hooks)
    : m_market(std::move(market)), m_owner(owner), m_winRule(std::move(winRule)),
      m_ownState(ownState), m_balance(balance), m_sounds(sounds), m_loc(loc),
      m_zone(std::move(zone)), m_logger(u"Vexlane.App.Windows.OwnOrderLists"_s),
      m_hooks(std::move(hooks)), m_currentOrders(std::make_unique<ObjectListModel<OrderCardRow>>()),
      m_unacceptedOrders(std::make_unique<ObjectListModel<OrderCardRow>>()),
      m_trades(std::make_unique<ObjectListModel<TradeCardRow>>()),
      m_drafts(std::make_unique<ObjectListModel<DraftRow>>()), m_retryTimer(clock)
{
    m_book = std::make_unique<OwnOrderBook>(
        m_market, m_owner, m_winRule, clock,
        OwnOrderBook::Hooks{
            .filed = [this](OwnOrderViewModel* card) { reclassify(card); },
            .recompute = [this](const QString& outcomeId) { m_hooks.recompute(outcomeId); },
            .fills = [this](const StockOrderUpdate& update) { appendTrades(update); },
            .play = [this](AppSound sound) { m_sounds.play(sound); }});
    // Queued: a window's own filing has ended before any window follows it.
    m_marketHook = QObject::connect(
        m_market.get(), &StockMarket::runnerRecounted, m_owner,
        [this](StockRunner* runner) { followMarket(runner); }, Qt::QueuedConnection);
}

OwnOrderLists::~OwnOrderLists()
{
    QObject::disconnect(m_marketHook);
}

// --- lists ----------------------------------------------------------------------------------

QAbstractItemModel* OwnOrderLists::currentOrdersModel() const
{
    return m_currentOrders.get();
}

QAbstractItemModel* OwnOrderLists::unacceptedOrdersModel() const
{
    return m_unacceptedOrders.get();
}

QAbstractItemModel* OwnOrderLists::tradesModel() const
{
    return m_trades.get();
}

QAbstractItemModel* OwnOrderLists::draftsModel() const
{
    return m_drafts.get();
}

QList<OwnOrderViewModel*> OwnOrderLists::currentOrders() const
{
    return itemsOf(*m_currentOrders, &OrderCardRow::card);
}

QList<OwnOrderViewModel*> OwnOrderLists::unacceptedOrders() const
{
    return itemsOf(*m_unacceptedOrders, &OrderCardRow::card);
}

QList<TradeViewModel*> OwnOrderLists::trades() const
{
    return itemsOf(*m_trades, &TradeCardRow::trade);
}

QList<DraftOrderViewModel*> OwnOrderLists::drafts() const
{
    return itemsOf(*m_drafts, &DraftRow::draft);
}

void OwnOrderLists::showWaiting(OwnOrderViewModel* card, bool shown)
{
    setMembership(*m_unacceptedOrders, card, shown);
    m_hooks.syncOrderCard(card, shown);
}

DraftOrderViewModel* OwnOrderLists::addDraft(const QString& outcomeId, StockSide side,
                                             const Decimal& price, const Decimal& stake)
{
    auto* draft = new DraftOrderViewModel(outcomeId, m_hooks.titleFor(outcomeId, std::nullopt),
                                          side, price, stake, m_owner);
    draft->setWinRule(m_winRule);
    m_drafts->insert(0, DraftRow{draft});
    return draft;
}

void OwnOrderLists::removeDraft(DraftOrderViewModel* draft)
{
    if (!draft)
        return;
    const QList<DraftRow>& rows = m_drafts->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].draft == draft) {
            m_drafts->remove(i);
            draft->deleteLater();
            return;
        }
    }
}

RelayCommand* OwnOrderLists::removeDraftCommand()
{
    if (!m_removeDraftCommand) {
        m_removeDraftCommand = new RelayCommand(
            [this](const QVariant& parameter) {
                removeDraft(qobject_cast<DraftOrderViewModel*>(parameter.value<QObject*>()));
            },
            {}, m_owner);
    }
    return m_removeDraftCommand;
}

// --- reads ----------------------------------------------------------------------------------

QCoro::Task<void> OwnOrderLists::loadOwnStateAsync()
{
    QPointer<QObject> self(m_owner);
    const quint64 serial = ++m_loadSerial;
    m_retryTimer.stop();
    QCoro::Task<bool> read = readOwnStateAsync();
    const bool whole = co_await std::move(read);
    if (!self || whole || serial != m_loadSerial || m_linkLost || m_hooks.closed()) {
        if (self && whole && serial == m_loadSerial)
            m_retryWait.reset();
        co_return;
    }
    // Nothing else brings what a failed read would have (BetDEX sends no image of the orders
    // after a resubscription): the window reads again.
    const qint64 waitMs = m_retryWait.next();
    m_logger.warn(u"Own orders of market {0} are read again in {1} ms", m_market->id, waitMs);
    // The wait keeps growing: only a load that read everything starts it over.
    m_retryTimer.start(waitMs, [this, serial] {
        if (serial == m_loadSerial && !m_hooks.closed())
            detach(loadOwnStateAsync(), u"OwnOrderLists::loadOwnStateAsync"_s, m_logger);
    });
}

QCoro::Task<bool> OwnOrderLists::readOwnStateAsync()
{
    QPointer<QObject> self(m_owner);
    // What the window hears while the read is out is newer than what it reads.
    const quint64 began = m_book->readMark();
    OwnStatePtr state = co_await m_ownState.snapshotAsync({});
    if (!self)
        co_return false;
    if (!state)
        state = OwnState::empty();
    QSet<QString> resting;
    for (const StockOrderPtr& order : state->orders) {
        if (order)
            resting.insert(order->id);
        if (!order || !m_hooks.belongsHere(order->runnerId))
            continue;
        OwnOrderReport report = OwnOrderReport::of(OwnOrderReport::Source::Snapshot, *order);
        report.outcomeTitle = m_hooks.titleFor(order->runnerId, order->runnerTitle);
        report.readBegan = began;
        m_book->apply(report);
    }
    for (const StockTradePtr& trade : state->trades) {
        if (!trade || !m_hooks.belongsHere(trade->runnerId) || m_seenFills.contains(trade->id))
            continue;
        m_seenFills.insert(trade->id);
        m_logger.debug(u"PRIME trade {0} price={1} size={2} fee={3} maker={4} at={5}", trade->id,
                       trade->price, trade->size, trade->fee, trade->isMaker,
                       trade->time ? trade->time->toString(Qt::ISODateWithMs) : QString());
        addTrade({trade->id, trade->runnerId, m_hooks.titleFor(trade->runnerId, trade->runnerTitle),
                  trade->side, trade->isMaker, trade->feeKnown, trade->price, trade->size,
                  trade->fee, trade->time});
        m_hooks.recompute(trade->runnerId);
    }
    m_book->setPriming(false);
    // The empty snapshot: nothing could be read (no adapter, or its session ended).
    const bool read = state == OwnState::empty() || (state->ordersRead && state->tradesRead);
    QCoro::Task<bool> settling = settleAbsentAsync(std::move(resting), state, began);
    const bool settled = co_await std::move(settling);
    const bool whole = settled && read;
    co_return whole;
}

QCoro::Task<bool> OwnOrderLists::settleAbsentAsync(QSet<QString> resting, OwnStatePtr state,
                                                   quint64 began)
{
    const std::shared_ptr<IStock> stock = m_hooks.stock();
    if (!stock)
        co_return true;
    QStringList absent;
    for (const OwnOrderViewModel* card : m_book->working()) {
        if (!card->isMirror() && !card->isWaiting() && !resting.contains(card->orderId()))
            absent.append(card->orderId());
    }
    QPointer<QObject> self(m_owner);
    const Logger log = m_logger;
    bool settled = true;
    for (const QString& orderId : std::as_const(absent)) {
        StockOrderPtr order;
        const quint64 readBegan = m_book->readMark();
        try {
            order = co_await stock->getOrderAsync(orderId, {});
        } catch (const std::exception& e) {
            log.warn(e, u"Failed to read order {0}; its card waits for the next read", orderId);
            if (!self)
                co_return false;
            settled = false;
            continue;
        }
        if (!self)
            co_return false;
        if (!m_book->contains(orderId))
            continue;
        if (!order || order->id != orderId) {
            // The venue holds it neither resting nor anywhere it can read one order: it left
            // the book while the stream was down. Only successful reads of the resting orders
            // and of the fills say so, and how (matched or cancelled); after a failed one the
            // card waits for the next read.
            if (state && state->ordersRead && state->tradesRead)
                settleGone({orderId}, *state, began);
            continue;
        }
        OwnOrderReport report = OwnOrderReport::of(OwnOrderReport::Source::Read, *order);
        report.readBegan = readBegan;
        m_logger.debug(u"ACT Settle id={0} status={1} remaining={2}", orderId, order->status,
                       report.left());
        m_book->apply(report);
    }
    co_return settled;
}

void OwnOrderLists::settleGone(const QSet<QString>& orderIds, const OwnState& state,
                               quint64 began)
{
    for (const QString& orderId : orderIds) {
        const OwnOrderViewModel* card = m_book->card(orderId);
        if (!card || !card->isWorking())
            continue; // its end came in while the read ran
        // Matched in full when the fills read tell so; else what was left is gone. Either is
        // only inferred: a later report that the order rests brings the card back.
        Decimal matched;
        for (const StockTradePtr& trade : state.trades) {
            if (trade && trade->orderId == orderId)
                matched += trade->size;
        }
        OwnOrderReport report;
        report.source = OwnOrderReport::Source::Missing;
        report.id = orderId;
        report.status =
            matched >= card->size() ? StockOrderStatus::Matched : StockOrderStatus::Cancelled;
        report.remaining = Decimal();
        // Inferred from the read of the resting orders: what was heard since it began stands.
        report.readBegan = began;
        m_logger.info(u"ACT Order {0} is no longer resting: {1}", orderId, report.status);
        m_book->apply(report);
    }
}

void OwnOrderLists::onLinkChanged(StockLink link)
{
    if (link != StockLink::Up) {
        // The read after the link is back takes the place of a retry.
        m_linkLost = true;
        m_retryTimer.stop();
        return;
    }
    if (!m_linkLost || m_hooks.closed())
        return;
    m_linkLost = false;
    detach(rejoinAsync(), u"OwnOrderLists::rejoinAsync"_s, m_logger);
}

QCoro::Task<void> OwnOrderLists::rejoinAsync()
{
    // What the stream carried while it was down is lost: the own orders and fills are read
    // again. The adapter says its link is up only once its subscriptions stand again, so
    // whatever the venue does from here on is streamed. The read skips the snapshot kept for
    // opening windows and is applied as any read is (never over what the stream told since).
    m_logger.info(u"ACT Rejoin market={0}: own orders read again", m_market->id);
    QPointer<QObject> self(m_owner);
    const Logger log = m_logger;
    m_retryWait.reset();
    m_ownState.invalidate();
    try {
        co_await loadOwnStateAsync();
        if (self)
            co_await m_balance.updatePositionsAsync({});
    } catch (const std::exception& e) {
        log.warn(e, u"Failed to read the own orders again after the link came back");
    }
}

void OwnOrderLists::followMarket(const StockRunner* runner)
{
    // The runner may have gone with a new runner list since the signal was queued.
    const QList<StockRunnerPtr>& runners = m_market->runners();
    if (m_hooks.closed() ||
        std::none_of(runners.cbegin(), runners.cend(),
                     [runner](const StockRunnerPtr& r) { return r.get() == runner; }))
        return;
    QList<OwnOrderReport> reports;
    for (const OwnOrderViewModel* card : m_book->working()) {
        if (card->isMirror() || card->outcomeId() != runner->id)
            continue;
        const StockOrderPtr* filed = runner->orders().find(card->orderId());
        if (!filed || !*filed)
            continue;
        const StockOrder& order = **filed;
        if (order.status != card->status() ||
            order.remaining.value_or(Decimal()) != card->sizeRemaining())
            reports.append(OwnOrderReport::of(OwnOrderReport::Source::Market, order));
    }
    for (const OwnOrderReport& report : std::as_const(reports))
        m_book->apply(report);
}

// --- cards and fills ------------------------------------------------------------------------

void OwnOrderLists::applyOrder(const StockOrderUpdate& update)
{
    const bool known = m_book->contains(update.id);
    const bool mine = known || m_hooks.belongsHere(update.runnerId);
    m_logger.debug(u"ACT StockOrderUpdate id={0} market={1} outcome={2} status={3} remaining={4} "
                   u"known={5} mine={6} window={7}",
                   update.id, update.marketId, update.runnerId, update.status, update.remaining,
                   known, mine, m_market->id);
    if (mine)
        file(update);
    if (!known && !m_book->contains(update.id) &&
        (mine || update.marketId == m_market->id ||
         (update.marketId.isEmpty() && m_hooks.sending && m_hooks.sending())))
        m_book->keep(update);
}

void OwnOrderLists::file(const StockOrderUpdate& update)
{
    // A report older than what the card shows still counts its fills, once each.
    m_book->apply(OwnOrderReport::of(update));
    appendTrades(update);
    withdraw(update);
}

void OwnOrderLists::appendTrades(const StockOrderUpdate& update)
{
    if (update.fills.isEmpty())
        return;
    const OwnOrderViewModel* owner = m_book->card(update.id);
    // A fill that names no side is of its order's side: the order's card, else the side the
    // update names. Another card at that price (an order of either side) only stands in when
    // neither says.
    const std::optional<StockSide> orderSide =
        owner ? std::optional<StockSide>(owner->side()) : update.side;
    if (!owner)
        owner = m_book->matchOwn(update.runnerId, update.price);
    const QString outcome = owner ? owner->outcomeId() : update.runnerId;
    if (outcome.isEmpty() || !m_hooks.belongsHere(outcome))
        return;
    bool added = false;
    for (const StockOrderTrade& fill : update.fills) {
        if (m_seenFills.contains(fill.id))
            continue;
        m_seenFills.insert(fill.id);
        const StockSide side = fill.side   ? *fill.side
                               : orderSide ? *orderSide
                               : owner     ? owner->side()
                                           : StockSide::Back;
        addTrade({fill.id, outcome,
                  owner ? owner->outcomeTitle() : m_hooks.titleFor(outcome, std::nullopt), side,
                  fill.isMaker, fill.feeKnown, fill.price, fill.size, fill.fee, fill.time});
        m_logger.debug(u"LIVE trade {0} price={1} size={2} fee={3} maker={4} at={5}", fill.id,
                       fill.price, fill.size, fill.fee, fill.isMaker,
                       fill.time ? fill.time->toString(Qt::ISODateWithMs) : QString());
        added = true;
    }
    if (added)
        m_hooks.recompute(outcome);
}

void OwnOrderLists::reclassify(OwnOrderViewModel* card)
{
    const StockOrderStatus status = card->status();
    const bool current =
        status == StockOrderStatus::Unmatched || status == StockOrderStatus::PartiallyMatched;
    const bool unaccepted =
        status == StockOrderStatus::Pending || status == StockOrderStatus::Failed;
    if (!card->isMirror()) {
        setMembership(*m_currentOrders, card, current);
        setMembership(*m_unacceptedOrders, card, unaccepted);
    }
    m_hooks.syncOrderCard(card, current || unaccepted);
}

void OwnOrderLists::setMembership(ObjectListModel<OrderCardRow>& list, OwnOrderViewModel* card,
                                  bool member)
{
    const QList<OrderCardRow>& rows = list.rows();
    int at = -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].card == card) {
            at = i;
            break;
        }
    }
    if (member && at < 0)
        list.insert(0, OrderCardRow{card});
    else if (!member && at >= 0)
        list.remove(at);
}

void OwnOrderLists::addTrade(const TradeViewModel::Fill& fill)
{
    auto trade = std::make_shared<StockTrade>();
    trade->id = fill.tradeId;
    trade->marketId = m_market->id;
    trade->runnerId = fill.outcomeId;
    trade->runnerTitle = fill.outcomeTitle;
    trade->side = fill.side;
    trade->price = fill.price;
    trade->size = fill.size;
    trade->fee = fill.fee;
    trade->feeKnown = fill.feeKnown;
    trade->isMaker = fill.isMaker;
    trade->time = fill.time;
    // The market object may be shared with another window that filed this fill first: the
    // cards come from what the fill spreads to, not from what the filing added.
    m_market->apply(trade);
    const QList<StockTradeSpread> entries = m_market->spread(trade);
    for (const StockTradeSpread& entry : entries) {
        if (!entry.runner || !entry.trade)
            continue;
        const StockTrade& filed = *entry.trade;
        auto* card = new TradeViewModel(
            TradeViewModel::Fill{filed.id, entry.runner->id, OwnOrderBook::titleOf(*entry.runner),
                                 filed.side, filed.isMaker, filed.feeKnown, filed.price, filed.size,
                                 filed.fee, filed.time},
            m_zone, m_owner);
        card->setWinRule(m_winRule);
        m_fillCards[fill.tradeId].append(card);
        record(card);
        m_hooks.recompute(entry.runner->id);
    }
}

void OwnOrderLists::record(TradeViewModel* card)
{
    const bool details = m_hooks.showsDetail();
    card->setShows(details, details, details, details, details);
    m_trades->insert(0, TradeCardRow{card});
    m_hooks.tradeAdded(card);
}

// --- fills the venue takes back -------------------------------------------------------------

void OwnOrderLists::withdraw(const StockOrderUpdate& update)
{
    // What was taken back, in the order's own figures: on a prediction market a fill at better
    // odds counts more of its order than its stake.
    const std::shared_ptr<IStock> stock = m_hooks.stock ? m_hooks.stock() : nullptr;
    const OwnOrderViewModel* card = m_book->card(update.id);
    const auto inOrderTerms = [&](const TradeViewModel& fill) {
        const Decimal orderPrice = update.price.sign() > 0 ? update.price
                                   : card                  ? card->price()
                                                           : fill.price();
        return stock ? stock->orderTermsOf(fill.size(), fill.price(), orderPrice) : fill.size();
    };
    Decimal takenBack;
    for (const QString& tradeId : update.withdrawn) {
        if (m_withdrawn.contains(tradeId))
            continue;
        m_withdrawn.insert(tradeId);
        // A copy of the fill that arrives late (a read begun before the withdrawal) is not
        // shown again.
        m_seenFills.insert(tradeId);
        // Out of the market every window on it shares, with the copies it made of the fill.
        for (const StockRunner* runner : m_market->withdraw(tradeId))
            m_hooks.recompute(runner->id);
        if (!m_fillCards.contains(tradeId)) {
            m_logger.debug(u"ACT Withdrawn fill {0} of order {1}: not shown here", tradeId,
                           update.id);
            continue;
        }
        const QList<TradeViewModel*>& cards = m_fillCards[tradeId];
        const auto own = std::find_if(cards.cbegin(), cards.cend(), [&](const TradeViewModel* c) {
            return c->tradeId() == tradeId;
        });
        const TradeViewModel* told = own != cards.cend() ? *own : cards.first();
        const QString outcomeTitle = told->outcomeTitle();
        const QString sizeText = told->sizeText();
        const QString priceText = told->priceText();
        if (own != cards.cend())
            takenBack += inOrderTerms(*told);
        m_logger.warn(u"ACT Fill {0} of order {1} failed at the venue and was taken back: "
                      u"{2} at {3} on {4}",
                      tradeId, update.id, told->size(), told->price(), told->outcomeId());
        removeCards(tradeId);
        m_hooks.notify(NotificationType::Warning, m_loc.t(u"Order_FillWithdrawn_Title"_s),
                       m_loc.t(u"Order_FillWithdrawn_Body"_s, outcomeTitle, sizeText, priceText));
    }
    if (takenBack.sign() <= 0 || update.status != StockOrderStatus::Pending)
        return;
    // The venue could not tell the order's figures: what was taken back works again until
    // the order's next update says how it stands.
    if (!card || card->isMirror())
        return;
    OwnOrderReport report;
    report.source = OwnOrderReport::Source::Stream;
    report.id = update.id;
    report.withdrawal = true;
    const Decimal left = std::min(card->size(), card->sizeRemaining() + takenBack);
    report.remaining = left;
    report.status =
        left < card->size() ? StockOrderStatus::PartiallyMatched : StockOrderStatus::Unmatched;
    m_book->apply(report);
}

void OwnOrderLists::removeCards(const QString& tradeId)
{
    const QList<TradeViewModel*> cards = m_fillCards.take(tradeId);
    for (TradeViewModel* card : cards) {
        const QList<TradeCardRow>& rows = m_trades->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].trade == card) {
                m_trades->remove(i);
                break;
            }
        }
        if (m_hooks.tradeRemoved)
            m_hooks.tradeRemoved(card);
        // Kept (a child of the owner) for views that still hold it until they let go.
        m_hooks.recompute(card->outcomeId());
    }
}

} // namespace vexlane
