#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QStringList>

#include "base/async/OneShot.h"
#include "stock/IStock.h"

namespace vexlane::test {

/// An in-memory exchange for the engine's tests: scripted markets, ladders and
/// subscriptions, counted calls, and a gate that holds market reads until opened.
class ScriptedStock final : public IStock {
    Q_OBJECT

public:
    ScriptedStock();
    ~ScriptedStock() override;

    std::optional<StockAccount> account_ = StockAccount{QStringLiteral("0xabc"), QString()};
    /// Markets answered by id; an absent id answers null.
    QHash<QString, StockMarketPtr> markets;
    /// Market reads throw this text when set.
    std::optional<QString> marketError;
    /// Subscriptions throw this text when set.
    std::optional<QString> subscribeError;
    /// While set, every market read waits for it.
    std::shared_ptr<OneShot<void>> marketGate;

    int marketReads = 0;
    QStringList subscribed;

    /// Adds an open market with the given runner ids.
    StockMarketPtr addMarket(const QString& id, const QStringList& runnerIds);
    void emitPrice(const StockPriceUpdate& update) { Q_EMIT priceUpdated(update); }
    void emitOrder(const StockOrderUpdate& update) { Q_EMIT orderUpdated(update); }

    StockLink link() const override { return StockLink::Up; }
    bool supports(StockCapability) const override { return false; }
    std::optional<StockAccount> account() const override { return account_; }
    QCoro::Task<bool> loginAsync(CancellationToken) override;
    QCoro::Task<QList<StockBalance>> getBalancesAsync(CancellationToken) override;
    QCoro::Task<void> subscribeBalancesAsync(CancellationToken) override;
    QCoro::Task<StockMarketPage> getMarketsAsync(StockMarketFilter, CancellationToken) override;
    QCoro::Task<QList<StockMarketSection>> getSectionsAsync(QString, CancellationToken) override;
    QCoro::Task<StockMarketPtr> getMarketAsync(QString marketId, CancellationToken cancel) override;
    QCoro::Task<std::shared_ptr<const StockLadder>> getLadderAsync(QString,
                                                                   CancellationToken) override;
    QCoro::Task<QList<StockTradedLevel>> getTradedAsync(QString, CancellationToken) override;
    QCoro::Task<StockOrderPtr> placeOrderAsync(StockOrderRequest, CancellationToken) override;
    QCoro::Task<StockOrderPtr> cancelOrderAsync(QString, CancellationToken) override;
    QCoro::Task<StockOrderPtr> getOrderAsync(QString, CancellationToken) override;
    QCoro::Task<QList<StockOrderPtr>> getOpenOrdersAsync(CancellationToken) override;
    QCoro::Task<QList<StockPositionPtr>> getPositionsAsync(CancellationToken) override;
    QCoro::Task<QList<StockTradePtr>> getTradeHistoryAsync(qint32, CancellationToken) override;
    QCoro::Task<void> subscribeMarketsAsync(QStringList marketIds,
                                            CancellationToken cancel) override;
    QCoro::Task<void> subscribeGamesAsync(QStringList, CancellationToken) override;
    void dispose() override {}
};

} // namespace vexlane::test
