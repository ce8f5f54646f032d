#pragma once

#include <optional>

namespace vexlane {

/// Where the user stands in the terms text: whether it scrolls at all, how far it has been
/// scrolled (0 to 100 %) and whether this position shows its end.
struct TermsScroll {
    bool scrollable = false;
    double progress = 0;
    bool reachedEnd = false;

    bool operator==(const TermsScroll&) const = default;

    /// The state of a text `extent` high in a view `viewport` high, scrolled down by
    /// `offset`; none while the view is not laid out (viewport 0 or less). A text that
    /// scrolls by 1 or less counts as fitting; the end counts as reached within 1 of it.
    static std::optional<TermsScroll> track(double viewport, double extent, double offset);
};

} // namespace vexlane
