/*
 * Keeps the account's positions, open orders and trades current and announces each read through
 * changed(). start() hooks the session's adapter and runs a poll; order updates and a regained
 * link start a quiet timer that re-reads everything, and trades in a held market start a throttle
 * timer that re-reads the positions. These paths, a completed redeem and a new trade depth lead to
 * readAsync(), which takes the gate, checks the generation after its waits, then stores and
 * announces the answer. stop() ends all this and empties the lists.
 */
#include "app/services/PortfolioService.h"

#include <utility>

#include <QPointer>

#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"
#include "base/Error.h"
#include "base/async/Async.h"
#include "base/async/TickedRead.h"
#include "stock/StockPositionBook.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr qint64 kPollMs = 30'000;
constexpr qint64 kOrderQuietMs = 1'500;
constexpr qint64 kTradeThrottleMs = 2'000;

/// Where a part keeps its loading flag; an unknown value stands for the positions, as it
/// does for reads and counts.
std::size_t slot(PortfolioPart part)
{
    switch (part) {
    case PortfolioPart::OpenOrders:
        return 1;
    case PortfolioPart::Trades:
        return 2;
    case PortfolioPart::Positions:
        break;
    }
    // Positions and unknown values share index 0, so the result always fits the three entries of
    // m_loading.
    return 0;
}

} // namespace

PortfolioService::PortfolioService(StockSession& session, ISettingManager& settings, Logger logger,
                                   Clock& clock, QTimeZone zone, QObject* parent)
    : IPortfolioService(parent), m_session(session), m_settings(settings), m_log(std::move(logger)),
      m_clock(clock), m_zone(std::move(zone)), m_orderTimer(clock), m_tradeTimer(clock)
{
}

PortfolioService::~PortfolioService()
{
    // Unlike stop(), the destructor announces nothing; it only ends the poll and cuts the
    // adapter's connections.
    if (m_cancel)
        m_cancel->cancel();
    ++m_generation;
    unhook();
}

void PortfolioService::start()
{
    // m_cancel doubles as the started flag, so a second start() cannot set a second poll going.
    if (m_cancel)
        return;
    m_cancel.emplace();
    // Hooked before the first read begins, so an order change during that read still leads to
    // another one.
    hook();
    detach(pollAsync(m_cancel->token()), u"Portfolio poll"_s, m_log);
}

void PortfolioService::stop()
{
    if (m_cancel) {
        m_cancel->cancel();
        m_cancel.reset();
    }
    unhook();
    m_orderTimer.stop();
    m_tradeTimer.stop();
    // Reads still under way belong to the previous session: they store and announce nothing.
    ++m_generation;
    m_positions.clear();
    m_openOrders.clear();
    m_trades.clear();
    m_settlement.clear();
    // All lists are empty before the first announcement, so a listener that looks at another part
    // meanwhile finds nothing of the old session.
    for (const PortfolioPart part :
         {PortfolioPart::Positions, PortfolioPart::OpenOrders, PortfolioPart::Trades})
        raise(part, false, false, nullptr);
}

void PortfolioService::hook()
{
    std::shared_ptr<IStock> stock = m_session.current();
    // The poll calls this on every tick, and mostly the adapter is the one already followed. When
    // the session has none, the old hooks stay until another adapter comes or the service stops.
    if (!stock || stock == m_followed)
        return;
    unhook();
    m_followed = std::move(stock);
    // Changes raised on another thread are queued to this one by the connections.
    m_orderHook = connect(m_followed.get(), &IStock::orderUpdated, this,
                          [this](const StockOrderUpdate&) { nudge(); });
    // Orders placed, filled or cancelled while the stream was down were never told: the
    // lists are read again once it is back.
    m_linkLost = false;
    // The exchange tests and clears the flag in one step: after a loss the first Up nudges once,
    // and a further Up without a new loss does nothing.
    m_linkHook = connect(m_followed.get(), &IStock::linkChanged, this, [this](StockLink link) {
        if (link != StockLink::Up)
            m_linkLost = true;
        else if (std::exchange(m_linkLost, false))
            nudge();
    });
    m_priceHook = connect(m_followed.get(), &IStock::priceUpdated, this,
                          [this](const StockPriceUpdate& update) {
                              // Updates without a last trade start nothing, which keeps plain
                              // price movement from causing reads.
                              if (update.lastTrade)
                                  ring(update.marketId);
                          });
}

