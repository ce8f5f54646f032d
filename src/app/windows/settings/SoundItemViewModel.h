#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/mvvm/RelayCommand.h"
#include "app/services/AppSounds.h"

namespace vexlane {

class ISettingManager;
class ISoundService;
struct SoundOption;

/// One row of the Sounds page: a trading sound's own switch, its volume and a trial play.
/// Each change is written to the sound's option in the settings and saved at once. UI
/// thread only.
class SoundItemViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SoundViewModel")
    /// The sound's title; fixed English text.
    Q_PROPERTY(QString title READ title CONSTANT)
    /// What the sound stands for; fixed English text.
    Q_PROPERTY(QString description READ description CONSTANT)
    /// The sound's file name.
    Q_PROPERTY(QString file READ file CONSTANT)
    /// The sound's own switch.
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    /// Percentage of full volume, 0 to 100.
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY volumeChanged)
    /// Plays the sound at `volume`, whatever the switches say; always enabled.
    Q_PROPERTY(vexlane::RelayCommand* previewCommand READ previewCommand CONSTANT)

public:
    /// A row starting from `option`, the sound's option in the settings record; changes go
    /// to the record's option of the sound. The services must outlive the row.
    SoundItemViewModel(const SoundEvent& event, const SoundOption& option, ISoundService& sounds,
                       ISettingManager& settings, QObject* parent = nullptr);

    using QObject::event;
    const SoundEvent& event() const { return m_event; }
    QString title() const { return m_event.title; }
    QString description() const { return m_event.description; }
    QString file() const { return m_event.file; }
    bool isEnabled() const { return m_enabled; }
    void setIsEnabled(bool enabled);
    int volume() const { return m_volume; }
    /// Keeps `volume` (clamped to 0..100) in the option and saves.
    void setVolume(int volume);
    RelayCommand* previewCommand();

Q_SIGNALS:
    void isEnabledChanged();
    void volumeChanged();

private:
    SoundEvent m_event;
    ISoundService* m_sounds;
    ISettingManager* m_settings;
    bool m_enabled;
    int m_volume;
    RelayCommand* m_preview = nullptr;
};

} // namespace vexlane
