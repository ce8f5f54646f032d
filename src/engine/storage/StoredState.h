#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <QString>
#include <QStringView>

#include "base/Error.h"
#include "base/Logger.h"
#include "engine/EngineFailureLog.h"
#include "engine/storage/IEngineStore.h"

namespace vexlane {

/// Writes a row through `write`, which hands it and the given failure handler to one of the
/// store's background writes (`store.saveWorker(row, std::move(onFailure))`). A failure,
/// thrown at once or reported later, is logged at error level with `message` and `values`;
/// nothing reaches the caller. `message` is a literal: the later report reads it.
template <typename Write, typename... A>
void saveStoredState(const Logger& logger, Write write, QStringView message, const A&... values)
{
    try {
        write(StoreFailureHandler([logger, message, values...](std::exception_ptr e) {
            logFailure(logger, LogLevel::Error, e, message, values...);
        }));
    } catch (const std::exception& e) {
        logger.error(e, message, values...);
    }
}

/// Takes the setting stored as `text` into `setting` through `read` (text -> optional
/// setting). An empty text, or one that reads as nothing, keeps the setting as it is; a
/// text that does not read calls `failed` with the reason, then throws on.
template <typename TSetting, typename Read, typename Failed>
void restoreStoredSetting(const QString& text, TSetting& setting, Read read, Failed failed)
{
    if (text.trimmed().isEmpty())
        return;
    try {
        std::optional<TSetting> stored = read(QStringView(text));
        if (stored)
            setting = std::move(*stored);
    } catch (const std::exception& e) {
        failed(exceptionMessage(e));
        throw;
    }
}

} // namespace vexlane
