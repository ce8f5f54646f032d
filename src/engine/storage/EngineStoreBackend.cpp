/*
 * Moves the engine's records between their structs and the rows of one SQLite file. Each record
 * has a table of columns that ties a column name to a member; Binder uses it to fill statement
 * parameters of the same name, and RecordReader uses it to fill members from result columns, so
 * the SQL texts and these tables must agree on names. Single saves and loads prepare their
 * statement per call, while books and actions are written in batches through two kept inserts. The
 * methods share one connection and one scratch buffer and take no lock. open() comes first;
 * close() ends the statements, the connection and the hold, in that order.
 */
#include "engine/storage/EngineStoreBackend_p.h"

#include <algorithm>
#include <bitset>
#include <iterator>
#include <map>
#include <mutex>
#include <limits>
#include <type_traits>

#include <QDir>
#include <QFileInfo>

#include "base/Decimal.h"
#include "base/Error.h"
#include "base/LockFile.h"
#include "base/Logger.h"
#include "base/PrivateFiles.h"
#include "base/format/DateTimeFormat.h"
#include "engine/storage/EngineSchema.h"
#include "engine/storage/EngineStoreHold.h"

namespace vexlane {

namespace {

// ---- statements ----
//
// A parameter named after a column, "$MarketId", takes the record's value for that column
// (the column tables below); the others ("$now", "$updatedAt", the filters) are bound by
// hand.

constexpr std::string_view kSaveMarket =
    "INSERT INTO StockMarkets (Stock, MarketId, Name, EventId, EventName, SportId, SportName, "
    "GameId, State, InPlay, StartAt, LiveAt, DateUpdated) "
    "VALUES ($Stock, $MarketId, $Name, $EventId, $EventName, $SportId, $SportName, $GameId, "
    "$State, $InPlay, $StartAt, $LiveAt, $now) "
    "ON CONFLICT (Stock, MarketId) DO UPDATE SET Name = excluded.Name, "
    "EventId = excluded.EventId, EventName = excluded.EventName, SportId = excluded.SportId, "
    "SportName = excluded.SportName, GameId = excluded.GameId, State = excluded.State, "
    "InPlay = excluded.InPlay, StartAt = excluded.StartAt, "
    "LiveAt = COALESCE(StockMarkets.LiveAt, excluded.LiveAt), "
    "DateUpdated = excluded.DateUpdated "
    "RETURNING Id;";

// Runners are matched on market row and runner id, so saving a market again updates title and
// order in place. A stored runner that is absent from the new record is left alone.
constexpr std::string_view kSaveRunner =
    "INSERT INTO StockRunners (StockMarketId, RunnerId, Title, SortOrder) "
    "VALUES ($StockMarketId, $RunnerId, $Title, $SortOrder) "
    "ON CONFLICT (StockMarketId, RunnerId) DO UPDATE SET Title = excluded.Title, "
    "SortOrder = excluded.SortOrder;";

// No parameter is named $Id, so the record's own id is ignored and the database assigns one, which
// RETURNING hands back.
constexpr std::string_view kAddTask =
    "INSERT INTO Tasks (Stock, Account, Type, Name, Status, StopReason, IsActive, Setting, "
    "DateCreated, ClosedAt, DateUpdated) "
    "VALUES ($Stock, $Account, $Type, $Name, $Status, $StopReason, $IsActive, $Setting, "
    "$DateCreated, $ClosedAt, $now) RETURNING Id;";

// Stock, account, type and creation date are fixed by the insert and left out here. In SQLite an
// UPDATE whose Id matches no row changes nothing and is not an error.
constexpr std::string_view kSaveTask =
    "UPDATE Tasks SET Name = $Name, Status = $Status, StopReason = $StopReason, "
    "IsActive = $IsActive, Setting = $Setting, ClosedAt = $ClosedAt, DateUpdated = $now "
    "WHERE Id = $Id;";

// The inner selection takes the newest rows, the outer one puts them back in ascending order: with
// ids 1 to 5 and a limit of 3 it picks 5, 4, 3 and returns 3, 4, 5. With $activeOnly = 0 the first
// half of the OR is true for every row, so one statement serves both kinds of load.
constexpr std::string_view kLoadTasks =
    "SELECT Id, Stock, Account, Type, Name, Status, StopReason, IsActive, Setting, DateCreated, "
    "ClosedAt FROM (SELECT * FROM Tasks WHERE Stock = $stock AND Account = $account "
    "AND ($activeOnly = 0 OR IsActive = 1) ORDER BY Id DESC LIMIT $limit) ORDER BY Id ASC;";

// $StockMarketId arrives as NULL for a worker without a market row, which the foreign key permits;
// a 0 would be refused, as foreign keys are switched on in open().
constexpr std::string_view kAddWorker =
    "INSERT INTO Workers (TaskId, StockMarketId, MarketId, Status, Reason, IsActive, Pnl, "
    "ClosedAt, Scope, Setting, DateUpdated) "
    "VALUES ($TaskId, $StockMarketId, $MarketId, $Status, $Reason, $IsActive, $Pnl, $ClosedAt, "
    "$Scope, $Setting, $now) RETURNING Id;";

// Task, market and scope are written once, by the insert. A change to them in the record does not
// reach the row through this statement.
constexpr std::string_view kSaveWorker =
    "UPDATE Workers SET Status = $Status, Reason = $Reason, IsActive = $IsActive, Pnl = $Pnl, "
    "ClosedAt = $ClosedAt, Setting = $Setting, DateUpdated = $now WHERE Id = $Id;";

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
    "AND ((o.BetId <> '' AND o.Status IN (21, 23, 31, 32)) OR (o.BetId = '' AND o.Status = 0)) "
    "ORDER BY w.Id;";

/// Completed (1) tasks and workers; the dates are stored as sortable text. The executors'
/// statuses are not asked: one that a reopen set working again before the engine stopped
/// still belongs to a completed worker.
constexpr std::string_view kLoadCompletedWorkers =
    "SELECT w.TaskId, w.Id, o.BetId FROM Orders o "
    "JOIN Executors e ON e.Id = o.ExecutorId JOIN Workers w ON w.Id = e.WorkerId "
    "JOIN Tasks t ON t.Id = w.TaskId "
    "WHERE t.Stock = $stock AND t.Account = $account AND t.IsActive = 0 AND t.Status = 1 "
    "AND t.ClosedAt >= $since AND w.Status = 1 AND o.BetId <> '' "
    "ORDER BY w.Id, o.Id;";

constexpr std::string_view kLoadTask =
    "SELECT Id, Stock, Account, Type, Name, Status, StopReason, IsActive, Setting, DateCreated, "
    "ClosedAt FROM Tasks WHERE Id = $id;";

// UpdatedAt is no member of the record: its time comes from the caller under $updatedAt, bound by
// hand. The lower-case start keeps it apart from the column parameters, as names are compared with
// case.
constexpr std::string_view kAddExecutor =
    "INSERT INTO Executors (WorkerId, MarketId, RunnerId, Type, Role, Setting, KeepInPlay, Side, "
    "Price, Size, AvgPriceMatched, SizeMatched, Status, Reason, CreatedAt, UpdatedAt, "
    "ReopenedFrom) VALUES ($WorkerId, $MarketId, $RunnerId, $Type, $Role, $Setting, "
    "$KeepInPlay, $Side, $Price, $Size, $AvgPriceMatched, $SizeMatched, $Status, $Reason, "
    "$CreatedAt, $updatedAt, $ReopenedFrom) RETURNING Id;";

// Side, price, size and KeepInPlay keep the values of the insert; the state, the matched figures,
// the setting and ReopenedFrom can change.
constexpr std::string_view kSaveExecutor =
    "UPDATE Executors SET Setting = $Setting, AvgPriceMatched = $AvgPriceMatched, "
    "SizeMatched = $SizeMatched, Status = $Status, Reason = $Reason, UpdatedAt = $updatedAt, "
    "ReopenedFrom = $ReopenedFrom WHERE Id = $Id;";

constexpr std::string_view kLoadExecutors =
    "SELECT Id, WorkerId, MarketId, RunnerId, Type, Role, Setting, KeepInPlay, Side, Price, Size, "
    "AvgPriceMatched, SizeMatched, Status, Reason, CreatedAt, ReopenedFrom FROM Executors "
    "WHERE WorkerId = $workerId ORDER BY Id;";

// An order without a bet id stores empty text, which the selections above test with BetId = '' or
// BetId <> ''. VenueOrderId, in contrast, is stored as NULL when empty.
constexpr std::string_view kAddOrder =
    "INSERT INTO Orders (ExecutorId, BetId, Status, Price, Size, AvgPriceMatched, SizeMatched, "
    "SizeRemaining, SizeCancelled, Error, RejectCode, PlacedAt, UpdatedAt, VenueOrderId) "
    "VALUES ($ExecutorId, $BetId, $Status, $Price, $Size, $AvgPriceMatched, $SizeMatched, "
    "$SizeRemaining, $SizeCancelled, $Error, $RejectCode, $PlacedAt, $updatedAt, "
    "$VenueOrderId) RETURNING Id;";

// The bet id can be filled in after the insert, so an order can be stored before it has one.
// Price, size and the placing time are not updated.
constexpr std::string_view kSaveOrder =
    "UPDATE Orders SET BetId = $BetId, Status = $Status, AvgPriceMatched = $AvgPriceMatched, "
    "SizeMatched = $SizeMatched, SizeRemaining = $SizeRemaining, SizeCancelled = $SizeCancelled, "
    "Error = $Error, RejectCode = $RejectCode, UpdatedAt = $updatedAt, "
    "VenueOrderId = $VenueOrderId WHERE Id = $Id;";

constexpr std::string_view kAddTrade = "INSERT INTO Trades (OrderId, TradeId, Time, Price, Size) "
                                       "VALUES ($OrderId, $TradeId, $Time, $Price, $Size);";

// Joining through Orders fetches the fills of all of an executor's orders with one query;
// loadOrders then hands them out by OrderId.
constexpr std::string_view kLoadTrades =
    "SELECT t.Id, t.OrderId, t.TradeId, t.Time, t.Price, t.Size FROM Trades t "
    "JOIN Orders o ON o.Id = t.OrderId WHERE o.ExecutorId = $executorId ORDER BY t.Id;";

constexpr std::string_view kLoadOrders =
    "SELECT Id, ExecutorId, BetId, Status, Price, Size, AvgPriceMatched, SizeMatched, "
    "SizeRemaining, SizeCancelled, Error, RejectCode, PlacedAt, VenueOrderId FROM Orders "
    "WHERE ExecutorId = $executorId ORDER BY Id;";

constexpr std::string_view kAddDraft =
    "INSERT INTO TaskDrafts (Stock, Account, Type, Setting, DateCreated, DateUpdated) "
    "VALUES ($Stock, $Account, $Type, $Setting, $DateCreated, $now) RETURNING Id;";

// The parameters start in lower case because saveDraft binds its arguments by hand, without a
// StoredDraft record.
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

// The positions are written, not read back.
constexpr std::string_view kLoadActions =
    "SELECT a.Id, a.Time, a.StockMarketId, a.WorkerId, w.TaskId, a.RunnerId, a.ActionType, "
    "a.MarketState, a.Back, a.Lay, a.OrderId, a.Side, a.OrderPrice, a.OrderSize, a.OrderStatus, "
    "a.ExecutorId, a.Role, a.Kind, a.Reason, a.ExecutorPrice, a.ExecutorSize, a.FillMatched, "
    "a.FillAvgPrice, a.Book, a.TakenBack FROM Actions a JOIN Workers w ON w.Id = a.WorkerId "
    "JOIN Tasks t ON t.Id = w.TaskId WHERE t.Stock = $stock AND t.Account = $account "
    "ORDER BY a.Id DESC LIMIT $limit;";

// The inserts reused row after row name their parameters in the order of the record's
// columns.
constexpr std::string_view kInsertBook =
    "INSERT INTO Books (StockMarketId, RunnerId, Level, TimePublish, TimeReceived, InPlay, "
    "BackPrice, BackSize, LayPrice, LaySize, State) VALUES ($StockMarketId, $RunnerId, $Level, "
    "$TimePublish, $TimeReceived, $InPlay, $BackPrice, $BackSize, $LayPrice, $LaySize, $State);";

// Apart from Id and TaskId, the parameters follow kActionColumns entry by entry, as the ordered
// Binder needs. Actions has no TaskId column: kLoadActions gets that value from the worker's row.
constexpr std::string_view kInsertAction =
    "INSERT INTO Actions (Time, StockMarketId, WorkerId, RunnerId, ActionType, MarketState, "
    "Back, Lay, OrderId, Side, OrderPrice, OrderSize, OrderStatus, ExecutorId, Role, Kind, "
    "Reason, ExecutorPrice, ExecutorSize, FillMatched, FillAvgPrice, PosBackStake, "
    "PosBackValue, PosLayStake, PosLayValue, Book, TakenBack) VALUES ($Time, $StockMarketId, "
    "$WorkerId, $RunnerId, $ActionType, $MarketState, $Back, $Lay, $OrderId, $Side, "
    "$OrderPrice, $OrderSize, $OrderStatus, $ExecutorId, $Role, $Kind, $Reason, $ExecutorPrice, "
    "$ExecutorSize, $FillMatched, $FillAvgPrice, $PosBackStake, $PosBackValue, $PosLayStake, "
    "$PosLayValue, $Book, $TakenBack);";

// ---- binding ----

/// UTF-8 of `text` appended to `out`; ASCII, the usual case, without an allocation.
void appendUtf8(std::string& out, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* units = text.utf16();
    qsizetype i = 0;
    // Counts the leading units below 0x80; these have the same single-byte value in UTF-8.
    while (i < n && units[i] < 0x80)
        ++i;
    // The whole text is ASCII, or empty, so each unit narrows to one byte without loss and can be
    // written straight into the buffer's own storage.
    if (i == n) {
        const size_t at = out.size();
        out.resize(at + size_t(n));
        for (qsizetype k = 0; k < n; ++k)
            out[at + size_t(k)] = char(units[k]);
        return;
    }
    // Something beyond ASCII was found, so the whole text is converted from its start; nothing has
    // been appended yet.
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), size_t(utf8.size()));
}

