// The own orders and fills of a market window: the lists and commands the views bind, and
// the cards that sends, the own-state read and the order stream make.
#include "app/windows/market/MarketWindowViewModel.h"

#include <utility>

#include <QPointer>
#include <QSet>

#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/UiExceptionSink.h"
#include "app/services/IOwnStateService.h"
#include "app/services/ISoundService.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "base/async/Async.h"
#include "app/windows/market/MarketWindowOrderRoad.h"

using namespace Qt::StringLiterals;

namespace vexlane {

using namespace order_road;

namespace {

QString runnerTitle(const StockRunner& runner)
{
    return runner.title.isEmpty() ? runner.id : runner.title;
}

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

/// Runs `task` to its end; what it throws goes to the UI's exception sink.
QCoro::Task<void> reported(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        UiExceptionSink::report(std::current_exception());
    }
}

/// A command that starts `run` with the item (a `Item` object) given as its parameter and
/// is free again at once: runs for different items go side by side, and each item shows
/// its own busy state while its run lasts.
template <typename Item, typename Run>
AsyncCommand* itemCommand(QObject* parent, Run run, QString origin, Logger logger)
{
    return new AsyncCommand(
        [run = std::move(run), origin = std::move(origin),
         logger = std::move(logger)](QVariant parameter) -> QCoro::Task<void> {
            detach(reported(run(QPointer<Item>(qobject_cast<Item*>(parameter.value<QObject*>())))),
                   origin, logger);
            co_return;
        },
        {}, parent);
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

/// Keeps a send's placeholder card up until the send ends, however it ends; nothing once
// --- lists and commands -------------------------------------------------------------------

QAbstractItemModel* MarketWindowViewModel::currentOrdersModel() const
{
    return m_currentOrders.get();
}

QAbstractItemModel* MarketWindowViewModel::unacceptedOrdersModel() const
{
    return m_unacceptedOrders.get();
}

QAbstractItemModel* MarketWindowViewModel::tradesModel() const
{
    return m_trades.get();
}

QAbstractItemModel* MarketWindowViewModel::draftsModel() const
{
    return m_drafts.get();
}

QList<OwnOrderViewModel*> MarketWindowViewModel::currentOrders() const
{
    return itemsOf(*m_currentOrders, &OrderCardRow::card);
}

QList<OwnOrderViewModel*> MarketWindowViewModel::unacceptedOrders() const
{
    return itemsOf(*m_unacceptedOrders, &OrderCardRow::card);
}

QList<TradeViewModel*> MarketWindowViewModel::trades() const
{
    return itemsOf(*m_trades, &TradeCardRow::trade);
}

QList<DraftOrderViewModel*> MarketWindowViewModel::drafts() const
{
    return itemsOf(*m_drafts, &DraftRow::draft);
}

AsyncCommand* MarketWindowViewModel::cancelCommand()
{
    if (!m_cancelCommand) {
        m_cancelCommand = itemCommand<OwnOrderViewModel>(
            this, [this](QPointer<OwnOrderViewModel> card) { return cancelAsync(card); },
            u"MarketWindowViewModel cancel"_s, logger());
    }
    return m_cancelCommand;
}

AsyncCommand* MarketWindowViewModel::sendDraftCommand()
{
    if (!m_sendDraftCommand) {
        m_sendDraftCommand = itemCommand<DraftOrderViewModel>(
            this, [this](QPointer<DraftOrderViewModel> draft) { return sendDraftAsync(draft); },
            u"MarketWindowViewModel draft send"_s, logger());
    }
    return m_sendDraftCommand;
}

RelayCommand* MarketWindowViewModel::removeDraftCommand()
{
    if (!m_removeDraftCommand) {
        m_removeDraftCommand = new RelayCommand(
            [this](const QVariant& parameter) {
                removeDraft(qobject_cast<DraftOrderViewModel*>(parameter.value<QObject*>()));
            },
            {}, this);
    }
    return m_removeDraftCommand;
}
// --- own orders and fills ---------------------------------------------------------------------

CardWinRule MarketWindowViewModel::winRule() const
{
    return [market = m_market](const Decimal& size, const Decimal& price) {
        return market ? market->positions().win(size, price) : size * (price - Decimal(1));
    };
}

bool MarketWindowViewModel::isKnownOrder(const QString& orderId) const
{
    return m_cards.contains(orderId);
}

OwnOrderViewModel* MarketWindowViewModel::card(const QString& key) const
{
    return m_cards.value(key);
}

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

bool MarketWindowViewModel::supportsDetail() const
{
    const std::optional<StockType> kind = m_context.currentKind();
    return !kind || *kind == StockType::Polymarket;
}

QCoro::Task<void> MarketWindowViewModel::loadOwnStateAsync()
{
    QPointer<MarketWindowViewModel> self(this);
    OwnStatePtr state = co_await m_context.ownState.snapshotAsync({});
    if (!self)
        co_return;
    if (!state)
        state = OwnState::empty();
    QSet<QString> resting;
    for (const StockOrderPtr& order : state->orders) {
        if (order)
            resting.insert(order->id);
        if (!order || !belongsHere(order->runnerId) ||
            olderThanShown(order->id, order->status, order->remaining.value_or(order->size)))
            continue;
        const bool known = m_cards.contains(order->id);
        upsert(order->id, order->runnerId, titleFor(order->runnerId, order->runnerTitle),
               order->side, order->price, order->size, order->remaining.value_or(order->size),
               order->status);
        // What the stream told of it while this window did not know it yet (it opened, or
        // the order came from elsewhere, while the read was on its way).
        if (!known)
            applyEarly(order->id);
    }
    for (const StockTradePtr& trade : state->trades) {
        if (!trade || !belongsHere(trade->runnerId) || m_seenFills.contains(trade->id))
            continue;
        m_seenFills.insert(trade->id);
        logger().debug(u"PRIME trade {0} price={1} size={2} fee={3} maker={4} at={5}", trade->id,
                       trade->price, trade->size, trade->fee, trade->isMaker,
                       trade->time ? trade->time->toString(Qt::ISODateWithMs) : QString());
        addTrade({trade->id, trade->runnerId, titleFor(trade->runnerId, trade->runnerTitle),
                  trade->side, trade->isMaker, trade->feeKnown, trade->price, trade->size,
                  trade->fee, trade->time});
        recomputeOutcome(trade->runnerId);
    }
    m_priming = false;
    co_await settleAbsentAsync(std::move(resting), state);
}

QCoro::Task<void> MarketWindowViewModel::settleAbsentAsync(QSet<QString> resting,
                                                            OwnStatePtr state)
{
    const std::shared_ptr<IStock> stock = m_stock;
    if (!stock)
        co_return;
    QStringList absent;
    for (const OwnOrderViewModel* card : std::as_const(m_cardOrder)) {
        if (!card->isMirror() && !card->isWaiting() && card->isWorking() &&
            !resting.contains(card->orderId()))
            absent.append(card->orderId());
    }
    QPointer<MarketWindowViewModel> self(this);
    const Logger log = logger();
    for (const QString& orderId : std::as_const(absent)) {
        StockOrderPtr order;
        try {
            order = co_await stock->getOrderAsync(orderId, {});
        } catch (const std::exception& e) {
            log.warn(e, u"Failed to read order {0}; its card waits for the next read", orderId);
            if (!self)
                co_return;
            continue;
        }
        if (!self)
            co_return;
        const OwnOrderViewModel* known = m_cards.value(orderId);
        if (!known)
            continue;
        if (!order || order->id != orderId) {
            // The venue holds it neither resting nor anywhere it can read one order: it left
            // the book while the stream was down. Only a successful read of the resting orders
            // says so; after a failed one the card waits for the next read.
            if (state && state->ordersRead)
                settleGone({orderId}, *state);
            continue;
        }
        // The read may come back after the stream (or a cancel's answer) ended the card.
        if (olderThanShown(orderId, order->status, order->remaining.value_or(Decimal())))
            continue;
        logger().debug(u"ACT Settle id={0} status={1} remaining={2}", orderId, order->status,
                       order->remaining.value_or(Decimal()));
        upsert(orderId, known->outcomeId(), known->outcomeTitle(), known->side(), order->price,
               order->size, order->remaining.value_or(Decimal()), order->status);
    }
}

void MarketWindowViewModel::settleGone(const QSet<QString>& orderIds, const OwnState& state)
{
    for (const QString& orderId : orderIds) {
        const OwnOrderViewModel* card = m_cards.value(orderId);
        if (!card || !card->isWorking())
            continue; // its end came in while the read ran
        // Matched in full when the fills read tell so; else what was left is gone.
        Decimal matched;
        for (const StockTradePtr& trade : state.trades) {
            if (trade && trade->orderId == orderId)
                matched += trade->size;
        }
        const StockOrderStatus status =
            matched >= card->size() ? StockOrderStatus::Matched : StockOrderStatus::Cancelled;
        logger().info(u"ACT Order {0} is no longer resting: {1}", orderId, status);
        upsert(orderId, card->outcomeId(), card->outcomeTitle(), card->side(), card->price(),
               card->size(), Decimal(), status);
    }
}

void MarketWindowViewModel::keepEarly(const StockOrderUpdate& update)
{
    const QDateTime now = m_context.clock.utcNow();
    while (!m_early.empty() && (std::ssize(m_early) >= kEarlyUpdateLimit ||
                                m_early.front().at.msecsTo(now) > kEarlyUpdateMs))
        m_early.pop_front();
    m_early.push_back(EarlyUpdate{update, now});
}

void MarketWindowViewModel::applyEarly(const QString& orderId)
{
    if (orderId.isEmpty() || !m_cards.contains(orderId))
        return;
    const QDateTime now = m_context.clock.utcNow();
    std::vector<StockOrderUpdate> kept;
    for (auto it = m_early.begin(); it != m_early.end();) {
        if (it->update.id == orderId) {
            if (it->at.msecsTo(now) <= kEarlyUpdateMs)
                kept.push_back(std::move(it->update));
            it = m_early.erase(it);
        } else {
            ++it;
        }
    }
    for (const StockOrderUpdate& update : kept) {
        logger().debug(u"ACT Early update id={0} status={1} remaining={2} fills={3}", update.id,
                       update.status, update.remaining, update.fills.size());
        // One older than what made the card (an answer or a read that came after it) adds
        // only its fills.
        applyOrder(update);
    }
}

void MarketWindowViewModel::applyOrder(const StockOrderUpdate& update)
{
    if (const OwnOrderViewModel* known = m_cards.value(update.id)) {
        if (olderThanShown(update.id, update.status, update.remaining)) {
            appendTrades(update); // its fills still count, once each
            return;
        }
        upsert(known->orderId(), known->outcomeId(), known->outcomeTitle(), known->side(),
               update.price, update.size, update.remaining, update.status);
    } else if (update.side && !update.runnerId.isEmpty() && update.remaining.sign() > 0 &&
               (update.status == StockOrderStatus::Unmatched ||
                update.status == StockOrderStatus::PartiallyMatched)) {
        upsert(update.id, update.runnerId, titleFor(update.runnerId, std::nullopt), *update.side,
               update.price, update.size, update.remaining, update.status);
        // A report kept before this one made the card (the order's end, told first) is
        // newer than it.
        applyEarly(update.id);
    }
    appendTrades(update);
}

bool MarketWindowViewModel::olderThanShown(const QString& orderId, StockOrderStatus status,
                                           const Decimal& remaining) const
{
    const OwnOrderViewModel* known = m_cards.value(orderId);
    if (!known || !isResting(status))
        return false;
    const bool ended = !isResting(known->status()) && known->status() != StockOrderStatus::Failed;
    if (!ended && !(known->isCurrent() && remaining > known->sizeRemaining()))
        return false;
    logger().debug(u"ACT Stale report id={0} status={1} remaining={2}: the card shows {3} with "
                   u"{4} left",
                   orderId, status, remaining, known->status(), known->sizeRemaining());
    return true;
}

void MarketWindowViewModel::appendTrades(const StockOrderUpdate& update)
{
    if (update.fills.isEmpty())
        return;
    const OwnOrderViewModel* owner = m_cards.value(update.id);
    if (!owner)
        owner = matchOwn(update.runnerId, update.price);
    const QString outcome = owner ? owner->outcomeId() : update.runnerId;
    if (outcome.isEmpty() || !belongsHere(outcome))
        return;
    bool added = false;
    for (const StockOrderTrade& fill : update.fills) {
        if (m_seenFills.contains(fill.id))
            continue;
        m_seenFills.insert(fill.id);
        const StockSide side = fill.side ? *fill.side : (owner ? owner->side() : StockSide::Back);
        addTrade({fill.id, outcome, owner ? owner->outcomeTitle() : titleFor(outcome, std::nullopt),
                  side, fill.isMaker, fill.feeKnown, fill.price, fill.size, fill.fee, fill.time});
        logger().debug(u"LIVE trade {0} price={1} size={2} fee={3} maker={4} at={5}", fill.id,
                       fill.price, fill.size, fill.fee, fill.isMaker,
                       fill.time ? fill.time->toString(Qt::ISODateWithMs) : QString());
        added = true;
    }
    if (added)
        recomputeOutcome(outcome);
}

OwnOrderViewModel* MarketWindowViewModel::matchOwn(const QString& outcomeId,
                                                   const Decimal& price) const
{
    if (outcomeId.isEmpty())
        return nullptr;
    OwnOrderViewModel* sameOutcome = nullptr;
    for (OwnOrderViewModel* card : m_cardOrder) {
        if (card->outcomeId() != outcomeId)
            continue;
        if (card->price() == price)
            return card;
        if (!sameOutcome)
            sameOutcome = card;
    }
    return sameOutcome;
}

void MarketWindowViewModel::upsert(const QString& key, const QString& outcomeId,
                                   const QString& outcomeTitle, StockSide side,
                                   const Decimal& price, const Decimal& size,
                                   const Decimal& remaining, StockOrderStatus status)
{
    auto order = std::make_shared<StockOrder>();
    order->id = key;
    order->marketId = m_marketId;
    order->runnerId = outcomeId;
    order->runnerTitle = outcomeTitle;
    order->side = side;
    order->price = price;
    order->size = size;
    order->remaining = remaining;
    order->status = status;
    const QList<StockOrderSpread> entries = m_market->apply(order);
    for (const StockOrderSpread& entry : entries)
        show(entry.key, key, *entry.runner, *entry.order);
}

void MarketWindowViewModel::show(const QString& cardKey, const QString& sourceKey,
                                 const StockRunner& runner, const StockOrder& order)
{
    OwnOrderViewModel* card = m_cards.value(cardKey);
    if (!card) {
        card = new OwnOrderViewModel(cardKey, runner.id, runnerTitle(runner), sourceKey, order.side,
                                     false, this);
        card->setWinRule(winRule());
        m_cards.insert(cardKey, card);
        m_cardOrder.append(card);
    }
    const Decimal remaining = order.remaining.value_or(Decimal());
    logger().debug(u"ACT Upsert key={0} source={1} outcome={2} side={3} price={4} size={5} "
                   u"left={6} status={7}",
                   cardKey, sourceKey, runner.id, order.side, order.price, order.size, remaining,
                   order.status);
    card->setPrice(order.price);
    card->setSize(order.size);
    card->setSizeRemaining(remaining);
    card->setStatus(order.status);
    reclassify(card);
    recomputeOutcome(runner.id);
}

void MarketWindowViewModel::reclassify(OwnOrderViewModel* card)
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
    syncOrderCard(card, current || unaccepted);
    announce(*card);
}

void MarketWindowViewModel::setMembership(ObjectListModel<OrderCardRow>& list,
                                          OwnOrderViewModel* card, bool member)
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

void MarketWindowViewModel::announce(const OwnOrderViewModel& card)
{
    if (card.isMirror())
        return;
    const StockOrderStatus status = card.status();
    const Decimal remaining = card.sizeRemaining();
    std::optional<Announced> previous;
    const auto found = m_announced.constFind(card.orderId());
    if (found != m_announced.cend())
        previous = found.value();
    m_announced.insert(card.orderId(), Announced{status, remaining});
    if (m_priming)
        return;
    if (previous && previous->status == status && previous->remaining == remaining)
        return;
    const bool matchedMore = (status == StockOrderStatus::PartiallyMatched && previous &&
                              remaining < previous->remaining) ||
                             status == StockOrderStatus::Matched;
    if (status == StockOrderStatus::Cancelled)
        play(AppSound::OrderCancelled);
    else if (status == StockOrderStatus::Failed)
        play(AppSound::OrderFailed);
    else if (matchedMore)
        play(AppSound::OrderMatched);
    else if ((status == StockOrderStatus::Unmatched ||
              status == StockOrderStatus::PartiallyMatched) &&
             !previous)
        play(AppSound::OrderPlaced);
}

void MarketWindowViewModel::play(AppSound sound)
{
    m_context.sounds.play(sound);
}

void MarketWindowViewModel::addTrade(const TradeViewModel::Fill& fill)
{
    auto trade = std::make_shared<StockTrade>();
    trade->id = fill.tradeId;
    trade->marketId = m_marketId;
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
            TradeViewModel::Fill{filed.id, entry.runner->id, runnerTitle(*entry.runner), filed.side,
                                 filed.isMaker, filed.feeKnown, filed.price, filed.size, filed.fee,
                                 filed.time},
            m_context.zone, this);
        card->setWinRule(winRule());
        record(card);
        recomputeOutcome(entry.runner->id);
    }
}

void MarketWindowViewModel::record(TradeViewModel* card)
{
    const bool details = supportsDetail();
    card->setShows(details, details, details, details, details);
    m_trades->insert(0, TradeCardRow{card});
    onTradeAdded(card);
}

void MarketWindowViewModel::onTradeAdded(TradeViewModel*) {}

void MarketWindowViewModel::syncOrderCard(OwnOrderViewModel*, bool) {}

} // namespace vexlane
