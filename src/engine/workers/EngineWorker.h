#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "base/async/OneShot.h"
#include "engine/executors/EngineExecutorContext.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/markets/EngineMarketStatus.h"
#include "engine/markets/IMarketListener.h"
#include "engine/prices/EnginePrice.h"
#include "engine/runtime/EngineQueue.h"
#include "engine/workers/EngineWorkerContext.h"
#include "engine/workers/EngineWorkerEnums.h"
#include "engine/workers/EngineWorkerScope.h"
#include "stock/StockBook.h"

namespace vexlane {

class EngineExecutor;
class EngineTask;

/// The engine's worker on one runner of one market for one task. Four loops, each on its
/// own queue, run it: the market state (latest only), prices and orders (unbounded) update
/// its state and wake the process loop (latest only), which runs the strategy step of the
/// concrete worker. Everything runs on the event loop; a status check and its change, and a
/// snapshot's build and install, each happen without an await in between.
///
/// Owned by its task (and, while registered, by its market's listeners); its loops hold it
/// only weakly and end when it is gone.
class EngineWorker : public IMarketListener, public std::enable_shared_from_this<EngineWorker> {
public:
    ~EngineWorker() override;
    EngineWorker(const EngineWorker&) = delete;
    EngineWorker& operator=(const EngineWorker&) = delete;

    // IMarketListener: each only posts to its queue.
    void onMarket(const StockMarketPtr& market) override;
    void onPrice(const StockPriceUpdate& update) override;
    void onOrder(const StockOrderUpdate& update) override;

    /// The Workers row id; 0 until the row exists.
    qint64 id = 0;
    /// The StockMarkets row id of the worker's market.
    qint64 marketRowId = 0;
    /// Carried from and to the row; no engine operation changes it.
    Decimal pnl;
    /// Set when the worker finishes.
    std::optional<QDateTime> closedAt;

    const QString& marketId() const { return m_marketId; }
    /// The outcome the worker trades; empty for a scope without one.
    const QString& runnerId() const { return m_runnerId; }
    /// The owning task; null once it is gone.
    EngineTask* task() const;
    /// The id of the owning task, kept from construction.
    qint64 taskId() const;
    virtual const EngineWorkerScope& baseScope() const = 0;
    const EngineWorkerContext& context() const { return m_context; }
    /// What the worker's executors share: the worker's services, a gateway over the task's
    /// exchange adapter and the worker's own token.
    const EngineExecutorContext& executorContext() const { return m_executorContext; }
    const Logger& logger() const { return m_context.logger; }

    EngineWorkerStatus status() const { return m_status; }
    EngineWorkerReason reason() const { return m_reason; }
    bool halted() const { return m_halted; }
    bool ready() const { return m_ready; }
    EngineMarketStatus marketStatus() const { return m_marketStatus; }
    /// The in-play flag of the last market item taken; none before the first.
    std::optional<bool> inPlay() const { return m_inPlay; }
    const EnginePrice& price() const { return m_price; }
    EnginePrice& price() { return m_price; }
    const StockBook& book() const { return m_book; }
    /// The restored row's status and reason, taken without a log, journal entry or save.
    void restoreStatus(EngineWorkerStatus status, EngineWorkerReason reason);

    /// The worker's executors, at most one per role.
    const OrderedMap<EngineExecutorRole, std::shared_ptr<EngineExecutor>>& executors() const
    {
        return m_executors;
    }
    /// Makes `executor` the worker's executor for `role` (replacing any).
    void setExecutor(EngineExecutorRole role, std::shared_ptr<EngineExecutor> executor);

    /// Drives the four loops and is the executors' cancel token.
    CancellationToken cancelToken() const { return m_linked.token(); }

    /// Journals the current status, then starts the four loops.
    void start();
    /// Starts every executor and wakes it (a resumed worker).
    void startExecutors();
    /// Reconciles every executor with the exchange, one after the other.
    QCoro::Task<void> reconcileExecutorsAsync(CancellationToken cancel);
    /// Once the worker listens after a restore: every executor reads its working order
    /// again (EngineExecutor::catchUpAsync), one after the other.
    QCoro::Task<void> catchUpExecutorsAsync(CancellationToken cancel);
    /// Engine stop: shuts every executor down, then saves the row.
    QCoro::Task<void> shutdownAsync();
    /// Freezes status changes and processing, halts the executors, then stops.
    void halt();
    /// Refuses further posts and cancels the loops.
    void stop();
    /// Stops the worker for good.
    void dispose();

    /// Counts one unit and posts one wake-up signal to the process queue; a refused post
    /// gives the unit back at once.
    void wake();
    /// Wakes an executor's process loop.
    static void wake(EngineExecutor& executor);
    /// Brings an executor's price view up to the worker's snapshot, waking it on a change.
    void pushPrice(EngineExecutor& executor);

