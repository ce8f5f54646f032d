/*
 * Turns engine snapshots, stored histories, journal entries and log lines into table rows of
 * finished display texts, and builds the column headers those rows sit under. A row is a key plus
 * cells in the order of its column list, so a column list and the row builders for that table must
 * change together. Enum values and names become text keys, a prefix plus a name, which the Loc
 * resolves at each call; numbers and times go through shared cell formatters and one zone clock.
 * The methods leave no row state behind, so rows made after a language change carry the new
 * language while their keys stay the same.
 */
#include "app/docks/tables/DocksRows.h"

#include <vector>

#include "app/diagnostics/LogFeed.h"
#include "app/docks/tables/DocksRowsText.h"
#include "app/localization/Loc.h"
#include "base/format/DateTimeFormat.h"
#include "base/format/Format.h"
#include "engine/EngineSnapshot.h"
#include "engine/journal/EngineJournalEntry.h"
#include "engine/storage/EngineHistoryRecords.h"
#include "engine/storage/TaskDraft.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kDash = u"—";

template <typename E> QString nameOf(E value)
{
    return enumNames(value).toString(value);
}

QString number(qint64 value)
{
    return integerCellText(value);
}

/// The cells of one row, moved into a list of their count.
template <typename... Texts> QStringList cells(Texts&&... texts)
{
    // The comma fold below appends from left to right, so the order of the arguments is the order
    // of the columns.
    QStringList out;
    out.reserve(qsizetype(sizeof...(texts)));
    (out.append(std::forward<Texts>(texts)), ...);
    return out;
}

/// The text keys of one enum's values, `prefix` and the value's name, made once: a text is
/// then one look-up. An undeclared value shows its key, the prefix and its number.
template <typename E> class EnumKeys {
public:
    // An entry named Active under the prefix Bot_Status_ gives the key Bot_Status_Active. Only
    // keys are stored, not translated texts, so a table built once stays right when the language
    // changes.
    explicit EnumKeys(QStringView prefix) : m_prefix(prefix.toString())
    {
        // E{} serves only to pick the name table of the enum type; its value plays no part.
        for (const auto& entry : enumNames(E{}).entries()) {
            QString key = m_prefix;
            key.append(entry.name);
            m_keys.push_back({entry.value, std::move(key)});
        }
    }

    QString text(const Loc& loc, E value) const
    {
        // A linear scan in the order of the entries; if two entries share a value, the first one
        // gives the text.
        for (const Key& key : m_keys) {
            if (key.value == value)
                return loc.t(key.key);
        }
        return loc.t(QString(m_prefix + nameOf(value)));
    }

private:
    struct Key {
        E value;
        QString key;
    };
    // Kept for the fallback in text(), which has to build a key for a value that is not in m_keys.
    QString m_prefix;
    std::vector<Key> m_keys;
};

} // namespace

// Only the address of `loc` is kept, so it must outlive this object. The zone is fixed here:
// showing times in another zone takes a new DocksRows.
DocksRows::DocksRows(const Loc& loc, QTimeZone zone)
    : m_loc(&loc), m_clock(std::make_shared<const ZoneClock>(std::move(zone)))
{
}

DocksRows::DocksRows() : DocksRows(Loc::instance()) {}

QString DocksRows::text(const QString& key) const
{
    return m_loc->t(key);
}

// Pairs a text key with a width, left to right. Titles are translated at the time of the call, so
// a table has to ask for its columns again to show another language.
QList<TableColumn>
DocksRows::columns(std::initializer_list<std::pair<const char16_t*, double>> set) const
{
    QList<TableColumn> out;
    out.reserve(qsizetype(set.size()));
    for (const auto& [key, width] : set)
        out.append({text(QString::fromUtf16(key)), width});
    return out;
}

// Six columns, filled by draft() and by both forms of task(); a draft leaves the id, workers and
// result cells empty.
QList<TableColumn> DocksRows::taskColumns() const
{
    return columns({{u"Bot_Col_Id", 36},
                    {u"Bot_Col_Name", 120},
                    {u"Bot_Col_Type", 70},
                    {u"Bot_Col_Status", 120},
                    {u"Bot_Col_Workers", 70},
                    {u"Bot_Col_Pnl", 70}});
}

