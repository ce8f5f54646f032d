#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/async/AsyncMutex.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "engine/executors/EngineExecutorContext.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/executors/EngineExecutorFill.h"
#include "engine/prices/EnginePrice.h"
#include "engine/runtime/EngineQueue.h"
#include "engine/storage/StoredRecords.h"
#include "stock/StockEnums.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

class EngineActivity;
class EngineOrder;
class EngineWorker;

/// One order flow of a worker: places and follows the orders of one side of one runner,
/// folds their fills into running totals and tells the worker its status. All its work,
/// and all its orders' work, runs under its gate. Two loops run it: the process loop, woken
/// by signals, asks the concrete executor what to do next; the order loop applies the
/// exchange's updates of its orders. Everything runs on the event loop's thread.
///
/// Owned by its worker; its loops hold it only weakly and end when it is gone.
class EngineExecutor : public std::enable_shared_from_this<EngineExecutor> {
public:
    virtual ~EngineExecutor();
    EngineExecutor(const EngineExecutor&) = delete;
    EngineExecutor& operator=(const EngineExecutor&) = delete;

    // What the executor trades; set by its creator before it is registered.
    QString marketId;
    QString runnerId;
    StockSide side = StockSide::Back;
    /// The limit price.
    Decimal price;
    /// The total size to trade.
    Decimal size;
    bool keepInPlay = false;
    /// The customer reference sent with every order.
    QString reference;
    /// Unix milliseconds.
    qint64 createdAt = 0;
    /// The currency's minimum bet size when the executor was made.
    Decimal minBetSize;

    /// The Executors row id; 0 until registered or restored.
    qint64 id() const { return m_id; }
    void setId(qint64 id) { m_id = id; }
    EngineExecutorRole role() const { return m_role; }
    void setRole(EngineExecutorRole role) { m_role = role; }
    EngineExecutorStatus status() const { return m_status; }
    EngineExecutorReason reason() const { return m_reason; }
    /// The stored status and reason, taken without a log, journal entry or save.
    void restoreStatus(EngineExecutorStatus status, EngineExecutorReason reason);
    bool halted() const { return m_halted; }
    virtual EngineExecutorType type() const = 0;

    /// The owning worker; null once it is gone.
    std::shared_ptr<EngineWorker> worker() const { return m_worker.lock(); }
    const EngineExecutorContext& context() const { return m_context; }
    const Logger& logger() const { return m_context.logger; }
    /// "[task id][worker id][executor id][operation]".
    QString tag(QStringView operation) const;

    /// The executor's own copy of the worker's price.
    EnginePrice& priceView() { return m_priceView; }
    const EnginePrice& priceView() const { return m_priceView; }
    EngineExecutorFill& fill() { return m_fill; }
    const EngineExecutorFill& fill() const { return m_fill; }

    /// Every order placed, refused or restored, in that order.
    const std::vector<std::shared_ptr<EngineOrder>>& orders() const { return m_orders; }
    /// The order being worked; null when there is none.
    const std::shared_ptr<EngineOrder>& currentOrder() const { return m_currentOrder; }
    /// The orders by exchange bet id (exact keys).
    const QHash<QString, std::shared_ptr<EngineOrder>>& ordersByBet() const
    {
        return m_ordersByBet;
    }
    /// Appends `order` to the list and makes it the current order.
    void adopt(std::shared_ptr<EngineOrder> order);
    /// Appends `order` to the list only.
    void addOrder(std::shared_ptr<EngineOrder> order);
    /// Files `order` under `betId`, replacing any order filed there.
    void fileOrder(const QString& betId, std::shared_ptr<EngineOrder> order);

