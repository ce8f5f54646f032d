#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>

#include "base/OrderedMap.h"
#include "engine/markets/IMarketListener.h"
#include "engine/prices/EngineBookTop.h"
#include "stock/StockBook.h"
#include "stock/StockMarket.h"

namespace vexlane {

/// The engine's view of one traded market: each runner's market-wide book and last stored
/// top, the latest market object, and the workers listening to it.
class EngineMarket {
public:
    /// A runner whose top changed, with that top.
    using TopChange = std::pair<QString, EngineBookTop>;

    explicit EngineMarket(StockMarketPtr market);

    /// The latest market object; replaced as a whole by each polled market.
    const StockMarketPtr& market() const { return m_market; }
    const QString& marketId() const { return m_market->id; }

    /// Row id of the market's StockMarkets row; 0 until stored.
    qint64 rowId = 0;
    /// When the engine first saw the market in play.
    std::optional<QDateTime> liveAt;

    /// The market's workers by worker id.
    OrderedMap<qint64, std::shared_ptr<IMarketListener>>& listeners() { return m_listeners; }
    /// Workers being set up to listen to the market (InstrumentManager::Opening); the
    /// market is kept while one is, even without listeners.
    qint32 openers = 0;

    /// Applies `update` to the runners' books and gives the runners whose top changed with
    /// their new tops, now kept as the last stored ones. A snapshot clears every book first
    /// and recomputes the top of every runner seen so far. The list is reused by the next
    /// call.
    const std::vector<TopChange>& applyBook(const StockPriceUpdate& update);
    /// The runner's market-wide book; null for a runner no update has named.
    const StockBook* book(const QString& runnerId) const;

    /// Takes `market` as the latest market object and passes it to every listener.
    void onMarketUpdated(StockMarketPtr market);
    void onPriceUpdated(const StockPriceUpdate& update);
    void onOrderUpdated(const StockOrderUpdate& update);

private:
    struct Runner {
        QString id;
        StockBook book;
        std::optional<EngineBookTop> top;
        bool touched = false;
    };

    Runner& runner(const QString& id);

    StockMarketPtr m_market;
    OrderedMap<qint64, std::shared_ptr<IMarketListener>> m_listeners;
    std::vector<Runner> m_runners;
    std::vector<size_t> m_touched;
    std::vector<TopChange> m_changes;
};

} // namespace vexlane
