#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include "base/Decimal.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/orders/EngineOrderStatus.h"
#include "engine/tasks/EngineTaskEnums.h"
#include "engine/workers/EngineWorkerEnums.h"
#include "stock/StockEnums.h"

// The rows of the engine store, one record per table. Plain values compared member-wise.
// Ids are the store's row ids: positive once stored, 0 before. Dates are UTC; times named
// ...At (Unix milliseconds) are qint64. Optional members are stored as NULL when absent.
namespace vexlane {

/// The date-time of a record that has not been given one: 0001-01-01T00:00:00Z.
inline QDateTime zeroDateTime()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

/// One outcome of a stored market (table StockRunners); saved with its market.
struct StoredRunner {
    QString runnerId;
    QString title;
    /// Position in the market's runner list, from 0.
    qint32 sortOrder = 0;

    friend bool operator==(const StoredRunner&, const StoredRunner&) = default;
};

/// A market the engine has traded (table StockMarkets), keyed by (stock, marketId).
struct StoredMarket {
    qint64 id = 0;
    StockType stock = StockType::Polymarket;
    QString marketId;
    QString name;
    QString eventId;
    QString eventName;
    std::optional<QString> sportId;
    std::optional<QString> sportName;
    std::optional<QString> gameId;
    StockMarketState state = StockMarketState::Closed;
    bool inPlay = false;
    /// Scheduled start of the event.
    std::optional<QDateTime> startAt;
    /// When the engine first saw the market in play; once stored it is never replaced.
    std::optional<QDateTime> liveAt;
    QList<StoredRunner> runners;

    friend bool operator==(const StoredMarket&, const StoredMarket&) = default;
};

/// A task (table Tasks).
struct StoredTask {
    qint64 id = 0;
    StockType stock = StockType::Polymarket;
    /// The exchange account that owns the task.
    QString account;
    EngineTaskType type = EngineTaskType::Unknown;
    QString name;
    EngineTaskStatus status = EngineTaskStatus::Active;
    EngineTaskStopReason stopReason = EngineTaskStopReason::None;
    /// True until the task reaches a terminal status; only active tasks are restored.
    bool isActive = false;
    /// The task's setting as JSON.
    QString setting;
    QDateTime dateCreated = zeroDateTime();
    std::optional<QDateTime> closedAt;

    friend bool operator==(const StoredTask&, const StoredTask&) = default;
};

/// A worker (table Workers).
struct StoredWorker {
    qint64 id = 0;
    qint64 taskId = 0;
    /// Row id of the worker's market; 0 while the market has no row (stored as NULL).
    qint64 marketRowId = 0;
    QString marketId;
    EngineWorkerStatus status = EngineWorkerStatus::Active;
    EngineWorkerReason reason = EngineWorkerReason::None;
    bool isActive = false;
    Decimal pnl;
    std::optional<QDateTime> closedAt;
    /// The worker's scope as JSON (EngineRunnerScope).
    QString scope;
    /// The worker's setting as JSON.
    QString setting;

    friend bool operator==(const StoredWorker&, const StoredWorker&) = default;
};

/// An executor (table Executors).
struct StoredExecutor {
    qint64 id = 0;
    qint64 workerId = 0;
    QString marketId;
    QString runnerId;
    EngineExecutorType type = EngineExecutorType::Unknown;
    EngineExecutorRole role = EngineExecutorRole::None;
    /// The executor's setting as JSON.
    QString setting;
    bool keepInPlay = false;
    StockSide side = StockSide::Back;
    Decimal price;
    Decimal size;
    std::optional<Decimal> avgPriceMatched;
    std::optional<Decimal> sizeMatched;
    EngineExecutorStatus status = EngineExecutorStatus::Active;
    EngineExecutorReason reason = EngineExecutorReason::None;
    qint64 createdAt = 0;
    /// What it had matched when it completed, while it works again because the exchange took
    /// a match back and that is not journalled yet; none otherwise.
    std::optional<Decimal> reopenedFrom;

    friend bool operator==(const StoredExecutor&, const StoredExecutor&) = default;
};

/// One fill of an order (table Trades); append-only.
struct StoredTrade {
    qint64 id = 0;
    qint64 orderId = 0;
    QString tradeId;
    qint64 time = 0;
    Decimal price;
    Decimal size;

