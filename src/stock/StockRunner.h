#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include "base/OrderedMap.h"
#include "stock/StockAccountRecords.h"
#include "stock/StockBook.h"
#include "stock/StockOrderRecords.h"
#include "stock/StockPnl.h"
#include "stock/StockPositionLeg.h"

namespace vexlane {

class StockMarket;

/// One outcome of a market with its book, own fills, own orders and staged draft legs.
/// Adapters may derive their own runner. Changed on one thread only; holds no lock.
class StockRunner {
public:
    StockRunner() = default;
    StockRunner(QString id, QString title, std::optional<QString> iconUrl = std::nullopt);
    StockRunner(const StockRunner&) = delete;
    StockRunner& operator=(const StockRunner&) = delete;
    virtual ~StockRunner();

    QString id; ///< as the adapter forms it
    QString title;
    std::optional<QString> iconUrl;
    StockBook book;
    /// Draft legs staged for this runner (set by StockMarket::stage).
    QList<StockPositionLeg> staged;

    /// The market this runner was put into; null before that or after the market is gone.
    StockMarket* market() const;

    /// Own fills, newest first.
    const QList<StockTradePtr>& trades() const { return m_trades; }
    /// Inserts a fill before the first held fill that is strictly older (a fill without time
    /// counts as older than every timed one; equal times keep arrival order). A fill whose
    /// non-empty id is already held is not added again: fills arrive both from the placing
    /// answer and from the stream. Returns whether the fill was added.
    bool add(StockTradePtr trade);
    /// Whether a fill with this id was filed here (held, or held and then withdrawn).
    bool holdsTrade(const QString& tradeId) const { return m_tradeIds.contains(tradeId); }
    /// Takes the fill with this non-empty id out of `trades()`; its id stays known, so a late
    /// copy of the fill is not filed again. Returns whether a fill was taken out.
    bool withdraw(const QString& tradeId);

    /// Own orders by key, last state per key, in first-seen order; never removed.
    const OrderedMap<QString, StockOrderPtr>& orders() const { return m_orders; }
    void setOrder(const QString& key, StockOrderPtr order);
    /// Orders still working: status at most PartiallyMatched and a remaining size above 0.
    QList<StockOrderPtr> resting() const;

    /// The runner's matched legs folded from (0, 0).
    StockPnl position() const;
    /// Matched, then resting, then staged legs folded from (0, 0).
    StockPnl expected() const;
    /// One leg per fill in `trades()` order: side, price, size and the fee as cost.
    QList<StockPositionLeg> matchedLegs() const;
    /// One leg per resting order: side, price, remaining size, no cost.
    QList<StockPositionLeg> restingLegs() const;

    /// The runner has a fill, an order or a non-empty book.
    bool hasState() const;

private:
    friend class StockMarket;

    QPointer<StockMarket> m_market;
    QList<StockTradePtr> m_trades;
    QSet<QString> m_tradeIds;
    OrderedMap<QString, StockOrderPtr> m_orders;
};

using StockRunnerPtr = std::shared_ptr<StockRunner>;

} // namespace vexlane
