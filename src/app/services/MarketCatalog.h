#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QString>

#include "app/services/IMarketCatalog.h"
#include "base/Logger.h"
#include "base/OrderedMap.h"
#include "base/async/SharedTask.h"
#include "stock/IStock.h"

namespace vexlane {

/// The program's market catalogue: markets and icon addresses kept in memory for the
/// session, reads from the connected exchange shared per market id. A read that ends after
/// clear() learns nothing, so no market of a closed session reaches the next one.
class MarketCatalog final : public IMarketCatalog {
public:
    /// The exchange adapter to read from; null while no session is active.
    using CurrentStock = std::function<std::shared_ptr<IStock>()>;

    MarketCatalog(CurrentStock current, Logger logger);
    ~MarketCatalog() override;

    StockMarketPtr peek(const QString& marketId) const override;
    QCoro::Task<StockMarketPtr> getAsync(QString marketId) override;
    void learn(const StockMarketPtr& market) override;
    void learn(const QList<StockMarketPtr>& markets) override;
    void learnIcon(const QString& id, const QString& iconUrl) override;
    QString iconOf(const QString& marketId) const override;
    QCoro::Task<QString> iconAsync(QString marketId) override;
    void clear() override;

    /// The icon a market carries: its own address, else that of its first runner that has
    /// one; empty when none.
    static QString iconFrom(const StockMarket& market);

private:
    /// One read of `marketId` from the adapter, learned when the catalogue was not cleared
    /// meanwhile; ends by dropping its pending entry.
    QCoro::Task<StockMarketPtr> readAsync(QString marketId, quint64 generation);

    CurrentStock m_current;
    Logger m_logger;
    OrderedMap<QString, StockMarketPtr> m_markets;
    QHash<QString, QString> m_icons;
    QHash<QString, std::shared_ptr<SharedTask<StockMarketPtr>>> m_pending;
    /// Raised by clear(); a read started under an older value learns nothing.
    quint64 m_generation = 0;
    /// Reads still running when the catalogue is destroyed find it gone through this.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace vexlane