    friend bool operator==(const StoredTrade&, const StoredTrade&) = default;
};

/// An order (table Orders); its fills come with it only when loading.
struct StoredOrder {
    qint64 id = 0;
    qint64 executorId = 0;
    /// The exchange's order id; empty until the exchange has given one.
    QString betId;
    /// The venue's id of the order known before it was sent (a signed order's hash);
    /// empty where the venue has none.
    QString venueOrderId;
    EngineOrderStatus status = EngineOrderStatus::Pending;
    Decimal price;
    Decimal size;
    std::optional<Decimal> avgPriceMatched;
    std::optional<Decimal> sizeMatched;
    std::optional<Decimal> sizeRemaining;
    std::optional<Decimal> sizeCancelled;
    std::optional<QString> error;
    std::optional<QString> rejectCode;
    qint64 placedAt = 0;
    QList<StoredTrade> trades;

    friend bool operator==(const StoredOrder&, const StoredOrder&) = default;
};

/// A finished worker (or a worker of a finished task) with an order that may still work at
/// the exchange: it has a bet id and its last stored status is a working one.
struct StoredUnsettledWorker {
    StoredTask task;
    StoredWorker worker;

    friend bool operator==(const StoredUnsettledWorker&, const StoredUnsettledWorker&) = default;
};

/// A completed worker of a completed task, with what the engine needs to follow its orders
/// should the exchange rest one of them again (a match it takes back).
struct StoredCompletedWorker {
    StoredTask task;
    StoredWorker worker;
    /// The bet ids of the worker's orders, ascending order id.
    QStringList betIds;
    /// The statuses of the task's other workers, ascending id.
    QList<EngineWorkerStatus> others;

    friend bool operator==(const StoredCompletedWorker&, const StoredCompletedWorker&) = default;
};

/// The top of one outcome's book at one moment (table Books), written behind.
struct StoredBook {
    qint64 stockMarketId = 0;
    QString runnerId;
    qint32 level = 0;
    qint64 timePublish = 0;
    qint64 timeReceived = 0;
    bool inPlay = false;
    Decimal backPrice;
    Decimal backSize;
    Decimal layPrice;
    Decimal laySize;
    /// The market state's number (StockMarketState).
    qint32 state = 0;

    friend bool operator==(const StoredBook&, const StoredBook&) = default;
};

/// One entry of the action journal (table Actions), written behind. The code members are
/// the numbers of their enums.
struct StoredAction {
    qint64 id = 0;
    qint64 time = 0;
    qint64 stockMarketId = 0;
    qint64 workerId = 0;
    /// Not stored: filled from the worker row when loading.
    qint64 taskId = 0;
    QString runnerId;
    qint32 actionType = 0;
    qint32 marketState = 0;
    std::optional<Decimal> back;
    std::optional<Decimal> lay;
    std::optional<qint64> orderId;
    std::optional<qint32> side;
    std::optional<Decimal> orderPrice;
    std::optional<Decimal> orderSize;
    std::optional<qint32> orderStatus;
    std::optional<qint64> executorId;
    std::optional<qint32> role;
    std::optional<qint32> kind;
    std::optional<qint32> reason;
    std::optional<Decimal> executorPrice;
    std::optional<Decimal> executorSize;
    std::optional<Decimal> fillMatched;
    std::optional<Decimal> fillAvgPrice;
    std::optional<Decimal> posBackStake;
    std::optional<Decimal> posBackValue;
    std::optional<Decimal> posLayStake;
    std::optional<Decimal> posLayValue;
    std::optional<QString> book;
    /// For an ExecutorReopened row: what the exchange took back of what the executor had
    /// matched when it completed.
    std::optional<Decimal> takenBack;

    friend bool operator==(const StoredAction&, const StoredAction&) = default;
};

/// A task draft of an account (table TaskDrafts).
struct StoredDraft {
    qint64 id = 0;
    StockType stock = StockType::Polymarket;
    QString account;
    EngineTaskType type = EngineTaskType::Unknown;
    /// The task setting as JSON.
    QString setting;
    QDateTime dateCreated = zeroDateTime();

    friend bool operator==(const StoredDraft&, const StoredDraft&) = default;
};

} // namespace vexlane
