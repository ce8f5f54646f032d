/*
 * Creates or upgrades the tables of an SQLite database to the layout the engine reads and writes.
 * One SQL script is used twice: on the real file it makes what is missing, and in a scratch
 * in-memory database it yields the column lists that an upgraded file is checked against. The
 * number in the file's user_version decides whether any of this runs. Script, added columns, check
 * and the new number share one transaction, so a file is either wholly upgraded or left as it was.
 */
#include "engine/storage/EngineSchema.h"

#include <array>
#include <string>

#include <QString>
#include <QStringList>

#include "base/Error.h"
#include "engine/storage/SqliteDb.h"

namespace vexlane {

namespace {

// Every statement carries IF NOT EXISTS, so the script can run over an older file: tables already
// there stay untouched, and their newer columns have to come from kAddedColumns. Because the
// script runs before those columns are added, an index written here must not name one of them, or
// creating it would fail on an older file.
constexpr std::string_view kScript = R"sql(
CREATE TABLE IF NOT EXISTS StockMarkets (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Stock INTEGER NOT NULL,
    MarketId TEXT NOT NULL,
    Name TEXT NOT NULL,
    EventId TEXT NOT NULL,
    EventName TEXT NOT NULL,
    SportId TEXT,
    SportName TEXT,
    GameId TEXT,
    State INTEGER NOT NULL,
    InPlay INTEGER NOT NULL,
    StartAt TEXT,
    LiveAt TEXT,
    DateUpdated TEXT NOT NULL,
    UNIQUE (Stock, MarketId)
);
CREATE TABLE IF NOT EXISTS StockRunners (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    StockMarketId INTEGER NOT NULL REFERENCES StockMarkets (Id),
    RunnerId TEXT NOT NULL,
    Title TEXT NOT NULL,
    SortOrder INTEGER NOT NULL,
    UNIQUE (StockMarketId, RunnerId)
);
CREATE TABLE IF NOT EXISTS Tasks (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Stock INTEGER NOT NULL,
    Account TEXT NOT NULL,
    Type INTEGER NOT NULL,
    Name TEXT NOT NULL,
    Status INTEGER NOT NULL,
    StopReason INTEGER NOT NULL,
    IsActive INTEGER NOT NULL,
    Setting TEXT NOT NULL,
    DateCreated TEXT NOT NULL,
    ClosedAt TEXT,
    DateUpdated TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS Workers (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    TaskId INTEGER NOT NULL REFERENCES Tasks (Id),
    StockMarketId INTEGER REFERENCES StockMarkets (Id),
    MarketId TEXT NOT NULL,
    Status INTEGER NOT NULL,
    Reason INTEGER NOT NULL,
    IsActive INTEGER NOT NULL,
    Pnl TEXT NOT NULL,
    ClosedAt TEXT,
    Scope TEXT NOT NULL,
    Setting TEXT NOT NULL,
    DateUpdated TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS Executors (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    WorkerId INTEGER NOT NULL REFERENCES Workers (Id),
    MarketId TEXT NOT NULL,
    RunnerId TEXT NOT NULL,
    Type INTEGER NOT NULL,
    Role INTEGER NOT NULL,
    Setting TEXT NOT NULL,
    KeepInPlay INTEGER NOT NULL,
    Side INTEGER NOT NULL,
    Price TEXT NOT NULL,
    Size TEXT NOT NULL,
    AvgPriceMatched TEXT,
    SizeMatched TEXT,
    Status INTEGER NOT NULL,
    Reason INTEGER NOT NULL,
    CreatedAt INTEGER NOT NULL,
    UpdatedAt INTEGER NOT NULL,
    ReopenedFrom TEXT
);
CREATE TABLE IF NOT EXISTS Orders (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    ExecutorId INTEGER NOT NULL REFERENCES Executors (Id),
    BetId TEXT NOT NULL,
    Status INTEGER NOT NULL,
    Price TEXT NOT NULL,
    Size TEXT NOT NULL,
    AvgPriceMatched TEXT,
    SizeMatched TEXT,
    SizeRemaining TEXT,
    SizeCancelled TEXT,
    Error TEXT,
    RejectCode TEXT,
    PlacedAt INTEGER NOT NULL,
    UpdatedAt INTEGER NOT NULL,
    VenueOrderId TEXT
);
CREATE TABLE IF NOT EXISTS Trades (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    OrderId INTEGER NOT NULL REFERENCES Orders (Id),
    TradeId TEXT NOT NULL,
    Time INTEGER NOT NULL,
    Price TEXT NOT NULL,
    Size TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS IX_Tasks_Active ON Tasks (Stock, Account, IsActive);
CREATE INDEX IF NOT EXISTS IX_Workers_Task ON Workers (TaskId, IsActive);
CREATE INDEX IF NOT EXISTS IX_Executors_Worker ON Executors (WorkerId);
CREATE INDEX IF NOT EXISTS IX_Orders_Executor ON Orders (ExecutorId);
CREATE INDEX IF NOT EXISTS IX_Trades_Order ON Trades (OrderId);
CREATE TABLE IF NOT EXISTS Books (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    StockMarketId INTEGER NOT NULL REFERENCES StockMarkets (Id),
    RunnerId TEXT NOT NULL,
    Level INTEGER NOT NULL,
    TimePublish INTEGER NOT NULL,
    TimeReceived INTEGER NOT NULL,
    InPlay INTEGER NOT NULL,
    BackPrice TEXT NOT NULL,
    BackSize TEXT NOT NULL,
    LayPrice TEXT NOT NULL,
    LaySize TEXT NOT NULL,
    State INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS Actions (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Time INTEGER NOT NULL,
    StockMarketId INTEGER NOT NULL REFERENCES StockMarkets (Id),
    WorkerId INTEGER NOT NULL REFERENCES Workers (Id),
    RunnerId TEXT NOT NULL,
    ActionType INTEGER NOT NULL,
    MarketState INTEGER NOT NULL,
    Back TEXT,
    Lay TEXT,
    OrderId INTEGER,
    Side INTEGER,
    OrderPrice TEXT,
    OrderSize TEXT,
    OrderStatus INTEGER,
    ExecutorId INTEGER,
    Role INTEGER,
    Kind INTEGER,
    Reason INTEGER,
    ExecutorPrice TEXT,
    ExecutorSize TEXT,
    FillMatched TEXT,
    FillAvgPrice TEXT,
    PosBackStake TEXT,
    PosBackValue TEXT,
    PosLayStake TEXT,
    PosLayValue TEXT,
    Book TEXT,
    TakenBack TEXT
);
CREATE TABLE IF NOT EXISTS TaskDrafts (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Stock INTEGER NOT NULL,
    Account TEXT NOT NULL,
    Type INTEGER NOT NULL,
    Setting TEXT NOT NULL,
    DateCreated TEXT NOT NULL,
    DateUpdated TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS IX_TaskDrafts_Account ON TaskDrafts (Stock, Account);
CREATE INDEX IF NOT EXISTS IX_Books_Market ON Books (StockMarketId, RunnerId, TimePublish);
CREATE INDEX IF NOT EXISTS IX_Actions_Worker ON Actions (WorkerId);
CREATE INDEX IF NOT EXISTS IX_Actions_Market ON Actions (StockMarketId, RunnerId, Time);
)sql";

/// Columns added after a table was first made: a file whose table lacks one gets it, empty.
struct AddedColumn {
    const char* table;
    const char* column;
    // The full text after ADD COLUMN, name included. It has to allow NULL or give a default,
    // because SQLite refuses to add a bare NOT NULL column to an existing table.
    const char* declaration;
};
// A new column belongs in the script, for new files, and here, for older ones; in the script
// alone, checkColumns would refuse every older file that has the table. EngineSchema::kVersion
// must rise as well, or apply returns before it gets this far.
constexpr std::array<AddedColumn, 3> kAddedColumns = {
    AddedColumn{"Orders", "VenueOrderId", "VenueOrderId TEXT"},
    AddedColumn{"Executors", "ReopenedFrom", "ReopenedFrom TEXT"},
    AddedColumn{"Actions", "TakenBack", "TakenBack TEXT"},
};

/// Table names of the schema, in the order of the script.
constexpr std::array<const char*, 10> kTables = {
    "StockMarkets", "StockRunners", "Tasks", "Workers", "Executors",
    "Orders",       "Trades",       "Books", "Actions", "TaskDrafts",
};

/// The column names of `table` in `db`, in table order.
QStringList columnsOf(SqliteDb& db, const QString& table)
{
    SqliteStatement info = db.prepare("SELECT name FROM pragma_table_info($table);");
    info.bindText("$table", table);
    QStringList names;
    while (info.step())
        names.append(info.text(0));
    return names;
}

/// A table that existed before the upgrade keeps its columns; every column that this
/// version reads and writes must be there, or every statement on that table would fail later.
void checkColumns(SqliteDb& db)
{
    // Each table's columns as the script has just declared them: made in a scratch
    // in-memory database so that the script stays the only list of columns.
    SqliteDb reference = SqliteDb::open(QStringLiteral(":memory:"));
    reference.exec(kScript);
    // Walks the reference columns and looks each up in the file, not the other way round: a column
    // the file has beyond the script's is accepted.
    for (const char* name : kTables) {
        const QString table = QString::fromLatin1(name);
        const QStringList have = columnsOf(db, table);
        for (const QString& column : columnsOf(reference, table)) {
            // SQLite treats column names without regard to case, so a file that spells one
            // differently still works with the statements.
            if (!have.contains(column, Qt::CaseInsensitive))
                throw InvalidOperationException(u"engine.db table " + table + u" has no column " +
                                                column + u" of schema version " +
                                                QString::number(EngineSchema::kVersion));
        }
    }
}

} // namespace

std::string_view EngineSchema::script()
{
    // The view points at a constant that lives as long as the program, so callers may keep it.
    return kScript;
}

// The steps depend on their order: the script makes whole tables, the loop adds columns to tables
// that were there before, the check then sees the final layout, and the version is written last. A
// version 4 file that has Orders.VenueOrderId, for example, gains Executors.ReopenedFrom and
// Actions.TakenBack and is then marked 5.
void EngineSchema::apply(SqliteDb& db)
{
    // A file of this version or a later one (written by a newer build, before a
    // downgrade) is used as it is: nothing is created, checked or marked.
    const qint64 version = db.queryInt64("PRAGMA user_version;");
    // A new database reads 0, SQLite's default, and so takes the whole path below.
    if (version >= kVersion)
        return;
    // SQLite covers table changes and user_version with the transaction, so leaving by an
    // exception before the commit takes all of them back together.
    SqliteTransaction transaction(db);
    db.exec(kScript);
    for (const AddedColumn& added : kAddedColumns) {
        // On a new file the script has just made all of these columns; without this test ALTER
        // TABLE would fail there with a duplicate column name.
        if (columnsOf(db, QString::fromLatin1(added.table))
                .contains(QString::fromLatin1(added.column), Qt::CaseInsensitive))
            continue;
        // Appended in place: g++ 12 at -O2 reports a chain of std::string + as reading past
        // the short-string buffer (-Warray-bounds), which it does not.
        std::string alter = "ALTER TABLE ";
        // Table and column names cannot be bound as parameters, so the statement is put together
        // as text, from the constants above.
        alter.append(added.table).append(" ADD COLUMN ").append(added.declaration).append(1, ';');
        db.exec(alter);
    }
    checkColumns(db);
    db.exec("PRAGMA user_version = " + std::to_string(kVersion) + ';');
    transaction.commit();
}

} // namespace vexlane
