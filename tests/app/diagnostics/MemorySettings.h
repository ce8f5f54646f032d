#pragma once

#include "app/settings/ISettingManager.h"

namespace vexlane::test {

/// A settings manager that keeps the record in memory and counts the saves.
class MemorySettings final : public ISettingManager {
public:
    AppSettings& settings() override { return record; }
    void save() override
    {
        ++saves;
        Q_EMIT changed();
    }

    AppSettings record;
    int saves = 0;
};

} // namespace vexlane::test
