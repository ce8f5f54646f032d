/*
 * Checks the SQLite file that opening a store leaves behind, for a new file and for files already
 * stamped with versions 2, 3, 4, 5 and 7. Most tests follow one path: a raw connection prepares or
 * alters the file, the store opens it, and a raw connection or the store's own calls then read the
 * result. The expected layout sits in kTables and kIndices, which the new-file test compares in
 * both directions, so a schema change has to be made there too. The counts 10, 9 and 8 in later
 * tests follow from those two lists. The last test turns to foreign keys and the uniqueness of
 * markets.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "EngineStoreTestSupport.h"
#include "engine/storage/EngineSchema.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using test::StoreFixture;

namespace {

// The layout of version 4, transcribed column by column: name, type, NOT NULL, and for a
// foreign key the table it refers to.
struct Column {
    const char* name;
    const char* type;
    bool notNull;
    // Null means the column must have no foreign key. A name here implies the target column "Id",
    // which the test appends itself.
    const char* references = nullptr;
};
struct Table {
    const char* name;
    // Order matters: entry i is compared with the i-th column by cid, and entry 0 has to be the
    // primary key.
    std::vector<Column> columns;
};

// The tables stand in creation order, because the list is compared with sqlite_master sorted by
// rowid. A table comes after those it refers to, for example Workers after Tasks and StockMarkets.
// "Id" is marked as not NOT NULL because SQLite reports the declared constraint, and a plain
// INTEGER PRIMARY KEY declares none.
const Table kTables[] = {
    {"StockMarkets",
     {{"Id", "INTEGER", false},
      {"Stock", "INTEGER", true},
      {"MarketId", "TEXT", true},
      {"Name", "TEXT", true},
      {"EventId", "TEXT", true},
      {"EventName", "TEXT", true},
      {"SportId", "TEXT", false},
      {"SportName", "TEXT", false},
      {"GameId", "TEXT", false},
      {"State", "INTEGER", true},
      {"InPlay", "INTEGER", true},
      {"StartAt", "TEXT", false},
      {"LiveAt", "TEXT", false},
      {"DateUpdated", "TEXT", true}}},
    {"StockRunners",
     {{"Id", "INTEGER", false},
      {"StockMarketId", "INTEGER", true, "StockMarkets"},
      {"RunnerId", "TEXT", true},
      {"Title", "TEXT", true},
      {"SortOrder", "INTEGER", true}}},
    {"Tasks",
     {{"Id", "INTEGER", false},
      {"Stock", "INTEGER", true},
      {"Account", "TEXT", true},
      {"Type", "INTEGER", true},
      {"Name", "TEXT", true},
      {"Status", "INTEGER", true},
      {"StopReason", "INTEGER", true},
      {"IsActive", "INTEGER", true},
      {"Setting", "TEXT", true},
      {"DateCreated", "TEXT", true},
      {"ClosedAt", "TEXT", false},
      {"DateUpdated", "TEXT", true}}},
    {"Workers",
     {{"Id", "INTEGER", false},
      {"TaskId", "INTEGER", true, "Tasks"},
      {"StockMarketId", "INTEGER", false, "StockMarkets"},
      {"MarketId", "TEXT", true},
      {"Status", "INTEGER", true},
      {"Reason", "INTEGER", true},
      {"IsActive", "INTEGER", true},
      {"Pnl", "TEXT", true},
      {"ClosedAt", "TEXT", false},
      {"Scope", "TEXT", true},
      {"Setting", "TEXT", true},
      {"DateUpdated", "TEXT", true}}},
    {"Executors",
     {{"Id", "INTEGER", false},
      {"WorkerId", "INTEGER", true, "Workers"},
      {"MarketId", "TEXT", true},
      {"RunnerId", "TEXT", true},
      {"Type", "INTEGER", true},
      {"Role", "INTEGER", true},
      {"Setting", "TEXT", true},
      {"KeepInPlay", "INTEGER", true},
      {"Side", "INTEGER", true},
      {"Price", "TEXT", true},
      {"Size", "TEXT", true},
      {"AvgPriceMatched", "TEXT", false},
      {"SizeMatched", "TEXT", false},
      {"Status", "INTEGER", true},
      {"Reason", "INTEGER", true},
      {"CreatedAt", "INTEGER", true},
      {"UpdatedAt", "INTEGER", true},
      {"ReopenedFrom", "TEXT", false}}},
    {"Orders",
     {{"Id", "INTEGER", false},
      {"ExecutorId", "INTEGER", true, "Executors"},
      {"BetId", "TEXT", true},
      {"Status", "INTEGER", true},
      {"Price", "TEXT", true},
      {"Size", "TEXT", true},
      {"AvgPriceMatched", "TEXT", false},
      {"SizeMatched", "TEXT", false},
      {"SizeRemaining", "TEXT", false},
      {"SizeCancelled", "TEXT", false},
      {"Error", "TEXT", false},
      {"RejectCode", "TEXT", false},
      {"PlacedAt", "INTEGER", true},
      {"UpdatedAt", "INTEGER", true},
      {"VenueOrderId", "TEXT", false}}},
    {"Trades",
     {{"Id", "INTEGER", false},
      {"OrderId", "INTEGER", true, "Orders"},
      {"TradeId", "TEXT", true},
      {"Time", "INTEGER", true},
      {"Price", "TEXT", true},
      {"Size", "TEXT", true}}},
    {"Books",
     {{"Id", "INTEGER", false},
      {"StockMarketId", "INTEGER", true, "StockMarkets"},
      {"RunnerId", "TEXT", true},
      {"Level", "INTEGER", true},
      {"TimePublish", "INTEGER", true},
      {"TimeReceived", "INTEGER", true},
      {"InPlay", "INTEGER", true},
      {"BackPrice", "TEXT", true},
      {"BackSize", "TEXT", true},
      {"LayPrice", "TEXT", true},
      {"LaySize", "TEXT", true},
      {"State", "INTEGER", true}}},
    {"Actions",
     {{"Id", "INTEGER", false},
      {"Time", "INTEGER", true},
      {"StockMarketId", "INTEGER", true, "StockMarkets"},
      {"WorkerId", "INTEGER", true, "Workers"},
      {"RunnerId", "TEXT", true},
      {"ActionType", "INTEGER", true},
      {"MarketState", "INTEGER", true},
      {"Back", "TEXT", false},
      {"Lay", "TEXT", false},
      {"OrderId", "INTEGER", false},
      {"Side", "INTEGER", false},
      {"OrderPrice", "TEXT", false},
      {"OrderSize", "TEXT", false},
      {"OrderStatus", "INTEGER", false},
      {"ExecutorId", "INTEGER", false},
      {"Role", "INTEGER", false},
      {"Kind", "INTEGER", false},
      {"Reason", "INTEGER", false},
      {"ExecutorPrice", "TEXT", false},
      {"ExecutorSize", "TEXT", false},
      {"FillMatched", "TEXT", false},
      {"FillAvgPrice", "TEXT", false},
      {"PosBackStake", "TEXT", false},
      {"PosBackValue", "TEXT", false},
      {"PosLayStake", "TEXT", false},
      {"PosLayValue", "TEXT", false},
      {"Book", "TEXT", false},
      {"TakenBack", "TEXT", false}}},
    {"TaskDrafts",
     {{"Id", "INTEGER", false},
      {"Stock", "INTEGER", true},
      {"Account", "TEXT", true},
      {"Type", "INTEGER", true},
      {"Setting", "TEXT", true},
      {"DateCreated", "TEXT", true},
      {"DateUpdated", "TEXT", true}}},
};

// Named indices: table and columns in order. Each table's UNIQUE constraint adds one
// automatic unique index on top.
const std::pair<const char*, std::pair<const char*, QStringList>> kIndices[] = {
    {"IX_Tasks_Active", {"Tasks", {u"Stock"_s, u"Account"_s, u"IsActive"_s}}},
    {"IX_Workers_Task", {"Workers", {u"TaskId"_s, u"IsActive"_s}}},
    {"IX_Executors_Worker", {"Executors", {u"WorkerId"_s}}},
    {"IX_Orders_Executor", {"Orders", {u"ExecutorId"_s}}},
    {"IX_Trades_Order", {"Trades", {u"OrderId"_s}}},
    {"IX_TaskDrafts_Account", {"TaskDrafts", {u"Stock"_s, u"Account"_s}}},
    {"IX_Books_Market", {"Books", {u"StockMarketId"_s, u"RunnerId"_s, u"TimePublish"_s}}},
    {"IX_Actions_Worker", {"Actions", {u"WorkerId"_s}}},
    {"IX_Actions_Market", {"Actions", {u"StockMarketId"_s, u"RunnerId"_s, u"Time"_s}}},
};

// Collects the first column of each result row, in the order the query gives. A query without rows
// yields an empty list, which callers compare like any other result.
QStringList strings(SqliteDb& db, std::string_view sql)
{
    SqliteStatement s = db.prepare(sql);
    QStringList out;
    while (s.step())
        out.append(s.text(0));
    return out;
}

// The name filter drops SQLite's own tables, above all sqlite_sequence, which appears as soon as
// an AUTOINCREMENT table is created and would otherwise upset the counts.
QStringList tableNames(SqliteDb& db)
{
    return strings(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                       "AND name NOT LIKE 'sqlite_%' ORDER BY rowid;");
}

// The same filter removes the sqlite_autoindex_ entries that UNIQUE constraints create, so the
// result can be matched against kIndices alone.
QStringList namedIndices(SqliteDb& db)
{
    return strings(db, "SELECT name FROM sqlite_master WHERE type = 'index' "
                       "AND name NOT LIKE 'sqlite_%' ORDER BY rowid;");
}

TEST(EngineSchema, NewFileHasEveryTableColumnKeyAndIndexOfVersionFive)
{
    StoreFixture f;
    auto store = f.open();
    // A second connection reads the file while the store is still open, so the checks see what was
    // committed to disk and not the store's own view.
    SqliteDb db = f.raw();

    EXPECT_EQ(db.queryInt64("PRAGMA user_version;"), 5);
    // WAL mode is recorded in the database file, so a separate connection that never set it still
    // reports it.
    EXPECT_EQ(test::scalarText(f.path(), "PRAGMA journal_mode;"), u"wal"_s);

    QStringList expectedTables;
    for (const Table& t : kTables)
        expectedTables.append(QString::fromLatin1(t.name));
    // The whole lists are compared, so a surplus table, a missing one or a different creation
    // order each fails here.
    EXPECT_EQ(tableNames(db), expectedTables);

    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        SqliteStatement info = db.prepare("SELECT name, type, \"notnull\", pk FROM "
                                          "pragma_table_info($t) ORDER BY cid;");
        info.bindText("$t", QString::fromLatin1(t.name));
        size_t i = 0;
        while (info.step()) {
            // A surplus column in the file stops the test here, before the index below would run
            // past the expected columns. A missing column is caught by the count after the loop.
            ASSERT_LT(i, t.columns.size());
            const Column& c = t.columns[i];
            EXPECT_EQ(info.text(0), QString::fromLatin1(c.name));
            EXPECT_EQ(info.text(1), QString::fromLatin1(c.type)) << c.name;
            EXPECT_EQ(info.int64(2) != 0, c.notNull) << c.name;
            // pk gives the 1-based place of a column within the primary key and 0 for columns
            // outside it. Expecting 1 for the first column and 0 for the rest therefore also rules
            // out composite keys.
            EXPECT_EQ(info.int64(3), i == 0 ? 1 : 0) << c.name;
            ++i;
        }
        EXPECT_EQ(i, t.columns.size());

        // Foreign keys: exactly the transcribed ones, to "Id", no actions.
        SqliteStatement keys = db.prepare("SELECT \"from\", \"table\", \"to\", on_update, "
                                          "on_delete FROM pragma_foreign_key_list($t);");
        keys.bindText("$t", QString::fromLatin1(t.name));
        QStringList found;
        while (keys.step()) {
            // Each key becomes one string, so that source, target table and target column are
            // compared together: the TaskId key of Workers reads "TaskId->Tasks.Id".
            found.append(keys.text(0) + u"->" + keys.text(1) + u'.' + keys.text(2));
            EXPECT_EQ(keys.text(3), u"NO ACTION"_s);
            EXPECT_EQ(keys.text(4), u"NO ACTION"_s);
        }
        QStringList expected;
        for (const Column& c : t.columns)
            if (c.references)
                expected.append(QString::fromLatin1(c.name) + u"->" +
                                QString::fromLatin1(c.references) + u".Id");
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);
    }

    // AUTOINCREMENT: every table is numbered through sqlite_sequence.
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence';"),
              1);
    for (const Table& t : kTables) {
        SqliteStatement sql = db.prepare("SELECT sql FROM sqlite_master WHERE name = $t;");
        sql.bindText("$t", QString::fromLatin1(t.name));
        ASSERT_TRUE(sql.step());
        EXPECT_TRUE(sql.text(0).contains(u"Id INTEGER PRIMARY KEY AUTOINCREMENT"_s)) << t.name;
    }

    QStringList expectedIndices;
    for (const auto& [name, where] : kIndices) {
        expectedIndices.append(QString::fromLatin1(name));
        SCOPED_TRACE(name);
        SqliteStatement list = db.prepare("SELECT \"unique\" FROM pragma_index_list($t) "
                                          "WHERE name = $i;");
        list.bindText("$t", QString::fromLatin1(where.first));
        list.bindText("$i", QString::fromLatin1(name));
        // Looking the index up by both table and name proves that it belongs to the expected
        // table. Without a row there would be nothing to read in the next check.
        ASSERT_TRUE(list.step());
        // 0 means the index allows duplicates. Several workers may share a TaskId and IsActive,
        // for instance.
        EXPECT_EQ(list.int64(0), 0);
        // Sorting by seqno keeps the columns in index order, which decides the lookups an index
        // can serve: (Stock, Account, IsActive) helps a search by Stock, but not one by Account
        // alone.
        SqliteStatement info = db.prepare("SELECT name FROM pragma_index_info($i) ORDER BY seqno;");
        info.bindText("$i", QString::fromLatin1(name));
        QStringList columns;
        while (info.step())
            columns.append(info.text(0));
        EXPECT_EQ(columns, where.second);
    }
    QStringList indices = namedIndices(db);
    indices.sort();
    expectedIndices.sort();
    // The loop above proves that the expected indices exist; this comparison also rejects
    // additional ones. Sorting both sides leaves creation order out of it.
    EXPECT_EQ(indices, expectedIndices);

    // The two UNIQUE constraints.
    for (const auto& [table, columns] :
         {std::pair{"StockMarkets", QStringList{u"Stock"_s, u"MarketId"_s}},
          std::pair{"StockRunners", QStringList{u"StockMarketId"_s, u"RunnerId"_s}}}) {
        // Origin 'u' selects indices made by a UNIQUE constraint, as opposed to 'c' for CREATE
        // INDEX. Their names are generated, so the name is fetched here and passed on to the
        // column query.
        SqliteStatement list = db.prepare("SELECT name FROM pragma_index_list($t) "
                                          "WHERE \"unique\" = 1 AND origin = 'u';");
        list.bindText("$t", QString::fromLatin1(table));
        ASSERT_TRUE(list.step()) << table;
        SqliteStatement info = db.prepare("SELECT name FROM pragma_index_info($i) ORDER BY seqno;");
        info.bindText("$i", list.text(0));
        QStringList found;
        while (info.step())
            found.append(info.text(0));
        EXPECT_EQ(found, columns) << table;
    }
}

TEST(EngineSchema, VersionFiveIsUsedAsItIs)
{
    StoreFixture f;
    // Creates the file with the full schema and destroys the store before the file is altered from
    // outside.
    f.open().reset();
    {
        SqliteDb db = f.raw();
        db.exec("DROP INDEX IX_Books_Market;");
    }
    f.open().reset();
    SqliteDb db = f.raw();
    EXPECT_FALSE(namedIndices(db).contains(u"IX_Books_Market"_s));
    // One of the nine named indices was dropped and eight remain after reopening: a file already
    // at version 5 is not compared with the schema or repaired.
    EXPECT_EQ(namedIndices(db).size(), 8);
    EXPECT_EQ(db.queryInt64("PRAGMA user_version;"), 5);
}

/// A file of this version made into what an older build wrote by `sql`.
void writtenByAnOlderBuild(StoreFixture& f, const char* sql)
{
    // The file starts with the complete current schema, and `sql` then takes parts away. It must
    // also lower user_version, or the next open would find version 5 and leave the gaps in place.
    f.open().reset();
    SqliteDb db = f.raw();
    db.exec(sql);
}

TEST(EngineSchema, AVersionThreeFileGainsTheVenueOrderIdAndKeepsItsOrders)
{
    StoreFixture f;
    // What a build of version 3 wrote: Orders without VenueOrderId, one order in it.
    writtenByAnOlderBuild(f, "ALTER TABLE Orders DROP COLUMN VenueOrderId;"
                             "INSERT INTO Orders (ExecutorId, BetId, Status, Price, Size, "
                             "PlacedAt, UpdatedAt) VALUES (7, 'B1', 2, '2.5', '10', 1, 1);"
                             "PRAGMA user_version = 3;");
    // Only VenueOrderId was dropped, so the file marked 3 still has ReopenedFrom and TakenBack.
    // The upgrade has to get to version 5 with these columns already present. The inserted order
    // refers to executor 7, which does not exist, so the raw connection must not be enforcing
    // foreign keys.
    auto store = f.open();
    const QList<StoredOrder> orders = test::await(store->loadOrdersAsync(7, {}));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].betId, u"B1"_s);
    // The old row has no value in the added column, and the store hands that out as an empty
    // string.
    EXPECT_TRUE(orders[0].venueOrderId.isEmpty());
    StoredOrder saved = orders[0];
    saved.venueOrderId = u"0xhash"_s;
    // Changing the loaded order and reading it again shows that the added column is both written
    // and read by the store.
    test::await(store->saveOrderAsync(saved, {}));
    EXPECT_EQ(test::await(store->loadOrdersAsync(7, {}))[0].venueOrderId, u"0xhash"_s);
    test::await(store->closeAsync());
    SqliteDb db = f.raw();
    EXPECT_EQ(db.queryInt64("PRAGMA user_version;"), 5);
}

TEST(EngineSchema, AVersionFourFileGainsTheReopenColumnsAndKeepsItsRows)
{
    StoreFixture f;
    // What a build of version 4 wrote: no Executors.ReopenedFrom, no Actions.TakenBack.
    writtenByAnOlderBuild(f, "ALTER TABLE Executors DROP COLUMN ReopenedFrom;"
                             "ALTER TABLE Actions DROP COLUMN TakenBack;"
                             "INSERT INTO Executors (WorkerId, MarketId, RunnerId, Type, Role, "
                             "Setting, KeepInPlay, Side, Price, Size, SizeMatched, Status, "
                             "Reason, CreatedAt, UpdatedAt) VALUES (7, 'M1', 'R1', 2, 1, '{}', "
                             "0, 0, '0.45', '10', '10', 1, 0, 1, 1);"
                             "PRAGMA user_version = 4;");
    auto store = f.open();
    // value(0) yields a default-constructed executor if the list is empty, so a lost row shows up
    // as a failed sizeMatched check and not as an access outside the list.
    StoredExecutor kept = test::await(store->loadExecutorsAsync(7, {})).value(0);
    EXPECT_EQ(kept.sizeMatched, dec("10"));
    // An executor from before the upgrade reads as "no value", which stays distinct from a decimal
    // zero.
    EXPECT_EQ(kept.reopenedFrom, std::nullopt);
    kept.reopenedFrom = dec("10");
    // Nothing is awaited here, unlike the other store calls, yet the load that follows must
    // already return the new value. The save therefore has to take effect before that load runs.
    store->saveExecutor(kept, {});
    EXPECT_EQ(test::await(store->loadExecutorsAsync(7, {})).value(0).reopenedFrom, dec("10"));
    store.reset();
    SqliteDb db = f.raw();
    EXPECT_EQ(db.queryInt64("PRAGMA user_version;"), 5);
    // No Actions row was written, so the second added column is checked through the table's
    // definition.
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM pragma_table_info('Actions') "
                            "WHERE name = 'TakenBack';"),
              1);
}

TEST(EngineSchema, OlderVersionGainsWhatIsMissing)
{
    StoreFixture f;
    {
        // A version-2 file whose Tasks table has every column of version 3 and one more.
        SqliteDb db = f.raw();
        // Built by hand, without the store, so that Tasks is the sole table. The upgrade then has
        // nine tables and all the named indices to add around an existing row.
        db.exec("CREATE TABLE Tasks (Id INTEGER PRIMARY KEY AUTOINCREMENT, Stock INTEGER NOT "
                "NULL, Account TEXT NOT NULL, Type INTEGER NOT NULL, Name TEXT NOT NULL, Status "
                "INTEGER NOT NULL, StopReason INTEGER NOT NULL, IsActive INTEGER NOT NULL, "
                "Setting TEXT NOT NULL, DateCreated TEXT NOT NULL, ClosedAt TEXT, DateUpdated "
                "TEXT NOT NULL, Legacy TEXT);"
                "INSERT INTO Tasks VALUES (5, 3, 'acc', 1, 'old', 0, 0, 1, 'null', "
                "'2025-01-01T00:00:00.0000000Z', NULL, '2025-01-01T00:00:00.0000000Z', 'x');"
                "PRAGMA user_version = 2;");
    }
    auto store = f.open();
    SqliteDb db = f.raw();
    EXPECT_EQ(db.queryInt64("PRAGMA user_version;"), 5);
    EXPECT_EQ(tableNames(db).size(), 10);
    EXPECT_EQ(namedIndices(db).size(), 9);
    // The twelve columns of kTables plus Legacy: a column the schema does not know is tolerated
    // and kept.
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM pragma_table_info('Tasks');"), 13);
    // The row was inserted with Stock 3, so finding it also pins StockType::Polymarket to the
    // stored value 3. Its id 5 and its name must come through the upgrade unchanged.
    const QList<StoredTask> tasks =
        test::await(store->loadTasks(StockType::Polymarket, u"acc"_s, false, 10));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].id, 5);
    EXPECT_EQ(tasks[0].name, u"old"_s);
}

TEST(EngineSchema, ALaterVersionIsOpenedAndUsedAsItIs)
{
    // A file a newer build has written: version 7, one more column and one more table, one
    // index dropped. An older build after a downgrade still runs the automation on it.
    StoreFixture f;
    f.open().reset();
    {
        SqliteDb db = f.raw();
        // The added column allows NULL. That is what lets a store that does not know it still
        // insert into Tasks.
        db.exec("ALTER TABLE Tasks ADD COLUMN Later TEXT;"
                "CREATE TABLE Later (Id INTEGER PRIMARY KEY);"
                "DROP INDEX IX_Books_Market;"
                "INSERT INTO Tasks (Stock, Account, Type, Name, Status, StopReason, IsActive, "
                "Setting, DateCreated, DateUpdated, Later) VALUES (3, 'acc', 1, 'newer', 0, 0, "
                "1, 'null', '2026-01-01T00:00:00.0000000Z', '2026-01-01T00:00:00.0000000Z', "
                "'x');"
                "PRAGMA user_version = 7;");
    }
    auto store = f.open();
    StoredTask task;
    task.stock = StockType::Polymarket;
    task.account = u"acc"_s;
    task.name = u"mine"_s;
    task.isActive = true;
    task.setting = u"null"_s;
    // The raw insert took id 1 in the new file, so the store's first task gets 2.
    EXPECT_EQ(test::await(store->addTaskAsync(task, {})), 2);
    const QList<StoredTask> tasks =
        test::await(store->loadTasks(StockType::Polymarket, u"acc"_s, false, 10));
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].name, u"newer"_s);
    EXPECT_EQ(tasks[1].name, u"mine"_s);
    test::await(store->closeAsync());

    SqliteDb db = f.raw();
    EXPECT_EQ(db.queryInt64("PRAGMA user_version;"), 7);
    EXPECT_TRUE(tableNames(db).contains(u"Later"_s));
    // The missing index is not created again, just as for version 5: a higher version number also
    // keeps the schema steps from running.
    EXPECT_FALSE(namedIndices(db).contains(u"IX_Books_Market"_s));
    // Only the row inserted by hand holds 'x'. The task added through the store leaves Later as
    // NULL, and the older row keeps its value.
    EXPECT_EQ(db.queryInt64("SELECT count(*) FROM Tasks WHERE Later = 'x';"), 1);
}

// Turns the outcome of an open into text that can be compared. The store is dropped at once on
// success, and "(opened)" then makes an unexpected success readable in the failure output.
// Exceptions not derived from Error pass through to the test runner.
QString openError(StoreFixture& f)
{
    try {
        f.open();
    } catch (const Error& e) {
        return e.toString();
    }
    return u"(opened)"_s;
}

TEST(EngineSchema, RefusedFilesAreLeftAsTheyWere)
{
    // One file to be refused: `prepare` is the SQL that builds it in an empty database, `error`
    // the full text expected from openError, and `version` and `tablesAfter` the state that must
    // still be there afterwards.
    struct Case {
        const char* name;
        const char* prepare;
        int version;
        QString error;
        QStringList tablesAfter;
    };
    // A Tasks table without ClosedAt is refused, whereas the surplus Legacy column in the test
    // above is accepted. Nor is the gap filled in, as it is for VenueOrderId, ReopenedFrom and
    // TakenBack.
    const Case cases[] = {
        {"OldTableLacksAColumn",
         "CREATE TABLE Tasks (Id INTEGER PRIMARY KEY AUTOINCREMENT, Stock INTEGER NOT NULL, "
         "Account TEXT NOT NULL, Type INTEGER NOT NULL, Name TEXT NOT NULL, Status INTEGER NOT "
         "NULL, StopReason INTEGER NOT NULL, IsActive INTEGER NOT NULL, Setting TEXT NOT NULL, "
         "DateCreated TEXT NOT NULL, DateUpdated TEXT NOT NULL); PRAGMA user_version = 2;",
         2,
         u"InvalidOperationException: engine.db table Tasks has no column ClosedAt of schema "
         "version 5"_s,
         {u"Tasks"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fixture, so tables from one case cannot appear in the next.
        StoreFixture f;
        {
            SqliteDb db = f.raw();
            db.exec(c.prepare);
        }
        // The message names version 5, the schema being aimed at, and not the version 2 found in
        // the file.
        EXPECT_EQ(openError(f), c.error);
        SqliteDb db = f.raw();
        EXPECT_EQ(db.queryInt64("PRAGMA user_version;"), c.version);
        // Finding Tasks alone, with no named index, shows that a refused upgrade leaves nothing
        // half done: tables or indices created before the error would be listed here.
        EXPECT_EQ(tableNames(db), c.tablesAfter);
        EXPECT_TRUE(namedIndices(db).isEmpty());
    }
}

TEST(EngineSchema, KeysAreEnforced)
{
    StoreFixture f;
    auto store = f.open();

    StoredWorker orphan;
    // The file is new and has no tasks, so 99 refers to nothing and the insert must fail on the
    // TaskId key.
    orphan.taskId = 99;
    orphan.marketId = u"m"_s;
    orphan.scope = u"{}"_s;
    orphan.setting = u"{}"_s;
    try {
        test::await(store->addWorkerAsync(orphan, {}));
        // Reached only if the insert did not throw. It records a failure but lets the rest of the
        // test run.
        ADD_FAILURE() << "orphan worker stored";
    } catch (const SqliteException& e) {
        // 19 is SQLITE_CONSTRAINT, the primary result code shared by all constraint failures, so
        // the message is checked too, to tell a foreign key from a UNIQUE or NOT NULL violation.
        EXPECT_EQ(e.code(), 19);
        EXPECT_EQ(e.message(), u"SQLite Error 19: 'FOREIGN KEY constraint failed'."_s);
    }

    StoredTask task;
    task.account = u"acc"_s;
    task.setting = u"null"_s;
    const qint64 taskId = test::await(store->addTaskAsync(task, {}));
    StoredWorker worker = orphan;
    worker.taskId = taskId;
    // 0 stands for "no market" and has to be stored as NULL. Written as 0 it would break the
    // StockMarketId key, since no market row exists yet. The query below confirms the NULL.
    worker.marketRowId = 0;
    const qint64 workerId = test::await(store->addWorkerAsync(worker, {}));
    EXPECT_GT(workerId, 0);
    EXPECT_EQ(test::scalar(f.path(), "SELECT count(*) FROM Workers WHERE StockMarketId IS NULL;"),
              1);

    StoredMarket market;
    market.marketId = u"1.23"_s;
    market.stock = StockType::Betfair;
    const qint64 betfair = test::await(store->saveMarketAsync(market, {}));
    // The same MarketId under another Stock is a different market, because uniqueness covers the
    // pair (Stock, MarketId).
    market.stock = StockType::BetDex;
    const qint64 betdex = test::await(store->saveMarketAsync(market, {}));
    market.stock = StockType::Betfair;
    market.name = u"again"_s;
    // Saving a pair that is already stored must return the existing row's id and not fail on the
    // UNIQUE constraint. Three saves thus leave two rows, one for each stock.
    const qint64 again = test::await(store->saveMarketAsync(market, {}));
    EXPECT_NE(betfair, betdex);
    EXPECT_EQ(again, betfair);
    EXPECT_EQ(test::scalar(f.path(), "SELECT count(*) FROM StockMarkets;"), 2);
}

} // namespace