template <typename T> struct IsOptional : std::false_type {
};
// Lets Binder::bind and RowReader::value tell an optional at compile time and go on with the type
// inside it.
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {
};

/// Binds values in the store's forms: enums and numbers as integers, flags as 1/0, texts
/// as UTF-8, decimals as invariant text keeping their scale, dates as round-trip UTC text,
/// absent optionals as NULL.
///
/// By name (one statement run once), or, for an insert reused row after row, in the order
/// of its parameters: a column is only checked against the next parameter, and texts are
/// kept in one buffer per parameter that the statement reads without a copy.
class Binder {
public:
    Binder(SqliteStatement& s, std::string& scratch) : m_s(s), m_scratch(&scratch) { check(); }
    // Selects the ordered mode. The buffers belong to the caller and must outlive the run of the
    // statement, which reads the texts in place.
    Binder(SqliteStatement& s, std::vector<std::string>& buffers) : m_s(s), m_buffers(&buffers)
    {
        check();
        // SQLite numbers parameters from 1, so there is one buffer more than parameters and the
        // first stays unused. For later rows the size is already right and the strings keep their
        // capacity.
        m_buffers->resize(size_t(s.parameterCount()) + 1);
    }

    /// Binds `value` to the parameter `name`, which the statement has.
    template <typename T> void param(const char* name, const T& value)
    {
        bind(m_s.index(name), value);
    }
    /// Binds the column "$<column>" when the statement has it; whether it has.
    template <typename T> bool column(std::string_view column, const T& value)
    {
        const int i = find(column);
        if (i > 0)
            bind(i, value);
        // False is an ordinary answer: an UPDATE, for instance, leaves out columns that its record
        // has, and bindRecord offers them all.
        return i > 0;
    }
    /// Throws unless every parameter of the statement is bound.
    void requireAll() const
    {
        // SQLite reads an unbound parameter as NULL and reports nothing. This check turns a
        // misspelt name, or an insert whose parameters are out of order, into an error before the
        // statement runs.
        for (int i = 1; i <= m_s.parameterCount(); ++i) {
            if (!m_bound.test(size_t(i)))
                throw SqliteException(25, u"Parameter " +
                                              QString::fromUtf8(m_s.parameterName(i).data()) +
                                              u" is not bound");
        }
    }

private:
    // Together with the unused bit 0 this makes a bitset of 64. The widest statement here, the
    // insert of an action, has 27 parameters.
    static constexpr int kMaxParameters = 63;