    /// Changes the status unless halted, unchanged or already final (Completed, Failed,
    /// Closed; Cancelled is not final): logged, journaled, saved, and the worker woken.
    void setStatus(EngineExecutorStatus status, EngineExecutorReason reason, const QString& tag,
                   const QString& error);
    /// A Completed executor one of whose orders the exchange no longer holds as it was
    /// booked (a fill taken back): it works again, Active without a reason, logged,
    /// journaled, saved and the worker woken, with `matched` (what it had matched when it
    /// completed) kept as reopenedFrom() until the reopen is journalled. Nothing for any
    /// other status, or when halted.
    void reopen(const QString& tag, const Decimal& matched);
    /// What it had matched when it completed, while it works again after the exchange took
    /// a match back and that is not journalled yet (also across a restart); none otherwise.
    const std::optional<Decimal>& reopenedFrom() const { return m_reopenedFrom; }
    /// Journals, once, that it works again: what the exchange took back is reopenedFrom()
    /// less what it counts as matched now (never below 0). Saved. Nothing without a reopen
    /// to journal, unless Active, or when halted. A status change away from Active journals
    /// a reopen still pending first.
    void journalReopened();
    /// Restored from its row.
    void restoreReopenedFrom(std::optional<Decimal> matched)
    {
        m_reopenedFrom = std::move(matched);
    }
    /// What the executor had matched when it last became Completed in this process; none
    /// before (what the exchange takes back of it later is measured against it).
    const std::optional<Decimal>& matchedAtCompletion() const { return m_matchedAtCompletion; }
    /// True when the executor must not act now: halted, final, or the market suspended.
    bool processingDenied() const;

    /// Starts both loops on the context's token, without waiting for them.
    void start();
    /// Posts one wake-up signal to the process queue.
    void wake();
    /// Posts an order update of the worker's market to the order queue; updates of orders
    /// that are not the executor's are ignored by its loop.
    void postOrder(const StockOrderUpdate& update);
    /// Freezes the executor's status changes and processing (the worker halted).
    void halt();

    /// Sends `order` to the exchange under the gate the caller holds, its row stored first
    /// (a store failure sends nothing and fails the executor); where the venue gives its id
    /// of the order before the send, that id is stored on the row before the order goes
    /// out. The call is not cancelled once sent: neither `cancel` nor a stop reaches it. A
    /// refusal fails the executor (PlaceError). An unknown outcome (a failure, or an answer
    /// with the code "UNKNOWN") is looked for at the exchange (EngineOrderApi::
    /// findPlacedAsync) and adopted when found; a read that fails is asked again on a later
    /// pass, with back-off, while the order stays current; an exchange that shows no such
    /// order fails the executor for good (Exception). True when the exchange took the order.
    /// Throws InvalidOperationException when `order` already has a bet id.
    /// WARNING: places a real order.
    QCoro::Task<bool> placeAsync(std::shared_ptr<EngineOrder> order, CancellationToken cancel);
    /// Cancels `order` at the exchange under the gate the caller holds; true when the
    /// exchange cancelled it. A refusal (or no answer) is kept on the order and leaves the
    /// status as it is. The cancelled size is what the exchange says the cancel took; when it
    /// only says that the order is gone, the order is read first (a read showing it still
    /// working: the cancel did not take), and the size stays unknown (absent) when the read
    /// does not tell. Throws InvalidOperationException when `order` has no bet id.
    QCoro::Task<bool> cancelAsync(std::shared_ptr<EngineOrder> order, CancellationToken cancel);
    /// The worker finished: cancels the current order while it still works at the
    /// exchange, whatever the executor's status, but for an executor Completed because its
    /// order matched in full (such an order works again only where the exchange took a match
    /// back: the host reopens its task), allowing each cancel 10 seconds of the
    /// runtime's clock. A cancel that fails is tried again (five tries in all) after a wait
    /// during which the gate is free: an update saying that the order ended is applied and
    /// ends the close. The engine's stop ends the waits (shutdownAsync).
    virtual QCoro::Task<void> closeAsync(CancellationToken cancel);
    /// At start, for an executor whose worker finished with an order that may still work at
    /// the exchange: rebuilds the orders from the store, looks again for the ones sent
    /// without an answer (lookAgainAsync), reads the last working one back and, while the
    /// exchange still shows it working (or cannot be read), cancels it as closeAsync does
    /// (same tries, waits, log and journal), then reads it back again and stores what the
    /// exchange shows. An order the exchange says it has no such order of is stored as
    /// Cancelled with nothing remaining; one that cannot be read stays as it is stored, to
    /// be settled at the next start. `unfollowed`: the host follows the task no more (it
    /// completed before the follow window), so an order working again of an executor that
    /// completed because it matched in full is cancelled too.
    QCoro::Task<void> settleAsync(CancellationToken cancel, bool unfollowed = false);
    /// Engine stop: ends a closing cancel's waits between its tries, waits for the gate (so a
    /// placement, a look for an order or a cancel in flight is recorded) and saves; every pass,
    /// close, settle or reconcile that gets the gate after it does nothing, so that none outlives
    /// the host.
    virtual QCoro::Task<void> shutdownAsync();
    /// After a restore: rebuilds the orders from the store (again on every call), applies the
    /// order updates posted before the loops started, looks for the ones whose placement
    /// was never answered at the exchange, and aligns the open ones with the exchange. A failed
    /// read of the exchange is thrown (the rows stay, and the caller may call again); an order the
    /// exchange says it has no such order of is stored gone and fails the executor (BetNotFound). A
    /// finished executor (of a worker that was not) is settled instead (settleAsync).
    virtual QCoro::Task<void> reconcileAsync(CancellationToken cancel);
    /// Once its worker listens after a restore: reads the working order again, so that what
    /// it matched between the restore's read and the listening, which no update brings, is
    /// booked. A read that fails is logged: the order's next update or close tells it.
    QCoro::Task<void> catchUpAsync(CancellationToken cancel);

