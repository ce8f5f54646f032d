#pragma once

#include <optional>

#include <QString>

#include "app/views/markets/BetDexSportIcon.h"

namespace vexlane {

/// The artwork of a Betfair sport: the picture shipped for its event type id when there is
/// one, else the picture its name suggests; the line icon always by name. Ids other than
/// decimal digits never form a picture address. Any thread.
class BetfairSportIcon {
public:
    using Art = BetDexSportIcon::Art;

    /// The picture and icon of the event type `id` named `name`; either may be missing.
    static Art resolve(const std::optional<QString>& id, const std::optional<QString>& name);
};

} // namespace vexlane