void PortfolioService::unhook()
{
    if (!m_followed)
        return;
    disconnect(m_orderHook);
    disconnect(m_priceHook);
    disconnect(m_linkHook);
    // Released last: m_followed shares ownership of the adapter, which therefore surely lives
    // while its connections are cut.
    m_followed.reset();
}

QCoro::Task<void> PortfolioService::pollAsync(CancellationToken cancel)
{
    const QPointer<PortfolioService> alive(this);
    // The ticker stops inside the cancel, while the clock surely lives; the loop may resume later.
    // Each read follows the session's adapter of the moment (the first finds it followed).
    QCoro::Task<void> poll = readOnEveryTick({.periodMs = kPollMs,
                                              .clock = &m_clock,
                                              .readFirst = true,
                                              .alive = [alive] { return !alive.isNull(); },
                                              .read =
                                                  [this, cancel] {
                                                      hook();
                                                      return readAllAsync(cancel);
                                                  }},
                                             cancel);
    co_await std::move(poll);
}

QCoro::Task<void> PortfolioService::readAllAsync(CancellationToken cancel)
{
    const QPointer<PortfolioService> alive(this);
    for (const PortfolioPart part :
         {PortfolioPart::Positions, PortfolioPart::OpenOrders, PortfolioPart::Trades}) {
        if (!alive)
            co_return;
        // Awaited one by one, so the gate is free again before the next part asks for it. A part
        // whose read fails does not keep the next from its turn, because readAsync() announces the
        // failure instead of throwing it.
        QCoro::Task<void> read = readAsync(part, cancel, false);
        co_await std::move(read);
    }
}

QCoro::Task<void> PortfolioService::readQuietlyAsync(std::optional<PortfolioPart> part,
                                                     CancellationToken cancel)
{
    // readAsync() itself handles a cancellation during the adapter's read; one that comes while it
    // waits for the gate lies outside its try block and would end here.
    try {
        QCoro::Task<void> read = part ? readAsync(*part, cancel, false) : readAllAsync(cancel);
        co_await std::move(read);
    } catch (const OperationCanceledException&) {
        // stop() came first
    }
}

void PortfolioService::nudge()
{
    if (!m_cancel)
        return;
    // Each call starts the wait anew: changes at 0, 1 and 2 seconds lead to a single read at 3.5
    // seconds.
    m_orderTimer.start(kOrderQuietMs, [this] {
        if (m_cancel)
            detach(readQuietlyAsync(std::nullopt, m_cancel->token()), u"Portfolio read"_s, m_log);
    });
}

void PortfolioService::ring(const QString& marketId)
{
    // A running timer is left alone here, whereas nudge() restarts its own. Under steady trading a
    // restarted timer would never fire; this way trades at 0, 0.5 and 1.9 seconds give one read at
    // 2 seconds.
    if (!m_cancel || m_tradeTimer.isActive())
        return;
    // Looks at the positions last stored, so a market entered since then counts as held only after
    // a read has brought it in.
    const bool held = std::any_of(m_positions.cbegin(), m_positions.cend(),
                                  [&](const StockPositionPtr& position) {
                                      return position && position->marketId == marketId;
                                  });
    if (!held)
        return;
    m_tradeTimer.start(kTradeThrottleMs, [this] {
        if (m_cancel)
            detach(readQuietlyAsync(PortfolioPart::Positions, m_cancel->token()),
                   u"Portfolio read"_s, m_log);
    });
}

