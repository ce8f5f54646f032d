#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "engine/workers/EngineRunnerScope.h"

namespace vexlane {

/// Reading and writing of worker scopes.
class EngineWorkerScopes {
public:
    static QString serialize(const EngineRunnerScope& scope);
    /// The scope in a worker row's JSON text; nullopt when the text does not read as a
    /// scope (or is the literal null), never an error.
    static std::optional<EngineRunnerScope> deserialize(QStringView json);
};

} // namespace vexlane
