#include "engine/storage/EngineStoreBackend_p.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include <QDir>
#include <QFileInfo>

#include "base/Decimal.h"
#include "base/Error.h"
#include "base/format/DateTimeFormat.h"
#include "engine/storage/EngineSchema.h"

namespace vexlane {

namespace {

// ---- statements ----

constexpr std::string_view kSaveMarket =
    "INSERT INTO StockMarkets (Stock, MarketId, Name, EventId, EventName, SportId, SportName, "
    "GameId, State, InPlay, StartAt, LiveAt, DateUpdated) "
    "VALUES ($stock, $marketId, $name, $eventId, $eventName, $sportId, $sportName, $gameId, "
    "$state, $inPlay, $startAt, $liveAt, $now) "
    "ON CONFLICT (Stock, MarketId) DO UPDATE SET Name = excluded.Name, "
    "EventId = excluded.EventId, EventName = excluded.EventName, SportId = excluded.SportId, "
    "SportName = excluded.SportName, GameId = excluded.GameId, State = excluded.State, "
    "InPlay = excluded.InPlay, StartAt = excluded.StartAt, "
    "LiveAt = COALESCE(StockMarkets.LiveAt, excluded.LiveAt), "
    "DateUpdated = excluded.DateUpdated "
    "RETURNING Id;";

constexpr std::string_view kSaveRunner =
    "INSERT INTO StockRunners (StockMarketId, RunnerId, Title, SortOrder) "
    "VALUES ($marketRowId, $runnerId, $title, $sortOrder) "
    "ON CONFLICT (StockMarketId, RunnerId) DO UPDATE SET Title = excluded.Title, "
    "SortOrder = excluded.SortOrder;";

constexpr std::string_view kAddTask =
    "INSERT INTO Tasks (Stock, Account, Type, Name, Status, StopReason, IsActive, Setting, "
    "DateCreated, ClosedAt, DateUpdated) "
    "VALUES ($stock, $account, $type, $name, $status, $stopReason, $isActive, $setting, "
    "$dateCreated, $closedAt, $now) RETURNING Id;";

constexpr std::string_view kSaveTask =
    "UPDATE Tasks SET Name = $name, Status = $status, StopReason = $stopReason, "
    "IsActive = $isActive, Setting = $setting, ClosedAt = $closedAt, DateUpdated = $now "
    "WHERE Id = $id;";

constexpr std::string_view kLoadTasks =
    "SELECT Id, Stock, Account, Type, Name, Status, StopReason, IsActive, Setting, DateCreated, "
    "ClosedAt FROM (SELECT * FROM Tasks WHERE Stock = $stock AND Account = $account "
    "AND ($activeOnly = 0 OR IsActive = 1) ORDER BY Id DESC LIMIT $limit) ORDER BY Id ASC;";

constexpr std::string_view kAddWorker =
    "INSERT INTO Workers (TaskId, StockMarketId, MarketId, Status, Reason, IsActive, Pnl, "
    "ClosedAt, Scope, Setting, DateUpdated) "
    "VALUES ($taskId, $marketRowId, $marketId, $status, $reason, $isActive, $pnl, $closedAt, "
    "$scope, $setting, $now) RETURNING Id;";

constexpr std::string_view kSaveWorker =
    "UPDATE Workers SET Status = $status, Reason = $reason, IsActive = $isActive, Pnl = $pnl, "
    "ClosedAt = $closedAt, Setting = $setting, DateUpdated = $now WHERE Id = $id;";

constexpr std::string_view kLoadWorkers =
    "SELECT Id, TaskId, StockMarketId, MarketId, Status, Reason, IsActive, Pnl, ClosedAt, Scope, "
    "Setting FROM Workers WHERE TaskId = $taskId AND ($activeOnly = 0 OR IsActive = 1) "
    "ORDER BY Id;";

/// Working statuses: Accepted, CancelRejected, Executable, Traded (EngineOrderStatus).
constexpr std::string_view kLoadUnsettledWorkers =
    "SELECT DISTINCT w.TaskId, w.Id FROM Orders o "
    "JOIN Executors e ON e.Id = o.ExecutorId JOIN Workers w ON w.Id = e.WorkerId "
    "JOIN Tasks t ON t.Id = w.TaskId "
    "WHERE t.Stock = $stock AND t.Account = $account AND (t.IsActive = 0 OR w.IsActive = 0) "
    "AND o.BetId <> '' AND o.Status IN (21, 23, 31, 32) ORDER BY w.Id;";

constexpr std::string_view kAddExecutor =
    "INSERT INTO Executors (WorkerId, MarketId, RunnerId, Type, Role, Setting, KeepInPlay, Side, "
    "Price, Size, AvgPriceMatched, SizeMatched, Status, Reason, CreatedAt, UpdatedAt) "
    "VALUES ($workerId, $marketId, $runnerId, $type, $role, $setting, $keepInPlay, $side, "
    "$price, $size, $avgPriceMatched, $sizeMatched, $status, $reason, $createdAt, $updatedAt) "
    "RETURNING Id;";

constexpr std::string_view kSaveExecutor =
    "UPDATE Executors SET Setting = $setting, AvgPriceMatched = $avgPriceMatched, "
    "SizeMatched = $sizeMatched, Status = $status, Reason = $reason, UpdatedAt = $updatedAt "
    "WHERE Id = $id;";

constexpr std::string_view kLoadExecutors =
    "SELECT Id, WorkerId, MarketId, RunnerId, Type, Role, Setting, KeepInPlay, Side, Price, Size, "
    "AvgPriceMatched, SizeMatched, Status, Reason, CreatedAt FROM Executors "
    "WHERE WorkerId = $workerId ORDER BY Id;";

constexpr std::string_view kAddOrder =
    "INSERT INTO Orders (ExecutorId, BetId, Status, Price, Size, AvgPriceMatched, SizeMatched, "
    "SizeRemaining, SizeCancelled, Error, RejectCode, PlacedAt, UpdatedAt, VenueOrderId) "
    "VALUES ($executorId, $betId, $status, $price, $size, $avgPriceMatched, $sizeMatched, "
    "$sizeRemaining, $sizeCancelled, $error, $rejectCode, $placedAt, $updatedAt, "
    "$venueOrderId) RETURNING Id;";

constexpr std::string_view kSaveOrder =
    "UPDATE Orders SET BetId = $betId, Status = $status, AvgPriceMatched = $avgPriceMatched, "
    "SizeMatched = $sizeMatched, SizeRemaining = $sizeRemaining, SizeCancelled = $sizeCancelled, "
    "Error = $error, RejectCode = $rejectCode, UpdatedAt = $updatedAt, "
    "VenueOrderId = $venueOrderId WHERE Id = $id;";

constexpr std::string_view kAddTrade = "INSERT INTO Trades (OrderId, TradeId, Time, Price, Size) "
                                       "VALUES ($orderId, $tradeId, $time, $price, $size);";

constexpr std::string_view kLoadTrades =
    "SELECT t.Id, t.OrderId, t.TradeId, t.Time, t.Price, t.Size FROM Trades t "
    "JOIN Orders o ON o.Id = t.OrderId WHERE o.ExecutorId = $executorId ORDER BY t.Id;";

constexpr std::string_view kLoadOrders =
    "SELECT Id, ExecutorId, BetId, Status, Price, Size, AvgPriceMatched, SizeMatched, "
    "SizeRemaining, SizeCancelled, Error, RejectCode, PlacedAt, VenueOrderId FROM Orders "
    "WHERE ExecutorId = $executorId ORDER BY Id;";

constexpr std::string_view kAddDraft =
    "INSERT INTO TaskDrafts (Stock, Account, Type, Setting, DateCreated, DateUpdated) "
    "VALUES ($stock, $account, $type, $setting, $dateCreated, $now) RETURNING Id;";

constexpr std::string_view kSaveDraft =
    "UPDATE TaskDrafts SET Setting = $setting, DateUpdated = $now WHERE Id = $id;";

constexpr std::string_view kDeleteDraft = "DELETE FROM TaskDrafts WHERE Id = $id;";

constexpr std::string_view kLoadDrafts =
    "SELECT Id, Stock, Account, Type, Setting, DateCreated FROM TaskDrafts "
    "WHERE Stock = $stock AND Account = $account ORDER BY Id ASC;";

// The row id is read along, so that a value that does not convert can be named.
constexpr std::string_view kLoadBooks =
    "SELECT StockMarketId, RunnerId, Level, TimePublish, TimeReceived, InPlay, BackPrice, "
    "BackSize, LayPrice, LaySize, State, Id FROM (SELECT * FROM Books "
    "WHERE StockMarketId = $market AND RunnerId = $outcome ORDER BY Id DESC LIMIT $limit) "
    "ORDER BY TimePublish ASC;";

constexpr std::string_view kLoadActions =
    "SELECT a.Id, a.Time, a.StockMarketId, a.WorkerId, w.TaskId, a.RunnerId, a.ActionType, "
    "a.MarketState, a.Back, a.Lay, a.OrderId, a.Side, a.OrderPrice, a.OrderSize, a.OrderStatus, "
    "a.ExecutorId, a.Role, a.Kind, a.Reason, a.ExecutorPrice, a.ExecutorSize, a.FillMatched, "
    "a.FillAvgPrice, a.Book FROM Actions a JOIN Workers w ON w.Id = a.WorkerId "
    "JOIN Tasks t ON t.Id = w.TaskId WHERE t.Stock = $stock AND t.Account = $account "
    "ORDER BY a.Id DESC LIMIT $limit;";

constexpr std::string_view kInsertBook =
    "INSERT INTO Books (StockMarketId, RunnerId, Level, TimePublish, TimeReceived, InPlay, "
    "BackPrice, BackSize, LayPrice, LaySize, State) VALUES ($market, $outcome, $level, "
    "$publish, $received, $inPlay, $backPrice, $backSize, $layPrice, $laySize, $state);";

constexpr std::string_view kInsertAction =
    "INSERT INTO Actions (Time, StockMarketId, WorkerId, RunnerId, ActionType, MarketState, "
    "Back, Lay, OrderId, Side, OrderPrice, OrderSize, OrderStatus, ExecutorId, Role, Kind, "
    "Reason, ExecutorPrice, ExecutorSize, FillMatched, FillAvgPrice, PosBackStake, "
    "PosBackValue, PosLayStake, PosLayValue, Book) VALUES ($time, $market, $worker, $outcome, "
    "$type, $marketState, $back, $lay, $orderId, $side, $orderPrice, $orderSize, $orderStatus, "
    "$executorId, $role, $kind, $reason, $executorPrice, $executorSize, $fillMatched, "
    "$fillAvgPrice, $posBackStake, $posBackValue, $posLayStake, $posLayValue, $book);";

// ---- binding ----

/// UTF-8 of `text` appended to `out`; ASCII, the usual case, without an allocation.
void appendUtf8(std::string& out, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* units = text.utf16();
    qsizetype i = 0;
    while (i < n && units[i] < 0x80)
        ++i;
    if (i == n) {
        const size_t at = out.size();
        out.resize(at + size_t(n));
        for (qsizetype k = 0; k < n; ++k)
            out[at + size_t(k)] = char(units[k]);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), size_t(utf8.size()));
}

/// Binds values in the store's forms: enums and numbers as integers, flags as 1/0, texts
/// as UTF-8, decimals as invariant text keeping their scale, dates as round-trip UTC text,
/// absent optionals as NULL.
///
/// By name (one statement run once), or, for an insert reused row after row, in the order
/// of its parameters: each name is only checked against its position, and texts are kept
/// in one buffer per parameter that the statement reads without a copy.
class Binder {
public:
    Binder(SqliteStatement& s, std::string& scratch) : m_s(s), m_scratch(&scratch) {}
    Binder(SqliteStatement& s, std::vector<std::string>& buffers) : m_s(s), m_buffers(&buffers)
    {
        m_buffers->resize(size_t(s.parameterCount()) + 1);
    }