// Five columns, filled by both forms of worker(); the market cell takes the event's name and the
// outcome cell the runner's.
QList<TableColumn> DocksRows::workerColumns() const
{
    return columns({{u"Bot_Col_Id", 36},
                    {u"Bot_Col_Market", 170},
                    {u"Bot_Col_Outcome", 90},
                    {u"Bot_Col_Status", 140},
                    {u"Bot_Col_Pnl", 64}});
}

// Nine columns, filled by both forms of order().
QList<TableColumn> DocksRows::orderColumns() const
{
    return columns({{u"Bot_Col_Time", 70},
                    {u"Bot_Col_Worker", 60},
                    {u"Bot_Col_Role", 70},
                    {u"Bot_Prop_Side", 50},
                    {u"Bot_Prop_Price", 60},
                    {u"Bot_Prop_Size", 60},
                    {u"Bot_Col_Matched", 70},
                    {u"Bot_Col_Status", 110},
                    {u"Bot_Col_Error", 420}});
}

QList<TableColumn> DocksRows::eventColumns() const
{
    return columns({{u"Bot_Col_Time", 70},
                    {u"Bot_Col_Task", 50},
                    {u"Bot_Col_Worker", 60},
                    {u"Bot_Col_Event", 700}});
}

QList<TableColumn> DocksRows::logColumns() const
{
    return columns({{u"Bot_Col_Time", 70},
                    {u"Bot_Col_Level", 56},
                    {u"Bot_Col_Source", 80},
                    {u"Bot_Col_Message", 1200}});
}

QList<TableColumn> DocksRows::propertyColumns() const
{
    return columns({{u"Bot_Col_Property", 110}, {u"Bot_Col_Value", 260}});
}

// ---- rows

TableEntry DocksRows::draft(const TaskDraft& draft) const
{
    // A draft without a setting, or with an unnamed one, still gets its row, with an empty name
    // cell.
    const QString name = draft.setting ? draft.setting->name.value_or(QString()) : QString();
    return {TableKey::draft(draft.id), cells(QString(), name, taskType(EngineTaskType::Limit),
                                             text(u"Bot_Status_Draft"_s), QString(), QString())};
}

TableEntry DocksRows::task(const TaskSnapshot& task) const
{
    // The workers cell reads active / total and the result is the sum over all workers, active or
    // not. With three workers, two of them active, and results of 2, -0.5 and 0, the cells show 2
    // / 3 and the text for 1.5.
    qint64 active = 0;
    Decimal pnl;
    for (const WorkerSnapshot& worker : task.workers) {
        if (worker.status == EngineWorkerStatus::Active)
            ++active;
        pnl += worker.pnl;
    }
    // The engine runs limit tasks only.
    return {task.id,
            cells(number(task.id), task.name, taskType(EngineTaskType::Limit), status(task.status),
                  QString(number(active) + u" / "_s + number(qint64(task.workers.size()))),
                  pnlCell(pnl))};
}

TableEntry DocksRows::task(const TaskHistory& task) const
{
    // The key is the bare task id, as for a live task, so the same id gives the same key in both
    // forms. The active count is written as a fixed 0, since this form does not look at the
    // workers' statuses.
    Decimal pnl;
    for (const WorkerHistory& worker : task.workers)
        pnl += worker.pnl;
    return {task.id, cells(number(task.id), task.name, taskType(task.type), taskStatus(task),
                           QString(u"0 / "_s + number(task.workers.size())), pnlCell(pnl))};
}

TableEntry DocksRows::worker(const WorkerSnapshot& worker) const
{
    return {worker.id, cells(number(worker.id), worker.scope.eventName, worker.scope.runnerName,
                             workerStatusCell(worker.status, worker.reason), pnlCell(worker.pnl))};
}

TableEntry DocksRows::worker(const WorkerHistory& worker) const
{
    return {worker.id, cells(number(worker.id), worker.eventName, worker.runnerName,
                             workerStatusCell(worker.status, worker.reason), pnlCell(worker.pnl))};
}

