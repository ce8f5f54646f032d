#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "base/Decimal.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/journal/EngineJournalKind.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// One line of the in-memory engine journal: what happened to a worker, its market, one of
/// its executors or an order. Compared by value over every member.
struct EngineJournalEntry {
    /// When the event happened, UTC.
    QDateTime time;
    qint64 taskId = 0;
    qint64 workerId = 0;
    EngineJournalKind kind = EngineJournalKind::Worker;
    /// Name of the worker, market, executor or order status, by kind.
    QString status;
    /// Name of the worker's or executor's reason; none when there is none.
    std::optional<QString> reason;
    /// The executor's role; None for worker and market entries.
    EngineExecutorRole role = EngineExecutorRole::None;
    /// The executor's side for order entries; Back otherwise.
    StockSide side = StockSide::Back;
    /// The order's price and size for order entries; 0 otherwise.
    Decimal price;
    Decimal size;
    /// The executor's matched size for order entries.
    std::optional<Decimal> matched;
    std::optional<QString> error;
    /// For the entry of an executor that works again after it had completed: what the
    /// exchange took back of what it had matched.
    std::optional<Decimal> takenBack;
    /// Given by the journal when it takes the entry.
    qint64 sequence = 0;

    friend bool operator==(const EngineJournalEntry&, const EngineJournalEntry&) = default;
};

} // namespace vexlane
