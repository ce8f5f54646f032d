#include "engine/orders/EngineOrder.h"

#include <algorithm>
#include <atomic>

#include "engine/executors/EngineExecutor.h"
#include "engine/journal/IEngineJournal.h"
#include "engine/orders/EngineOrderStatusExtensions.h"
#include "engine/storage/IEngineStore.h"
#include "engine/storage/StorageMapping.h"
#include "engine/storage/StoredState.h"

namespace vexlane {

namespace {

/// How much later than a booking from the exchange's figures a fill's own time may be and
/// still be one of the matches it stands for: the exchange's clock is not ours.
constexpr qint64 kProvisionalSlackMs = 2'000;

/// Sizes the exchange rounds to cents may differ from the fills by that much.
const Decimal kCent = Decimal::parse(u"0.01");
/// What converting a size between the order's terms and a fill's price leaves over (the
/// divisions round at 28 digits): never a match of its own, booked or taken back.
const Decimal kConversionDust = Decimal::parse(u"0.000000000001");

bool positive(const Decimal& d)
{
    return d > Decimal();
}

/// True, with `status` and `remaining` changed to a working order of what the fills leave,
/// when the exchange calls the order complete while the fills booked fall short of `size`:
/// only a fresh read of the order may then say that nothing remains.
bool holdShortCompletion(EngineOrderStatus& status, std::optional<Decimal>& remaining,
                         const Decimal& booked, const Decimal& size)
{
    if (status != EngineOrderStatus::Completed || booked >= size)
        return false;
    status = positive(booked) ? EngineOrderStatus::Traded : EngineOrderStatus::Executable;
    remaining = size - booked;
    return true;
}

/// Whether the fills booked cover `size` of an order the exchange last told working: its
/// figures may be from before a link drop, and only a read of it says whether it is done.
bool fillsCompleteWorking(EngineOrderStatus status, const Decimal& booked, const Decimal& size)
{
    return EngineOrderStatusExtensions::isLive(status) && positive(size) && booked >= size;
}

} // namespace

namespace {

quint64 nextKey()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

std::shared_ptr<EngineOrder> EngineOrder::make(EngineExecutor& executor)
{
    return std::make_shared<EngineOrder>(executor);
}

EngineOrder::EngineOrder(EngineExecutor& executor)
    : executorId(executor.id()), placedAt(executor.context().runtime.nowMilliseconds()),
      m_executor(&executor), m_key(nextKey())
{
}

void EngineOrder::setBetId(const QString& betId)
{
    m_betId = betId;
    if (!betId.isEmpty())
        m_executor->fileOrder(betId, shared_from_this());
}

QString EngineOrder::tag(QStringView operation) const
{
    return m_executor->tag(operation);
}

std::optional<QString> EngineOrder::clip(const std::optional<QString>& text)
{
    if (!text || text->size() <= kMaxErrorLength)
        return text;
    return text->left(kMaxErrorLength);
}

Decimal EngineOrder::bookedSize() const
{
    Decimal sum;
    for (const EngineTrade& t : m_trades)
        sum += t.size;
    return sum;
}

Decimal EngineOrder::bookedNotional() const
{
    Decimal sum;
    for (const EngineTrade& t : m_trades)
        sum += t.size * t.price;
    return sum;
}

Decimal EngineOrder::inOrderTerms(const Decimal& size, const Decimal& atPrice) const
{
    const std::shared_ptr<IStock>& stock = m_executor->context().orderApi.stock();
    // The exchange's figures are in the terms of the order as it holds it, whose price may
    // be the asked one rounded to its grid.
    const Decimal& orderPrice = positive(m_venuePrice) ? m_venuePrice : price;
    return stock ? stock->orderTermsOf(size, atPrice, orderPrice) : size;
}

Decimal EngineOrder::bookedInOrderTerms() const
{
    Decimal sum;
    for (const EngineTrade& t : m_trades)
        sum += inOrderTerms(t.size, t.price);
    return sum;
}

QCoro::Task<void> EngineOrder::recordIntent()
{
    const std::shared_ptr<EngineOrder> self = shared_from_this();
    EngineExecutor& executor = *m_executor;
    QCoro::Task<qint64> add = executor.context().store->addOrderAsync(
        StorageMapping::toStored(*this), CancellationToken::none());
    id = co_await std::move(add);
    executor.addOrder(self);
}

QCoro::Task<void> EngineOrder::create(StockOrder answer)
{
    const std::shared_ptr<EngineOrder> self = shared_from_this();
    EngineExecutor& executor = *m_executor;
    executor.adopt(self);
    setBetId(answer.id);
    m_venuePrice = answer.price;
    avgPriceMatched = answer.averagePrice;
    sizeMatched = answer.matched;
    sizeRemaining =
        answer.remaining ? *answer.remaining : size - answer.matched.value_or(Decimal());
    status = EngineOrderStatusMapping::toStatus(answer.status);
    m_completionUnconfirmed =
        holdShortCompletion(status, sizeRemaining, answer.matched.value_or(Decimal()), size);
    if (id > 0) {
        // The row of the intent: a failed save leaves it without its bet id, and a restart
        // then finds the order among the open ones.
        saveState();
    } else {
        QCoro::Task<qint64> add = executor.context().store->addOrderAsync(
            StorageMapping::toStored(*this), CancellationToken::none());
        id = co_await std::move(add);
    }
    if (answer.matched && positive(*answer.matched)) {
        EngineTrade trade;
        trade.orderId = id;
        trade.size = *answer.matched;
        trade.price = answer.averagePrice.value_or(price);
        trade.time = executor.context().runtime.nowMilliseconds();
        // The exchange reports this match again as trade events; those confirm it rather
        // than add to it.
        bookProvisional(std::move(trade));
    }
    executor.context().journal->recordOrder(executor, *this, status);
}

QCoro::Task<void> EngineOrder::reject(std::optional<QString> errorText, std::optional<QString> code)
{
    const std::shared_ptr<EngineOrder> self = shared_from_this();
    EngineExecutor& executor = *m_executor;
    status = EngineOrderStatus::Rejected;
    error = clip(errorText);
    rejectCode = std::move(code);
    if (id > 0) {
        saveState();
    } else {
        executor.addOrder(self);
        QCoro::Task<qint64> add = executor.context().store->addOrderAsync(
            StorageMapping::toStored(*this), CancellationToken::none());
        id = co_await std::move(add);
    }
    executor.context().journal->recordOrder(executor, *this, EngineOrderStatus::Rejected);
}

void EngineOrder::rejectCancel(const std::optional<QString>& text)
{
    error = clip(text);
    saveState();
    m_executor->context().journal->recordOrder(*m_executor, *this,
                                               EngineOrderStatus::CancelRejected);
}

bool EngineOrder::update(const StockOrderUpdate& update)
{
    if (positive(update.price))
        m_venuePrice = update.price;
    const EngineOrderStatus before = status;
    const EngineExecutor& executor = *m_executor;
    bool booked = false;
    // What the exchange counts as matched after this update, where it says: a working order's
    // size less what remains, all of a matched one.
    std::optional<Decimal> exchangeMatched;
    // A fill told with its order's figures not known (status Pending on an order the
    // exchange took): the order keeps its status and what is left until they come.
    const bool figuresUnknown = update.status == StockOrderStatus::Pending &&
                                update.withdrawn.isEmpty() &&
                                status != EngineOrderStatus::Pending && !m_betId.isEmpty();
    if (figuresUnknown)
        exchangeMatched = std::nullopt;
    else if (update.status == StockOrderStatus::Pending ||
             update.status == StockOrderStatus::Unmatched ||
             update.status == StockOrderStatus::PartiallyMatched)
        exchangeMatched = size - update.remaining;
    else if (update.status == StockOrderStatus::Matched)
        exchangeMatched = size;
    // Fills the exchange took back first: they count no more, whatever was booked for them.
    Decimal withdrawnSize;
    if (!update.withdrawn.isEmpty())
        booked = withdraw(update, withdrawnSize);
    for (const StockOrderTrade& fill : update.fills) {
        if (!positive(fill.size) || m_seenTradeIds.contains(fill.id))
            continue;
        m_seenTradeIds.insert(fill.id);
        EngineTrade trade;
        trade.orderId = id;
        trade.tradeId = fill.id;
        trade.price = fill.price;
        trade.size = fill.size;
        trade.time = fill.time ? fill.time->toMSecsSinceEpoch()
                               : executor.context().runtime.nowMilliseconds();
        const qint64 time = trade.time;
        const Decimal before = bookedInOrderTerms();
        book(std::move(trade));
        // A fill first confirms what was booked from the exchange's figures for it; only
        // its excess adds to the matched size.
        confirmProvisional(inOrderTerms(fill.size, fill.price),
                           fill.time ? std::optional<qint64>(fill.time->toMSecsSinceEpoch())
                                     : std::nullopt,
                           time, before, exchangeMatched);
        booked = true;
    }
    // What the exchange no longer counts as matched is taken back, once.
    if (update.matched) {
        const Decimal taken =
            takeBackBeyond(*update.matched, executor.context().runtime.nowMilliseconds());
        if (positive(taken)) {
            withdrawnSize += taken;
            booked = true;
        }
    }
    // What the exchange says has matched beyond the fills booked (a fill that reached no one,
    // or one its stream tells after the figures) is booked from its figures, once.
    if (update.matched && *update.matched - bookedInOrderTerms() > kCent) {
        const Decimal delta = *update.matched - bookedInOrderTerms();
        EngineTrade trade;
        trade.orderId = id;
        trade.size = delta;
        trade.price = price;
        trade.time = executor.context().runtime.nowMilliseconds();
        bookProvisional(std::move(trade), true);
        executor.logger().info(u"{Tag} bet {BetId}: +{Delta} matched as the exchange reports",
                               tag(u"Update"), m_betId, delta);
        booked = true;
    }
    const Decimal matched = bookedSize();
    const std::optional<Decimal> newMatched =
        positive(matched) ? std::optional<Decimal>(matched) : std::nullopt;
    // Nothing matched once the exchange took its fills back (named, or no longer counted by
    // its figures): no average either.
    const bool tookBack = !update.withdrawn.isEmpty() || positive(withdrawnSize);
    const std::optional<Decimal> newAverage =
        positive(matched) ? std::optional<Decimal>(bookedNotional() / matched)
        : tookBack        ? std::nullopt
                          : avgPriceMatched;
    EngineOrderStatus newStatus =
        figuresUnknown ? status : EngineOrderStatusMapping::toStatus(update.status);
    std::optional<Decimal> newRemaining = figuresUnknown ? sizeRemaining : update.remaining;
    if (!update.withdrawn.isEmpty() && update.status == StockOrderStatus::Pending) {
        // Withdrawn, and the exchange's figures after it are not known: what it took back
        // works again until the order's next update says otherwise. Nothing taken back (told
        // again, or a fill never booked), or an order that ended otherwise since (cancelled):
        // the order stays as it was, nothing of it working again.
        const bool reopened = positive(withdrawnSize) &&
                              (status == EngineOrderStatus::Completed ||
                               EngineOrderStatusExtensions::isLive(status));
        newStatus = reopened ? EngineOrderStatus::Executable : status;
        newRemaining =
            reopened ? sizeRemaining.value_or(Decimal()) + withdrawnSize : sizeRemaining;
    }
    if (newStatus == EngineOrderStatus::Executable && newMatched)
        newStatus = EngineOrderStatus::Traded;
    // An order that has left the book has nothing of it working, whatever open size the
    // venue names with its end (what was open as it was cancelled).
    if (EngineOrderStatusExtensions::isFinished(newStatus))
        newRemaining = Decimal();
    m_completionUnconfirmed =
        holdShortCompletion(newStatus, newRemaining, bookedInOrderTerms(), size) ||
        fillsCompleteWorking(newStatus, bookedInOrderTerms(), size);
    const bool changed =
        booked || newStatus != status || newMatched != sizeMatched || sizeRemaining != newRemaining;
    status = newStatus;
    sizeMatched = newMatched;
    avgPriceMatched = newAverage;
    sizeRemaining = newRemaining;
    if (!changed)
        return false;
    if (status != before || booked)
        executor.context().journal->recordOrder(executor, *this, status);
    saveState();
    return true;
}

bool EngineOrder::bookMissing(const StockOrder& current, QStringView operation, QStringView line)
{
    const EngineExecutor& executor = *m_executor;
    const Decimal exchangeMatched = current.matched.value_or(Decimal());
    const Decimal booked = bookedInOrderTerms();
    if (exchangeMatched - booked <= kConversionDust)
        return false;
    const Decimal delta = exchangeMatched - booked;
    // Without the exchange's average the order's own price is the best known: a limit
    // order matches there or better. Unbooked, the match would be lost to the next
    // update, which counts what is booked.
    Decimal missingPrice = price;
    if (current.averagePrice) {
        missingPrice = (exchangeMatched * *current.averagePrice - bookedNotional()) / delta;
        // Fills booked at prices the exchange does not average to can leave no sensible
        // price for the rest; its own average is the best known.
        if (!positive(missingPrice))
            missingPrice = *current.averagePrice;
    }
    EngineTrade trade;
    trade.orderId = id;
    trade.size = delta;
    trade.price = missingPrice;
    trade.time = executor.context().runtime.nowMilliseconds();
    // The exchange may still report these matches as fills; those confirm them.
    bookProvisional(std::move(trade));
    executor.logger().info(line, tag(operation), m_betId, delta);
    return true;
}

bool EngineOrder::align(const StockOrder& current, QStringView operation, QStringView line)
{
    if (positive(current.price))
        m_venuePrice = current.price;
    // A copy that does not say what matched tells nothing of the fills.
    if (!current.matched)
        return false;
    const EngineExecutor& executor = *m_executor;
    const Decimal taken =
        takeBackBeyond(*current.matched, executor.context().runtime.nowMilliseconds());
    if (positive(taken))
        executor.logger().info(u"{Tag} bet {BetId}: -{Delta} matched no more, as the exchange "
                               u"counts it",
                               tag(operation), m_betId, taken);
    const bool missing = bookMissing(current, operation, line);
    return positive(taken) || missing;
}

void EngineOrder::reconcile(const StockOrder& current)
{
    const EngineExecutor& executor = *m_executor;
    const Decimal exchangeMatched = current.matched.value_or(Decimal());
    align(current, u"Reconcile", u"{Tag} bet {BetId}: +{Delta} matched while down");
    sizeMatched =
        positive(exchangeMatched) ? std::optional<Decimal>(exchangeMatched) : std::nullopt;
    if (!sizeMatched && current.matched)
        avgPriceMatched.reset();
    else if (current.averagePrice)
        avgPriceMatched = current.averagePrice;
    sizeRemaining = current.remaining.value_or(Decimal());
    status = EngineOrderStatusMapping::toStatus(current.status);
    m_completionUnconfirmed = false;
    saveState();
    executor.context().journal->recordReconciled(executor, *this);
    executor.logger().info(u"{Tag} bet {BetId} {Status} matched={Matched}", tag(u"Reconcile"),
                           m_betId, status, exchangeMatched);
}

bool EngineOrder::follow(const StockOrder& current, QStringView operation)
{
    if (!align(current, operation, u"{Tag} bet {BetId}: +{Delta} matched by a read"))
        return false;
    const Decimal booked = bookedSize();
    sizeMatched = positive(booked) ? std::optional<Decimal>(booked) : std::nullopt;
    avgPriceMatched =
        positive(booked) ? std::optional<Decimal>(bookedNotional() / booked) : std::nullopt;
    return true;
}

bool EngineOrder::learn(const StockOrder& current)
{
    if (!follow(current, u"Learn"))
        return false;
    const Decimal booked = bookedSize();
    if (status == EngineOrderStatus::Executable && positive(booked))
        status = EngineOrderStatus::Traded;
    else if (status == EngineOrderStatus::Traded && !positive(booked))
        status = EngineOrderStatus::Executable;
    m_executor->context().journal->recordOrder(*m_executor, *this, status);
    saveState();
    return true;
}

bool EngineOrder::confirmCompletion(const StockOrder* current)
{
    m_completionUnconfirmed = false;
    const EngineExecutor& executor = *m_executor;
    const QString confirmTag = tag(u"ConfirmCompletion");
    if (!current) {
        executor.logger().warn(u"{Tag} bet {BetId} was reported complete with {Booked} of {Size} "
                               u"booked and the exchange has no such order: it is kept as working",
                               confirmTag, m_betId, bookedSize(), size);
        return false;
    }
    // What the read shows matched beyond the fills booked (a fill that reached no one) is
    // booked now, whatever the read says of the rest.
    const bool learned = learn(*current);
    const bool working = current->status == StockOrderStatus::Pending ||
                         current->status == StockOrderStatus::Unmatched ||
                         current->status == StockOrderStatus::PartiallyMatched;
    const Decimal left = current->remaining.value_or(working ? size : Decimal());
    if (positive(left)) {
        executor.logger().info(u"{Tag} bet {BetId} was reported complete with {Booked} of {Size} "
                               u"booked; the exchange still shows {Remaining} working",
                               confirmTag, m_betId, bookedSize(), size, left);
        if (learned) {
            sizeRemaining = left;
            saveState();
        }
        return learned;
    }
    EngineOrderStatus confirmed = EngineOrderStatusMapping::toStatus(current->status);
    if (!EngineOrderStatusExtensions::isFinished(confirmed))
        confirmed = EngineOrderStatus::Completed;
    status = confirmed;
    sizeRemaining = Decimal();
    executor.context().journal->recordOrder(executor, *this, status);
    saveState();
    executor.logger().info(u"{Tag} bet {BetId} {Status} with {Booked} of {Size} booked", confirmTag,
                           m_betId, status, bookedSize(), size);
    return true;
}

void EngineOrder::bookProvisional(EngineTrade trade, bool streamed)
{
    m_provisional += trade.size;
    m_pending.push_back(Provisional{trade.size, trade.price, trade.time, streamed});
    book(std::move(trade));
}

std::vector<EngineOrder::Provisional>::iterator
EngineOrder::takeBackProvisional(std::vector<Provisional>::iterator it, const Decimal& amount,
                                 qint64 time, QStringView line)
{
    const Decimal price = it->price;
    it->size -= amount;
    m_provisional -= amount;
    it = positive(it->size) ? it + 1 : m_pending.erase(it);
    if (!positive(amount))
        return it;
    // Stored like any trade, so that a restart knows both the fill and what it confirmed.
    EngineTrade back;
    back.orderId = id;
    back.size = -amount;
    back.price = price;
    back.time = time;
    keep(std::move(back), line);
    return it;
}

bool EngineOrder::heldOf(const QString& tradeId, Decimal& net, Decimal& price) const
{
    Decimal notional;
    for (const EngineTrade& t : m_trades) {
        if (t.tradeId == tradeId) {
            net += t.size;
            notional += t.size * t.price;
        }
    }
    if (!positive(net))
        return false;
    price = notional / net;
    return true;
}

void EngineOrder::takeBackFill(const QString& tradeId, const Decimal& stake, const Decimal& price,
                               qint64 time, QStringView line)
{
    EngineTrade back;
    back.orderId = id;
    back.tradeId = tradeId;
    back.size = -stake;
    back.price = price;
    back.time = time;
    keep(std::move(back), line);
}

bool EngineOrder::withdraw(const StockOrderUpdate& update, Decimal& withdrawnSize)
{
    const qint64 now = m_executor->context().runtime.nowMilliseconds();
    bool booked = false;
    for (const QString& tradeId : update.withdrawn) {
        if (tradeId.isEmpty())
            continue;
        // Never booked again, whoever tells it later.
        m_seenTradeIds.insert(tradeId);
        Decimal net;
        Decimal price;
        if (!heldOf(tradeId, net, price))
            continue;
        takeBackFill(tradeId, net, price, now,
                     u"{Tag} bet={BetId} price={Price} size={Size} taken back: the exchange "
                     u"withdrew the fill");
        // What it counted of the order, which is what rests again: at better odds a fill
        // counts more than its stake on some venues.
        withdrawnSize += inOrderTerms(net, price);
        booked = true;
    }
    return booked;
}

Decimal EngineOrder::takeBackBeyond(const Decimal& venueMatched, qint64 time)
{
    Decimal excess = bookedInOrderTerms() - venueMatched;
    Decimal taken;
    // Sizes the exchange rounds may differ from the bookings by a cent; nothing matched is
    // nothing.
    if (excess <= (positive(venueMatched) ? kCent : Decimal()))
        return taken;
    // What was booked from the exchange's figures goes first: it stands for matches the
    // exchange may have just taken back.
    for (auto it = m_pending.begin(); it != m_pending.end() && excess > kConversionDust;) {
        const Decimal counted = inOrderTerms(it->size, it->price);
        if (!positive(counted)) {
            ++it;
            continue;
        }
        const Decimal amount = excess < counted ? excess : counted;
        const Decimal stake =
            counted - amount <= kConversionDust ? it->size : it->size * amount / counted;
        excess -= amount;
        taken += amount;
        it = takeBackProvisional(it, stake, time,
                                 u"{Tag} bet={BetId} price={Price} size={Size} taken back: the "
                                 u"exchange withdrew a match");
    }
    // Then the fills, the latest first: a fill the exchange no longer counts (a trade that
    // failed while nobody listened, whose withdrawal is never told) counts no more.
    QStringList tradeIds;
    for (auto it = m_trades.crbegin(); it != m_trades.crend(); ++it)
        if (!it->tradeId.isEmpty() && !tradeIds.contains(it->tradeId))
            tradeIds.append(it->tradeId);
    for (const QString& tradeId : std::as_const(tradeIds)) {
        if (excess <= kConversionDust)
            break;
        Decimal net;
        Decimal price;
        if (!heldOf(tradeId, net, price))
            continue;
        const Decimal counted = inOrderTerms(net, price);
        if (!positive(counted))
            continue;
        const Decimal amount = excess < counted ? excess : counted;
        takeBackFill(tradeId, amount == counted ? net : net * amount / counted, price, time,
                     u"{Tag} bet={BetId} price={Price} size={Size} taken back: the exchange no "
                     u"longer counts the fill");
        excess -= amount;
        taken += amount;
    }
    return taken;
}

void EngineOrder::confirmProvisional(const Decimal& size, std::optional<qint64> matchedAt,
                                     qint64 time, const Decimal& bookedBefore,
                                     const std::optional<Decimal>& exchangeMatched)
{
    const QStringView line =
        u"{Tag} bet={BetId} price={Price} size={Size} taken back: confirmed by a fill";
    // The stream told these figures ahead of their fills: a fill it tells after them is one
    // of them, whenever it matched.
    Decimal rest = size;
    for (auto it = m_pending.begin(); it != m_pending.end() && positive(rest);) {
        if (!it->streamed) {
            ++it;
            continue;
        }
        const Decimal confirmed = rest < it->size ? rest : it->size;
        rest -= confirmed;
        it = takeBackProvisional(it, confirmed, time, line);
    }
    if (!positive(rest))
        return;
    Decimal open;
    if (matchedAt) {
        // Only a booking made after the fill had matched can stand for it.
        open = rest;
    } else {
        // When it matched is not said: it confirms what it would count twice, by what the
        // exchange says has matched (the order's size at most).
        const Decimal cap = exchangeMatched.value_or(this->size);
        open = bookedBefore + rest - cap;
        if (open >= rest - kCent)
            open = rest;
        if (open <= kCent)
            return;
    }
    for (auto it = m_pending.begin(); it != m_pending.end() && positive(open);) {
        if (it->streamed || (matchedAt && *matchedAt > it->time + kProvisionalSlackMs)) {
            ++it;
            continue;
        }
        const Decimal confirmed = open < it->size ? open : it->size;
        open -= confirmed;
        it = takeBackProvisional(it, confirmed, time, line);
    }
}

const EngineTrade& EngineOrder::book(EngineTrade trade)
{
    return keep(std::move(trade), u"{Tag} bet={BetId} price={Price} size={Size}");
}

const EngineTrade& EngineOrder::keep(EngineTrade trade, QStringView line)
{
    m_trades.push_back(std::move(trade));
    const EngineTrade& booked = m_trades.back();
    m_executor->fill().apply(booked);
    const Logger& logger = m_executor->logger();
    const QString storeTag = tag(u"Book");
    saveStoredState(
        logger,
        [this, &booked](StoreFailureHandler onFailure) {
            m_executor->context().store->addTrade(StorageMapping::toStored(booked),
                                                  std::move(onFailure));
        },
        u"{Tag} fill could not be stored", storeTag);
    logger.info(line, storeTag, m_betId, booked.price, booked.size);
    return booked;
}

void EngineOrder::saveState()
{
    saveStoredState(
        m_executor->logger(),
        [this](StoreFailureHandler onFailure) {
            m_executor->context().store->saveOrder(StorageMapping::toStored(*this),
                                                   std::move(onFailure));
        },
        u"{Tag} order could not be stored", tag(u"SaveState"));
}

std::shared_ptr<EngineOrder> EngineOrder::restore(EngineExecutor& executor, const StoredOrder& row)
{
    std::shared_ptr<EngineOrder> order = make(executor);
    order->id = row.id;
    order->executorId = row.executorId;
    order->status = row.status;
    order->price = row.price;
    order->size = row.size;
    order->avgPriceMatched = row.avgPriceMatched;
    order->sizeMatched = row.sizeMatched;
    order->sizeRemaining = row.sizeRemaining;
    order->sizeCancelled = row.sizeCancelled;
    order->error = row.error;
    order->rejectCode = row.rejectCode;
    order->placedAt = row.placedAt;
    order->venueOrderId = row.venueOrderId;
    order->setBetId(row.betId);
    QList<StoredTrade> trades = row.trades;
    std::stable_sort(trades.begin(), trades.end(),
                     [](const StoredTrade& a, const StoredTrade& b) { return a.id < b.id; });
    // What was booked from the exchange's figures and not yet taken back for a fill stays
    // to be confirmed: each take-back is of the booking of its price (the first one when
    // none has it).
    std::vector<Provisional>& pending = order->m_pending;
    for (const StoredTrade& stored : trades) {
        order->m_trades.push_back(StorageMapping::toTrade(stored));
        if (!stored.tradeId.isEmpty()) {
            order->m_seenTradeIds.insert(stored.tradeId);
            continue;
        }
        if (positive(stored.size)) {
            pending.push_back(Provisional{stored.size, stored.price, stored.time});
            continue;
        }
        auto booked = std::find_if(pending.begin(), pending.end(),
                                   [&](const Provisional& p) { return p.price == stored.price; });
        Decimal back = -stored.size;
        for (auto it = booked == pending.end() ? pending.begin() : booked;
             it != pending.end() && positive(back);) {
            const Decimal taken = back < it->size ? back : it->size;
            it->size -= taken;
            back -= taken;
            it = positive(it->size) ? it + 1 : pending.erase(it);
        }
    }
    for (const Provisional& p : pending)
        order->m_provisional += p.size;
    return order;
}

} // namespace vexlane
