/*
 * Carries an executor's typed setting to and from JSON text. Writing goes straight through
 * EngineJson; reading passes readSetting and a failure callback to restoreStoredSetting, which
 * works on m_setting.
 */
#pragma once

#include <optional>
#include <type_traits>

#include <QString>

#include "engine/EngineJson.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/executors/EngineExecutorSetting.h"
#include "engine/storage/StoredState.h"

namespace vexlane {

/// An executor with a typed setting, stored as JSON in its row. A new executor starts with
/// a fresh setting.
template <typename TSetting> class EngineExecutorOf : public EngineExecutor {
public:
    const TSetting& setting() const { return m_setting; }
    // Changes the value in memory only; nothing is saved here.
    void setSetting(TSetting setting) { m_setting = std::move(setting); }

    QString serializeSetting() const override { return EngineJson::write(m_setting); }

    void restoreSetting(const QString& text) override
    {
        // The failure callback turns the executor Failed with reason Exception and passes the
        // error text on.
        restoreStoredSetting(text, m_setting, &readSetting, [this](const QString& error) {
            setStatus(EngineExecutorStatus::Failed, EngineExecutorReason::Exception,
                      tag(u"RestoreSetting"), error);
        });
    }

protected:
    explicit EngineExecutorOf(EngineWorker& worker) : EngineExecutor(worker) {}

private:
    static std::optional<TSetting> readSetting(QStringView text)
    {
        // Stops the build for any other setting type, since the reader called below returns an
        // EngineExecutorSetting.
        static_assert(std::is_same_v<TSetting, EngineExecutorSetting>,
                      "an executor setting needs its reader in EngineJson");
        return EngineJson::readExecutorSetting(text);
    }

    TSetting m_setting;
};

} // namespace vexlane
