/*
 * Turns a view's measurements into a reading position, a text that fits counting as read.
 */
#include "app/views/TermsScroll.h"

#include <algorithm>

namespace vexlane {

std::optional<TermsScroll> TermsScroll::track(double viewport, double extent, double offset)
{
    // Negated so that NaN is refused too.
    if (!(viewport > 0))
        return std::nullopt;
    const double range = extent - viewport;
    if (range <= 1)
        return TermsScroll{.scrollable = false, .progress = 100, .reachedEnd = true};
    // Viewport 400, extent 1000, offset 599: range 600, progress about 99.8, end reached.
    return TermsScroll{.scrollable = true,
                       .progress = std::clamp(offset / range * 100, 0.0, 100.0),
                       .reachedEnd = offset >= range - 1};
}

} // namespace vexlane
