#pragma once

namespace vexlane {

/// What the Orders tab's header asks of the section it shows (positions, open orders,
/// history). Each section loads, shows and reports its own data; the header only hands on
/// its search toggle and its reload button. UI thread only.
class IOrdersSection {
public:
    virtual ~IOrdersSection();

    /// Shows or hides the section's search box; hiding it clears the search.
    virtual void setShowSearch(bool showSearch) = 0;
    /// Re-reads the section's part of the portfolio on the user's behalf.
    virtual void reload() = 0;
};

} // namespace vexlane
