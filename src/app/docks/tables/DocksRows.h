#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include "app/docks/tables/TableColumn.h"
#include "app/docks/tables/TableEntry.h"
#include "base/Decimal.h"
#include "engine/EngineDateTime.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/markets/EngineMarketStatus.h"
#include "engine/orders/EngineOrderStatus.h"
#include "engine/tasks/EngineTaskEnums.h"
#include "engine/workers/EngineWorkerEnums.h"
#include "stock/StockEnums.h"

namespace vexlane {

class Loc;
struct EngineJournalEntry;
struct LogLine;
struct OrderHistory;
struct OrderSnapshot;
struct TaskDraft;
struct TaskHistory;
struct TaskSnapshot;
struct WorkerHistory;
struct WorkerSnapshot;
class ZoneClock;

/// The column sets and row texts of the workspace tables: every text the tables show, in the
/// language of `loc` at call time, numbers in the invariant culture, times in `zone`. Holds
/// no state of its own: call the column sets again after a change of language.
class DocksRows {
public:
    /// Texts from `loc` (the program's shared one by default) and times in `zone` (the
    /// system's zone by default).
    explicit DocksRows(const Loc& loc, QTimeZone zone = QTimeZone::systemTimeZone());
    DocksRows();

    QList<TableColumn> taskColumns() const;
    QList<TableColumn> workerColumns() const;
    QList<TableColumn> orderColumns() const;
    QList<TableColumn> eventColumns() const;
    QList<TableColumn> logColumns() const;
    QList<TableColumn> propertyColumns() const;

    TableEntry draft(const TaskDraft& draft) const;
    TableEntry task(const TaskSnapshot& task) const;
    TableEntry task(const TaskHistory& task) const;
    TableEntry worker(const WorkerSnapshot& worker) const;
    TableEntry worker(const WorkerHistory& worker) const;
    TableEntry order(const OrderSnapshot& order) const;
    TableEntry order(const OrderHistory& order) const;
    TableEntry event(const EngineJournalEntry& entry) const;
    TableEntry log(const LogLine& line) const;
    /// A property row: `key` is the row key and the label's text key.
    TableEntry property(const QString& key, const QString& value) const;
    QList<TableEntry> workerProperties(const WorkerSnapshot& worker) const;
    QList<TableEntry> workerProperties(const WorkerHistory& worker) const;

    /// What happened, as the events table and the chart's markers show it.
    QString eventText(const EngineJournalEntry& entry) const;
    /// The message shown when a task leaves the engine: "Task 12: Failed (error): …".
    QString finished(const TaskHistory& task) const;
    /// The error of the latest placed order that has one (ties: the later in the list);
    /// none when no order has a non-blank error.
    static std::optional<QString> lastError(const QList<OrderHistory>& orders);

    QString status(EngineTaskStatus status) const;
    QString status(EngineWorkerStatus status) const;
    /// The status text with the stop reason in parentheses, unless the reason is None.
    QString taskStatus(const TaskHistory& task) const;
    /// `text` with the reason (a reason member name) in parentheses; none: `text` alone.
    QString withReason(const QString& text, const std::optional<QString>& reasonName) const;
    /// "—" for None, else the reason's text.
    QString reason(EngineWorkerReason reason) const;
    QString marketStatus(EngineMarketStatus status) const;
    QString taskType(EngineTaskType type) const;
    QString role(EngineExecutorRole role) const;
    QString orderStatus(EngineOrderStatus status) const;
    QString side(StockSide side) const;
    QString yesNo(bool value) const;

    /// "dd.MM HH:mm" in the zone; a time without a zone counts as UTC.
    QString time(const EngineDateTime& value) const;
    QString time(const QDateTime& value) const;
    /// "HH:mm:ss" in the zone.
    QString clock(const QDateTime& value) const;
    /// Unix milliseconds as clock().
    QString clockMs(qint64 unixMilliseconds) const;
    /// "0.00##", half away from zero.
    static QString price(const Decimal& value);
    /// "0.##", half away from zero.
    static QString size(const Decimal& value);
    /// "+0.00;-0.00;0.00", half away from zero; a value that rounds to zero has no sign.
    static QString pnl(const Decimal& value);
    /// What a P&L cell shows: "—" while the value is 0 (the engine has not computed one),
    /// else pnl().
    static QString pnlCell(const Decimal& value);

private:
    QString text(const QString& key) const;
    QList<TableColumn> columns(std::initializer_list<std::pair<const char16_t*, double>> set) const;
    QString statusByName(const QString& name) const;
    QString reasonByName(const QString& name) const;
    QString workerStatusCell(EngineWorkerStatus status, EngineWorkerReason reason) const;

    const Loc* m_loc;
    std::shared_ptr<const ZoneClock> m_clock; // shared by copies
};

} // namespace vexlane
