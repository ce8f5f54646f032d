#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

#include "app/services/IBalanceService.h"
#include "app/services/IPortfolioService.h"
#include "base/Decimal.h"

namespace vexlane::test {

/// A balance service whose texts the test sets; announce() raises changed().
class TextBalance final : public IBalanceService {
public:
    void start() override {}
    void stop() override {}
    std::optional<StockBalance> current() const override { return std::nullopt; }
    Decimal positionsValue() const override { return {}; }
    QString availableText() const override { return available; }
    QString totalText() const override { return total; }
    QString symbol() const override { return currency; }
    QCoro::Task<void> updatePositionsAsync(CancellationToken) override { co_return; }
    void announce() { Q_EMIT changed(BalanceChange{}); }

    QString available;
    QString total;
    QString currency = QStringLiteral("$");
};

/// A portfolio service over lists the test fills; announce() raises changed().
class ListPortfolio final : public IPortfolioService {
public:
    void start() override {}
    void stop() override {}
    QCoro::Task<void> readAsync(PortfolioPart, CancellationToken, bool) override { co_return; }
    QCoro::Task<StockRedeem> redeemAsync(QString) override { co_return StockRedeem{}; }
    // Sizes are taken from the lists on each call, so a count cannot drift from what positions()
    // and openOrders() return.
    int count(PortfolioPart part) const override
    {
        switch (part) {
        case PortfolioPart::Positions:
            return static_cast<int>(positionList.size());
        case PortfolioPart::OpenOrders:
            return static_cast<int>(orderList.size());
        case PortfolioPart::Trades:
            return 0;
        }
        // The switch has no default branch, so a value outside its three cases falls through to
        // here and counts as 0.
        return 0;
    }
    int tradesToday() const override { return 0; }
    int tradeDepth() const override { return 0; }
    void setTradeDepth(int) override {}
    const QList<StockPositionPtr>& positions() const override { return positionList; }
    const QList<StockOrderPtr>& openOrders() const override { return orderList; }
    const QList<StockTradePtr>& trades() const override { return tradeList; }
    const QHash<QString, SettlementPnl>& settlement() const override { return pnl; }
    bool loading(PortfolioPart) const override { return false; }
    void announce() { Q_EMIT changed(PortfolioChange{}); }

    /// Adds a position with the profit `profit`, known or not.
    void addPosition(const char* profit, bool known = true)
    {
        auto position = std::make_shared<StockPosition>();
        // The number is the size before the append plus one: m1 for an empty list, then m2.
        // Clearing the list starts again at m1.
        position->marketId = QStringLiteral("m%1").arg(positionList.size() + 1);
        position->pnl = Decimal::parse(std::string_view(profit));
        // The profit is stored even when it is marked unknown, which lets a test prove that such a
        // figure is ignored.
        position->pnlKnown = known;
        positionList.append(position);
    }

    QList<StockPositionPtr> positionList;
    QList<StockOrderPtr> orderList;
    QList<StockTradePtr> tradeList;
    QHash<QString, SettlementPnl> pnl;
};

} // namespace vexlane::test
