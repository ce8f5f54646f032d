// The own orders and fills of a market window: the lists and commands the views bind, and
// the cards that sends, the own-state read and the order stream make.
#include "app/windows/market/MarketWindowViewModel.h"

#include <algorithm>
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

/// The items a list's rows hold, in order.
template <typename Row, typename Item>
QList<Item*> itemsOf(const ObjectListModel<Row>& list, Item* Row::*member)
{
    // The result is a snapshot of the row pointers: rows inserted or removed later don't show in
    // it, and the items themselves are not copied.
    QList<Item*> out;
    out.reserve(list.count());
    for (const Row& row : list.rows())
        out.append(row.*member);
    return out;
}

/// Runs `task` to its end; what it throws goes to the UI's exception sink.
QCoro::Task<void> reported(QCoro::Task<void> task)
{
    // The coroutine that itemCommand detaches has no awaiting caller, so a failed run has to end
    // here. The catch takes every exception type, not just std::exception.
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
    // The command's own coroutine only starts the run and finishes, which is what frees the
    // command for the next item. Guarding against two runs for one item is therefore left to the
    // run, as sendDraftAsync does with the draft's busy flag.
    return new AsyncCommand(
        [run = std::move(run), origin = std::move(origin),
         logger = std::move(logger)](QVariant parameter) -> QCoro::Task<void> {
            // A parameter of another type, or none, becomes a null pointer here, so the run must
            // test for null before use. The QPointer also turns null if the item is deleted while
            // the run is suspended.
            detach(reported(run(QPointer<Item>(qobject_cast<Item*>(parameter.value<QObject*>())))),
                   origin, logger);
            co_return;
        },
        {}, parent);
}

} // namespace

// The card goes out as a plain QObject pointer because itemCommand unwraps its parameter as
// QObject* and casts it back. Storing another pointer type in the variant would make that lookup
// yield null.
QList<ListRole<OrderCardRow>> OrderCardRow::listRoles()
{
    return {{"card", [](const OrderCardRow& r) { return QVariant::fromValue<QObject*>(r.card); }}};
}

QList<ListRole<TradeCardRow>> TradeCardRow::listRoles()
{
    return {
        {"trade", [](const TradeCardRow& r) { return QVariant::fromValue<QObject*>(r.trade); }}};
}

// Like the card role, the draft travels as QObject*, the type that both sendDraftCommand and
// removeDraftCommand read from their parameter.
QList<ListRole<DraftRow>> DraftRow::listRoles()
{
    return {{"draft", [](const DraftRow& r) { return QVariant::fromValue<QObject*>(r.draft); }}};
}

// --- lists and commands -------------------------------------------------------------------

QAbstractItemModel* MarketWindowViewModel::currentOrdersModel() const
{
    // The view gets the list object itself, so the rows setMembership inserts or removes reach it
    // without a new model being bound.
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

// Returns a copy, so a caller can walk it while reclassify moves cards between the lists.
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

// Made on first use and parented to this window, which also bounds the life of the captured this.
// Later calls return the same command.
AsyncCommand* MarketWindowViewModel::cancelCommand()
{
    if (!m_cancelCommand) {
        m_cancelCommand = itemCommand<OwnOrderViewModel>(
            this, [this](QPointer<OwnOrderViewModel> card) { return cancelAsync(card); },
            u"MarketWindowViewModel cancel"_s, logger());
    }
    return m_cancelCommand;
}

// Made on first use like the cancel command. Several drafts can be sent side by side, and
// sendDraftAsync ignores a draft that is null or already busy.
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
                // A parameter that is no draft casts to null, which removeDraft ignores.
                removeDraft(qobject_cast<DraftOrderViewModel*>(parameter.value<QObject*>()));
            },
            {}, this);
    }
    return m_removeDraftCommand;
}
// --- own orders and fills ---------------------------------------------------------------------

CardWinRule MarketWindowViewModel::winRule() const
{
    // The rule captures the market rather than this window, and asks its positions at the time of
    // each call. Without a market it falls back to the plain back profit: size 10 at price 2.5
    // gives 10 * 1.5 = 15.
    return [market = m_market](const Decimal& size, const Decimal& price) {
        return market ? market->positions().win(size, price) : size * (price - Decimal(1));
    };
}

bool MarketWindowViewModel::isKnownOrder(const QString& orderId) const
{
    return m_book->contains(orderId);
}

