/*
 * Carries a language choice from the page into the settings record, the saved settings and the
 * running program. The constructor and setSelectedIndex both end in setSelectedLanguage, which
 * drops an option equal to the selected one. While m_filling is set, that setter touches neither
 * the settings nor Loc, so opening the page does not write back what it has just read.
 */
#include "app/windows/settings/GeneralViewModel.h"

#include <algorithm>

#include <QVariantMap>

#include "app/localization/Loc.h"
#include "app/settings/ISettingManager.h"
#include "base/SetIfChanged.h"

namespace vexlane {

using namespace Qt::StringLiterals;

GeneralViewModel::GeneralViewModel(ISettingManager& settings, Loc& loc, QObject* parent)
    : QObject(parent), m_settings(&settings), m_loc(&loc)
{
    m_filling = true;
    const QList<LanguageOption>& all = LanguageOption::all();
    const AppLanguage stored = settings.settings().language;
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const LanguageOption& o) { return o.value == stored; });
    // m_selected starts with an empty title and flag, so even English differs from it and is taken
    // over here. Without this step selectedIndex would find no match and give -1.
    setSelectedLanguage(found != all.end() ? *found : all.front());
    m_filling = false;
}

QVariantList GeneralViewModel::languages() const
{
    QVariantList list;
    for (const LanguageOption& option : LanguageOption::all())
        list.append(QVariantMap{{u"title"_s, option.title}, {u"flagPath"_s, option.flagPath()}});
    return list;
}

void GeneralViewModel::setSelectedLanguage(const LanguageOption& option)
{
    if (!setIfChanged(m_selected, option))
        return;
    if (!m_filling) {
        m_settings->settings().language = option.value;
        m_settings->save();
        m_loc->setLanguage(option.value);
    }
    Q_EMIT selectedLanguageChanged();
}

int GeneralViewModel::selectedIndex() const
{
    return int(LanguageOption::all().indexOf(m_selected));
}

void GeneralViewModel::setSelectedIndex(int index)
{
    const QList<LanguageOption>& all = LanguageOption::all();
    if (index < 0 || index >= all.size())
        return;
    setSelectedLanguage(all[index]);
}

} // namespace vexlane