    // Called from both constructors, before the first bind, so every later index fits m_bound.
    void check() const
    {
        if (m_s.parameterCount() > kMaxParameters)
            throw SqliteException(25, QStringLiteral("Too many parameters in one statement"));
    }
    // The comparison heeds case: column "Stock" matches "$Stock" but not the filter "$stock". The
    // length is tested first, so front() is not reached for an empty name.
    static bool names(std::string_view parameter, std::string_view column)
    {
        return parameter.size() == column.size() + 1 && parameter.front() == '$' &&
               parameter.substr(1) == column;
    }
    int find(std::string_view column)
    {
        // Ordered mode looks at one parameter per column and passes over a column that is not
        // next. For an action, "Id" does not match the first parameter "$Time" and gives 0; "Time"
        // then matches and moves m_next to 1. Were two parameters swapped in the SQL, one of them
        // would stay unbound and requireAll would throw.
        if (m_buffers) {
            if (m_next < m_s.parameterCount() && names(m_s.parameterName(m_next + 1), column))
                return ++m_next;
            return 0;
        }
        // By name, the order of the parameters does not matter, at the price of a search for each
        // column.
        for (int i = 1; i <= m_s.parameterCount(); ++i)
            if (names(m_s.parameterName(i), column))
                return i;
        return 0;
    }

    template <typename T> void bind(int i, const T& value)
    {
        // Set before the value is looked at, so an absent optional, bound as NULL, counts as bound
        // too.
        m_bound.set(size_t(i));
        if constexpr (IsOptional<T>::value) {
            if (value)
                bind(i, *value);
            else
                m_s.bindNull(i);
        } else if constexpr (std::is_same_v<T, bool>) {
            m_s.bindInt64(i, value ? 1 : 0);
        } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            // Enums are stored by their number. Renumbering an enumerator would change the meaning
            // of rows already written, and of the status numbers spelt out in the selections
            // above.
            m_s.bindInt64(i, static_cast<qint64>(value));
        } else if constexpr (std::is_same_v<T, QString>) {
            appendUtf8(start(i), value);
            bindText(i);
        } else if constexpr (std::is_same_v<T, Decimal>) {
            value.appendTo(start(i));
            bindText(i);
        } else {
            static_assert(std::is_same_v<T, QDateTime>);
            // Goes round again as a QString. An invalid date-time throws in storedDateText, before
            // anything is bound for it.
            bind(i, storedDateText(value));
        }
    }
    std::string& start(int i)
    {
        std::string& buffer = m_buffers ? (*m_buffers)[size_t(i)] : *m_scratch;
        // Clearing leaves the capacity in place, so row after row the same storage can be filled
        // again.
        buffer.clear();
        return buffer;
    }
    void bindText(int i)
    {
        // Each ordered parameter has a buffer of its own that stays unchanged until the next row,
        // so it can be bound in place. The scratch string is overwritten by the next text of the
        // same statement and must not be bound that way.
        if (m_buffers)
            m_s.bindStaticText(i, (*m_buffers)[size_t(i)]);
        else
            m_s.bindText(i, std::string_view(*m_scratch));
    }

    SqliteStatement& m_s;
    // Exactly one of m_scratch and m_buffers is set, by the constructor; a set m_buffers means
    // ordered mode.
    std::string* m_scratch = nullptr;
    std::vector<std::string>* m_buffers = nullptr;
    // Ordered mode's position: the number of the last parameter bound, 0 before the first.
    int m_next = 0;
    std::bitset<kMaxParameters + 1> m_bound;
};

// ---- reading ----

/// Reads the columns of the current row of a selection from `table`; `idColumn` holds the
/// row id that names the row when a stored value does not convert.
class RowReader {
public:
    // Holds the statement by reference and reads whatever row it stands on, so one reader, made
    // before the first step, serves every row.
    RowReader(const SqliteStatement& s, const char* table, int idColumn)
        : m_s(s), m_table(table), m_idColumn(idColumn)
    {
    }