    template <typename I>
    requires(std::is_integral_v<I> || std::is_enum_v<I>) void integer(const char* name, I value)
    {
        m_s.bindInt64(slot(name), static_cast<qint64>(value));
    }
    template <typename I> void integer(const char* name, const std::optional<I>& value)
    {
        if (value)
            integer(name, *value);
        else
            m_s.bindNull(slot(name));
    }
    void flag(const char* name, bool value) { integer(name, value ? 1 : 0); }
    void text(const char* name, const QString& value)
    {
        const int i = slot(name);
        appendUtf8(start(i), value);
        bind(i);
    }
    void text(const char* name, const std::optional<QString>& value)
    {
        if (value)
            text(name, *value);
        else
            m_s.bindNull(slot(name));
    }
    void decimal(const char* name, const Decimal& value)
    {
        const int i = slot(name);
        value.appendTo(start(i));
        bind(i);
    }
    void decimal(const char* name, const std::optional<Decimal>& value)
    {
        if (value)
            decimal(name, *value);
        else
            m_s.bindNull(slot(name));
    }
    void date(const char* name, const QDateTime& value) { text(name, storedDateText(value)); }
    void date(const char* name, const std::optional<QDateTime>& value)
    {
        if (value)
            date(name, *value);
        else
            m_s.bindNull(slot(name));
    }

private:
    int slot(const char* name)
    {
        if (!m_buffers)
            return m_s.index(name);
        ++m_next;
        if (m_s.parameterName(m_next) != name)
            throw SqliteException(25, u"Parameter " + QString::number(m_next) + u" is not " +
                                          QString::fromLatin1(name));
        return m_next;
    }
    std::string& start(int i)
    {
        std::string& buffer = m_buffers ? (*m_buffers)[size_t(i)] : *m_scratch;
        buffer.clear();
        return buffer;
    }
    void bind(int i)
    {
        if (m_buffers)
            m_s.bindStaticText(i, (*m_buffers)[size_t(i)]);
        else
            m_s.bindText(i, std::string_view(*m_scratch));
    }

