/*
 * Backs one sound's row: the constructor copies the option's switch and volume, and each setter
 * updates that copy, writes the value to the settings record, saves and then signals. The option
 * is looked up by sound on each change, so the row keeps no reference into the record.
 */
#include "app/windows/settings/SoundItemViewModel.h"

#include <algorithm>

#include "app/services/ISoundService.h"
#include "app/settings/ISettingManager.h"
#include "app/settings/SoundOption.h"
#include "base/SetIfChanged.h"

namespace vexlane {

SoundItemViewModel::SoundItemViewModel(const SoundEvent& event, const SoundOption& option,
                                       ISoundService& sounds, ISettingManager& settings,
                                       QObject* parent)
    : QObject(parent), m_event(event), m_sounds(&sounds), m_settings(&settings),
      m_enabled(option.enabled), m_volume(option.volume)
{
}

void SoundItemViewModel::setIsEnabled(bool enabled)
{
    if (!setIfChanged(m_enabled, enabled))
        return;
    m_settings->settings().sounds.optionFor(m_event.sound).enabled = enabled;
    m_settings->save();
    Q_EMIT isEnabledChanged();
}

void SoundItemViewModel::setVolume(int volume)
{
    // Clamped before the comparison, so 150 on a row already at 100 neither saves nor signals.
    volume = std::clamp(volume, 0, 100);
    if (!setIfChanged(m_volume, volume))
        return;
    m_settings->settings().sounds.optionFor(m_event.sound).volume = volume;
    m_settings->save();
    Q_EMIT volumeChanged();
}

RelayCommand* SoundItemViewModel::previewCommand()
{
    if (!m_preview) {
        m_preview = new RelayCommand([this] { m_sounds->emit(m_event.sound, m_volume); }, {}, this);
    }
    return m_preview;
}

} // namespace vexlane
