#include "app/views/markets/BetDexSportIcon.h"

#include "app/views/markets/SportIcons.h"

namespace vexlane {

using namespace Qt::StringLiterals;

BetDexSportIcon::Art BetDexSportIcon::resolve(const QString& code,
                                              const std::optional<QString>& name)
{
    // The venue's football is the artwork's soccer (American football has its own code).
    const std::optional<QString> used = code == u"FOOTBALL"_s ? std::optional(u"Soccer"_s) : name;
    return Art{SportIcons::picture(used), SportIcons::resolve(used)};
}

} // namespace vexlane
