/*
 * Builds the Sounds page from the settings record: a copy of the master switch and one row object
 * per entry of the sound table. Rows save their own changes; only the master switch is written
 * here.
 */
#include "app/windows/settings/SoundViewModel.h"

#include "app/services/AppSounds.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/settings/SoundItemViewModel.h"
#include "base/SetIfChanged.h"

namespace vexlane {

QList<ListRole<SoundRow>> SoundRow::listRoles()
{
    return {{"item", [](const SoundRow& r) { return QVariant::fromValue<QObject*>(r.item); }}};
}

SoundViewModel::SoundViewModel(ISettingManager& settings, ISoundService& sounds, QObject* parent)
    : QObject(parent), m_settings(&settings), m_enabled(settings.settings().sounds.enabled),
      m_items(std::make_unique<ObjectListModel<SoundRow>>())
{
    // Must be a reference: optionFor may add a missing option, which has to land in the record
    // itself.
    SoundSettings& switches = settings.settings().sounds;
    for (const SoundEvent& event : AppSounds::all()) {
        // The row is parented to this object, which frees it; the list holds only the pointer.
        m_items->append(SoundRow{new SoundItemViewModel(event, switches.optionFor(event.sound),
                                                        sounds, settings, this)});
    }
}

SoundViewModel::~SoundViewModel()
{
    // The list goes before the rows it points at.
    m_items.reset();
}

void SoundViewModel::setSoundsEnabled(bool enabled)
{
    if (!setIfChanged(m_enabled, enabled))
        return;
    m_settings->settings().sounds.enabled = enabled;
    m_settings->save();
    Q_EMIT soundsEnabledChanged();
}

} // namespace vexlane
