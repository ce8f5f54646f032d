#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include <QString>
#include <QStringView>

#include "engine/EngineJson.h"
#include "engine/storage/StoredState.h"
#include "engine/workers/EngineWorker.h"
#include "engine/workers/EngineWorkerSetting.h"

namespace vexlane {

/// A worker over a typed task, scope and setting. The setting carries the worker's phase;
/// a new worker starts with a fresh setting (phase Pending).
template <typename TTask, typename TScope, typename TSetting>
class EngineWorkerOf : public EngineWorker {
public:
    /// The owning task; null once it is gone.
    TTask* typedTask() const { return static_cast<TTask*>(task()); }
    const TScope& scope() const { return m_scope; }
    const EngineWorkerScope& baseScope() const override { return m_scope; }
    const TSetting& setting() const { return m_setting; }

    EngineWorkerPhase phase() const { return m_setting.phase; }
    /// Moves to `phase`: logged, kept in the setting and saved; nothing when unchanged.
    void setPhase(EngineWorkerPhase phase, const QString& tag)
    {
        const EngineWorkerPhase from = m_setting.phase;
        if (phase == from)
            return;
        logger().info(u"{Tag}[Phase] {From} -> {To}", tag, from, phase);
        m_setting.phase = phase;
        saveState();
    }

    QString serializeScope() const override { return EngineJson::write(m_scope); }
    QString serializeSetting() const override { return EngineJson::write(m_setting); }

    void restoreSetting(const QString& text) override
    {
        restoreStoredSetting(text, m_setting, &readSetting, [this](const QString& error) {
            setStatus(EngineWorkerStatus::Failed, EngineWorkerReason::SerializeError,
                      tag(u"RestoreSetting"), error);
        });
    }

protected:
    EngineWorkerOf(TTask& task, TScope scope, EngineWorkerContext context)
        : EngineWorker(task, scope, runnerIdOf(scope), std::move(context)),
          m_scope(std::move(scope))
    {
    }

private:
    static QString runnerIdOf(const TScope& scope)
    {
        if constexpr (requires { scope.runnerId; })
            return scope.runnerId;
        else
            return QString();
    }
    static std::optional<TSetting> readSetting(QStringView text)
    {
        static_assert(std::is_same_v<TSetting, LimitWorkerSetting>,
                      "a worker setting needs its reader in EngineJson");
        return EngineJson::readLimitWorkerSetting(text);
    }

    TScope m_scope;
    TSetting m_setting;
};

} // namespace vexlane
