#pragma once

#include <QtGlobal>

#include "base/EnumNames.h"

namespace vexlane {

/// Kind of an in-memory journal entry; not stored.
enum class EngineJournalKind : qint32 {
    Worker = 0,
    Market = 1,
    Executor = 2,
    Order = 3,
    Reconciled = 4,
};

const EnumNames<EngineJournalKind>& enumNames(EngineJournalKind);

} // namespace vexlane
