#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/windows/settings/LanguageOption.h"

namespace vexlane {

class ISettingManager;
class Loc;

/// The General page of the settings window: the language of the user interface. Picking a
/// language stores it, saves the settings and switches every text of the program at once.
/// UI thread only.
class GeneralViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings window")
    /// The four languages as {title, flagPath} entries, in list order; never changes.
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    /// The position of the chosen language in `languages`.
    Q_PROPERTY(
        int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedLanguageChanged)

public:
    /// Selects the language of the `Language` setting (English when it names none of the
    /// four) without saving anything. Both must outlive the view model.
    GeneralViewModel(ISettingManager& settings, Loc& loc, QObject* parent = nullptr);

    QVariantList languages() const;
    const LanguageOption& selectedLanguage() const { return m_selected; }
    /// Keeps `option`; a new one is stored in the `Language` setting, saved, then made the
    /// language of the program. An equal option does nothing.
    void setSelectedLanguage(const LanguageOption& option);
    int selectedIndex() const;
    /// The option at `index` of `languages`; an index outside the list does nothing.
    void setSelectedIndex(int index);

Q_SIGNALS:
    void selectedLanguageChanged();

private:
    ISettingManager* m_settings;
    Loc* m_loc;
    LanguageOption m_selected;
    bool m_filling = false;
};

} // namespace vexlane