    qint64 int64(int column) const { return m_s.int64(column); }
    template <typename E> E enumValue(int column) const
    {
        // A number that matches no enumerator is not refused here; it comes back as that value of
        // the enum type.
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(m_s.int64(column)));
    }
    bool flag(int column) const { return m_s.int64(column) != 0; }
    QString text(int column) const { return m_s.text(column); }

    /// Invariant number text: blanks around, a leading or trailing sign, group separators
    /// and an exponent are accepted.
    Decimal decimal(int column) const
    {
        // Tested apart from the parse, so that the message tells a missing number from an
        // unreadable one.
        if (m_s.isNull(column))
            fail(column, "is NULL where a number is required");
        constexpr NumberStyles kStyles = NumberStyles::Number | NumberStyles::AllowExponent;
        const std::string_view text = m_s.utf8(column);
        if (const std::optional<Decimal> value = Decimal::tryParse(text, kStyles))
            return *value;
        fail(column, "is not a number");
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

    /// The column as a `T`, in the store's forms that Binder writes.
    template <typename T> T value(int column) const
    {
        // NULL is an empty result only where the member is optional; a plain Decimal or date-time
        // throws on NULL instead.
        if constexpr (IsOptional<T>::value) {
            if (m_s.isNull(column))
                return std::nullopt;
            return value<typename T::value_type>(column);
        } else if constexpr (std::is_same_v<T, bool>) {
            return flag(column);
        } else if constexpr (std::is_enum_v<T>) {
            return enumValue<T>(column);
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(int64(column));
        } else if constexpr (std::is_same_v<T, QString>) {
            return text(column);
        } else if constexpr (std::is_same_v<T, Decimal>) {
            return decimal(column);
        } else {
            static_assert(std::is_same_v<T, QDateTime>);
            return date(column);
        }
    }

private:
    // Must not return: decimal() and date() end in this call and have no value to give after it.
    // An order price holding "abc" in row 17 reads: engine.db: Orders.Price of row 17 is not a
    // number ("abc").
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

// For inserts that end in RETURNING Id, whose first step yields the id of the written row.
qint64 returnedId(SqliteStatement& s)
{
    if (!s.step())
        throw SqliteException(1, QStringLiteral("The insert returned no row id"));
    const qint64 id = s.int64(0);
    // A statement that has given a row is still running, and outside an explicit transaction
    // SQLite commits when it ends. The id is read before this, as the row is gone afterwards.
    s.reset();
    return id;
}

// ---- column tables ----

/// How a member stands for "none" in its column.
enum class Unset {
    /// It is always a value.
    Never,
    /// Its empty text or non-positive id is stored as NULL, and NULL is read back as it.
    AsNull,
};

/// One column of a record's table: its name, which is also the parameter "$<name>" that
/// writes it, and how the record's member is bound and read.
template <typename R> struct Column {
    std::string_view name;
    // Plain function pointers, so that the column tables can be compile-time constants. The result
    // tells whether the statement has the column.
    bool (*bind)(Binder&, std::string_view, const R&);
    void (*read)(const RowReader&, int, R&);
};

// These two are declared without a body and used inside decltype alone: from a member pointer such
// as &StoredTask::id they yield the class and the member's type.
template <typename C, typename T> C classOf(T C::*);
template <typename C, typename T> T typeOf(T C::*);

// Instantiated once per column entry, with the member fixed at compile time, so all entries of a
// record share one function signature.
template <auto Member, Unset U> bool bindMember(Binder& b, std::string_view name,
                                               const decltype(classOf(Member))& record)
{
    const auto& value = record.*Member;
    // A marketRowId of 0 is bound as NULL and 7 as 7; an empty venueOrderId is bound as NULL, any
    // other text as it is.
    if constexpr (U == Unset::AsNull) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>)
            return b.column(name, value.isEmpty() ? std::nullopt : std::optional<T>(value));
        else
            return b.column(name, value > 0 ? std::optional<T>(value) : std::nullopt);
    } else {
        return b.column(name, value);
    }
}

template <auto Member, Unset U> void readMember(const RowReader& r, int column,
                                                decltype(classOf(Member))& record)
{
    using T = decltype(typeOf(Member));
    // The inverse of bindMember: NULL becomes a default value, 0 for an id and empty for a text,
    // so a stored "none" comes back as it was.
    if constexpr (U == Unset::AsNull)
        record.*Member = r.value<std::optional<T>>(column).value_or(T());
    else
        record.*Member = r.value<T>(column);
}

// The record type follows from the member pointer, but the name is free text that the compiler
// cannot check. It must equal the schema's spelling, case included, for writing and for reading.
template <auto Member, Unset U = Unset::Never>
constexpr Column<decltype(classOf(Member))> column(std::string_view name)
{
    return {name, &bindMember<Member, U>, &readMember<Member, U>};
}

// Each record's columns, in the order of its members; a new column is one line here.

constexpr Column<StoredMarket> kMarketColumns[] = {
    column<&StoredMarket::id>("Id"),
    column<&StoredMarket::stock>("Stock"),
    column<&StoredMarket::marketId>("MarketId"),
    column<&StoredMarket::name>("Name"),
    column<&StoredMarket::eventId>("EventId"),
    column<&StoredMarket::eventName>("EventName"),
    column<&StoredMarket::sportId>("SportId"),
    column<&StoredMarket::sportName>("SportName"),
    column<&StoredMarket::gameId>("GameId"),
    column<&StoredMarket::state>("State"),
    column<&StoredMarket::inPlay>("InPlay"),
    column<&StoredMarket::startAt>("StartAt"),
    column<&StoredMarket::liveAt>("LiveAt"),
};

// The market's row id is not among these: saveMarket binds it by hand, once the market's own row
// has an id.
constexpr Column<StoredRunner> kRunnerColumns[] = {
    column<&StoredRunner::runnerId>("RunnerId"),
    column<&StoredRunner::title>("Title"),
    column<&StoredRunner::sortOrder>("SortOrder"),
};

constexpr Column<StoredTask> kTaskColumns[] = {
    column<&StoredTask::id>("Id"),
    column<&StoredTask::stock>("Stock"),
    column<&StoredTask::account>("Account"),
    column<&StoredTask::type>("Type"),
    column<&StoredTask::name>("Name"),
    column<&StoredTask::status>("Status"),
    column<&StoredTask::stopReason>("StopReason"),
    column<&StoredTask::isActive>("IsActive"),
    column<&StoredTask::setting>("Setting"),
    column<&StoredTask::dateCreated>("DateCreated"),
    column<&StoredTask::closedAt>("ClosedAt"),
};

