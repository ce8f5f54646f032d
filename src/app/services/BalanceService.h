#pragma once

#include <optional>

#include <QList>
#include <QMetaObject>

#include "app/services/IBalanceService.h"
#include "base/Logger.h"
#include "base/async/AsyncMutex.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "stock/IStock.h"

namespace vexlane {

class StockSession;

/// Keeps the balance the session's current adapter pushes and the value of the account's
/// open positions, read at start, every 30 seconds and whenever a window asks. One gate
/// makes every push and every positions update a whole read-compare-store-raise step.
/// A session generation, advanced by stop(), keeps work begun in an earlier session (a late
/// push, a positions read still under way) from storing or announcing anything.
class BalanceService final : public IBalanceService {
    Q_OBJECT

public:
    /// The session must outlive the service; `clock` drives the positions poll.
    BalanceService(StockSession& session, Logger logger, Clock& clock = Clock::system(),
                   QObject* parent = nullptr);
    ~BalanceService() override;

    void start() override;
    void stop() override;

    std::optional<StockBalance> current() const override;
    Decimal positionsValue() const override { return m_positionsValue; }
    QString availableText() const override;
    QString totalText() const override;
    QString symbol() const override;

    QCoro::Task<void> updatePositionsAsync(CancellationToken cancel = {}) override;

    /// Whether a pushed list equals the kept one: the same count and, position by position,
    /// the same amounts (by value, 1.0 equals 1.00) and the same currency text (ordinal).
    static bool same(const QList<StockBalance>& kept, const QList<StockBalance>& pushed);

private:
    QCoro::Task<void> subscribeAsync(std::shared_ptr<IStock> stock);
    QCoro::Task<void> applyBalancesAsync(QList<StockBalance> pushed, quint64 generation);
    QCoro::Task<void> pollPositionsAsync(CancellationToken cancel);
    /// The summed value of the positions whose value is known; none when the read failed
    /// or was cancelled (the kept value stays).
    QCoro::Task<std::optional<Decimal>> readPositionsAsync(std::shared_ptr<IStock> stock,
                                                           CancellationToken cancel);

    StockSession& m_session;
    Logger m_log;
    Clock& m_clock;
    AsyncMutex m_gate;
    /// Present while started.
    std::optional<CancellationSource> m_cancel;
    std::shared_ptr<IStock> m_followed;
    QMetaObject::Connection m_pushes;
    QList<StockBalance> m_balances;
    Decimal m_positionsValue;
    quint64 m_generation = 0;
};

} // namespace vexlane
