/*
 * Converts worker scopes to and from JSON text through EngineJson.
 */
#include "engine/workers/EngineWorkerScopes.h"

#include "base/Error.h"
#include "engine/EngineJson.h"

namespace vexlane {

QString EngineWorkerScopes::serialize(const EngineRunnerScope& scope)
{
    return EngineJson::write(scope);
}

std::optional<EngineRunnerScope> EngineWorkerScopes::deserialize(QStringView json)
{
    // Only JsonException becomes nullopt, so callers cannot tell malformed text from a literal
    // null.
    try {
        return EngineJson::readRunnerScope(json);
    } catch (const JsonException&) {
        return std::nullopt;
    }
}

} // namespace vexlane
