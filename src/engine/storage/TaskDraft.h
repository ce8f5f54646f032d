#pragma once

#include <memory>

#include <QDateTime>

#include "engine/storage/StoredRecords.h"
#include "engine/tasks/EngineTaskSetting.h"

namespace vexlane {

/// A draft the user is preparing: its row id, its setting object (edited in place by the
/// properties panel) and its creation time (UTC). Built from a StoredDraft whose setting
/// reads by its type.
struct TaskDraft {
    qint64 id = 0;
    std::shared_ptr<EngineTaskSetting> setting;
    QDateTime dateCreated = zeroDateTime();
};

} // namespace vexlane
