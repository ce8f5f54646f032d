/*
 * Reads the session's collateral balance and tells the adapter when it differs from the last one
 * announced. Three triggers lead into pushAsync: the forced push of a subscription, the periodic
 * check that follows it, and order updates arriving through requestPush. An async mutex lets one
 * push at a time read, compare with the stored list and announce. Each coroutine holds a life
 * guard and looks at it after a suspension before touching members, since the object may be gone
 * by then.
 */
#include "polymarket/stock/PolyBalances.h"

#include <exception>
#include <utility>

#include <QStringList>

#include "base/Error.h"
#include "base/async/Async.h"
#include "base/async/TickedRead.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/stock/PolyVenue.h"

namespace vexlane {

PolyBalances::PolyBalances(PolyVenue& venue, Hooks hooks)
    : m_venue(venue), m_hooks(std::move(hooks)), m_logger(venue.logger)
{
}

PolyBalances::~PolyBalances()
{
    // Ends the periodic check; before a subscription there is no cancellation source and this does
    // nothing.
    stop();
}

QCoro::Task<QList<StockBalance>> PolyBalances::readAsync(CancellationToken cancel)
{
    QList<StockBalance> out;
    // A session without credentials gives an empty list rather than an error, so a push treats it
    // as an ordinary result.
    if (!m_venue.clob || !m_venue.clob->credentials()) {
        m_logger.info(u"Polymarket balances skipped: read-only session");
        co_return out;
    }
    const StockLife::PartGuard<PolyBalances> self(this, m_venue.life);
    QCoro::Task<ApiResponse<Decimal>> reading =
        m_venue.clob->readCollateralBalanceAsync(m_venue.accountKind, cancel);
    const ApiResponse<Decimal> read = co_await std::move(reading);
    // Throws when the adapter ended during the read, so the members used below are still alive.
    self.check();
    const QString wallet = m_venue.wallet && !m_venue.wallet->isEmpty() ? *m_venue.wallet : u"-"_qs;
    if (!read.isSuccess) {
        // No answer, or a failed one: nothing is known of the money, which is no empty wallet.
        const QString error = read.error.value_or(QString());
        m_logger.warn(u"Polymarket balances: read failed for {Wallet}: {Error}", wallet, error);
        throw InvalidOperationException(error);
    }
    // Success without a value gives an empty list, while a failed read has thrown above; a push
    // can therefore announce the first but not the second.
    if (!read.data) {
        m_logger.warn(u"Polymarket balances: no answer for {Wallet}", wallet);
        co_return out;
    }
    const Decimal amount = *read.data;
    m_logger.info(u"Polymarket balance {Amount} pUSD for {Wallet}", amount, wallet);
    // The single amount read serves as both the available and the total balance.
    out.append(StockBalance{u"pUSD"_qs, amount, amount});
    co_return out;
}

QCoro::Task<void> PolyBalances::pushAsync(QString reason, bool forced)
{
    const StockLife::PartGuard<PolyBalances> self(this, m_venue.life);
    // Held through the read and the comparison, so a timer push and an order push cannot both
    // compare with the same old list.
    AsyncMutex::Guard guard = co_await m_gate.scopedLock();
    if (!self)
        co_return;
    try {
        QCoro::Task<QList<StockBalance>> reading = readAsync({});
        const QList<StockBalance> balances = co_await std::move(reading);
        if (!self)
            co_return;
        // The stored list starts empty, so an unforced first read that is also empty counts as
        // unchanged. Forcing announces even an equal list.
        const bool changed = forced || balances != m_last;
        QStringList parts;
        for (const StockBalance& b : balances)
            parts.append(b.currency + u' ' + b.available.toString() + u'/' + b.total.toString());
        m_logger.info(u"BALANCE Polymarket read after {Reason}: {Balances} changed={Changed}",
                      reason, parts.join(u", "_qs), changed);
        if (changed) {
            // Stored before the hook runs, so the list is already current if the hook leads to
            // another push. A failed read never gets here and leaves the last announced list in
            // place.
            m_last = balances;
            m_hooks.updated(balances);
        }
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        // A read cut short by the adapter's end (ObjectDisposedException) answers nobody.
        if (self)
            m_logger.error(e, u"BALANCE Polymarket read after {Reason} failed", reason);
    }
}

void PolyBalances::requestPush(const QString& reason)
{
    // One slot is enough: three requests during a read leave only the last reason and cause one
    // further read, which starts after all three.
    if (m_readRunning) {
        m_pending = reason;
        return;
    }
    // Set before the coroutine is started, because a QCoro task runs at once up to its first
    // suspension and a request made meanwhile must find the flag up.
    m_readRunning = true;
    detach(runPushesAsync(reason), u"Polymarket balance push"_qs, m_logger);
}

QCoro::Task<void> PolyBalances::runPushesAsync(QString reason)
{
    const StockLife::PartGuard<PolyBalances> self(this, m_venue.life);
    std::optional<QString> next = std::move(reason);
    try {
        while (next) {
            const QString current = *next;
            QCoro::Task<void> push = pushAsync(current, false);
            co_await std::move(push);
            if (!self)
                co_return;
            // Takes the waiting reason and empties the slot. With none left, the loop ends and the
            // flag drops without a suspension between, so no request can slip in unseen.
            next = std::exchange(m_pending, std::nullopt);
        }
    } catch (...) {
        // A push that ends early must not leave later order updates without a read.
        if (self) {
            m_readRunning = false;
            m_pending.reset();
        }
        throw;
    }
    m_readRunning = false;
}

QCoro::Task<void> PolyBalances::subscribeAsync()
{
    if (m_subscribed)
        co_return;
    // Set before the first suspension, so a second call during the initial push returns at once
    // and starts no second check.
    m_subscribed = true;
    // Made before the first push: a stop while it runs must end the check too.
    m_watch = std::make_unique<CancellationSource>();
    const CancellationToken watch = m_watch->token();
    m_logger.info(u"BALANCE Polymarket subscribed: own order updates and a check every "
                  u"{Seconds}s",
                  kCheckMs / 1000);
    const StockLife::PartGuard<PolyBalances> self(this, m_venue.life);
    QCoro::Task<void> first = pushAsync(u"subscribe"_qs, true);
    co_await std::move(first);
    // The token is a local copy, so a stop during the first push is noticed here and the check is
    // not started.
    if (!self || watch.isCancellationRequested())
        co_return;
    detach(watchAsync(watch), u"Polymarket balance check"_qs, m_logger);
}

QCoro::Task<void> PolyBalances::watchAsync(CancellationToken cancel)
{
    // Copied into the alive callback, which lets the ticking loop learn that the object has ended
    // before it uses the raw pointer held by the read callback.
    const StockLife::PartGuard<PolyBalances> alive(this, m_venue.life);
    // The subscription pushed once already: the first read waits for the first tick.
    QCoro::Task<void> check =
        readOnEveryTick({.periodMs = kCheckMs,
                         .clock = &m_venue.clock,
                         .readFirst = false,
                         .alive = [alive] { return static_cast<bool>(alive); },
                         .read = [this] { return pushAsync(u"timer"_qs, false); }},
                        cancel);
    co_await std::move(check);
}

void PolyBalances::stop()
{
    if (m_watch)
        m_watch->cancel();
}

} // namespace vexlane
