/*
 * Turns app events into sounds. A play request passes two settings gates, the global switch and
 * then the sound's own, and goes on to emit, which checks no settings and so also plays a sound
 * that is switched off. Emit takes the parsed wave from a cache filled on demand and hands it to
 * the player with a scaled volume. Attached balance services feed the same path when a balance
 * change is a gain.
 */
#include "app/services/SoundService.h"

#include <algorithm>

#include <QFile>

#include "app/services/IBalanceService.h"
#include "app/settings/ISettingManager.h"
#include "base/Error.h"

namespace vexlane {

// A null player becomes a silent one, so m_player is never null. m_silent is computed from
// m_player and relies on being declared after it.
SoundService::SoundService(ISettingManager& settings, Logger logger,
                           std::unique_ptr<ISoundPlayer> player, QString mediaFolder,
                           QObject* parent)
    : ISoundService(parent), m_settings(settings), m_logger(std::move(logger)),
      m_player(player ? std::move(player) : std::make_unique<SilentSoundPlayer>()),
      m_silent(dynamic_cast<SilentSoundPlayer*>(m_player.get()) != nullptr),
      m_mediaFolder(std::move(mediaFolder))
{
}

SoundService::~SoundService() = default;

void SoundService::play(AppSound sound)
{
    SoundSettings& sounds = m_settings.settings().sounds;
    if (!sounds.enabled)
        return;
    const SoundOption& option = sounds.optionFor(sound);
    if (!option.enabled)
        return;
    emit(sound, option.volume);
}

void SoundService::emit(AppSound sound, qint32 volume)
{
    // Loading comes before the silence check, so an unreadable file is logged even when nothing
    // can be heard.
    const std::optional<WaveFile>& wave = load(sound);
    if (!wave || m_silent)
        return;
    // Clamped first, then divided as a double: 35 gives 0.35, 150 gives 1.0 and -5 gives 0.
    m_player->play(*wave, std::clamp(volume, 0, 100) / 100.0);
}

const std::optional<WaveFile>& SoundService::load(AppSound sound)
{
    if (const auto found = m_cache.find(sound); found != m_cache.end())
        return found->second;
    // The empty entry goes in before the file is read, so a failure leaves it behind and later
    // calls return it without a new try or warning. References into a std::map survive later
    // inserts, so the returned one stays valid.
    std::optional<WaveFile>& entry = m_cache[sound];
    QString file;
    try {
        file = AppSounds::of(sound).file;
        QFile asset(m_mediaFolder + file);
        if (!asset.open(QIODevice::ReadOnly))
            throw IOException(asset.errorString());
        entry = WaveFile::parse(asset);
        // A read error can surface only after parsing; the wave is then discarded so that a
        // truncated sound is not cached.
        if (asset.error() != QFileDevice::NoError) {
            entry.reset();
            throw IOException(asset.errorString());
        }
    } catch (const std::exception& e) {
        m_logger.warn(e, u"Failed to load sound {0}", file);
    }
    return entry;
}

void SoundService::attach(IBalanceService& balance)
{
    // Unique: attaching twice must not play each gain twice.
    connect(&balance, &IBalanceService::changed, this, &SoundService::onBalanceChanged,
            Qt::UniqueConnection);
}

void SoundService::detach(IBalanceService& balance)
{
    disconnect(&balance, &IBalanceService::changed, this, &SoundService::onBalanceChanged);
}

void SoundService::onBalanceChanged(const BalanceChange& change)
{
    // Without a previous balance there is nothing to compare with, so the first known balance
    // plays no sound.
    if (change.previous && change.gained())
        play(AppSound::FundsIn);
}

} // namespace vexlane