QCoro::Task<void> PortfolioService::readAsync(PortfolioPart part, CancellationToken cancel,
                                              bool foreground)
{
    // The local pointer keeps the adapter alive across the waits, even if the session changes to
    // another. Without an adapter the call ends with no announcement.
    std::shared_ptr<IStock> stock = m_session.current();
    if (!stock)
        co_return;
    const QPointer<PortfolioService> alive(this);
    const Logger log = m_log;
    // Taken before the wait for the gate, so a stop() during that wait already makes this read
    // stale.
    const quint64 generation = m_generation;
    QCoro::Task<AsyncMutex::Guard> locking = m_gate.scopedLock(cancel);
    const AsyncMutex::Guard guard = co_await std::move(locking);
    // A read begun before stop() belongs to the previous session.
    const auto current = [&] { return alive && generation == m_generation; };
    if (!current())
        co_return;
    // Success, cancellation and failure below each lower the flag again while the read is current.
    // A read made stale by stop() need not, because stop() has lowered it already.
    raise(part, true, foreground, nullptr);
    try {
        switch (part) {
        case PortfolioPart::OpenOrders: {
            QCoro::Task<QList<StockOrderPtr>> reading = stock->getOpenOrdersAsync(cancel);
            QList<StockOrderPtr> orders = co_await std::move(reading);
            if (!current())
                co_return;
            m_openOrders = std::move(orders);
            break;
        }
        case PortfolioPart::Trades: {
            // The depth is taken after the gate is passed, so a change made while this read was
            // queued counts.
            QCoro::Task<QList<StockTradePtr>> reading =
                stock->getTradeHistoryAsync(m_settings.settings().tradeDepth, cancel);
            QList<StockTradePtr> trades = co_await std::move(reading);
            if (!current())
                co_return;
            // Computed before the move empties `trades`. No wait lies between the two assignments,
            // so the profits and the list always belong to the same answer.
            m_settlement = settle(trades);
            m_trades = std::move(trades);
            break;
        }
        case PortfolioPart::Positions:
        default: {
            QCoro::Task<QList<StockPositionPtr>> reading = stock->getPositionsAsync(cancel);
            QList<StockPositionPtr> positions = co_await std::move(reading);
            if (!current())
                co_return;
            m_positions = std::move(positions);
            break;
        }
        }
        raise(part, false, foreground, nullptr);
    } catch (const OperationCanceledException&) {
        if (current())
            raise(part, false, foreground, nullptr);
    } catch (const std::exception& e) {
        // The last good list stays in place after a failure; listeners get the exception along
        // with the change.
        if (current()) {
            log.error(e, u"Failed to read {0} for the portfolio", part);
            raise(part, false, foreground, std::current_exception());
        }
    }
}

QCoro::Task<StockRedeem> PortfolioService::redeemAsync(QString marketId)
{
    std::shared_ptr<IStock> stock = m_session.current();
    if (!stock || !stock->supports(StockCapability::Redeem))
        co_return StockRedeem::of(StockRedeemStatus::NotSupported);
    const QPointer<PortfolioService> alive(this);
    const Logger log = m_log;
    log.info(u"Redeem {0} requested", marketId);
    StockRedeem result;
    try {
        // Runs without a cancellation token, so stop() does not break off a redeem under way. The
        // service may be gone when it ends, hence the copied logger and the `alive` check.
        QCoro::Task<StockRedeem> redeeming =
            stock->redeemAsync(marketId, CancellationToken::none());
        result = co_await std::move(redeeming);
        log.info(u"Redeem {0}: {1} {2} {3}", marketId, result.status,
                 result.transaction.value_or(u"-"_s), result.error.value_or(QString()));
    } catch (const std::exception& e) {
        log.error(e, u"Redeem {0} threw", marketId);
        // A throw becomes a Failed answer, so the caller deals with one kind of result.
        co_return StockRedeem::of(StockRedeemStatus::Failed, exceptionMessage(e));
    }
    if (result.status == StockRedeemStatus::Done && alive) {
        // Awaited before the result is returned, so the caller hears of success only after the
        // positions were asked for again.
        QCoro::Task<void> read =
            readAsync(PortfolioPart::Positions, CancellationToken::none(), true);
        co_await std::move(read);
    }
    co_return result;
}