TableEntry DocksRows::order(const OrderSnapshot& order) const
{
    // A missing matched size is shown as a zero size, not as an empty cell.
    return {TableKey::order(order.key),
            cells(clockMs(order.placedAt), number(order.workerId), role(order.role),
                  side(order.side), price(order.price), size(order.size),
                  size(order.matched.value_or(Decimal())), orderStatus(order.status),
                  order.error.value_or(QString()))};
}

TableEntry DocksRows::order(const OrderHistory& order) const
{
    // Stored orders are keyed by their id behind an h, so id 42 becomes h42. Live orders take
    // their key from TableKey::order instead.
    return {QString(u"h"_s + number(order.id)),
            cells(clockMs(order.placedAt), number(order.workerId), role(order.role),
                  side(order.side), price(order.price), size(order.size), size(order.matched),
                  orderStatus(order.status), order.error.value_or(QString()))};
}

TableEntry DocksRows::event(const EngineJournalEntry& entry) const
{
    return {entry.sequence, cells(clock(entry.time), number(entry.taskId), number(entry.workerId),
                                  eventText(entry))};
}

TableEntry DocksRows::log(const LogLine& line) const
{
    return {line.sequence, cells(clock(line.time), line.level, line.source, line.message)};
}

TableEntry DocksRows::property(const QString& key, const QString& value) const
{
    // The row's key is the text key and not its translation, so a property row keeps its identity
    // when the language changes.
    return {key, cells(text(key), value)};
}

QList<TableEntry> DocksRows::workerProperties(const WorkerSnapshot& worker) const
{
    // A start time equal to the engine's zero value counts as not set and is shown as a dash.
    const bool noStart = worker.scope.startTime.value == EngineDateTime::zero().value;
    // List order is display order. inPlay has three states: yes, no, and a dash while it holds no
    // value.
    return {
        property(u"Bot_Prop_Event"_s, worker.scope.eventName),
        property(u"Bot_Col_Outcome"_s, worker.scope.runnerName),
        property(u"Bot_Prop_Start"_s, noStart ? kDash.toString() : time(worker.scope.startTime)),
        property(u"Bot_Col_Status"_s, status(worker.status)),
        property(u"Bot_Prop_Reason"_s, reason(worker.reason)),
        property(u"Bot_Prop_MarketStatus"_s, marketStatus(worker.marketStatus)),
        property(u"Bot_Prop_InPlay"_s, worker.inPlay ? yesNo(*worker.inPlay) : kDash.toString()),
        property(u"Bot_Col_Pnl"_s, pnlCell(worker.pnl)),
    };
}

QList<TableEntry> DocksRows::workerProperties(const WorkerHistory& worker) const
{
    // A stored worker has no rows for start, market status or in-play, but adds the latest order
    // error. Rows that both forms have use the same keys.
    return {
        property(u"Bot_Prop_Event"_s, worker.eventName),
        property(u"Bot_Col_Outcome"_s, worker.runnerName),
        property(u"Bot_Col_Status"_s, status(worker.status)),
        property(u"Bot_Prop_Reason"_s, reason(worker.reason)),
        property(u"Bot_Col_Pnl"_s, pnlCell(worker.pnl)),
        property(u"Bot_Prop_LastError"_s, lastError(worker.orders).value_or(kDash.toString())),
    };
}

// ---- composite texts

