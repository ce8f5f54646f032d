#pragma once

#include "app/AppDataFolder.h"
#include "app/diagnostics/LogSetup.h"
#include "base/Logger.h"

namespace vexlane::test {

/// A fresh data folder for a test that writes the log file; afterwards the log goes back to
/// the feed alone and the process's level is restored.
class LogFileFolder : public AppDataFolder {
protected:
    void TearDown() override
    {
        // Back to the feed alone, never a file in the deleted folder.
        AppPaths::setDataFolder(rootFolder() + QStringLiteral("/blocker/Vexlane.App"));
        writeBytes(rootFolder() + QStringLiteral("/blocker"), "not a folder");
        LogSetup::apply(false);
        LogManager::setMinimumLevel(m_previous);
        AppDataFolder::TearDown();
    }

private:
    LogLevel m_previous = LogManager::minimumLevel();
};

} // namespace vexlane::test
