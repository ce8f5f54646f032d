#pragma once

#include <QString>

namespace vexlane {

/// This process's hold on one store file's lock: the lock file is taken by the first store of
/// the process that opens the file and let go of by the last one that closes it. Two
/// programs over one store would run two engines over the same tasks and orders, which
/// SQLite's own locks do not prevent; stores of one program share the file. Any thread.
class EngineStoreHold {
public:
    /// Holds `path` + ".lock". Throws IOException when another running program holds it, or
    /// when the lock file cannot be written.
    explicit EngineStoreHold(const QString& path);
    ~EngineStoreHold();
    EngineStoreHold(const EngineStoreHold&) = delete;
    EngineStoreHold& operator=(const EngineStoreHold&) = delete;

private:
    QString m_key;
};

} // namespace vexlane