    /// One guarded pass of `processAsync`: a failure becomes a status, nothing escapes.
    QCoro::Task<void> safeProcessAsync(CancellationToken cancel);
    /// The concrete executor's decision; runs with the gate held.
    virtual QCoro::Task<void> processAsync(CancellationToken cancel) = 0;

    /// Writes the executor's row; a failure is logged and the executor goes on.
    void saveState();
    /// Size over the trades of all orders; absent when not above 0.
    std::optional<Decimal> ledgerSize() const;
    /// Size-weighted price over the trades of all orders; absent when the size is not
    /// above 0.
    std::optional<Decimal> ledgerAvgPrice() const;

    virtual QString serializeSetting() const = 0;
    /// Takes a stored setting; a blank text keeps the current one. A text that does not
    /// read fails the executor (Exception) and is rethrown.
    virtual void restoreSetting(const QString& text) = 0;

    // The queues and the gate, for the engine's tests.
    EngineQueue<StockOrderUpdate>& orderQueue() { return *m_orderQueue; }
    EngineQueue<bool>& processQueue() { return *m_processQueue; }
    AsyncMutex& gate() { return m_gate; }

protected:
    explicit EngineExecutor(EngineWorker& worker);

private:
    template <typename T> using QueuePtr = std::shared_ptr<EngineQueue<T>>;

    /// The executor's orders rebuilt from `rows` (in row order), none current.
    void restoreOrders(QList<StoredOrder> rows);
    /// Reads `order` at the exchange and stores what it shows; true when it no longer
    /// works there. A failed read is logged and answers false: the order stays the
    /// executor's. An order the exchange says it has no such order of is stored gone
    /// (storeGone).
    QCoro::Task<bool> readBackAsync(std::shared_ptr<EngineOrder> order, bool cancelSent,
                                    CancellationToken cancel);
    /// Reads order `betId` at the exchange: the order (null: the exchange has no such
    /// order), or none when the read failed, which is logged under the tag of `operation`.
    /// A cancellation is thrown.
    QCoro::Task<std::optional<StockOrderPtr>> tryReadAsync(QString betId, QString operation,
                                                           CancellationToken cancel);
    /// `order`, which the exchange says it has no such order of, stored Cancelled with
    /// nothing remaining, and "no longer at the exchange" as its error unless `cancelSent`
    /// (a cancel of it was tried first).
    void storeGone(EngineOrder& order, bool cancelSent, const QString& logTag);
    /// A finished executor's order that was sent without an answer, looked for again: the
    /// exchange's order it became is adopted; one that the venue shows was never made
    /// (EngineOrderApi::neverPlacedAsync) is stored Rejected, "never placed at the
    /// exchange"; otherwise (a failed read included) it stays to be looked for at the next
    /// start.
    QCoro::Task<void> lookAgainAsync(std::shared_ptr<EngineOrder> order, CancellationToken cancel);

    /// After a cancel whose answer did not say what it took: reads `order` and aligns it
    /// with what the exchange shows; the cancelled size stays absent when the read does not
    /// tell. True when the read shows the order still working with size left.
    QCoro::Task<bool> readSplitAsync(std::shared_ptr<EngineOrder> order, CancellationToken cancel);
    /// Whether `order` still works at the exchange with size left to cancel.
    static bool closing(const std::shared_ptr<EngineOrder>& order);

