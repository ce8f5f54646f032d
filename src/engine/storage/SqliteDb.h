#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "base/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vexlane {

/// A failure reported by SQLite: "SQLite Error 19: 'FOREIGN KEY constraint failed'.".
class SqliteException : public Error {
public:
    SqliteException(int code, const QString& detail, ErrorSite where = ErrorSite::current());
    QString typeName() const override;
    /// The primary result code (SQLITE_CONSTRAINT, SQLITE_BUSY, ...).
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

class SqliteStatement;

/// One SQLite connection, closed when destroyed. Used by one thread at a time.
class SqliteDb {
public:
    /// Opens `path` for reading and writing, creating the file when missing.
    /// SqliteException when it cannot.
    static SqliteDb open(const QString& path);

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    bool isOpen() const noexcept { return m_db != nullptr; }
    /// Closes the connection now (statements must be gone). Nothing when already closed.
    void close() noexcept;

    /// Runs every statement of `sql` in turn; rows they return are dropped.
    void exec(std::string_view sql);
    /// A prepared statement of the first statement in `sql`.
    SqliteStatement prepare(std::string_view sql);
    /// Runs `sql` and returns the first column of its first row (0 without a row).
    qint64 queryInt64(std::string_view sql);
    /// True while no transaction is open (autocommit mode).
    bool isAutocommit() const noexcept;

    sqlite3* handle() const noexcept { return m_db; }
    /// Throws the connection's current error for result code `rc`.
    [[noreturn]] void throwError(int rc) const;

private:
    explicit SqliteDb(sqlite3* db) noexcept : m_db(db) {}
    sqlite3* m_db = nullptr;
};

/// A prepared statement with parameters bound by name ("$price"). Texts are bound as UTF-8
/// copies, so the values passed in may die at once.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(const SqliteDb& db, sqlite3_stmt* stmt) noexcept : m_db(&db), m_stmt(stmt) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    /// Index of parameter `name` ("$price"); SqliteException when the statement has none.
    int index(const char* name) const;

    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindText(int index, std::string_view utf8);
    void bindText(int index, const QString& text);
    /// Binds `utf8` without copying it: the bytes must stay as they are until the statement
    /// has run (or the parameter is bound again).
    void bindStaticText(int index, std::string_view utf8);
    /// Name of parameter `index` ("$price"), empty when it has none.
    std::string_view parameterName(int index) const noexcept;
    int parameterCount() const noexcept;

    void bindNull(const char* name) { bindNull(index(name)); }
    void bindInt64(const char* name, qint64 value) { bindInt64(index(name), value); }
    void bindText(const char* name, const QString& text) { bindText(index(name), text); }

    /// Runs one step: true when a row is ready, false when done. SqliteException on error.
    bool step();
    /// Runs the statement to its end, dropping rows.
    void run();
    /// Makes the statement ready to run again; bindings stay.
    void reset() noexcept;
    void clearBindings() noexcept;

    bool isNull(int column) const noexcept;
    qint64 int64(int column) const noexcept;
    /// The column as text; a NULL gives an empty text.
    QString text(int column) const;
    /// The column's UTF-8 text, valid until the next step or reset; empty for NULL.
    std::string_view utf8(int column) const noexcept;
    /// The column's name as the statement's result names it.
    QString columnName(int column) const;
    /// How many columns each row of the result has.
    int columnCount() const noexcept;

private:
    const SqliteDb* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

/// A transaction that rolls back when left by an exception (or without commit()).
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteDb& m_db;
    bool m_open = true;
};

} // namespace vexlane
