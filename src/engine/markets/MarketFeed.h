#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "engine/runtime/EngineRuntime.h"
#include "stock/IStock.h"

namespace vexlane {

class EngineActivity;
class InstrumentManager;
class MarketStatePoller;

/// Hooks the adapter's price and order events and the market-state poller to the
/// instrument manager, and subscribes the markets the engine trades.
class MarketFeed : public QObject {
    Q_OBJECT

public:
    /// Subscribes to the adapter's price and order events and makes the poller.
    /// `activityOwner`, when set, owns the runtime's activity; the poller's reads hold it.
    MarketFeed(std::shared_ptr<IStock> stock, std::shared_ptr<InstrumentManager> instruments,
               EngineRuntime runtime, Logger logger,
               std::shared_ptr<EngineActivity> activityOwner = {}, QObject* parent = nullptr);
    ~MarketFeed() override;

    /// Watches the market's state, then subscribes it at the exchange. A failed
    /// subscription is logged and the watch stays.
    QCoro::Task<void> watchAsync(QString marketId, CancellationToken cancel);
    /// Detaches from the adapter and the poller and stops every watcher. Subscriptions at
    /// the exchange stay.
    void dispose();

    MarketStatePoller& poller() { return *m_poller; }

Q_SIGNALS:
    /// An order update that takes fills back (`StockOrderUpdate::withdrawn`), raised after
    /// the update went to the market's workers, whether or not one of them heard it: the
    /// order may be one whose worker has finished.
    void withdrawn(const vexlane::StockOrderUpdate& update);
    /// An order update that takes no fill back and shows the order working with size left,
    /// raised after the update went to the market's workers: the order may be one whose
    /// worker has finished, and which the exchange rests again.
    void working(const vexlane::StockOrderUpdate& update);

private:
    std::shared_ptr<IStock> m_stock;
    std::shared_ptr<InstrumentManager> m_instruments;
    Logger m_logger;
    std::unique_ptr<MarketStatePoller> m_poller;
    QMetaObject::Connection m_priceHandler;
    QMetaObject::Connection m_orderHandler;
    QMetaObject::Connection m_changedHandler;
};

} // namespace vexlane
