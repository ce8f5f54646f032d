#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "base/json/JsonOptions.h"
#include "engine/executors/EngineExecutorSetting.h"
#include "engine/tasks/EngineTaskSetting.h"
#include "engine/workers/EngineRunnerScope.h"
#include "engine/workers/EngineWorkerSetting.h"

namespace vexlane {

/// The JSON texts the engine keeps in its store: task settings, worker settings, executor
/// settings and worker scopes. This is the only place that spells their member names.
///
/// Written compact, members in a fixed order (a class's own members before its base's),
/// names in PascalCase, texts with the conservative escaping (non-ASCII and HTML-sensitive
/// characters as \u escapes), decimals with their scale, enums as numbers.
/// Read strictly: member names match exactly (others are skipped), decimals and enums only
/// from JSON numbers, null only for texts. Every failure is a JsonException.
class EngineJson {
public:
    /// The context's options (component "Engine" in error texts).
    static const JsonOptions& options();

    static QString write(const LimitTaskSetting& setting);
    static QString write(const LimitWorkerSetting& setting);
    static QString write(const EngineExecutorSetting& setting);
    static QString write(const EngineRunnerScope& scope);

    /// The literal null gives nullopt; any other text must be one object.
    static std::optional<LimitTaskSetting> readLimitTaskSetting(QStringView json);
    static std::optional<LimitWorkerSetting> readLimitWorkerSetting(QStringView json);
    static std::optional<EngineExecutorSetting> readExecutorSetting(QStringView json);
    static std::optional<EngineRunnerScope> readRunnerScope(QStringView json);
};

} // namespace vexlane