OwnOrderViewModel* MarketWindowViewModel::card(const QString& key) const
{
    return m_book->card(key);
}

const QList<OwnOrderViewModel*>& MarketWindowViewModel::cards() const
{
    return m_book->cards();
}

// This is a reference into the book, not a copy. Applying a report can change which cards are
// working, so code that does both should collect first and apply afterwards, as followMarket does.
const QList<OwnOrderViewModel*>& MarketWindowViewModel::workingCards() const
{
    return m_book->working();
}

// The market's own outcome list wins over the title that came with an order or trade. An absent or
// empty fallback leaves the id itself as the title, so a card still has something to show for an
// outcome not in the list.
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

// An unknown kind counts as supporting details; only a known kind other than Polymarket turns them
// off.
bool MarketWindowViewModel::supportsDetail() const
{
    const std::optional<StockType> kind = m_context.currentKind();
    return !kind || *kind == StockType::Polymarket;
}

// Brings the window in line with a snapshot of the account: first the orders, then the fills, then
// the working cards the snapshot did not contain. It can run again at any time, as
// unconfirmedAsync does, because m_seenFills keeps a fill from being added twice. If the snapshot
// read throws, nothing has been applied and the exception goes to the caller.
QCoro::Task<void> MarketWindowViewModel::loadOwnStateAsync()
{
    QPointer<MarketWindowViewModel> self(this);
    OwnStatePtr state = co_await m_context.ownState.snapshotAsync({});
    // The window can be destroyed while the read is suspended, so no member may be touched before
    // this test.
    if (!self)
        co_return;
    if (!state)
        state = OwnState::empty();
    QSet<QString> resting;
    // Every order's id goes into the resting set before the filter for this market. That set
    // answers only whether the snapshot lists an order, so settleAbsentAsync does not take a card
    // for absent merely because belongsHere turned its order down.
    for (const StockOrderPtr& order : state->orders) {
        if (order)
            resting.insert(order->id);
        if (!order || !belongsHere(order->runnerId))
            continue;
        OwnOrderReport report = OwnOrderReport::of(OwnOrderReport::Source::Snapshot, *order);
        report.outcomeTitle = titleFor(order->runnerId, order->runnerTitle);
        m_book->apply(report);
    }
    for (const StockTradePtr& trade : state->trades) {
        // m_seenFills is shared with appendTrades: a fill the stream told first is skipped here,
        // and one read here is skipped when the stream repeats it.
        if (!trade || !belongsHere(trade->runnerId) || m_seenFills.contains(trade->id))
            continue;
        m_seenFills.insert(trade->id);
        logger().debug(u"PRIME trade {0} price={1} size={2} fee={3} maker={4} at={5}", trade->id,
                       trade->price, trade->size, trade->fee, trade->isMaker,
                       trade->time ? trade->time->toString(Qt::ISODateWithMs) : QString());
        addTrade({trade->id, trade->runnerId, titleFor(trade->runnerId, trade->runnerTitle),
                  trade->side, trade->isMaker, trade->feeKnown, trade->price, trade->size,
                  trade->fee, trade->time});
        // addTrade recomputes the outcomes the fill spreads to. This call covers the trade's own
        // outcome even when the spread has no entry for it.
        recomputeOutcome(trade->runnerId);
    }
    // Priming ends only once the snapshot's orders and fills are in, and before the single reads
    // below, which can take long.
    m_book->setPriming(false);
    co_await settleAbsentAsync(std::move(resting), state);
}

// Finds out what became of working cards the snapshot no longer lists, by reading each order on
// its own. One failed read only skips its own card; the others are still settled.
QCoro::Task<void> MarketWindowViewModel::settleAbsentAsync(QSet<QString> resting,
                                                            OwnStatePtr state)
{
    // The local shared pointer keeps the connection alive across the awaits, even if m_stock is
    // replaced or the window goes.
    const std::shared_ptr<IStock> stock = m_stock;
    if (!stock)
        co_return;
    QStringList absent;
    // The ids are copied out first, because the awaits below give other code a chance to change
    // the working list or delete cards. Mirrors and waiting cards are left out and are never asked
    // for.
    for (const OwnOrderViewModel* card : m_book->working()) {
        if (!card->isMirror() && !card->isWaiting() && !resting.contains(card->orderId()))
            absent.append(card->orderId());
    }
    QPointer<MarketWindowViewModel> self(this);
    // Copied because the catch below logs before it knows whether the window is still there.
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
        // The card may have left the book during the read; applying a report for it now would
        // bring back an order nobody shows.
        if (!m_book->contains(orderId))
            continue;
        if (!order || order->id != orderId) {
            // The venue holds it neither resting nor anywhere it can read one order: it left
            // the book while the stream was down. Only a successful read of the resting orders
            // says so; after a failed one the card waits for the next read.
            if (state && state->ordersRead)
                settleGone({orderId}, *state);
            continue;
        }
        const OwnOrderReport report = OwnOrderReport::of(OwnOrderReport::Source::Read, *order);
        logger().debug(u"ACT Settle id={0} status={1} remaining={2}", orderId, order->status,
                       report.left());
        m_book->apply(report);
    }
}

