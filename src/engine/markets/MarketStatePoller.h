#pragma once

#include <memory>

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "engine/runtime/EngineRuntime.h"
#include "stock/IStock.h"

namespace vexlane {

class EngineActivity;

/// Reads each watched market from the exchange at once and then every 5 s of the engine's
/// clock, and raises `changed` with every market read. Watches are counted per market, so
/// the workers of one market share one watcher. A market never has two reads at once: a
/// tick that finds a read running is skipped.
class MarketStatePoller : public QObject {
    Q_OBJECT

public:
    /// Milliseconds between two reads of one market.
    static constexpr qint64 kPeriodMs = 5000;

    /// A runtime whose activity `activityOwner` owns stays valid for every read started,
    /// also when the poller is gone before the read ends.
    MarketStatePoller(std::shared_ptr<IStock> stock, EngineRuntime runtime, Logger logger,
                      std::shared_ptr<EngineActivity> activityOwner = {},
                      QObject* parent = nullptr);
    /// Stops every watcher.
    ~MarketStatePoller() override;

    /// One more watch of `marketId`; the first reads the market at once and starts its
    /// timer. An empty id is ignored.
    void watch(const QString& marketId);
    /// One watch fewer; the last one stops the market's watcher. Unknown ids are ignored.
    void unwatch(const QString& marketId);
    /// Stops every watcher.
    void clear();

    /// Watches held on `marketId` (0 when it has no watcher).
    qint32 refs(const QString& marketId) const;

Q_SIGNALS:
    /// A market read from the exchange; raised inside the read's continuation.
    void changed(const vexlane::StockMarketPtr& market);

private:
    struct Watcher {
        explicit Watcher(QString id, Clock& clock) : marketId(std::move(id)), timer(clock) {}
        QString marketId;
        CancellationSource cancel;
        ClockTimer timer;
        qint32 refs = 1;
        bool busy = false;
        bool stopped = false;
    };

    void poll(const std::shared_ptr<Watcher>& watcher);
    void arm(const std::shared_ptr<Watcher>& watcher);
    static void stop(Watcher& watcher);
    QCoro::Task<void> readAsync(std::shared_ptr<Watcher> watcher);

    std::shared_ptr<IStock> m_stock;
    EngineRuntime m_runtime;
    Logger m_logger;
    std::shared_ptr<EngineActivity> m_activityOwner;
    QHash<QString, std::shared_ptr<Watcher>> m_watchers;
};

} // namespace vexlane
