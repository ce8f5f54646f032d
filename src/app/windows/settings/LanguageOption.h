#pragma once

#include <QList>
#include <QString>

#include "app/settings/AppEnums.h"

namespace vexlane {

/// One language of the language list: its value, its own name and its flag. Equal when all
/// three stored members are.
struct LanguageOption {
    AppLanguage value = AppLanguage::English;
    /// The language's own name ("Italiano"); never translated.
    QString title;
    /// The flag picture's name without extension ("it").
    QString flag;

    /// Address of the flag picture among the program's assets.
    QString flagPath() const;

    /// The four languages in list order: English, Português, Italiano, Español.
    static const QList<LanguageOption>& all();

    friend bool operator==(const LanguageOption&, const LanguageOption&) = default;
};

} // namespace vexlane