// Closes cards whose orders can't be found any more, inferring the end from the fills in the same
// state. With a card of size 100, fills of 60 and 40 make it Matched, while 60 alone makes it
// Cancelled. The remaining size becomes zero in both cases.
void MarketWindowViewModel::settleGone(const QSet<QString>& orderIds, const OwnState& state)
{
    for (const QString& orderId : orderIds) {
        const OwnOrderViewModel* card = m_book->card(orderId);
        if (!card || !card->isWorking())
            continue; // its end came in while the read ran
        // Matched in full when the fills read tell so; else what was left is gone. Either is
        // only inferred: a later report that the order rests brings the card back.
        Decimal matched;
        // An order can fill in several parts, so the sizes are summed over all trades that carry
        // its id.
        for (const StockTradePtr& trade : state.trades) {
            if (trade && trade->orderId == orderId)
                matched += trade->size;
        }
        OwnOrderReport report;
        // The Missing source marks the end as inferred rather than told by the venue, so the book
        // can tell it from a real report.
        report.source = OwnOrderReport::Source::Missing;
        report.id = orderId;
        report.status =
            matched >= card->size() ? StockOrderStatus::Matched : StockOrderStatus::Cancelled;
        report.remaining = Decimal();
        logger().info(u"ACT Order {0} is no longer resting: {1}", orderId, report.status);
        m_book->apply(report);
    }
}

// Carries changes the market object has filed on a runner's orders over to this window's cards.
// Mirrors are skipped, and so are cards the runner has no order for.
void MarketWindowViewModel::followMarket(const StockRunner* runner)
{
    // The runner may have gone with a new runner list since the signal was queued.
    const QList<StockRunnerPtr>& runners = m_market->runners();
    // The runner is compared by address only, and not dereferenced until it is found in the
    // current list, since the pointer may be stale.
    if (m_closed || std::none_of(runners.cbegin(), runners.cend(),
                                 [runner](const StockRunnerPtr& r) { return r.get() == runner; }))
        return;
    // Reports are collected first and applied after the loop, because applying one can change the
    // working list being walked.
    QList<OwnOrderReport> reports;
    for (const OwnOrderViewModel* card : m_book->working()) {
        if (card->isMirror() || card->outcomeId() != runner->id)
            continue;
        const StockOrderPtr* filed = runner->orders().find(card->orderId());
        if (!filed || !*filed)
            continue;
        const StockOrder& order = **filed;
        // A missing remaining size counts as zero, the same as a card with nothing left. Only a
        // difference in status or remaining size makes a report, so an unchanged order costs no
        // apply.
        if (order.status != card->status() ||
            order.remaining.value_or(Decimal()) != card->sizeRemaining())
            reports.append(OwnOrderReport::of(OwnOrderReport::Source::Market, order));
    }
    for (const OwnOrderReport& report : std::as_const(reports))
        m_book->apply(report);
}

void MarketWindowViewModel::applyOrder(const StockOrderUpdate& update)
{
    // A report older than what the card shows still counts its fills, once each.
    m_book->apply(OwnOrderReport::of(update));
    // The fills come after the order itself, so appendTrades looks up the card as this update has
    // left it.
    appendTrades(update);
}