    SqliteStatement& m_s;
    std::string* m_scratch = nullptr;
    std::vector<std::string>* m_buffers = nullptr;
    int m_next = 0;
};

// ---- reading ----

/// Reads the columns of the current row of a selection from `table`; `idColumn` holds the
/// row id that names the row when a stored value does not convert.
class RowReader {
public:
    RowReader(const SqliteStatement& s, const char* table, int idColumn)
        : m_s(s), m_table(table), m_idColumn(idColumn)
    {
    }

    qint64 int64(int column) const { return m_s.int64(column); }
    std::optional<qint64> optInt64(int column) const
    {
        if (m_s.isNull(column))
            return std::nullopt;
        return m_s.int64(column);
    }
    std::optional<qint32> optInt32(int column) const
    {
        if (m_s.isNull(column))
            return std::nullopt;
        return static_cast<qint32>(m_s.int64(column));
    }
    template <typename E> E enumValue(int column) const
    {
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(m_s.int64(column)));
    }
    bool flag(int column) const { return m_s.int64(column) != 0; }
    QString text(int column) const { return m_s.text(column); }
    std::optional<QString> optText(int column) const
    {
        if (m_s.isNull(column))
            return std::nullopt;
        return m_s.text(column);
    }

    /// Invariant number text: blanks around, a leading or trailing sign, group separators
    /// and an exponent are accepted.
    Decimal decimal(int column) const
    {
        if (m_s.isNull(column))
            fail(column, "is NULL where a number is required");
        constexpr NumberStyles kStyles = NumberStyles::Number | NumberStyles::AllowExponent;
        const std::string_view text = m_s.utf8(column);
        if (const std::optional<Decimal> value = Decimal::tryParse(text, kStyles))
            return *value;
        fail(column, "is not a number");
    }
    std::optional<Decimal> optDecimal(int column) const
    {
        if (m_s.isNull(column))
            return std::nullopt;
        return decimal(column);
    }

