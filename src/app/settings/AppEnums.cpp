/*
 * Maps the theme, language and sound enumerators to their names, one table per enum. The
 * argument's value is ignored; its type picks the overload, so generic code can ask for the names
 * of any of these enums. Each table is built on the first call and shared afterwards.
 */
#include "app/settings/AppEnums.h"

namespace vexlane {

const EnumNames<AppTheme>& enumNames(AppTheme)
{
    static const EnumNames<AppTheme> names{
        {AppTheme::Light, u"Light"},
        {AppTheme::Dark, u"Dark"},
    };
    return names;
}

const EnumNames<AppLanguage>& enumNames(AppLanguage)
{
    static const EnumNames<AppLanguage> names{
        {AppLanguage::English, u"English"},
        {AppLanguage::PortugueseBrazil, u"PortugueseBrazil"},
        {AppLanguage::Italian, u"Italian"},
        {AppLanguage::Spanish, u"Spanish"},
    };
    return names;
}

const EnumNames<AppSound>& enumNames(AppSound)
{
    // A new AppSound member needs a row here too, as nothing ties the table to the enum.
    static const EnumNames<AppSound> names{
        {AppSound::FundsIn, u"FundsIn"},
        {AppSound::OrderPlaced, u"OrderPlaced"},
        {AppSound::OrderMatched, u"OrderMatched"},
        {AppSound::OrderCancelled, u"OrderCancelled"},
        {AppSound::OrderFailed, u"OrderFailed"},
        {AppSound::Disconnected, u"Disconnected"},
    };
    return names;
}

} // namespace vexlane
