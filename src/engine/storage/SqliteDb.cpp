/*
 * Wraps SQLite's connection and statement handles in move-only owners and turns the failing result
 * codes of open, exec, prepare, bind and step into SqliteException. A connection prepares
 * statements; a statement is bound, stepped and read, then reset to run again. Parameters are
 * numbered from 1, result columns from 0. A statement keeps a pointer to the SqliteDb that
 * prepared it and reads its errors there, so that object has to stay in place and open while the
 * statement is used. A transaction begins in its constructor and rolls back in its destructor
 * unless commit() succeeded.
 */
#include "engine/storage/SqliteDb.h"

#include <utility>

#include <sqlite3.h>

namespace vexlane {

namespace {

QString messageOf(int code, const QString& detail)
{
    return u"SQLite Error " + QString::number(code) + u": '" + detail + u"'.";
}

} // namespace

SqliteException::SqliteException(int code, const QString& detail, ErrorSite where)
    : Error(messageOf(code, detail), where), m_code(code)
{
}

QString SqliteException::typeName() const
{
    return QStringLiteral("SqliteException");
}

SqliteDb SqliteDb::open(const QString& path)
{
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    // NOMUTEX leaves out SQLite's own lock around the connection, so keeping it to one thread at a
    // time is up to the caller.
    const int rc =
        sqlite3_open_v2(file.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // A failed open can still hand back a handle, which has to be closed; for a null one the
        // call does nothing. The message is copied first because it lives in the handle.
        sqlite3_close_v2(db);
        throw SqliteException(rc & 0xFF, detail);
    }
    sqlite3_extended_result_codes(db, 0);
    return SqliteDb(db);
}

SqliteDb::~SqliteDb()
{
    close();
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept
{
    // Without this check a self-move would close the very connection it is meant to keep.
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

void SqliteDb::close() noexcept
{
    if (m_db)
        sqlite3_close_v2(std::exchange(m_db, nullptr));
}

void SqliteDb::throwError(int rc) const
{
    const QString detail =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // The low byte of a result code is its primary code: 2067, a UNIQUE violation, gives 2067 &
    // 0xFF = 19, SQLITE_CONSTRAINT.
    throw SqliteException(rc & 0xFF, detail);
}

void SqliteDb::exec(std::string_view sql)
{
    if (!m_db)
        throw SqliteException(SQLITE_MISUSE, QStringLiteral("The connection is closed"));
    // sqlite3_exec needs a terminating NUL, which a string_view does not promise; prepare() passes
    // the length instead.
    const std::string text(sql);
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwError(rc);
}

SqliteStatement SqliteDb::prepare(std::string_view sql)
{
    if (!m_db)
        throw SqliteException(SQLITE_MISUSE, QStringLiteral("The connection is closed"));
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        throwError(rc);
    return SqliteStatement(*this, stmt);
}

qint64 SqliteDb::queryInt64(std::string_view sql)
{
    SqliteStatement stmt = prepare(sql);
    // A NULL in the first column reads as 0 too, just like a missing row.
    return stmt.step() ? stmt.int64(0) : 0;
}

bool SqliteDb::isAutocommit() const noexcept
{
    // A closed connection counts as having no transaction, so ~SqliteTransaction sends it no
    // ROLLBACK.
    return m_db == nullptr || sqlite3_get_autocommit(m_db) != 0;
}

SqliteStatement::~SqliteStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

int SqliteStatement::index(const char* name) const
{
    // The name is matched with its prefix, "$price" and not "price"; 0 is no valid index and means
    // that it was not found.
    const int i = sqlite3_bind_parameter_index(m_stmt, name);
    if (i == 0)
        throw SqliteException(SQLITE_RANGE,
                              u"The statement has no parameter " + QString::fromUtf8(name));
    return i;
}

void SqliteStatement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        m_db->throwError(rc);
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        m_db->throwError(rc);
}

void SqliteStatement::bindText(int index, std::string_view utf8)
{
    const int rc =
        sqlite3_bind_text(m_stmt, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        m_db->throwError(rc);
}

void SqliteStatement::bindText(int index, const QString& text)
{
    // The length is counted in bytes and a QString unit takes two, so a text of 5 units is passed
    // as 10.
    const int rc =
        sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        m_db->throwError(rc);
}

void SqliteStatement::bindStaticText(int index, std::string_view utf8)
{
    const int rc = sqlite3_bind_text(m_stmt, index, utf8.data(), int(utf8.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        m_db->throwError(rc);
}

std::string_view SqliteStatement::parameterName(int index) const noexcept
{
    const char* name = sqlite3_bind_parameter_name(m_stmt, index);
    return name ? std::string_view(name) : std::string_view();
}

int SqliteStatement::parameterCount() const noexcept
{
    return sqlite3_bind_parameter_count(m_stmt);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement's own error, then reset so that it can run again.
    const int code = sqlite3_errcode(m_db->handle());
    // Copied before the reset, since the text belongs to the connection and later calls may change
    // it.
    const QString detail = QString::fromUtf8(sqlite3_errmsg(m_db->handle()));
    sqlite3_reset(m_stmt);
    throw SqliteException(code & 0xFF, detail);
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

void SqliteStatement::reset() noexcept
{
    // The result is dropped because it would only repeat a failure of the last step, which step()
    // has already thrown.
    sqlite3_reset(m_stmt);
}

void SqliteStatement::clearBindings() noexcept
{
    sqlite3_clear_bindings(m_stmt);
}

bool SqliteStatement::isNull(int column) const noexcept
{
    // Ask this before text() or utf8(): once those have converted a value, SQLite no longer
    // defines the type it reports.
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::int64(int column) const noexcept
{
    // NULL reads as 0, so a caller that must tell the two apart checks isNull() first.
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::text(int column) const
{
    const std::string_view bytes = utf8(column);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::string_view SqliteStatement::utf8(int column) const noexcept
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return {};
    // The size is asked for after sqlite3_column_text, which may convert the value; the count is
    // then that of the UTF-8 bytes.
    return std::string_view(data, size_t(sqlite3_column_bytes(m_stmt, column)));
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

int SqliteStatement::columnCount() const noexcept
{
    return sqlite3_column_count(m_stmt);
}

SqliteTransaction::SqliteTransaction(SqliteDb& db) : m_db(db)
{
    // SQLite does not nest BEGIN, so a second transaction on the same connection throws here. The
    // destructor does not run then, and the outer transaction stays open.
    m_db.exec("BEGIN;");
}

SqliteTransaction::~SqliteTransaction()
{
    // SQLite may end a transaction by itself after an error such as a full disk; autocommit is
    // then on again and a ROLLBACK would fail.
    if (m_open && !m_db.isAutocommit()) {
        try {
            m_db.exec("ROLLBACK;");
        } catch (...) {
            // Nothing more can be done: the connection keeps the error for its next use.
        }
    }
}

void SqliteTransaction::commit()
{
    // When COMMIT throws, m_open stays true and the destructor still rolls back.
    m_db.exec("COMMIT;");
    m_open = false;
}

} // namespace vexlane
