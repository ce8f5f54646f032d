/*
 * Joins two independent lookups into one result, so a sport whose id has no picture still gets its
 * line icon by name.
 */
#include "app/views/markets/BetfairSportIcon.h"

#include "app/views/markets/SportIcons.h"
#include "app/views/markets/betfair/BetfairLabels.h"

namespace vexlane {

BetfairSportIcon::Art BetfairSportIcon::resolve(const std::optional<QString>& id,
                                                const std::optional<QString>& name)
{
    return Art{BetfairLabels::art(id.value_or(QString()), name), SportIcons::resolve(name)};
}

} // namespace vexlane
