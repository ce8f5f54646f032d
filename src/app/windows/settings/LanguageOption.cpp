/*
 * Holds the one table of languages, whose order gives the list positions and whose first entry is
 * the fallback for an unlisted setting, and builds flag addresses from its short names.
 */
#include "app/windows/settings/LanguageOption.h"

namespace vexlane {

using namespace Qt::StringLiterals;

QString LanguageOption::flagPath() const
{
    return u"qrc:/Vexlane/App/assets/flags/"_s + flag + u".svg"_s;
}

const QList<LanguageOption>& LanguageOption::all()
{
    static const QList<LanguageOption> options{
        {AppLanguage::English, u"English"_s, u"gb"_s},
        {AppLanguage::PortugueseBrazil, u"Português"_s, u"br"_s},
        {AppLanguage::Italian, u"Italiano"_s, u"it"_s},
        {AppLanguage::Spanish, u"Español"_s, u"es"_s},
    };
    return options;
}

} // namespace vexlane