// For trades this is the number made today, not the size of the list, so it can be 0 while
// trades() holds many.
int PortfolioService::count(PortfolioPart part) const
{
    switch (part) {
    case PortfolioPart::OpenOrders:
        return int(m_openOrders.size());
    case PortfolioPart::Trades:
        return tradesToday();
    case PortfolioPart::Positions:
        break;
    }
    return int(m_positions.size());
}

int PortfolioService::tradesToday() const
{
    // Both times are moved to m_zone before their dates are compared: a trade at 23:30 UTC falls
    // on the next day in a zone two hours ahead. Only trades in the list last read are counted,
    // and those without a time are left out.
    const QDate today = m_clock.utcNow().toTimeZone(m_zone).date();
    int n = 0;
    for (const StockTradePtr& trade : m_trades)
        if (trade && trade->time && trade->time->toTimeZone(m_zone).date() == today)
            ++n;
    return n;
}

int PortfolioService::tradeDepth() const
{
    return m_settings.settings().tradeDepth;
}

void PortfolioService::setTradeDepth(int depth)
{
    if (m_settings.settings().tradeDepth == depth)
        return;
    // Set before the read starts, because readAsync() takes the depth from the settings.
    m_settings.settings().tradeDepth = depth;
    m_settings.save();
    // This read does not hang on m_cancel; after a stop() the generation check keeps it from
    // storing anything.
    detach(readAsync(PortfolioPart::Trades, CancellationToken::none(), true), u"Trades read"_s,
           m_log);
}

bool PortfolioService::loading(PortfolioPart part) const
{
    return m_loading[slot(part)];
}

// Groups the trades by runner, keeping their order within each group, and folds each group into
// its two outcomes. Trades of runners A, B and A give two legs for A and one for B.
QHash<QString, SettlementPnl> PortfolioService::settle(const QList<StockTradePtr>& trades)
{
    // Remembers the runners as first met, since a QHash is walked in no dependable order.
    QList<QString> order;
    QHash<QString, QList<StockPositionLeg>> byRunner;
    for (const StockTradePtr& trade : trades) {
        if (!trade || trade->runnerId.isEmpty())
            continue;
        auto it = byRunner.find(trade->runnerId);
        if (it == byRunner.end()) {
            order.append(trade->runnerId);
            it = byRunner.insert(trade->runnerId, {});
        }
        it->append(StockPositionLeg{trade->side, trade->price, trade->size, trade->fee});
    }
    // A fresh book for each call, so nothing of an earlier trade list enters the result.
    StockPositionBook book;
    QHash<QString, SettlementPnl> result;
    for (const QString& runnerId : std::as_const(order)) {
        StockPositionBook::store(book.matched(), runnerId, byRunner.value(runnerId));
        const StockPnl pnl = StockPositionBook::fold(
            StockPositionBook::legs(book.matched(), runnerId), std::nullopt, StockPnl{});
        result.insert(runnerId, SettlementPnl{pnl.ifWin, pnl.ifLose});
    }
    return result;
}

void PortfolioService::raise(PortfolioPart part, bool loading, bool foreground,
                             std::exception_ptr error)
{
    // Set before the signal goes out, so a listener that asks loading() sees the state being
    // announced.
    m_loading[slot(part)] = loading;
    PortfolioChange change;
    change.part = part;
    change.isLoading = loading;
    change.foreground = foreground;
    change.error = std::move(error);
    Q_EMIT changed(change);
}

} // namespace vexlane