    /// Changes the status unless halted, unchanged or already terminal; a terminal status
    /// starts the finishing work once.
    void setStatus(EngineWorkerStatus status, EngineWorkerReason reason, const QString& tag,
                   const QString& error);
    void setMarketStatus(EngineMarketStatus status);
    /// True when a process step must not run: halted, not ready, terminal, or the market
    /// suspended or closed (a closed market completes the worker).
    bool processingDenied();
    /// Applies a price update to the worker's book; true when the snapshot changed.
    bool applyBook(const StockPriceUpdate& update, const QString& runnerId);
    /// Writes the worker's row; a failure is logged.
    void saveState();
    /// "[task id][worker id][member]".
    QString tag(QStringView member) const;

    /// Ends when the finishing work started by the first terminal status is done.
    QCoro::Task<void> finishTask() const;
    bool isFinishing() const { return m_finishing; }
    /// From the first terminal status until the close of the executors' orders ended,
    /// however it ended.
    bool isClosing() const { return m_finishing && !m_closed; }

    virtual QCoro::Task<void> initAsync(CancellationToken cancel) = 0;
    virtual QCoro::Task<void> processAsync(CancellationToken cancel) = 0;
    virtual QString serializeScope() const = 0;
    virtual QString serializeSetting() const = 0;
    /// Takes the stored setting; a blank text keeps the fresh one. A text that does not
    /// read fails the worker (SerializeError) and is rethrown.
    virtual void restoreSetting(const QString& text) = 0;

    // The queues, for the engine's tests and benchmarks.
    EngineQueue<StockMarketPtr>& marketQueue() { return *m_marketQueue; }
    EngineQueue<StockPriceUpdate>& priceQueue() { return *m_priceQueue; }
    EngineQueue<StockOrderUpdate>& orderQueue() { return *m_orderQueue; }
    EngineQueue<bool>& processQueue() { return *m_processQueue; }

protected:
    EngineWorker(EngineTask& task, const EngineWorkerScope& scope, QString runnerId,
                 EngineWorkerContext context);

    /// Set by the concrete worker's initialisation; processing is denied until then.
    void setReady(bool ready) { m_ready = ready; }

private:
    template <typename T> using QueuePtr = std::shared_ptr<EngineQueue<T>>;

    static QCoro::Task<void> runMarketLoopAsync(std::weak_ptr<EngineWorker> self,
                                                QueuePtr<StockMarketPtr> queue,
                                                CancellationToken cancel,
                                                std::shared_ptr<EngineActivity> keep);
    static QCoro::Task<void> runPriceLoopAsync(std::weak_ptr<EngineWorker> self,
                                               QueuePtr<StockPriceUpdate> queue,
                                               CancellationToken cancel,
                                               std::shared_ptr<EngineActivity> keep);
    static QCoro::Task<void> runOrderLoopAsync(std::weak_ptr<EngineWorker> self,
                                               QueuePtr<StockOrderUpdate> queue,
                                               CancellationToken cancel,
                                               std::shared_ptr<EngineActivity> keep);
    static QCoro::Task<void> runProcessLoopAsync(std::weak_ptr<EngineWorker> self,
                                                 QueuePtr<bool> queue, CancellationToken cancel,
                                                 std::shared_ptr<EngineActivity> keep);
    static QCoro::Task<void> finishAsync(std::shared_ptr<EngineWorker> self);

    /// Handles one market item; false when the market closed and the loop ends.
    bool handleMarket(const StockMarketPtr& market);
    void handleOrder(const StockOrderUpdate& update);
    /// Fails the worker for a loop that ended with `error`.
    void loopFailed(QStringView loop, const std::exception& error);
    std::vector<std::shared_ptr<EngineExecutor>> executorList() const;

    QString m_marketId;
    QString m_runnerId;
    QPointer<EngineTask> m_task;
    qint64 m_taskId = 0;
    EngineWorkerContext m_context;
    StockBook m_book;
    EnginePrice m_price;
    OrderedMap<EngineExecutorRole, std::shared_ptr<EngineExecutor>> m_executors;
    QueuePtr<StockMarketPtr> m_marketQueue;
    QueuePtr<StockPriceUpdate> m_priceQueue;
    QueuePtr<StockOrderUpdate> m_orderQueue;
    QueuePtr<bool> m_processQueue;
    CancellationSource m_stop;
    CancellationSource m_linked;
    EngineExecutorContext m_executorContext;
    EngineWorkerStatus m_status = EngineWorkerStatus::Active;
    EngineWorkerReason m_reason = EngineWorkerReason::None;
    EngineMarketStatus m_marketStatus = EngineMarketStatus::Open;
    std::optional<bool> m_inPlay;
    bool m_halted = false;
    bool m_ready = false;
    bool m_finishing = false;
    bool m_closed = false;
    std::shared_ptr<OneShot<void>> m_finished;
};

} // namespace vexlane