// StockMarketId references StockMarkets, so "no market" has to be NULL there; MarketId is an
// ordinary text and is stored even when empty.
constexpr Column<StoredWorker> kWorkerColumns[] = {
    column<&StoredWorker::id>("Id"),
    column<&StoredWorker::taskId>("TaskId"),
    column<&StoredWorker::marketRowId, Unset::AsNull>("StockMarketId"),
    column<&StoredWorker::marketId>("MarketId"),
    column<&StoredWorker::status>("Status"),
    column<&StoredWorker::reason>("Reason"),
    column<&StoredWorker::isActive>("IsActive"),
    column<&StoredWorker::pnl>("Pnl"),
    column<&StoredWorker::closedAt>("ClosedAt"),
    column<&StoredWorker::scope>("Scope"),
    column<&StoredWorker::setting>("Setting"),
};

constexpr Column<StoredExecutor> kExecutorColumns[] = {
    column<&StoredExecutor::id>("Id"),
    column<&StoredExecutor::workerId>("WorkerId"),
    column<&StoredExecutor::marketId>("MarketId"),
    column<&StoredExecutor::runnerId>("RunnerId"),
    column<&StoredExecutor::type>("Type"),
    column<&StoredExecutor::role>("Role"),
    column<&StoredExecutor::setting>("Setting"),
    column<&StoredExecutor::keepInPlay>("KeepInPlay"),
    column<&StoredExecutor::side>("Side"),
    column<&StoredExecutor::price>("Price"),
    column<&StoredExecutor::size>("Size"),
    column<&StoredExecutor::avgPriceMatched>("AvgPriceMatched"),
    column<&StoredExecutor::sizeMatched>("SizeMatched"),
    column<&StoredExecutor::status>("Status"),
    column<&StoredExecutor::reason>("Reason"),
    column<&StoredExecutor::createdAt>("CreatedAt"),
    column<&StoredExecutor::reopenedFrom>("ReopenedFrom"),
};

constexpr Column<StoredTrade> kTradeColumns[] = {
    column<&StoredTrade::id>("Id"),
    column<&StoredTrade::orderId>("OrderId"),
    column<&StoredTrade::tradeId>("TradeId"),
    column<&StoredTrade::time>("Time"),
    column<&StoredTrade::price>("Price"),
    column<&StoredTrade::size>("Size"),
};

// BetId is left as Unset::Never on purpose of its column, which is NOT NULL and is compared with
// empty text in the selections.
constexpr Column<StoredOrder> kOrderColumns[] = {
    column<&StoredOrder::id>("Id"),
    column<&StoredOrder::executorId>("ExecutorId"),
    column<&StoredOrder::betId>("BetId"),
    column<&StoredOrder::venueOrderId, Unset::AsNull>("VenueOrderId"),
    column<&StoredOrder::status>("Status"),
    column<&StoredOrder::price>("Price"),
    column<&StoredOrder::size>("Size"),
    column<&StoredOrder::avgPriceMatched>("AvgPriceMatched"),
    column<&StoredOrder::sizeMatched>("SizeMatched"),
    column<&StoredOrder::sizeRemaining>("SizeRemaining"),
    column<&StoredOrder::sizeCancelled>("SizeCancelled"),
    column<&StoredOrder::error>("Error"),
    column<&StoredOrder::rejectCode>("RejectCode"),
    column<&StoredOrder::placedAt>("PlacedAt"),
};

constexpr Column<StoredDraft> kDraftColumns[] = {
    column<&StoredDraft::id>("Id"),
    column<&StoredDraft::stock>("Stock"),
    column<&StoredDraft::account>("Account"),
    column<&StoredDraft::type>("Type"),
    column<&StoredDraft::setting>("Setting"),
    column<&StoredDraft::dateCreated>("DateCreated"),
};

// The order must follow kInsertBook, which is bound in ordered mode. The row id has no entry, so a
// loaded book does not carry it, though kLoadBooks selects it for error messages.
constexpr Column<StoredBook> kBookColumns[] = {
    column<&StoredBook::stockMarketId>("StockMarketId"),
    column<&StoredBook::runnerId>("RunnerId"),
    column<&StoredBook::level>("Level"),
    column<&StoredBook::timePublish>("TimePublish"),
    column<&StoredBook::timeReceived>("TimeReceived"),
    column<&StoredBook::inPlay>("InPlay"),
    column<&StoredBook::backPrice>("BackPrice"),
    column<&StoredBook::backSize>("BackSize"),
    column<&StoredBook::layPrice>("LayPrice"),
    column<&StoredBook::laySize>("LaySize"),
    column<&StoredBook::state>("State"),
};

// The order must follow kInsertAction; Id and TaskId are passed over when writing, as that
// statement has no such parameters. On loading, the four position members keep the record's
// defaults, because kLoadActions does not select them.
constexpr Column<StoredAction> kActionColumns[] = {
    column<&StoredAction::id>("Id"),
    column<&StoredAction::time>("Time"),
    column<&StoredAction::stockMarketId>("StockMarketId"),
    column<&StoredAction::workerId>("WorkerId"),
    column<&StoredAction::taskId>("TaskId"),
    column<&StoredAction::runnerId>("RunnerId"),
    column<&StoredAction::actionType>("ActionType"),
    column<&StoredAction::marketState>("MarketState"),
    column<&StoredAction::back>("Back"),
    column<&StoredAction::lay>("Lay"),
    column<&StoredAction::orderId>("OrderId"),
    column<&StoredAction::side>("Side"),
    column<&StoredAction::orderPrice>("OrderPrice"),
    column<&StoredAction::orderSize>("OrderSize"),
    column<&StoredAction::orderStatus>("OrderStatus"),
    column<&StoredAction::executorId>("ExecutorId"),
    column<&StoredAction::role>("Role"),
    column<&StoredAction::kind>("Kind"),
    column<&StoredAction::reason>("Reason"),
    column<&StoredAction::executorPrice>("ExecutorPrice"),
    column<&StoredAction::executorSize>("ExecutorSize"),
    column<&StoredAction::fillMatched>("FillMatched"),
    column<&StoredAction::fillAvgPrice>("FillAvgPrice"),
    column<&StoredAction::posBackStake>("PosBackStake"),
    column<&StoredAction::posBackValue>("PosBackValue"),
    column<&StoredAction::posLayStake>("PosLayStake"),
    column<&StoredAction::posLayValue>("PosLayValue"),
    column<&StoredAction::book>("Book"),
    column<&StoredAction::takenBack>("TakenBack"),
};

/// Binds every column of `columns` that the statement names.
template <typename R, size_t N> void bindRecord(Binder& b, const Column<R> (&columns)[N],
                                                const R& record)
{
    // The answers are ignored, since a column the statement lacks is normal; requireAll catches
    // the opposite case, a parameter without a column.
    for (const Column<R>& c : columns)
        c.bind(b, c.name, record);
}

