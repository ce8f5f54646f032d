#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/AsyncMutex.h"
#include "base/async/Cancellation.h"
#include "stock/StockAccountRecords.h"

namespace vexlane {

struct PolyVenue;

/// The Polymarket adapter's balances: the one "pUSD" balance of the session's wallet, pushed
/// through `updated` when it changed, after own order updates (one read at a time, further
/// requests collapse into one that follows it) and every 30 s once subscribed. UI thread only.
class PolyBalances : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kCheckMs = 30'000;

    /// What the balances tell their adapter.
    struct Hooks {
        /// The balances read differ from the last pushed (or the push was forced).
        std::function<void(const QList<StockBalance>& balances)> updated;
    };

    PolyBalances(PolyVenue& venue, Hooks hooks);
    PolyBalances(const PolyBalances&) = delete;
    PolyBalances& operator=(const PolyBalances&) = delete;
    ~PolyBalances() override;

    /// One "pUSD" balance; empty without the order book's credentials or when the venue
    /// answered without a balance. A read that got no answer or failed throws its REST text;
    /// one the adapter's end overtook throws ObjectDisposedException.
    QCoro::Task<QList<StockBalance>> readAsync(CancellationToken cancel);
    /// One read of the balances; raises `updated` when they changed (or `forced`). A failed
    /// read is logged; one the adapter's end overtook ends quietly.
    QCoro::Task<void> pushAsync(QString reason, bool forced);
    /// Asks for a push, as after an order update. While a read runs, further requests
    /// collapse into one that follows it.
    void requestPush(const QString& reason);
    /// Pushes now (forced), then starts the check every 30 s. Once per adapter: later calls
    /// complete at once.
    QCoro::Task<void> subscribeAsync();
    bool isSubscribed() const { return m_subscribed; }
    /// Stops the check. Safe to call more than once.
    void stop();

private:
    QCoro::Task<void> runPushesAsync(QString reason);
    QCoro::Task<void> watchAsync(CancellationToken cancel);

    PolyVenue& m_venue;
    Hooks m_hooks;
    const Logger& m_logger;
    QList<StockBalance> m_last;
    AsyncMutex m_gate;
    bool m_subscribed = false;
    bool m_readRunning = false;
    std::optional<QString> m_pending;
    std::unique_ptr<CancellationSource> m_watch;
};

} // namespace vexlane
