#pragma once

#include <string_view>

namespace vexlane {

class SqliteDb;

/// The tables and indices of engine.db and the version they make.
class EngineSchema {
public:
    /// The schema version this build writes and reads.
    static constexpr int kVersion = 5;

    /// The statements that create every missing table and index of this version.
    static std::string_view script();

    /// Brings the database of `db` to this version. At it or above nothing runs: the file
    /// is used as it is. Below it the script runs in one transaction, a table of an older
    /// file gets the columns added since, empty (version 4: Orders.VenueOrderId; version 5:
    /// Executors.ReopenedFrom and Actions.TakenBack), every table must then hold every column
    /// of this version, and the version is set; on any failure the transaction is rolled
    /// back and the error thrown (a table that lacks a column: InvalidOperationException
    /// naming table and column).
    static void apply(SqliteDb& db);
};

} // namespace vexlane