/// `sql` prepared with every parameter bound: the columns of `record`, and `value` under
/// `name` when given.
template <typename R, size_t N, typename T = std::nullptr_t>
SqliteStatement prepareBound(SqliteDb& db, std::string& scratch, std::string_view sql,
                             const Column<R> (&columns)[N], const R& record,
                             const char* name = nullptr, const T& value = nullptr)
{
    SqliteStatement s = db.prepare(sql);
    Binder b(s, scratch);
    bindRecord(b, columns, record);
    // The default type nullptr_t stands for "no extra parameter", as in addTrade, and the call is
    // then not compiled at all.
    if constexpr (!std::is_same_v<T, std::nullptr_t>)
        b.param(name, value);
    b.requireAll();
    // Bound but not yet run: the caller calls run(), or returnedId() where the SQL returns the new
    // id.
    return s;
}

/// Reads the rows of a selection into records: each result column that names a column of
/// the table is read into its member; the others (a row id read along) are passed over.
template <typename R> class RecordReader {
public:
    template <size_t N>
    RecordReader(SqliteStatement& s, const Column<R> (&columns)[N], const char* table,
                 int idColumn)
        : m_s(s), m_row(s, table, idColumn)
    {
        // Names are matched once per selection, not once per row. The joined selections rely on
        // SQLite reporting a column such as a.Id simply as Id.
        for (int i = 0; i < s.columnCount(); ++i) {
            const QString name = s.columnName(i);
            const auto found = std::find_if(std::begin(columns), std::end(columns),
                                            [&name](const Column<R>& c) {
                                                return name == QLatin1StringView(c.name);
                                            });
            // A null entry holds the place of an unknown column, so that an index in m_read is
            // also the index of the result column.
            m_read.push_back(found == std::end(columns) ? nullptr : found->read);
        }
    }

    /// Steps to the next row and reads it into `record`; false after the last.
    bool next(R& record)
    {
        if (!m_s.step())
            return false;
        // Members whose columns were not selected keep what they held, so the caller passes a
        // fresh record for each row.
        for (size_t i = 0; i < m_read.size(); ++i)
            if (m_read[i])
                m_read[i](m_row, int(i), record);
        return true;
    }

private:
    SqliteStatement& m_s;
    RowReader m_row;
    std::vector<void (*)(const RowReader&, int, R&)> m_read;
};

/// Every row of the selection, as records.
template <typename R, size_t N>
QList<R> readAll(SqliteStatement& s, const Column<R> (&columns)[N], const char* table,
                 int idColumn)
{
    QList<R> out;
    RecordReader<R> rows(s, columns, table, idColumn);
    // The record is moved into the list and then replaced by a new one; otherwise members that the
    // selection does not set would start from a moved-from state.
    for (R record; rows.next(record); record = R())
        out.append(std::move(record));
    return out;
}

} // namespace

// Every date goes through this one form, in UTC and with seven fraction digits, so that comparing
// the texts orders them by time. The ClosedAt >= $since test depends on that.
QString storedDateText(const QDateTime& value)
{
    if (!value.isValid())
        throw ArgumentException(QStringLiteral("A date-time to store must be valid."));
    return writeIsoDateTime(value, IsoFraction::Seven, IsoZone::Utc);
}

// The callback gets the number of rows about to be committed and may be empty. It runs inside the
// open transaction of writeBatch, where an exception from it counts as a failed commit.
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
    if (!folder.isEmpty() && !PrivateFiles::makeFolder(folder))
        throw IOException(u"Could not create the folder " + folder);
    // Taken before SQLite touches the file, and kept until close() has ended the connection.
    m_hold = std::make_unique<EngineStoreHold>(path);
    try {
        m_db = SqliteDb::open(path);
        // The store's files are the user's alone; SQLite gives its journal files the rights
        // of the database, and the ones an older version left are made private here.
        const QString files[] = {path, path + u"-wal", path + u"-shm"};
        // At this point the two journal files may not exist yet; they are listed for the case that
        // they were left by an earlier run.
        for (const QString& file : files)
            PrivateFiles::restrict(file);
        // These run before the schema's transaction because SQLite cannot switch to WAL inside one
        // and ignores foreign_keys there. Foreign keys are a setting of the connection, so they
        // are needed at every open. With WAL, synchronous = NORMAL keeps the file consistent after
        // a power cut, though the last commits may be missing.
        m_db.exec(
            "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
        EngineSchema::apply(m_db);
    } catch (...) {
        close(); // a store that did not open holds nothing
        throw;
    }
}

void EngineStoreBackend::close() noexcept
{
    // The kept inserts go first, as SQLite cannot fully close a connection that still has prepared
    // statements. The hold goes last, so it covers the file for as long as it is open. After a
    // failed open the destructor comes through here a second time.
    m_insertBook.reset();
    m_insertAction.reset();
    m_db.close();
    m_hold.reset();
}

// ---- markets ----

qint64 EngineStoreBackend::saveMarket(const StoredMarket& m, const QString& now)
{
    // Market and runners are stored together or not at all: an exception before the commit takes
    // back the market row as well.
    SqliteTransaction transaction(m_db);
    // For a market already stored this updates the row and returns its existing id. LiveAt is the
    // exception among the updated columns: a stored value stays and the new one is used only while
    // the column is NULL.
    SqliteStatement s = prepareBound(m_db, m_scratch, kSaveMarket, kMarketColumns, m, "$now", now);
    const qint64 rowId = returnedId(s);

    SqliteStatement r = m_db.prepare(kSaveRunner);
    for (const StoredRunner& runner : m.runners) {
        r.clearBindings();
        // A new Binder per runner, so that requireAll checks this row's bindings and not those of
        // the one before.
        Binder rb(r, m_scratch);
        rb.param("$StockMarketId", rowId);
        bindRecord(rb, kRunnerColumns, runner);
        rb.requireAll();
        r.run();
        // SQLite does not accept new bindings on a statement that is still in progress, so it is
        // reset before the next runner.
        r.reset();
    }
    transaction.commit();
    return rowId;
}

// ---- tasks ----

qint64 EngineStoreBackend::addTask(const StoredTask& t, const QString& now)
{
    SqliteStatement s = prepareBound(m_db, m_scratch, kAddTask, kTaskColumns, t, "$now", now);
    return returnedId(s);
}

void EngineStoreBackend::saveTask(const StoredTask& t, const QString& now)
{
    prepareBound(m_db, m_scratch, kSaveTask, kTaskColumns, t, "$now", now).run();
}

QList<StoredTask> EngineStoreBackend::loadTasks(StockType stock, const QString& account,
                                                bool activeOnly, qint32 limit)
{
    SqliteStatement s = m_db.prepare(kLoadTasks);
    Binder b(s, m_scratch);
    b.param("$stock", stock);
    b.param("$account", account);
    b.param("$activeOnly", activeOnly);
    // SQLite reads a negative limit as no limit, and 0 gives an empty list.
    b.param("$limit", limit);
    return readAll(s, kTaskColumns, "Tasks", 0);
}

