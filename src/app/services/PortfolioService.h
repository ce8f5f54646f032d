#pragma once

#include <array>
#include <optional>

#include <QMetaObject>
#include <QTimeZone>

#include "app/services/IPortfolioService.h"
#include "base/Logger.h"
#include "base/async/AsyncMutex.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "stock/IStock.h"

namespace vexlane {

class ISettingManager;
class StockSession;

/// Reads the account's positions, open orders and trade history from the session's current
/// adapter and keeps the last answer of each. While started it re-reads all three every 30
/// seconds and 1.5 seconds after the last of a burst of order changes, and the positions at
/// most every 2 seconds while trades happen in a market the account holds. One gate admits
/// one read at a time, so the announcements of two reads never interleave. A session
/// generation, advanced by stop(), keeps reads begun before it from storing or announcing.
class PortfolioService final : public IPortfolioService {
    Q_OBJECT

public:
    /// The session and the settings must outlive the service; `clock` drives the poll and
    /// the timers and tells the date, `zone` is the zone of the local date.
    PortfolioService(StockSession& session, ISettingManager& settings, Logger logger,
                     Clock& clock = Clock::system(), QTimeZone zone = QTimeZone::systemTimeZone(),
                     QObject* parent = nullptr);
    ~PortfolioService() override;

    void start() override;
    void stop() override;

    QCoro::Task<void> readAsync(PortfolioPart part, CancellationToken cancel = {},
                                bool foreground = false) override;
    QCoro::Task<StockRedeem> redeemAsync(QString marketId) override;

    int count(PortfolioPart part) const override;
    int tradesToday() const override;
    int tradeDepth() const override;
    void setTradeDepth(int depth) override;

    const QList<StockPositionPtr>& positions() const override { return m_positions; }
    const QList<StockOrderPtr>& openOrders() const override { return m_openOrders; }
    const QList<StockTradePtr>& trades() const override { return m_trades; }
    const QHash<QString, SettlementPnl>& settlement() const override { return m_settlement; }
    bool loading(PortfolioPart part) const override;

    /// The profit of each runner's trades if it wins and if it loses, by runner id; trades
    /// without a runner id are left out. Each trade is a leg with its fee as cost.
    static QHash<QString, SettlementPnl> settle(const QList<StockTradePtr>& trades);

private:
    void hook();
    void unhook();
    QCoro::Task<void> pollAsync(CancellationToken cancel);
    QCoro::Task<void> readAllAsync(CancellationToken cancel);
    /// Background reads started by the timers: a cancellation by stop() ends them quietly.
    QCoro::Task<void> readQuietlyAsync(std::optional<PortfolioPart> part, CancellationToken cancel);
    void nudge();
    void ring(const QString& marketId);
    void raise(PortfolioPart part, bool loading, bool foreground, std::exception_ptr error);

    StockSession& m_session;
    ISettingManager& m_settings;
    Logger m_log;
    Clock& m_clock;
    QTimeZone m_zone;
    AsyncMutex m_gate;
    std::array<bool, 3> m_loading{};
    ClockTimer m_orderTimer;
    ClockTimer m_tradeTimer;
    /// Present while started.
    std::optional<CancellationSource> m_cancel;
    std::shared_ptr<IStock> m_followed;
    QMetaObject::Connection m_orderHook;
    QMetaObject::Connection m_priceHook;
    QMetaObject::Connection m_linkHook;
    /// The followed adapter's link went down: what its stream carried meanwhile is lost.
    bool m_linkLost = false;
    QList<StockPositionPtr> m_positions;
    QList<StockOrderPtr> m_openOrders;
    QList<StockTradePtr> m_trades;
    QHash<QString, SettlementPnl> m_settlement;
    quint64 m_generation = 0;
};

} // namespace vexlane