// Adds the fills of one stream update as trades, skipping those seen before. The owning card is
// found by order id, and failing that by outcome and price.
void MarketWindowViewModel::appendTrades(const StockOrderUpdate& update)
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
        owner = matchOwn(update.runnerId, update.price);
    const QString outcome = owner ? owner->outcomeId() : update.runnerId;
    if (outcome.isEmpty() || !belongsHere(outcome))
        return;
    bool added = false;
    for (const StockOrderTrade& fill : update.fills) {
        if (m_seenFills.contains(fill.id))
            continue;
        m_seenFills.insert(fill.id);
        const StockSide side = fill.side       ? *fill.side
                               : orderSide ? *orderSide
                               : owner     ? owner->side()
                                           : StockSide::Back;
        addTrade({fill.id, outcome, owner ? owner->outcomeTitle() : titleFor(outcome, std::nullopt),
                  side, fill.isMaker, fill.feeKnown, fill.price, fill.size, fill.fee, fill.time});
        logger().debug(u"LIVE trade {0} price={1} size={2} fee={3} maker={4} at={5}", fill.id,
                       fill.price, fill.size, fill.fee, fill.isMaker,
                       fill.time ? fill.time->toString(Qt::ISODateWithMs) : QString());
        added = true;
    }
    // One recompute after the loop covers all new fills, since they share one outcome. An update
    // holding only known fills changes nothing.
    if (added)
        recomputeOutcome(outcome);
}

OwnOrderViewModel* MarketWindowViewModel::matchOwn(const QString& outcomeId,
                                                   const Decimal& price) const
{
    return m_book->matchOwn(outcomeId, price);
}

// Turns loose values into a report, so a card set by hand takes the same path through the book as
// one from the stream or a snapshot.
void MarketWindowViewModel::upsert(const QString& key, const QString& outcomeId,
                                   const QString& outcomeTitle, StockSide side,
                                   const Decimal& price, const Decimal& size,
                                   const Decimal& remaining, StockOrderStatus status)
{
    OwnOrderReport report;
    report.source = OwnOrderReport::Source::Given;
    report.id = key;
    report.outcomeId = outcomeId;
    report.outcomeTitle = outcomeTitle;
    report.side = side;
    report.price = price;
    report.size = size;
    report.remaining = remaining;
    report.status = status;
    m_book->apply(report);
}

// Places a card in the lists by its status. Pending and Failed go to the unaccepted list,
// Unmatched and PartiallyMatched to the current one; any other status, such as Cancelled, takes it
// out of both.
void MarketWindowViewModel::reclassify(OwnOrderViewModel* card)
{
    const StockOrderStatus status = card->status();
    const bool current =
        status == StockOrderStatus::Unmatched || status == StockOrderStatus::PartiallyMatched;
    const bool unaccepted =
        status == StockOrderStatus::Pending || status == StockOrderStatus::Failed;
    // Mirrors stay out of both lists but still reach syncOrderCard below.
    if (!card->isMirror()) {
        setMembership(*m_currentOrders, card, current);
        setMembership(*m_unacceptedOrders, card, unaccepted);
    }
    syncOrderCard(card, current || unaccepted);
}

// Can be called repeatedly with the same answer: a card already listed keeps its row, and a new
// one goes on top. Removing a card that isn't listed does nothing.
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

void MarketWindowViewModel::play(AppSound sound)
{
    m_context.sounds.play(sound);
}

// Files one fill with the market and makes a trade card for each usable entry it spreads to, so
// one fill can give several cards. Callers must filter repeats through m_seenFills first, as
// nothing here checks for them.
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
        // The card is built from the entry's own trade and runner, not from the incoming fill,
        // since side, price and size can differ between entries.
        auto* card = new TradeViewModel(
            TradeViewModel::Fill{filed.id, entry.runner->id, OwnOrderBook::titleOf(*entry.runner), filed.side,
                                 filed.isMaker, filed.feeKnown, filed.price, filed.size, filed.fee,
                                 filed.time},
            m_context.zone, this);
        card->setWinRule(winRule());
        record(card);
        recomputeOutcome(entry.runner->id);
    }
}

// The card's visible details are set before the row goes in, so a view never shows it with the
// wrong set.
void MarketWindowViewModel::record(TradeViewModel* card)
{
    const bool details = supportsDetail();
    card->setShows(details, details, details, details, details);
    m_trades->insert(0, TradeCardRow{card});
    onTradeAdded(card);
}

// Does nothing here. record calls it once the card is already in the list.
void MarketWindowViewModel::onTradeAdded(TradeViewModel*) {}

// Does nothing here. The flag tells whether the card belongs on show; reclassify, startWaiting and
// stopWaiting pass it, so placeholders come through as well.
void MarketWindowViewModel::syncOrderCard(OwnOrderViewModel*, bool) {}

} // namespace vexlane