QString DocksRows::eventText(const EngineJournalEntry& entry) const
{
    // Builds a base sentence from the kind, then wraps it step by step: matched size, size taken
    // back, reason, error. Each step passes the text so far as the first argument of the next
    // template, so the order of the steps is the nesting order of the final sentence.
    QString out;
    switch (entry.kind) {
    // The entry holds its status as a name and not as an enum value, so the key is joined from
    // that name directly, here and in the other cases.
    case EngineJournalKind::Worker:
        out = m_loc->t(u"Bot_Event_Worker"_s, statusByName(entry.status));
        break;
    case EngineJournalKind::Market:
        out = m_loc->t(u"Bot_Event_Market"_s, text(u"Bot_Market_"_s + entry.status));
        break;
    case EngineJournalKind::Executor:
        out = m_loc->t(u"Bot_Event_Executor"_s, role(entry.role), statusByName(entry.status));
        break;
    case EngineJournalKind::Order:
        out = m_loc->t(u"Bot_Event_Order"_s, role(entry.role), side(entry.side), price(entry.price),
                       size(entry.size), text(u"Bot_Order_"_s + entry.status));
        break;
    // Every kind without a case of its own is worded as a reconciled order.
    default:
        out = m_loc->t(u"Bot_Event_Reconciled"_s, role(entry.role),
                       text(u"Bot_Order_"_s + entry.status));
        break;
    }
    // A match of zero adds nothing, the same as a missing one.
    if (entry.matched && entry.matched->sign() > 0)
        out = m_loc->t(u"Bot_Event_Matched"_s, out, size(*entry.matched));
    // A completed executor that works again says why: the exchange took back a match.
    if (entry.takenBack)
        out = m_loc->t(u"Bot_Event_Reopened"_s, out, size(*entry.takenBack));
    out = withReason(out, entry.reason);
    if (entry.error)
        out = m_loc->t(u"Bot_Event_Error"_s, out, *entry.error);
    return out;
}

QString DocksRows::finished(const TaskHistory& task) const
{
    QString out = m_loc->t(u"Bot_TaskFinished"_s, number(task.id), taskStatus(task));
    // The orders of all workers are gathered first, so the error shown is the latest of the whole
    // task and not the last worker's.
    QList<OrderHistory> orders;
    for (const WorkerHistory& worker : task.workers)
        orders.append(worker.orders);
    if (const std::optional<QString> error = lastError(orders))
        out = m_loc->t(u"Bot_Event_Error"_s, out, *error);
    return out;
}

std::optional<QString> DocksRows::lastError(const QList<OrderHistory>& orders)
{
    // The last of a stable ascending sort by placing time: the latest, the later on a tie.
    const OrderHistory* last = nullptr;
    // Orders with no error or a blank one are skipped. With errors A at 100, B at 200 and C at
    // 200, the >= lets C replace B, so C is returned. `last` points into `orders`, which stays
    // unchanged during the loop; the text is returned as a copy, untrimmed.
    for (const OrderHistory& order : orders) {
        if (!order.error || order.error->trimmed().isEmpty())
            continue;
        if (!last || order.placedAt >= last->placedAt)
            last = &order;
    }
    if (!last)
        return std::nullopt;
    return *last->error;
}

QString DocksRows::taskStatus(const TaskHistory& task) const
{
    const QString statusText = status(task.status);
    // Without a stop reason the plain status stands alone; otherwise both are joined through the
    // same template that withReason() uses.
    if (task.stopReason == EngineTaskStopReason::None)
        return statusText;
    return m_loc->t(u"Bot_Event_Reason"_s, statusText,
                    text(u"Bot_StopReason_"_s + nameOf(task.stopReason)));
}

QString DocksRows::withReason(const QString& text, const std::optional<QString>& reasonName) const
{
    // Only a missing reason leaves the text as it is; a name that is present is looked up and
    // added, whatever it says.
    if (!reasonName)
        return text;
    return m_loc->t(u"Bot_Event_Reason"_s, text, reasonByName(*reasonName));
}

QString DocksRows::workerStatusCell(EngineWorkerStatus status, EngineWorkerReason reason) const
{
    // The parameter hides the method of the same name, hence this->status. The reason None is
    // turned into a missing one here, because withReason() would otherwise add it as a text.
    return withReason(this->status(status), reason == EngineWorkerReason::None
                                                ? std::nullopt
                                                : std::optional<QString>(nameOf(reason)));
}

// ---- enum texts

QString DocksRows::statusByName(const QString& name) const
{
    return text(u"Bot_Status_"_s + name);
}

QString DocksRows::reasonByName(const QString& name) const
{
    return text(u"Bot_Reason_"_s + name);
}

QString DocksRows::status(EngineTaskStatus status) const
{
    // Built on the first call and shared by all DocksRows objects. That works with different Loc
    // objects because the table holds keys only and the Loc is passed in on each look-up.
    static const EnumKeys<EngineTaskStatus> keys(u"Bot_Status_");
    return keys.text(*m_loc, status);
}

