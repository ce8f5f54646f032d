/*
 * Builds an exchange kind's starting stake settings; only Polymarket departs from the member
 * defaults.
 */
#include "app/settings/StockStakeSettings.h"

namespace vexlane {

StockStakeSettings StockStakeSettings::defaultsFor(StockType kind)
{
    StockStakeSettings settings;
    if (kind == StockType::Polymarket)
        settings.defaultStake = Decimal(5);
    return settings;
}

} // namespace vexlane