// ---- workers ----

qint64 EngineStoreBackend::addWorker(const StoredWorker& w, const QString& now)
{
    SqliteStatement s = prepareBound(m_db, m_scratch, kAddWorker, kWorkerColumns, w, "$now", now);
    return returnedId(s);
}

void EngineStoreBackend::saveWorker(const StoredWorker& w, const QString& now)
{
    prepareBound(m_db, m_scratch, kSaveWorker, kWorkerColumns, w, "$now", now).run();
}

// Finds workers that are closed, or belong to a closed task, while one of their orders is still
// working at the exchange or is pending without a bet id. The query gives just the ids, in order
// of worker id; the full records are loaded afterwards.
QList<StoredUnsettledWorker> EngineStoreBackend::loadUnsettledWorkers(StockType stock,
                                                                      const QString& account)
{
    QList<std::pair<qint64, qint64>> ids;
    {
        // The inner block ends this statement before the loads below begin, which use the same
        // connection and scratch buffer.
        SqliteStatement s = m_db.prepare(kLoadUnsettledWorkers);
        Binder b(s, m_scratch);
        b.param("$stock", stock);
        b.param("$account", account);
        const RowReader r(s, "Orders", 0);
        while (s.step())
            ids.append({r.int64(0), r.int64(1)});
    }
    QList<StoredUnsettledWorker> out;
    if (ids.isEmpty())
        return out;
    // Closed tasks are wanted too, and the largest limit keeps old ones from being cut off. One
    // load serves all ids instead of one query per worker.
    const QList<StoredTask> tasks =
        loadTasks(stock, account, false, std::numeric_limits<qint32>::max());
    for (const auto& [taskId, workerId] : ids) {
        const auto task = std::find_if(tasks.cbegin(), tasks.cend(),
                                       [id = taskId](const StoredTask& t) { return t.id == id; });
        if (task == tasks.cend())
            continue;
        // Worker ids are distinct in the query, so each pass adds at most one entry, even when
        // several workers share a task.
        for (const StoredWorker& worker : loadWorkers(taskId, false))
            if (worker.id == workerId)
                out.append(StoredUnsettledWorker{*task, worker});
    }
    return out;
}

// Works in two passes. The first collects the bet ids per worker, with just the row ids of worker
// and task; the second fills in the full records and the statuses of the task's other workers.
QList<StoredCompletedWorker> EngineStoreBackend::loadCompletedWorkers(StockType stock,
                                                                      const QString& account,
                                                                      const QDateTime& since)
{
    QList<StoredCompletedWorker> out;
    QList<qint64> taskIds;
    {
        SqliteStatement s = m_db.prepare(kLoadCompletedWorkers);
        Binder b(s, m_scratch);
        b.param("$stock", stock);
        b.param("$account", account);
        // Bound in the same text form as the stored dates. A task whose ClosedAt is NULL fails the
        // comparison and is left out.
        b.param("$since", since);
        const RowReader r(s, "Orders", 0);
        while (s.step()) {
            const qint64 workerId = r.int64(1);
            // The rows come ordered by worker id, so a worker's orders stand together and
            // comparing with the last entry is enough. Rows (5, A), (5, B), (8, C) give two
            // entries: worker 5 with A and B, worker 8 with C.
            if (out.isEmpty() || out.last().worker.id != workerId) {
                StoredCompletedWorker row;
                row.worker.id = workerId;
                row.task.id = r.int64(0);
                out.append(std::move(row));
            }
            out.last().betIds.append(r.text(2));
        }
    }
    for (StoredCompletedWorker& row : out) {
        SqliteStatement s = m_db.prepare(kLoadTask);
        Binder b(s, m_scratch);
        b.param("$id", row.task.id);
        const QList<StoredTask> tasks = readAll(s, kTaskColumns, "Tasks", 0);
        // Copied out because row.worker is overwritten inside the loop that compares with it.
        const qint64 workerId = row.worker.id;
        // Asks for inactive workers as well: the one sought is completed, and the statuses of its
        // siblings matter whatever their state.
        for (const StoredWorker& worker : loadWorkers(row.task.id, false)) {
            if (worker.id == workerId)
                row.worker = worker;
            else
                row.others.append(worker.status);
        }
        // Without a task row the entry keeps its empty account, which is the mark that the removal
        // below looks for.
        if (!tasks.isEmpty())
            row.task = tasks.first();
    }
    // A worker whose task row is gone has nothing to be reopened in.
    out.removeIf([](const StoredCompletedWorker& row) { return row.task.account.isEmpty(); });
    return out;
}

QList<StoredWorker> EngineStoreBackend::loadWorkers(qint64 taskId, bool activeOnly)
{
    SqliteStatement s = m_db.prepare(kLoadWorkers);
    Binder b(s, m_scratch);
    b.param("$taskId", taskId);
    b.param("$activeOnly", activeOnly);
    return readAll(s, kWorkerColumns, "Workers", 0);
}

// ---- executors ----

qint64 EngineStoreBackend::addExecutor(const StoredExecutor& e, qint64 updatedAt)
{
    SqliteStatement s =
        prepareBound(m_db, m_scratch, kAddExecutor, kExecutorColumns, e, "$updatedAt", updatedAt);
    return returnedId(s);
}

void EngineStoreBackend::saveExecutor(const StoredExecutor& e, qint64 updatedAt)
{
    // The statement is a temporary that lives to the end of this expression, long enough to run
    // once.
    prepareBound(m_db, m_scratch, kSaveExecutor, kExecutorColumns, e, "$updatedAt", updatedAt)
        .run();
}

QList<StoredExecutor> EngineStoreBackend::loadExecutors(qint64 workerId)
{
    SqliteStatement s = m_db.prepare(kLoadExecutors);
    Binder b(s, m_scratch);
    b.param("$workerId", workerId);
    return readAll(s, kExecutorColumns, "Executors", 0);
}

// ---- orders and fills ----

qint64 EngineStoreBackend::addOrder(const StoredOrder& o, qint64 updatedAt)
{
    SqliteStatement s =
        prepareBound(m_db, m_scratch, kAddOrder, kOrderColumns, o, "$updatedAt", updatedAt);
    return returnedId(s);
}

void EngineStoreBackend::saveOrder(const StoredOrder& o, qint64 updatedAt)
{
    prepareBound(m_db, m_scratch, kSaveOrder, kOrderColumns, o, "$updatedAt", updatedAt).run();
}

void EngineStoreBackend::addTrade(const StoredTrade& t)
{
    prepareBound(m_db, m_scratch, kAddTrade, kTradeColumns, t).run();
}

