#pragma once

#include <map>
#include <memory>
#include <optional>

#include "app/services/AppSounds.h"
#include "app/services/ISoundPlayer.h"
#include "app/services/ISoundService.h"
#include "base/Logger.h"

namespace vexlane {

class ISettingManager;
struct BalanceChange;

/// Plays the trading sounds under the `sounds` settings, read at every play. Each file is
/// read once, on its first use; a file that cannot be read is logged once and stays silent.
class SoundService final : public ISoundService {
    Q_OBJECT

public:
    /// `settings` must outlive the service. Sounds are read from `mediaFolder` (a path
    /// ending in a slash) by their file names.
    SoundService(ISettingManager& settings, Logger logger, std::unique_ptr<ISoundPlayer> player,
                 QString mediaFolder = AppSounds::mediaFolder(), QObject* parent = nullptr);
    ~SoundService() override;

    void play(AppSound sound) override;
    void emit(AppSound sound, qint32 volume) override;
    void attach(IBalanceService& balance) override;
    void detach(IBalanceService& balance) override;

private:
    void onBalanceChanged(const BalanceChange& change);
    const std::optional<WaveFile>& load(AppSound sound);

    ISettingManager& m_settings;
    Logger m_logger;
    std::unique_ptr<ISoundPlayer> m_player;
    bool m_silent;
    QString m_mediaFolder;
    /// Every sound tried so far, with what it gave (none included); never emptied.
    std::map<AppSound, std::optional<WaveFile>> m_cache;
};

} // namespace vexlane
