/*
 * Supplies the names and the equality that the member tables rest on. A member's number is the
 * index of its text in one constant array, so the enum and the array must keep the same order. The
 * level names serve messages such as the one for a failed cast, and values are compared by the
 * alternative they hold first and by content second.
 */
#include "app/docks/layout/DockMembers.h"

#include <array>

namespace vexlane {

namespace {

// In the order of DockMember.
constexpr std::array<std::string_view, 105> kKeys{
    "Id", "Title", "Context", "Owner", "OriginalOwner", "Factory", "IsEmpty", "IsCollapsable",
    "Proportion", "Dock", "DockingState", "Column", "Row", "ColumnSpan", "RowSpan",
    "IsSharedSizeScope", "CollapsedProportion", "MinWidth", "MaxWidth", "MinHeight", "MaxHeight",
    "CanClose", "CanPin", "KeepPinnedDockableVisible", "PinnedDockDisplayModeOverride",
    "PinnedBounds", "CanFloat", "CanDrag", "CanDrop", "CanDockAsDocument",
    "DockCapabilityOverrides", "IsModified", "DockGroup", "AllowedDockOperations",
    "AllowedDropOperations", "ShowInSelector", "SelectorTitle",
    // dock
    "VisibleDockables", "ActiveDockable", "DefaultDockable", "FocusedDockable", "IsActive",
    "OpenedDockablesCount", "CanCloseLastDockable", "DockCapabilityPolicy", "CanGoBack",
    "CanGoForward", "GoBack", "GoForward", "Navigate", "Close", "EnableGlobalDocking",
    // root dock
    "IsFocusableRoot", "HiddenDockables", "LeftPinnedDockables", "RightPinnedDockables",
    "TopPinnedDockables", "BottomPinnedDockables", "PinnedDock", "PinnedDockDisplayMode", "Window",
    "Windows", "FloatingWindowHostMode", "RootDockCapabilityPolicy", "ShowWindows", "ExitWindows",
    "EnableAdaptiveGlobalDockTargets",
    // document dock
    "CanCreateDocument", "CreateDocument", "CascadeDocuments", "TileDocumentsHorizontal",
    "TileDocumentsVertical", "RestoreDocuments", "DocumentFactory", "EnableWindowDrag",
    "LayoutMode", "TabsLayout", "CloseButtonShowMode", "EmptyContent",
    // tool dock, proportional dock, splitter
    "Alignment", "IsExpanded", "AutoHide", "GripMode", "Orientation", "CanResize", "ResizePreview",
    // documents and tools
    "MdiBounds", "MdiState", "MdiZIndex", "IsOpen", "IsSelected",
    // dock window
    "X", "Y", "Width", "Height", "WindowState", "Topmost", "OwnerMode", "ParentWindow", "IsModal",
    "ShowInTaskbar", "Layout", "Host",
    // panels
    "Table", "Model"};

// Model is the last enumerator, number 104, so the array must have 105 places. This checks the
// length and not the order: a new member has to go in at the same position in both lists.
static_assert(kKeys.size() == size_t(DockMember::Model) + 1);

} // namespace

// A direct lookup: Proportion is number 8 and kKeys[8] is "Proportion".
std::string_view dockMemberKey(DockMember member) noexcept
{
    return kKeys[size_t(member)];
}

// The unnamed parameter merely selects this overload among the enumNames functions; its value is
// not used.
const EnumNames<DockLevel>& enumNames(DockLevel)
{
    static const EnumNames<DockLevel> names{
        {DockLevel::DockableBase, u"DockableBase"},
        {DockLevel::DockBase, u"DockBase"},
        {DockLevel::DocumentDock, u"DocumentDock"},
        {DockLevel::ProportionalDock, u"ProportionalDock"},
        {DockLevel::RootDock, u"RootDock"},
        {DockLevel::ToolDock, u"ToolDock"},
        {DockLevel::ProportionalDockSplitter, u"ProportionalDockSplitter"},
        {DockLevel::DockWindow, u"DockWindow"},
        {DockLevel::Document, u"Document"},
        {DockLevel::Tool, u"Tool"},
        {DockLevel::ChartPanel, u"ChartPanel"},
        {DockLevel::TablePanel, u"TablePanel"},
    };
    return names;
}

bool sameDockValue(const DockValue& a, const DockValue& b)
{
    // Values of different alternatives are unequal, so qint32 0 differs from an empty optional.
    // This test also guarantees that the `std::get` below cannot throw.
    if (a.index() != b.index())
        return false;
    // Visits the left value, whose type then picks the comparison for both.
    return std::visit(
        [&b](const auto& left) {
            using T = std::decay_t<decltype(left)>;
            const T& right = std::get<T>(b);
            if constexpr (std::is_same_v<T, double>)
                return sameDouble(left, right);
            else if constexpr (std::is_same_v<T, DockDocumentFactory>)
                return !left && !right;
            else
                return left == right;
        },
        a);
}

} // namespace vexlane