QString DocksRows::status(EngineWorkerStatus status) const
{
    // Same prefix as for task statuses and statusByName(), so a status name common to them shares
    // one translation.
    static const EnumKeys<EngineWorkerStatus> keys(u"Bot_Status_");
    return keys.text(*m_loc, status);
}

QString DocksRows::reason(EngineWorkerReason reason) const
{
    // Answered before the look-up, so a worker without a reason shows a dash in its properties.
    // The status cell of the workers table leaves the reason out instead.
    if (reason == EngineWorkerReason::None)
        return kDash.toString();
    static const EnumKeys<EngineWorkerReason> keys(u"Bot_Reason_");
    return keys.text(*m_loc, reason);
}

QString DocksRows::marketStatus(EngineMarketStatus status) const
{
    static const EnumKeys<EngineMarketStatus> keys(u"Bot_Market_");
    return keys.text(*m_loc, status);
}

QString DocksRows::taskType(EngineTaskType type) const
{
    static const EnumKeys<EngineTaskType> keys(u"Bot_Task_");
    return keys.text(*m_loc, type);
}

QString DocksRows::role(EngineExecutorRole role) const
{
    static const EnumKeys<EngineExecutorRole> keys(u"Bot_Role_");
    return keys.text(*m_loc, role);
}

QString DocksRows::orderStatus(EngineOrderStatus status) const
{
    static const EnumKeys<EngineOrderStatus> keys(u"Bot_Order_");
    return keys.text(*m_loc, status);
}

QString DocksRows::side(StockSide side) const
{
    // Any value other than Back is worded as Lay.
    return text(side == StockSide::Back ? u"Bot_Side_Back"_s : u"Bot_Side_Lay"_s);
}

QString DocksRows::yesNo(bool value) const
{
    return text(value ? u"Common_Yes"_s : u"Common_No"_s);
}

// ---- formats

QString DocksRows::time(const EngineDateTime& value) const
{
    // A time without a zone holds its clock fields as UTC: it is read as UTC.
    return time(value.value);
}

QString DocksRows::time(const QDateTime& value) const
{
    // An invalid time has no instant to give the zone clock, so it takes the general formatter.
    // The pattern there names the same parts as dayTime(): day, month, hour and minute.
    if (!value.isValid())
        return formatDateTime(value.toTimeZone(m_clock->zone()), u"dd.MM HH:mm");
    return m_clock->dayTime(value.toMSecsSinceEpoch());
}

QString DocksRows::clock(const QDateTime& value) const
{
    if (!value.isValid())
        return formatDateTime(value.toTimeZone(m_clock->zone()), u"HH:mm:ss");
    return m_clock->clock(value.toMSecsSinceEpoch());
}

// Takes milliseconds but gives the same clock text as clock(). Instants the zone clock can write
// are passed on directly, without making a QDateTime for each order row.
QString DocksRows::clockMs(qint64 unixMilliseconds) const
{
    // fromUnixMilliseconds refuses the instants outside the years 1 to 9999.
    if (!ZoneClock::writes(unixMilliseconds))
        return clock(fromUnixMilliseconds(unixMilliseconds));
    return m_clock->clock(unixMilliseconds);
}

QString DocksRows::price(const Decimal& value)
{
    // Two to four decimals: 2.5 is shown with 2.50, while 1.015 keeps its third place.
    return decimalCellText(value, 2, 4, u"0.00##");
}

QString DocksRows::size(const Decimal& value)
{
    // Up to two decimals and none that are not needed: 10 stays 10 and 2.5 stays 2.5.
    return decimalCellText(value, 0, 2, u"0.##");
}

QString DocksRows::pnl(const Decimal& value)
{
    return signedCellText(value);
}

QString DocksRows::pnlCell(const Decimal& value)
{
    // Zero becomes a dash, so a task without workers, or one whose results cancel out, shows a
    // dash and not a signed zero.
    return value.isZero() ? kDash.toString() : pnl(value);
}

} // namespace vexlane