// Uses two queries for any number of orders: one for all fills of the executor and one for its
// orders, joined here in memory.
QList<StoredOrder> EngineStoreBackend::loadOrders(qint64 executorId)
{
    // Fills first, grouped by order in ascending fill id; then the orders.
    QHash<qint64, QList<StoredTrade>> fills;
    {
        SqliteStatement s = m_db.prepare(kLoadTrades);
        Binder b(s, m_scratch);
        b.param("$executorId", executorId);
        RecordReader<StoredTrade> rows(s, kTradeColumns, "Trades", 0);
        for (StoredTrade t; rows.next(t); t = StoredTrade())
            fills[t.orderId].append(std::move(t));
    }
    SqliteStatement s = m_db.prepare(kLoadOrders);
    Binder b(s, m_scratch);
    b.param("$executorId", executorId);
    QList<StoredOrder> orders = readAll(s, kOrderColumns, "Orders", 0);
    // take() moves the fills out of the hash, and gives an order without fills an empty list.
    for (StoredOrder& o : orders)
        o.trades = fills.take(o.id);
    return orders;
}

// ---- drafts ----

qint64 EngineStoreBackend::addDraft(const StoredDraft& d, const QString& now)
{
    SqliteStatement s = prepareBound(m_db, m_scratch, kAddDraft, kDraftColumns, d, "$now", now);
    return returnedId(s);
}

void EngineStoreBackend::saveDraft(qint64 id, const QString& setting, const QString& now)
{
    SqliteStatement s = m_db.prepare(kSaveDraft);
    Binder b(s, m_scratch);
    b.param("$setting", setting);
    b.param("$now", now);
    b.param("$id", id);
    s.run();
}

void EngineStoreBackend::deleteDraft(qint64 id)
{
    SqliteStatement s = m_db.prepare(kDeleteDraft);
    Binder b(s, m_scratch);
    b.param("$id", id);
    s.run();
}

QList<StoredDraft> EngineStoreBackend::loadDrafts(StockType stock, const QString& account)
{
    SqliteStatement s = m_db.prepare(kLoadDrafts);
    Binder b(s, m_scratch);
    b.param("$stock", stock);
    b.param("$account", account);
    return readAll(s, kDraftColumns, "TaskDrafts", 0);
}

// ---- books and actions ----

QList<StoredBook> EngineStoreBackend::loadBooks(qint64 marketRowId, const QString& runnerId,
                                                qint32 limit)
{
    // The limit picks the newest rows by row id, while the result is ordered by publish time; the
    // two orders can differ when books were stored out of sequence.
    SqliteStatement s = m_db.prepare(kLoadBooks);
    Binder b(s, m_scratch);
    b.param("$market", marketRowId);
    b.param("$outcome", runnerId);
    b.param("$limit", limit);
    // 11 is the zero-based place of Id in kLoadBooks, after the eleven columns of the record. It
    // must follow any change to that column list, or errors would name the wrong row.
    return readAll(s, kBookColumns, "Books", 11);
}

QList<StoredAction> EngineStoreBackend::loadActions(StockType stock, const QString& account,
                                                    qint32 limit)
{
    SqliteStatement s = m_db.prepare(kLoadActions);
    Binder b(s, m_scratch);
    b.param("$stock", stock);
    b.param("$account", account);
    b.param("$limit", limit);
    QList<StoredAction> actions = readAll(s, kActionColumns, "Actions", 0);
    // The query has to run newest first for its limit to keep the latest rows. With ids 7, 8, 9
    // and a limit of 2 it gives 9, 8, and callers get 8, 9.
    std::reverse(actions.begin(), actions.end());
    return actions;
}

// Writes one row inside the caller's transaction and throws when the row is refused; writeBatch
// decides what that means for the others.
void EngineStoreBackend::insertRow(const WriteBehindRow& row)
{
    const auto insert = [](SqliteStatement& s, std::vector<std::string>& buffers,
                           const auto& columns, const auto& record) {
        s.clearBindings();
        // Each row gets a new Binder, since the ordered mode has to start again at the first
        // parameter.
        Binder b(s, buffers);
        bindRecord(b, columns, record);
        b.requireAll();
        s.run();
        s.reset();
    };
    if (const auto* book = std::get_if<StoredBook>(&row)) {
        // Prepared at the first book and kept until close(), which saves parsing the SQL for every
        // row.
        if (!m_insertBook)
            m_insertBook.emplace(m_db.prepare(kInsertBook));
        // Books and actions have separate buffers because each kept statement goes on pointing
        // into its own after the insert.
        insert(*m_insertBook, m_bookBuffers, kBookColumns, *book);
        return;
    }
    if (!m_insertAction)
        m_insertAction.emplace(m_db.prepare(kInsertAction));
    // Whatever is not a book is taken as an action; a further kind of row would need its own
    // branch, as std::get throws on any other type.
    insert(*m_insertAction, m_actionBuffers, kActionColumns, std::get<StoredAction>(row));
}

// Tries the whole batch in one transaction and, if anything fails, starts over row by row, so that
// one bad row does not cost the rest. Of 100 rows with one refused, the first pass is rolled back,
// the second stores 99 and the result has a count of 1 with that row's error. Failures are
// reported through the result, not thrown.
WriteBehindLoss EngineStoreBackend::writeBatch(const std::vector<WriteBehindRow>& rows)
{
    if (rows.empty())
        return {};
    const int count = int(rows.size());
    try {
        // One commit for the batch costs far less than one per row, which is why the rows share a
        // transaction.
        SqliteTransaction transaction(m_db);
        for (const WriteBehindRow& row : rows)
            insertRow(row);
        // Inside the try block, so an exception from the callback rolls back and leads to the
        // second pass.
        if (m_beforeBatchCommit)
            m_beforeBatchCommit(count);
        transaction.commit();
        return {};
    } catch (const std::exception&) {
        // Rolled back by the transaction guard: try the rows one at a time below.
    }
    WriteBehindLoss loss;
    try {
        // The first pass left nothing behind, so every row is inserted again here without making
        // duplicates.
        SqliteTransaction transaction(m_db);
        for (const WriteBehindRow& row : rows) {
            try {
                insertRow(row);
            } catch (const std::exception& e) {
                ++loss.count;
                // The first message is kept and later ones are counted only.
                if (loss.firstError.isEmpty())
                    loss.firstError = exceptionMessage(e);
                // A refused row undoes only its own statement; a failure that ended the
                // whole transaction (disk full, I/O) loses the batch.
                if (m_db.isAutocommit())
                    throw;
            }
        }
        // Rows already refused are subtracted, so the callback hears how many this commit will
        // really store.
        if (m_beforeBatchCommit)
            m_beforeBatchCommit(count - loss.count);
        transaction.commit();
    } catch (const std::exception& e) {
        // Nothing of this transaction was kept, so the count of single refusals gives way to the
        // whole batch. An error message already noted from a row stays, as it came first.
        loss.count = count;
        if (loss.firstError.isEmpty())
            loss.firstError = exceptionMessage(e);
    }
    return loss;
}

} // namespace vexlane