    /// A date-time text, taken as UTC when it names no zone.
    QDateTime date(int column) const
    {
        if (m_s.isNull(column))
            fail(column, "is NULL where a date-time is required");
        if (const std::optional<QDateTime> value =
                parseDateTimeEnUs(m_s.text(column), MissingOffset::Utc))
            return value->toUTC();
        fail(column, "is not a date-time");
    }
    std::optional<QDateTime> optDate(int column) const
    {
        if (m_s.isNull(column))
            return std::nullopt;
        return date(column);
    }

private:
    [[noreturn]] void fail(int column, const char* problem) const
    {
        QString value;
        if (!m_s.isNull(column))
            value = u" (\"" + m_s.text(column) + u"\")";
        throw FormatException(u"engine.db: " + QString::fromLatin1(m_table) + u'.' +
                              m_s.columnName(column) + u" of row " +
                              QString::number(m_s.int64(m_idColumn)) + u' ' +
                              QString::fromLatin1(problem) + value);
    }

    const SqliteStatement& m_s;
    const char* m_table;
    int m_idColumn;
};

qint64 returnedId(SqliteStatement& s)
{
    if (!s.step())
        throw SqliteException(1, QStringLiteral("The insert returned no row id"));
    const qint64 id = s.int64(0);
    s.reset();
    return id;
}

} // namespace

QString storedDateText(const QDateTime& value)
{
    if (!value.isValid())
        throw ArgumentException(QStringLiteral("A date-time to store must be valid."));
    return writeIsoDateTime(value, IsoFraction::Seven, IsoZone::Utc);
}

EngineStoreBackend::EngineStoreBackend(std::function<void(int)> beforeBatchCommit)
    : m_beforeBatchCommit(std::move(beforeBatchCommit))
{
}

EngineStoreBackend::~EngineStoreBackend()
{
    close();
}

void EngineStoreBackend::open(const QString& path)
{
    const QString folder = QFileInfo(path).path();
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        throw IOException(u"Could not create the folder " + folder);
    m_db = SqliteDb::open(path);
    m_db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
    EngineSchema::apply(m_db);
}

void EngineStoreBackend::close() noexcept
{
    m_insertBook.reset();
    m_insertAction.reset();
    m_db.close();
}

// ---- markets ----

qint64 EngineStoreBackend::saveMarket(const StoredMarket& m, const QString& now)
{
    SqliteTransaction transaction(m_db);
    SqliteStatement s = m_db.prepare(kSaveMarket);
    Binder b(s, m_scratch);
    b.integer("$stock", m.stock);
    b.text("$marketId", m.marketId);
    b.text("$name", m.name);
    b.text("$eventId", m.eventId);
    b.text("$eventName", m.eventName);
    b.text("$sportId", m.sportId);
    b.text("$sportName", m.sportName);
    b.text("$gameId", m.gameId);
    b.integer("$state", m.state);
    b.flag("$inPlay", m.inPlay);
    b.date("$startAt", m.startAt);
    b.date("$liveAt", m.liveAt);
    b.text("$now", now);
    const qint64 rowId = returnedId(s);

    SqliteStatement r = m_db.prepare(kSaveRunner);
    Binder rb(r, m_scratch);
    for (const StoredRunner& runner : m.runners) {
        r.clearBindings();
        rb.integer("$marketRowId", rowId);
        rb.text("$runnerId", runner.runnerId);
        rb.text("$title", runner.title);
        rb.integer("$sortOrder", runner.sortOrder);
        r.run();
        r.reset();
    }
    transaction.commit();
    return rowId;
}

// ---- tasks ----

qint64 EngineStoreBackend::addTask(const StoredTask& t, const QString& now)
{
    SqliteStatement s = m_db.prepare(kAddTask);
    Binder b(s, m_scratch);
    b.integer("$stock", t.stock);
    b.text("$account", t.account);
    b.integer("$type", t.type);
    b.text("$name", t.name);
    b.integer("$status", t.status);
    b.integer("$stopReason", t.stopReason);
    b.flag("$isActive", t.isActive);
    b.text("$setting", t.setting);
    b.date("$dateCreated", t.dateCreated);
    b.date("$closedAt", t.closedAt);
    b.text("$now", now);
    return returnedId(s);
}

