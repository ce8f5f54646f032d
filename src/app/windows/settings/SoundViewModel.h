#pragma once

#include <memory>

#include <QAbstractItemModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app/mvvm/ObjectListModel.h"

namespace vexlane {

class ISettingManager;
class ISoundService;
class SoundItemViewModel;

/// A row of the Sounds page's list: its view model, owned by the SoundViewModel.
struct SoundRow {
    SoundItemViewModel* item = nullptr;
    static QList<ListRole<SoundRow>> listRoles();
};

/// The Sounds page of the settings window: the master switch and one row per trading sound
/// in the sound table's order. Each change is saved at once. UI thread only.
class SoundViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings window")
    /// The master switch of every sound below.
    Q_PROPERTY(
        bool soundsEnabled READ soundsEnabled WRITE setSoundsEnabled NOTIFY soundsEnabledChanged)
    /// One row per sound; the role `item` gives its SoundItemViewModel.
    Q_PROPERTY(QAbstractItemModel* items READ items CONSTANT)

public:
    /// Reads the master switch and fills one row per sound; a sound without a stored option
    /// gets the default one in the settings record, unsaved. Both must outlive the view
    /// model.
    SoundViewModel(ISettingManager& settings, ISoundService& sounds, QObject* parent = nullptr);
    ~SoundViewModel() override;

    bool soundsEnabled() const { return m_enabled; }
    void setSoundsEnabled(bool enabled);
    QAbstractItemModel* items() const { return m_items.get(); }
    /// The row of position `index`.
    SoundItemViewModel* item(int index) const { return m_items->at(index).item; }
    int itemCount() const { return m_items->count(); }

Q_SIGNALS:
    void soundsEnabledChanged();

private:
    ISettingManager* m_settings;
    bool m_enabled;
    std::unique_ptr<ObjectListModel<SoundRow>> m_items;
};

} // namespace vexlane
