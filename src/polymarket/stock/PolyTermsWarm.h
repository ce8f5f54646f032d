#pragma once

#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"

namespace vexlane {

class PolyCaches;

/// Reads the fee terms of many markets at most 8 at a time, each market once. A
/// cancellation ends it after the reads under way have finished.
QCoro::Task<void> warmTermsBounded(PolyCaches& caches, QStringList conditionIds,
                                   CancellationToken cancel);

} // namespace vexlane
