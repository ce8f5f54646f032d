/*
 * Looks up a kind's stake settings, storing defaults first if needed, and returns the map's own
 * entry.
 */
#include "app/settings/AppSettings.h"

namespace vexlane {

StockStakeSettings& AppSettings::stakesFor(StockType kind)
{
    if (StockStakeSettings* stored = stakes.find(kind))
        return *stored;
    stakes.insert(kind, StockStakeSettings::defaultsFor(kind));
    return *stakes.find(kind);
}

} // namespace vexlane