    static QCoro::Task<void> runProcessLoopAsync(std::weak_ptr<EngineExecutor> self,
                                                 QueuePtr<bool> queue, CancellationToken cancel,
                                                 std::shared_ptr<EngineActivity> keep);
    static QCoro::Task<void> processingOrderAsync(std::weak_ptr<EngineExecutor> self,
                                                  QueuePtr<StockOrderUpdate> queue,
                                                  CancellationToken cancel,
                                                  std::shared_ptr<EngineActivity> keep);
    /// Takes every pending update under the gate, counting them in `taken`, applies them
    /// and runs one pass.
    QCoro::Task<void> applyOrdersAsync(CancellationToken cancel, qint32& taken);
    /// Takes every pending wake-up signal, counting them in `taken`, then runs one pass
    /// under the gate.
    QCoro::Task<void> wakePassAsync(CancellationToken cancel, qint32& taken);
    /// After an accepted placement: wakes both loops, logs and tells the notifier.
    void placed(EngineOrder& order, const QString& placeTag);
    /// A placement whose outcome is not known: `order` becomes the current order, and the
    /// exchange's order it became is adopted. True when one was; a failed read leaves the
    /// order to be looked for again on a later pass; an exchange without it fails the
    /// executor.
    QCoro::Task<bool> recoverAsync(std::shared_ptr<EngineOrder> order, QString placeTag);
    /// Looks again for the current order when an earlier look could not read the exchange.
    QCoro::Task<void> resolveUnansweredAsync();
    /// Wakes the process loop later, the wait doubling from 1 s to 30 s while asked again;
    /// a wake already pending stands.
    void retryLater();
    /// The bet ids of the executor's orders.
    QSet<QString> knownBetIds() const;
    /// Reads each order that the exchange called complete short of its fills and lets the
    /// read answer it; a failed read leaves the claim for the next update.
    QCoro::Task<void> confirmCompletionsAsync(CancellationToken cancel);
    /// A loop ended by `error` (null: a cancellation).
    void loopEnded(QStringView loop, const std::exception* error);
    /// closeAsync, cancelling also the order of an executor Completed because it matched in
    /// full where `unfollowed`.
    QCoro::Task<void> closeOrderAsync(CancellationToken cancel, bool unfollowed);
    /// Journals the pending reopen (reopenedFrom(), then none) and logs it; not saved.
    void recordReopened();
    /// The status change itself, past the halted and final checks.
    void changeStatus(EngineExecutorStatus status, EngineExecutorReason reason, const QString& tag,
                      const QString& error);
    void wakeWorker();

    std::weak_ptr<EngineWorker> m_worker;
    qint64 m_taskId = 0;
    qint64 m_workerId = 0;
    EngineExecutorContext m_context;
    std::shared_ptr<EngineActivity> m_activityOwner;
    qint64 m_id = 0;
    EngineExecutorRole m_role = EngineExecutorRole::None;
    EngineExecutorStatus m_status = EngineExecutorStatus::Active;
    EngineExecutorReason m_reason = EngineExecutorReason::None;
    bool m_halted = false;
    EngineExecutorFill m_fill;
    std::optional<Decimal> m_matchedAtCompletion;
    std::optional<Decimal> m_reopenedFrom;
    std::vector<std::shared_ptr<EngineOrder>> m_orders;
    std::shared_ptr<EngineOrder> m_currentOrder;
    QHash<QString, std::shared_ptr<EngineOrder>> m_ordersByBet;
    EnginePrice m_priceView;
    AsyncMutex m_gate;
    QueuePtr<StockOrderUpdate> m_orderQueue;
    QueuePtr<bool> m_processQueue;
    /// The current order was sent without a clear answer and the exchange could not be read.
    bool m_unanswered = false;
    /// The engine stopped: shutdownAsync had the gate last, and nothing runs under it again
    /// (what runs under the gate uses the host's journal, store and order calls).
    bool m_shutDown = false;
    /// Cancelled by the engine's stop: a closing cancel tries no more.
    CancellationSource m_closeStop;
    ClockTimer m_retry;
    qint64 m_retryMs = 0;
};

/// Final executor statuses: Completed, Failed and Closed.
constexpr bool isFinal(EngineExecutorStatus status)
{
    return status == EngineExecutorStatus::Completed || status == EngineExecutorStatus::Failed ||
           status == EngineExecutorStatus::Closed;
}

} // namespace vexlane