void EngineStoreBackend::saveTask(const StoredTask& t, const QString& now)
{
    SqliteStatement s = m_db.prepare(kSaveTask);
    Binder b(s, m_scratch);
    b.text("$name", t.name);
    b.integer("$status", t.status);
    b.integer("$stopReason", t.stopReason);
    b.flag("$isActive", t.isActive);
    b.text("$setting", t.setting);
    b.date("$closedAt", t.closedAt);
    b.text("$now", now);
    b.integer("$id", t.id);
    s.run();
}

QList<StoredTask> EngineStoreBackend::loadTasks(StockType stock, const QString& account,
                                                bool activeOnly, qint32 limit)
{
    SqliteStatement s = m_db.prepare(kLoadTasks);
    Binder b(s, m_scratch);
    b.integer("$stock", stock);
    b.text("$account", account);
    b.flag("$activeOnly", activeOnly);
    b.integer("$limit", limit);
    QList<StoredTask> tasks;
    const RowReader r(s, "Tasks", 0);
    while (s.step()) {
        StoredTask& t = tasks.emplace_back();
        t.id = r.int64(0);
        t.stock = r.enumValue<StockType>(1);
        t.account = r.text(2);
        t.type = r.enumValue<EngineTaskType>(3);
        t.name = r.text(4);
        t.status = r.enumValue<EngineTaskStatus>(5);
        t.stopReason = r.enumValue<EngineTaskStopReason>(6);
        t.isActive = r.flag(7);
        t.setting = r.text(8);
        t.dateCreated = r.date(9);
        t.closedAt = r.optDate(10);
    }
    return tasks;
}

// ---- workers ----

qint64 EngineStoreBackend::addWorker(const StoredWorker& w, const QString& now)
{
    SqliteStatement s = m_db.prepare(kAddWorker);
    Binder b(s, m_scratch);
    b.integer("$taskId", w.taskId);
    b.integer("$marketRowId",
              w.marketRowId > 0 ? std::optional<qint64>(w.marketRowId) : std::nullopt);
    b.text("$marketId", w.marketId);
    b.integer("$status", w.status);
    b.integer("$reason", w.reason);
    b.flag("$isActive", w.isActive);
    b.decimal("$pnl", w.pnl);
    b.date("$closedAt", w.closedAt);
    b.text("$scope", w.scope);
    b.text("$setting", w.setting);
    b.text("$now", now);
    return returnedId(s);
}

void EngineStoreBackend::saveWorker(const StoredWorker& w, const QString& now)
{
    SqliteStatement s = m_db.prepare(kSaveWorker);
    Binder b(s, m_scratch);
    b.integer("$status", w.status);
    b.integer("$reason", w.reason);
    b.flag("$isActive", w.isActive);
    b.decimal("$pnl", w.pnl);
    b.date("$closedAt", w.closedAt);
    b.text("$setting", w.setting);
    b.text("$now", now);
    b.integer("$id", w.id);
    s.run();
}

QList<StoredUnsettledWorker> EngineStoreBackend::loadUnsettledWorkers(StockType stock,
                                                                      const QString& account)
{
    QList<std::pair<qint64, qint64>> ids;
    {
        SqliteStatement s = m_db.prepare(kLoadUnsettledWorkers);
        Binder b(s, m_scratch);
        b.integer("$stock", stock);
        b.text("$account", account);
        const RowReader r(s, "Orders", 0);
        while (s.step())
            ids.append({r.int64(0), r.int64(1)});
    }
    QList<StoredUnsettledWorker> out;
    if (ids.isEmpty())
        return out;
    const QList<StoredTask> tasks =
        loadTasks(stock, account, false, std::numeric_limits<qint32>::max());
    for (const auto& [taskId, workerId] : ids) {
        const auto task = std::find_if(tasks.cbegin(), tasks.cend(),
                                       [id = taskId](const StoredTask& t) { return t.id == id; });
        if (task == tasks.cend())
            continue;
        for (const StoredWorker& worker : loadWorkers(taskId, false))
            if (worker.id == workerId)
                out.append(StoredUnsettledWorker{*task, worker});
    }
    return out;
}

QList<StoredWorker> EngineStoreBackend::loadWorkers(qint64 taskId, bool activeOnly)
{
    SqliteStatement s = m_db.prepare(kLoadWorkers);
    Binder b(s, m_scratch);
    b.integer("$taskId", taskId);
    b.flag("$activeOnly", activeOnly);
    QList<StoredWorker> workers;
    const RowReader r(s, "Workers", 0);
    while (s.step()) {
        StoredWorker& w = workers.emplace_back();
        w.id = r.int64(0);
        w.taskId = r.int64(1);
        w.marketRowId = r.optInt64(2).value_or(0);
        w.marketId = r.text(3);
        w.status = r.enumValue<EngineWorkerStatus>(4);
        w.reason = r.enumValue<EngineWorkerReason>(5);
        w.isActive = r.flag(6);
        w.pnl = r.decimal(7);
        w.closedAt = r.optDate(8);
        w.scope = r.text(9);
        w.setting = r.text(10);
    }
    return workers;
}

