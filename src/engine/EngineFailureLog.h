#pragma once

#include <exception>

#include <QStringView>

#include "base/Logger.h"

namespace vexlane {

/// Logs the failure held by `error` with the template and its values, at `level`.
template <typename... A>
void logFailure(const Logger& logger, LogLevel level, const std::exception_ptr& error,
                QStringView tmpl, const A&... values)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logger.log(level, e, tmpl, values...);
    } catch (...) {
        logger.log(level, tmpl, values...);
    }
}

} // namespace vexlane
