#pragma once

#include <memory>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "engine/storage/SqliteDb.h"
#include "engine/storage/SqliteEngineStore.h"

namespace vexlane::test {

/// A temporary folder for engine.db, a fake clock and the store opened on them.
struct StoreFixture {
    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)};

    QString path() const { return dir.filePath(QStringLiteral("engine.db")); }

    std::unique_ptr<SqliteEngineStore> open(SqliteEngineStore::Options options = {})
    {
        return await(SqliteEngineStore::openAsync(path(), clock, std::move(options)));
    }

    /// A second connection for looking at (or preparing) the file directly.
    SqliteDb raw() const { return SqliteDb::open(path()); }
};

/// The first column of the first row of `sql` on a fresh connection to `path`.
inline qint64 scalar(const QString& path, std::string_view sql)
{
    SqliteDb db = SqliteDb::open(path);
    return db.queryInt64(sql);
}

/// The text of the first column of the first row of `sql`.
inline QString scalarText(const QString& path, std::string_view sql)
{
    SqliteDb db = SqliteDb::open(path);
    SqliteStatement s = db.prepare(sql);
    return s.step() ? s.text(0) : QString();
}

} // namespace vexlane::test