// ---- executors ----

qint64 EngineStoreBackend::addExecutor(const StoredExecutor& e, qint64 updatedAt)
{
    SqliteStatement s = m_db.prepare(kAddExecutor);
    Binder b(s, m_scratch);
    b.integer("$workerId", e.workerId);
    b.text("$marketId", e.marketId);
    b.text("$runnerId", e.runnerId);
    b.integer("$type", e.type);
    b.integer("$role", e.role);
    b.text("$setting", e.setting);
    b.flag("$keepInPlay", e.keepInPlay);
    b.integer("$side", e.side);
    b.decimal("$price", e.price);
    b.decimal("$size", e.size);
    b.decimal("$avgPriceMatched", e.avgPriceMatched);
    b.decimal("$sizeMatched", e.sizeMatched);
    b.integer("$status", e.status);
    b.integer("$reason", e.reason);
    b.integer("$createdAt", e.createdAt);
    b.integer("$updatedAt", updatedAt);
    return returnedId(s);
}

void EngineStoreBackend::saveExecutor(const StoredExecutor& e, qint64 updatedAt)
{
    SqliteStatement s = m_db.prepare(kSaveExecutor);
    Binder b(s, m_scratch);
    b.text("$setting", e.setting);
    b.decimal("$avgPriceMatched", e.avgPriceMatched);
    b.decimal("$sizeMatched", e.sizeMatched);
    b.integer("$status", e.status);
    b.integer("$reason", e.reason);
    b.integer("$updatedAt", updatedAt);
    b.integer("$id", e.id);
    s.run();
}

QList<StoredExecutor> EngineStoreBackend::loadExecutors(qint64 workerId)
{
    SqliteStatement s = m_db.prepare(kLoadExecutors);
    Binder b(s, m_scratch);
    b.integer("$workerId", workerId);
    QList<StoredExecutor> executors;
    const RowReader r(s, "Executors", 0);
    while (s.step()) {
        StoredExecutor& e = executors.emplace_back();
        e.id = r.int64(0);
        e.workerId = r.int64(1);
        e.marketId = r.text(2);
        e.runnerId = r.text(3);
        e.type = r.enumValue<EngineExecutorType>(4);
        e.role = r.enumValue<EngineExecutorRole>(5);
        e.setting = r.text(6);
        e.keepInPlay = r.flag(7);
        e.side = r.enumValue<StockSide>(8);
        e.price = r.decimal(9);
        e.size = r.decimal(10);
        e.avgPriceMatched = r.optDecimal(11);
        e.sizeMatched = r.optDecimal(12);
        e.status = r.enumValue<EngineExecutorStatus>(13);
        e.reason = r.enumValue<EngineExecutorReason>(14);
        e.createdAt = r.int64(15);
    }
    return executors;
}

// ---- orders and fills ----

qint64 EngineStoreBackend::addOrder(const StoredOrder& o, qint64 updatedAt)
{
    SqliteStatement s = m_db.prepare(kAddOrder);
    Binder b(s, m_scratch);
    b.integer("$executorId", o.executorId);
    b.text("$betId", o.betId);
    b.integer("$status", o.status);
    b.decimal("$price", o.price);
    b.decimal("$size", o.size);
    b.decimal("$avgPriceMatched", o.avgPriceMatched);
    b.decimal("$sizeMatched", o.sizeMatched);
    b.decimal("$sizeRemaining", o.sizeRemaining);
    b.decimal("$sizeCancelled", o.sizeCancelled);
    b.text("$error", o.error);
    b.text("$rejectCode", o.rejectCode);
    b.integer("$placedAt", o.placedAt);
    b.integer("$updatedAt", updatedAt);
    b.text("$venueOrderId",
           o.venueOrderId.isEmpty() ? std::nullopt : std::optional<QString>(o.venueOrderId));
    return returnedId(s);
}

void EngineStoreBackend::saveOrder(const StoredOrder& o, qint64 updatedAt)
{
    SqliteStatement s = m_db.prepare(kSaveOrder);
    Binder b(s, m_scratch);
    b.text("$betId", o.betId);
    b.integer("$status", o.status);
    b.decimal("$avgPriceMatched", o.avgPriceMatched);
    b.decimal("$sizeMatched", o.sizeMatched);
    b.decimal("$sizeRemaining", o.sizeRemaining);
    b.decimal("$sizeCancelled", o.sizeCancelled);
    b.text("$error", o.error);
    b.text("$rejectCode", o.rejectCode);
    b.integer("$updatedAt", updatedAt);
    b.text("$venueOrderId",
           o.venueOrderId.isEmpty() ? std::nullopt : std::optional<QString>(o.venueOrderId));
    b.integer("$id", o.id);
    s.run();
}

void EngineStoreBackend::addTrade(const StoredTrade& t)
{
    SqliteStatement s = m_db.prepare(kAddTrade);
    Binder b(s, m_scratch);
    b.integer("$orderId", t.orderId);
    b.text("$tradeId", t.tradeId);
    b.integer("$time", t.time);
    b.decimal("$price", t.price);
    b.decimal("$size", t.size);
    s.run();
}

