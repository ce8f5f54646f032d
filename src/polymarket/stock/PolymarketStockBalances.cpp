/*
 * Reads the account's collateral balance and raises balancesUpdated when it differs from the last
 * one pushed. Three triggers lead to pushBalancesAsync: the subscription itself, own order updates
 * and a periodic check. Order updates first pass through requestBalancePush, which merges bursts,
 * and m_balanceGate then lets one push at a time read and compare with m_lastBalances. The adapter
 * may be destroyed during an await, so the coroutines test a QPointer before they go on with its
 * members.
 */
#include "polymarket/stock/PolymarketStock.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <string_view>

#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QPointer>

#include "base/Error.h"
#include "base/Text.h"
#include "base/async/Async.h"
#include "base/async/PeriodicTicker.h"
#include "base/format/DateTimeFormat.h"
#include "base/format/Format.h"
#include "eth/EthCrypto.h"
#include "polymarket/net/PolyOrderMath.h"
#include "polymarket/net/PolyWallet.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/net/PolymarketDataClient.h"
#include "polymarket/net/PolymarketGammaClient.h"
#include "polymarket/net/PolymarketJson.h"
#include "polymarket/net/PolymarketRelayerClient.h"
#include "polymarket/net/PolymarketSportsStreamClient.h"
#include "polymarket/net/PolymarketStreamClient.h"
#include "polymarket/stock/Complementary.h"
#include "polymarket/stock/PolyTermsWarm.h"
#include "polymarket/stock/PolyCatalogue.h"

namespace vexlane {

// ---- balances ----

QCoro::Task<QList<StockBalance>> PolymarketStock::getBalancesAsync(CancellationToken cancel)
{
    QList<StockBalance> out;
    if (!m_clob || !m_clob->credentials()) {
        logger().info(u"Polymarket balances skipped: read-only session");
        co_return out;
    }
    QPointer<PolymarketStock> self(this);
    const std::optional<Decimal> amount =
        co_await m_clob->fetchCollateralBalanceAsync(m_accountKind, cancel);
    if (!self)
        co_return out;
    const QString wallet = orDash(m_wallet);
    if (!amount) {
        logger().warn(u"Polymarket balances: no answer for {Wallet}", wallet);
        co_return out;
    }
    logger().info(u"Polymarket balance {Amount} pUSD for {Wallet}", *amount, wallet);
    // The one amount read serves as both the available and the total figure.
    out.append(StockBalance{u"pUSD"_qs, *amount, *amount});
    co_return out;
}

QCoro::Task<void> PolymarketStock::pushBalancesAsync(QString reason, bool forced)
{
    QPointer<PolymarketStock> self(this);
    // The timer pushes directly while order updates go through their own loop, so two pushes can
    // overlap; the gate keeps the read, the comparison and the update of m_lastBalances together.
    AsyncMutex::Guard guard = co_await m_balanceGate.scopedLock();
    if (!self)
        co_return;
    try {
        const QList<StockBalance> balances = co_await getBalancesAsync({});
        if (!self)
            co_return;
        const bool changed = forced || balances != m_lastBalances;
        QStringList parts;
        for (const StockBalance& b : balances)
            parts.append(b.currency + u' ' + b.available.toString() + u'/' + b.total.toString());
        logger().info(u"BALANCE Polymarket read after {Reason}: {Balances} changed={Changed}",
                      reason, parts.join(u", "_qs), changed);
        if (changed) {
            m_lastBalances = balances;
            Q_EMIT balancesUpdated(balances);
        }
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const std::exception& e) {
        // Failures other than cancellation end here, so the order loop and the timer loop carry on
        // with their next read.
        if (self)
            logger().error(e, u"BALANCE Polymarket read after {Reason} failed", reason);
    }
}

void PolymarketStock::requestBalancePush(const QString& reason)
{
    if (m_balanceReadRunning) {
        // Only the latest reason is kept. If update A starts a read and B and C arrive during it,
        // C overwrites B and one more read follows: two reads for three updates.
        m_balancePending = reason;
        return;
    }
    // Set before the task starts: a QCoro task runs at once up to its first suspension, and one
    // that finished there would clear the flag before it was set, blocking later requests.
    m_balanceReadRunning = true;
    detach(runBalancePushesAsync(reason), u"Polymarket balance push"_qs, logger());
}

QCoro::Task<void> PolymarketStock::runBalancePushesAsync(QString reason)
{
    QPointer<PolymarketStock> self(this);
    std::optional<QString> next = std::move(reason);
    try {
        while (next) {
            const QString current = *next;
            co_await pushBalancesAsync(current, false);
            if (!self)
                co_return;
            // Takes the waiting reason and empties the slot in one step, so a request that arrives
            // during the next read is kept for another round.
            next = std::exchange(m_balancePending, std::nullopt);
        }
    } catch (...) {
        // A push that ends early must not leave later order updates without a read.
        if (self) {
            m_balanceReadRunning = false;
            m_balancePending.reset();
        }
        throw;
    }
    m_balanceReadRunning = false;
}

void PolymarketStock::onOwnOrderForBalance(const StockOrderUpdate& update)
{
    requestBalancePush(u"order "_qs + update.id + u' ' + enumName(update.status));
}

QCoro::Task<void> PolymarketStock::subscribeBalancesAsync(CancellationToken cancel)
{
    if (m_balancesSubscribed)
        co_return;
    // Set before the first await, so a second call during the first push neither connects
    // orderUpdated twice nor starts a second timer loop.
    m_balancesSubscribed = true;
    // Made before the first push: a dispose while it runs must stop the check too.
    m_balanceWatch = std::make_unique<CancellationSource>();
    const CancellationToken watch = m_balanceWatch->token();
    connect(this, &PolymarketStock::orderUpdated, this, &PolymarketStock::onOwnOrderForBalance);
    logger().info(u"BALANCE Polymarket subscribed: own order updates and a check every "
                  u"{Seconds}s",
                  kBalanceCheckMs / 1000);
    QPointer<PolymarketStock> self(this);
    const QString reason = u"subscribe"_qs;
    // Forced, so listeners get a first value even when it equals m_lastBalances.
    co_await pushBalancesAsync(reason, true);
    if (!self || watch.isCancellationRequested())
        co_return;
    (void)cancel;
    detach(watchBalancesAsync(watch), u"Polymarket balance check"_qs, logger());
}

QCoro::Task<void> PolymarketStock::watchBalancesAsync(CancellationToken cancel)
{
    QPointer<PolymarketStock> self(this);
    PeriodicTicker ticker(kBalanceCheckMs, *m_clock);
    while (true) {
        const bool ticked = co_await ticker.waitForNextTick(cancel);
        if (!ticked || !self || cancel.isCancellationRequested())
            co_return;
        const QString reason = u"timer"_qs;
        co_await pushBalancesAsync(reason, false);
        if (!self)
            co_return;
    }
}

} // namespace vexlane
