#pragma once

#include <memory>
#include <optional>

#include "app/updates/IUpdateService.h"
#include "app/updates/UpdateFakes.h"
#include "base/async/OneShot.h"

namespace vexlane::test {

/// An update service whose check answers when the test says so (at once when `answer`
/// is set before the check starts).
class ScriptedUpdates final : public IUpdateService {
public:
    QCoro::Task<std::optional<UpdateInfo>> checkAsync(CancellationToken cancel) override
    {
        ++checks;
        if (answerNow)
            co_return *answerNow;
        const std::shared_ptr<OneShot<std::optional<UpdateInfo>>> waiting = pending;
        QCoro::Task<std::optional<UpdateInfo>> answer = waiting->wait(std::move(cancel));
        co_return co_await std::move(answer);
    }
    QCoro::Task<QString> downloadAsync(UpdateInfo, Progress, CancellationToken) override
    {
        throw InvalidOperationException(u"No downloads here."_qs);
        co_return QString();
    }
    IUpdatePlatform& platform() override { return installer; }

    void answer(std::optional<UpdateInfo> info) { pending->trySetResult(std::move(info)); }

    /// Set: the check answers this at once.
    std::optional<std::optional<UpdateInfo>> answerNow;
    std::shared_ptr<OneShot<std::optional<UpdateInfo>>> pending =
        std::make_shared<OneShot<std::optional<UpdateInfo>>>();
    int checks = 0;
    FakeUpdatePlatform installer;
};

inline UpdateInfo offer(const QString& version, bool supported = true)
{
    UpdateInfo info;
    info.version = version;
    info.supported = supported;
    info.url = u"https://updates.example/p.msix"_qs;
    return info;
}

} // namespace vexlane::test