QList<StoredOrder> EngineStoreBackend::loadOrders(qint64 executorId)
{
    // Fills first, grouped by order in ascending fill id; then the orders.
    QHash<qint64, QList<StoredTrade>> fills;
    {
        SqliteStatement s = m_db.prepare(kLoadTrades);
        Binder b(s, m_scratch);
        b.integer("$executorId", executorId);
        const RowReader r(s, "Trades", 0);
        while (s.step()) {
            StoredTrade t;
            t.id = r.int64(0);
            t.orderId = r.int64(1);
            t.tradeId = r.text(2);
            t.time = r.int64(3);
            t.price = r.decimal(4);
            t.size = r.decimal(5);
            fills[t.orderId].append(std::move(t));
        }
    }
    SqliteStatement s = m_db.prepare(kLoadOrders);
    Binder b(s, m_scratch);
    b.integer("$executorId", executorId);
    QList<StoredOrder> orders;
    const RowReader r(s, "Orders", 0);
    while (s.step()) {
        StoredOrder& o = orders.emplace_back();
        o.id = r.int64(0);
        o.executorId = r.int64(1);
        o.betId = r.text(2);
        o.status = r.enumValue<EngineOrderStatus>(3);
        o.price = r.decimal(4);
        o.size = r.decimal(5);
        o.avgPriceMatched = r.optDecimal(6);
        o.sizeMatched = r.optDecimal(7);
        o.sizeRemaining = r.optDecimal(8);
        o.sizeCancelled = r.optDecimal(9);
        o.error = r.optText(10);
        o.rejectCode = r.optText(11);
        o.placedAt = r.int64(12);
        o.venueOrderId = r.optText(13).value_or(QString());
        o.trades = fills.take(o.id);
    }
    return orders;
}

// ---- drafts ----

qint64 EngineStoreBackend::addDraft(const StoredDraft& d, const QString& now)
{
    SqliteStatement s = m_db.prepare(kAddDraft);
    Binder b(s, m_scratch);
    b.integer("$stock", d.stock);
    b.text("$account", d.account);
    b.integer("$type", d.type);
    b.text("$setting", d.setting);
    b.date("$dateCreated", d.dateCreated);
    b.text("$now", now);
    return returnedId(s);
}

void EngineStoreBackend::saveDraft(qint64 id, const QString& setting, const QString& now)
{
    SqliteStatement s = m_db.prepare(kSaveDraft);
    Binder b(s, m_scratch);
    b.text("$setting", setting);
    b.text("$now", now);
    b.integer("$id", id);
    s.run();
}

void EngineStoreBackend::deleteDraft(qint64 id)
{
    SqliteStatement s = m_db.prepare(kDeleteDraft);
    Binder b(s, m_scratch);
    b.integer("$id", id);
    s.run();
}

QList<StoredDraft> EngineStoreBackend::loadDrafts(StockType stock, const QString& account)
{
    SqliteStatement s = m_db.prepare(kLoadDrafts);
    Binder b(s, m_scratch);
    b.integer("$stock", stock);
    b.text("$account", account);
    QList<StoredDraft> drafts;
    const RowReader r(s, "TaskDrafts", 0);
    while (s.step()) {
        StoredDraft& d = drafts.emplace_back();
        d.id = r.int64(0);
        d.stock = r.enumValue<StockType>(1);
        d.account = r.text(2);
        d.type = r.enumValue<EngineTaskType>(3);
        d.setting = r.text(4);
        d.dateCreated = r.date(5);
    }
    return drafts;
}

// ---- books and actions ----

QList<StoredBook> EngineStoreBackend::loadBooks(qint64 marketRowId, const QString& runnerId,
                                                qint32 limit)
{
    SqliteStatement s = m_db.prepare(kLoadBooks);
    Binder b(s, m_scratch);
    b.integer("$market", marketRowId);
    b.text("$outcome", runnerId);
    b.integer("$limit", limit);
    QList<StoredBook> books;
    const RowReader r(s, "Books", 11);
    while (s.step()) {
        StoredBook& k = books.emplace_back();
        k.stockMarketId = r.int64(0);
        k.runnerId = r.text(1);
        k.level = static_cast<qint32>(r.int64(2));
        k.timePublish = r.int64(3);
        k.timeReceived = r.int64(4);
        k.inPlay = r.flag(5);
        k.backPrice = r.decimal(6);
        k.backSize = r.decimal(7);
        k.layPrice = r.decimal(8);
        k.laySize = r.decimal(9);
        k.state = static_cast<qint32>(r.int64(10));
    }
    return books;
}

QList<StoredAction> EngineStoreBackend::loadActions(StockType stock, const QString& account,
                                                    qint32 limit)
{
    SqliteStatement s = m_db.prepare(kLoadActions);
    Binder b(s, m_scratch);
    b.integer("$stock", stock);
    b.text("$account", account);
    b.integer("$limit", limit);
    QList<StoredAction> actions;
    const RowReader r(s, "Actions", 0);
    while (s.step()) {
        StoredAction& a = actions.emplace_back();
        a.id = r.int64(0);
        a.time = r.int64(1);
        a.stockMarketId = r.int64(2);
        a.workerId = r.int64(3);
        a.taskId = r.int64(4);
        a.runnerId = r.text(5);
        a.actionType = static_cast<qint32>(r.int64(6));
        a.marketState = static_cast<qint32>(r.int64(7));
        a.back = r.optDecimal(8);
        a.lay = r.optDecimal(9);
        a.orderId = r.optInt64(10);
        a.side = r.optInt32(11);
        a.orderPrice = r.optDecimal(12);
        a.orderSize = r.optDecimal(13);
        a.orderStatus = r.optInt32(14);
        a.executorId = r.optInt64(15);
        a.role = r.optInt32(16);
        a.kind = r.optInt32(17);
        a.reason = r.optInt32(18);
        a.executorPrice = r.optDecimal(19);
        a.executorSize = r.optDecimal(20);
        a.fillMatched = r.optDecimal(21);
        a.fillAvgPrice = r.optDecimal(22);
        a.book = r.optText(23);
    }
    std::reverse(actions.begin(), actions.end());
    return actions;
}

void EngineStoreBackend::insertRow(const WriteBehindRow& row)
{
    if (const auto* book = std::get_if<StoredBook>(&row)) {
        if (!m_insertBook)
            m_insertBook.emplace(m_db.prepare(kInsertBook));
        SqliteStatement& s = *m_insertBook;
        s.clearBindings();
        Binder b(s, m_bookBuffers);
        b.integer("$market", book->stockMarketId);
        b.text("$outcome", book->runnerId);
        b.integer("$level", book->level);
        b.integer("$publish", book->timePublish);
        b.integer("$received", book->timeReceived);
        b.flag("$inPlay", book->inPlay);
        b.decimal("$backPrice", book->backPrice);
        b.decimal("$backSize", book->backSize);
        b.decimal("$layPrice", book->layPrice);
        b.decimal("$laySize", book->laySize);
        b.integer("$state", book->state);
        s.run();
        s.reset();
        return;
    }
    const StoredAction& a = std::get<StoredAction>(row);
    if (!m_insertAction)
        m_insertAction.emplace(m_db.prepare(kInsertAction));
    SqliteStatement& s = *m_insertAction;
    s.clearBindings();
    Binder b(s, m_actionBuffers);
    b.integer("$time", a.time);
    b.integer("$market", a.stockMarketId);
    b.integer("$worker", a.workerId);
    b.text("$outcome", a.runnerId);
    b.integer("$type", a.actionType);
    b.integer("$marketState", a.marketState);
    b.decimal("$back", a.back);
    b.decimal("$lay", a.lay);
    b.integer("$orderId", a.orderId);
    b.integer("$side", a.side);
    b.decimal("$orderPrice", a.orderPrice);
    b.decimal("$orderSize", a.orderSize);
    b.integer("$orderStatus", a.orderStatus);
    b.integer("$executorId", a.executorId);
    b.integer("$role", a.role);
    b.integer("$kind", a.kind);
    b.integer("$reason", a.reason);
    b.decimal("$executorPrice", a.executorPrice);
    b.decimal("$executorSize", a.executorSize);
    b.decimal("$fillMatched", a.fillMatched);
    b.decimal("$fillAvgPrice", a.fillAvgPrice);
    b.decimal("$posBackStake", a.posBackStake);
    b.decimal("$posBackValue", a.posBackValue);
    b.decimal("$posLayStake", a.posLayStake);
    b.decimal("$posLayValue", a.posLayValue);
    b.text("$book", a.book);
    s.run();
    s.reset();
}

WriteBehindLoss EngineStoreBackend::writeBatch(const std::vector<WriteBehindRow>& rows)
{
    if (rows.empty())
        return {};
    const int count = int(rows.size());
    try {
        SqliteTransaction transaction(m_db);
        for (const WriteBehindRow& row : rows)
            insertRow(row);
        if (m_beforeBatchCommit)
            m_beforeBatchCommit(count);
        transaction.commit();
        return {};
    } catch (const std::exception&) {
        // Rolled back by the transaction guard: try the rows one at a time below.
    }
    WriteBehindLoss loss;
    try {
        SqliteTransaction transaction(m_db);
        for (const WriteBehindRow& row : rows) {
            try {
                insertRow(row);
            } catch (const std::exception& e) {
                ++loss.count;
                if (loss.firstError.isEmpty())
                    loss.firstError = exceptionMessage(e);
                // A refused row undoes only its own statement; a failure that ended the
                // whole transaction (disk full, I/O) loses the batch.
                if (m_db.isAutocommit())
                    throw;
            }
        }
        if (m_beforeBatchCommit)
            m_beforeBatchCommit(count - loss.count);
        transaction.commit();
    } catch (const std::exception& e) {
        loss.count = count;
        if (loss.firstError.isEmpty())
            loss.firstError = exceptionMessage(e);
    }
    return loss;
}

} // namespace vexlane
