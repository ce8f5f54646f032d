// The member table of each program layout class, and the accessors behind its rows.
#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockMembers.h"
#include "app/docks/layout/DocksDockWindow.h"
#include "app/docks/layout/DocksDocumentDock.h"
#include "app/docks/layout/DocksProportionalDock.h"
#include "app/docks/layout/DocksRootDock.h"
#include "app/docks/layout/DocksSplitter.h"
#include "app/docks/layout/DocksToolDock.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"

namespace vexlane {

namespace {

using M = DockMember;
using K = DockValueKind;
using G = DockGetterKind;
using S = DockSetterKind;
using L = DockLevel;
// These two shorten the rows below: `row` assumes kStored unless a row says otherwise, while
// `readOnly` fixes kRemoved.
constexpr DockStorage kStored = DockStorage::Stored;
constexpr DockStorage kRemoved = DockStorage::Removed;

// The class and value type of a getter or setter.
template <typename F> struct Accessor;
// The primary template has no body, so an accessor of any other shape, such as a non-const getter
// or a noexcept function, fails to compile instead of matching loosely. The address of an
// inherited member has the type of the base that declares it, so Class is the declaring class even
// when a row names a derived one.
template <typename C, typename R> struct Accessor<R (C::*)() const> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
// Stripping const and references makes a setter taking `const T&` and a getter returning `T` agree
// on one Value, which is the type looked up in DockValue.
template <typename C, typename A> struct Accessor<void (C::*)(A)> {
    using Class = C;
    using Value = std::remove_cvref_t<A>;
};

// Separates an optional enumeration from other optionals. `std::optional<bool>` and
// `std::optional<DockRect>` stay false here and travel unchanged, since DockValue has alternatives
// of exactly those types.
template <typename T> struct OptionalEnum : std::false_type {
};
template <typename E>
requires std::is_enum_v<E>
struct OptionalEnum<std::optional<E>> : std::true_type {
    using Enum = E;
};

// Enumerations travel as their numbers.
template <typename T> DockValue toValue(const T& value)
{
    // The alternative is named outright in each branch. DockValue holds bool, qint32, double and
    // many pointer types, and leaving the choice to implicit conversion could pick a neighbour or
    // be ambiguous.
    if constexpr (std::is_enum_v<T>) {
        return DockValue(std::in_place_type<qint32>, static_cast<qint32>(value));
    } else if constexpr (OptionalEnum<T>::value) {
        // An unset optional stays an empty `std::optional<qint32>`, so it remains distinct from an
        // enumerator whose number is 0.
        std::optional<qint32> number;
        if (value)
            number = static_cast<qint32>(*value);
        return DockValue(std::in_place_type<std::optional<qint32>>, number);
    } else {
        return DockValue(std::in_place_type<T>, value);
    }
}

// The reverse of toValue. `std::get` makes no conversion: a value holding another alternative, for
// instance a double offered to a qint32 member, throws `std::bad_variant_access`.
template <typename T> T fromValue(const DockValue& value)
{
    // The number is cast as it stands, so the caller has to supply one that belongs to the
    // member's enumeration.
    if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(std::get<qint32>(value));
    } else if constexpr (OptionalEnum<T>::value) {
        // Binding a reference to the held optional avoids a copy. An empty one becomes an empty T,
        // and a number becomes an engaged T with the matching enumerator.
        const std::optional<qint32>& number = std::get<std::optional<qint32>>(value);
        return number ? T(static_cast<typename OptionalEnum<T>::Enum>(*number)) : T();
    } else {
        return std::get<T>(value);
    }
}

// The accessors accept only objects of the member's declaring class or a class under it.
template <typename C> C& checked(const ReactiveBase& object)
{
    // The pointer form of dynamic_cast yields null on a mismatch, which leaves room for the
    // model's own exception instead of `std::bad_cast`. The const_cast lets one helper serve both
    // directions: `read` then calls a const getter, and `write` was given a non-const object to
    // begin with.
    if (auto* self = dynamic_cast<const C*>(&object))
        return const_cast<C&>(*self);
    // The first name is that of the object's actual class, the second that of the level declaring
    // the member, so a caller can see which row was used on which object.
    throw InvalidCastException(
        QStringLiteral("Unable to cast object of type '%1' to type '%2'.")
            .arg(QString::fromLatin1(object.typeName()), enumNames(C::kLevel).toString(C::kLevel)));
}

// The getter is a template argument, so each instantiation is an ordinary function with the
// signature of DockMemberInfo::get and carries no state. The object is checked, the getter called,
// and its result wrapped by toValue.
template <auto Get> DockValue read(const ReactiveBase& object)
{
    using A = Accessor<decltype(Get)>;
    return toValue<typename A::Value>((checked<typename A::Class>(object).*Get)());
}

// The object is checked before the value is unpacked, because the called expression is evaluated
// before its arguments. With both a wrong object and a wrong alternative, InvalidCastException is
// therefore the one thrown, and the setter does not run.
template <auto Set> void write(ReactiveBase& object, const DockValue& value)
{
    using A = Accessor<decltype(Set)>;
    (checked<typename A::Class>(object).*Set)(fromValue<typename A::Value>(value));
}

// Builds a row for a member with both accessors. The level comes from the getter's class, but the
// kind and the getter, setter and storage marks are given by hand. The kind has to match the
// accessor's type as DockValueKind lists it, because callers choose the alternative of DockValue
// by it.
template <auto Get, auto Set>
DockMemberInfo row(M member, K kind, S setter = S::NotifyingSet, DockStorage storage = kStored,
                   G getter = G::FieldRead)
{
    using A = Accessor<decltype(Get)>;
    // One level is recorded for both directions, so a getter and a setter declared by different
    // classes are refused at compile time.
    static_assert(std::is_same_v<typename A::Class, typename Accessor<decltype(Set)>::Class>);
    return {member, kind, A::Class::kLevel, getter, setter, storage, &read<Get>, &write<Set>};
}

// For members without a setter. Such a row is kRemoved and has a null `set`, so code walking a
// table must test the pointer before calling it.
template <auto Get> DockMemberInfo readOnly(M member, K kind, G getter)
{
    using A = Accessor<decltype(Get)>;
    return {member, kind, A::Class::kLevel, getter, S::None, kRemoved, &read<Get>, nullptr};
}

// A member that is never stored (the panels' live table and model): listed, without
// accessors, and so with no getter or setter kind that a caller could trust.
DockMemberInfo inert(M member, K kind, L level, DockStorage storage)
{
    // The level is an argument here because there is no accessor type to deduce it from.
    return {member, kind, level, G::None, S::None, storage, nullptr, nullptr};
}

using Table = std::vector<DockMemberInfo>;

// Adds the 37 members that every class except DocksDockWindow shares. Callers append this block
// last, which keeps the most derived level first in the table.
void addDockableBlock(Table& t)
{
    using D = DockableBase;
    t.push_back(row<&D::id, &D::setId>(M::Id, K::Text));
    t.push_back(row<&D::title, &D::setTitle>(M::Title, K::Text));
    // The context is a runtime object and stays out of the layout file, as do the original owner
    // and the factory below; the owner itself is stored.
    t.push_back(row<&D::context, &D::setContext>(M::Context, K::Object, S::NotifyingSet, kRemoved));
    t.push_back(row<&D::owner, &D::setOwner>(M::Owner, K::Dockable));
    t.push_back(row<&D::originalOwner, &D::setOriginalOwner>(M::OriginalOwner, K::Dockable,
                                                             S::NotifyingSet, kRemoved));
    t.push_back(
        row<&D::factory, &D::setFactory>(M::Factory, K::Factory, S::NotifyingSet, kRemoved));
    t.push_back(row<&D::isEmpty, &D::setIsEmpty>(M::IsEmpty, K::Flag));
    t.push_back(row<&D::isCollapsable, &D::setIsCollapsable>(M::IsCollapsable, K::Flag));
    t.push_back(row<&D::proportion, &D::setProportion>(M::Proportion, K::Number));
    t.push_back(row<&D::dock, &D::setDock>(M::Dock, K::Enumeration));
    // Marked KitSetter because setting it runs the model's own setter with its factory hook, which
    // goes beyond the compare and notify of the neighbouring rows.
    t.push_back(
        row<&D::dockingState, &D::setDockingState>(M::DockingState, K::Enumeration, S::KitSetter));
    t.push_back(row<&D::column, &D::setColumn>(M::Column, K::Integer));
    t.push_back(row<&D::row, &D::setRow>(M::Row, K::Integer));
    t.push_back(row<&D::columnSpan, &D::setColumnSpan>(M::ColumnSpan, K::Integer));
    t.push_back(row<&D::rowSpan, &D::setRowSpan>(M::RowSpan, K::Integer));
    t.push_back(
        row<&D::isSharedSizeScope, &D::setIsSharedSizeScope>(M::IsSharedSizeScope, K::Flag));
    t.push_back(row<&D::collapsedProportion, &D::setCollapsedProportion>(M::CollapsedProportion,
                                                                         K::Number));
    t.push_back(row<&D::minWidth, &D::setMinWidth>(M::MinWidth, K::Number));
    t.push_back(row<&D::maxWidth, &D::setMaxWidth>(M::MaxWidth, K::Number));
    t.push_back(row<&D::minHeight, &D::setMinHeight>(M::MinHeight, K::Number));
    t.push_back(row<&D::maxHeight, &D::setMaxHeight>(M::MaxHeight, K::Number));
    t.push_back(row<&D::canClose, &D::setCanClose>(M::CanClose, K::Flag));
    t.push_back(row<&D::canPin, &D::setCanPin>(M::CanPin, K::Flag));
    t.push_back(row<&D::keepPinnedDockableVisible, &D::setKeepPinnedDockableVisible>(
        M::KeepPinnedDockableVisible, K::Flag));
    // Travels as `std::optional<qint32>`, so "no override" survives as an empty value and is not
    // mistaken for the first display mode.
    t.push_back(row<&D::pinnedDockDisplayModeOverride, &D::setPinnedDockDisplayModeOverride>(
        M::PinnedDockDisplayModeOverride, K::OptionalEnumeration));
    // The one row in these tables with a KitGetter: the bounds are put together from tracking
    // numbers when read, and setting them goes through the kit's setter.
    t.push_back(row<&D::pinnedBounds, &D::setPinnedBounds>(M::PinnedBounds, K::OptionalRect,
                                                           S::KitSetter, kStored, G::KitGetter));
    t.push_back(row<&D::canFloat, &D::setCanFloat>(M::CanFloat, K::Flag));
    t.push_back(row<&D::canDrag, &D::setCanDrag>(M::CanDrag, K::Flag));
    t.push_back(row<&D::canDrop, &D::setCanDrop>(M::CanDrop, K::Flag));
    t.push_back(
        row<&D::canDockAsDocument, &D::setCanDockAsDocument>(M::CanDockAsDocument, K::Flag));
    t.push_back(row<&D::dockCapabilityOverrides, &D::setDockCapabilityOverrides>(
        M::DockCapabilityOverrides, K::Overrides));
    t.push_back(row<&D::isModified, &D::setIsModified>(M::IsModified, K::Flag));
    t.push_back(row<&D::dockGroup, &D::setDockGroup>(M::DockGroup, K::Text));
    t.push_back(row<&D::allowedDockOperations, &D::setAllowedDockOperations>(
        M::AllowedDockOperations, K::Enumeration));
    t.push_back(row<&D::allowedDropOperations, &D::setAllowedDropOperations>(
        M::AllowedDropOperations, K::Enumeration));
    t.push_back(row<&D::showInSelector, &D::setShowInSelector>(M::ShowInSelector, K::Flag));
    t.push_back(row<&D::selectorTitle, &D::setSelectorTitle>(M::SelectorTitle, K::Text));
}

// The 15 members shared by the four dock classes. The splitter, the window and the panels do not
// take this block.
void addDockBlock(Table& t)
{
    using D = DockBase;
    t.push_back(
        row<&D::visibleDockables, &D::setVisibleDockables>(M::VisibleDockables, K::DockableList));
    // Setting the active or the focused dockable runs the kit's setter with its hook, while the
    // default dockable between them is a plain notifying set. Code that restores a layout through
    // these rows triggers those hooks.
    t.push_back(row<&D::activeDockable, &D::setActiveDockable>(M::ActiveDockable, K::Dockable,
                                                               S::KitSetter));
    t.push_back(row<&D::defaultDockable, &D::setDefaultDockable>(M::DefaultDockable, K::Dockable));
    t.push_back(row<&D::focusedDockable, &D::setFocusedDockable>(M::FocusedDockable, K::Dockable,
                                                                 S::KitSetter));
    t.push_back(row<&D::isActive, &D::setIsActive>(M::IsActive, K::Flag));
    t.push_back(row<&D::openedDockablesCount, &D::setOpenedDockablesCount>(M::OpenedDockablesCount,
                                                                           K::Integer));
    t.push_back(row<&D::canCloseLastDockable, &D::setCanCloseLastDockable>(M::CanCloseLastDockable,
                                                                           K::Flag));
    t.push_back(row<&D::dockCapabilityPolicy, &D::setDockCapabilityPolicy>(M::DockCapabilityPolicy,
                                                                           K::Policy));
    // These two are worked out on each read, and the commands after them are fields. All six are
    // read-only, so none reaches the layout file.
    t.push_back(readOnly<&D::canGoBack>(M::CanGoBack, K::Flag, G::Computed));
    t.push_back(readOnly<&D::canGoForward>(M::CanGoForward, K::Flag, G::Computed));
    t.push_back(readOnly<&D::goBack>(M::GoBack, K::Command, G::FieldRead));
    t.push_back(readOnly<&D::goForward>(M::GoForward, K::Command, G::FieldRead));
    t.push_back(readOnly<&D::navigate>(M::Navigate, K::Command, G::FieldRead));
    t.push_back(readOnly<&D::close>(M::Close, K::Command, G::FieldRead));
    t.push_back(
        row<&D::enableGlobalDocking, &D::setEnableGlobalDocking>(M::EnableGlobalDocking, K::Flag));
}

// Adds what the root dock has beyond a dock: the hidden and pinned lists, the windows and the
// commands that show or close them.
void addRootBlock(Table& t)
{
    using D = RootDock;
    t.push_back(row<&D::isFocusableRoot, &D::setIsFocusableRoot>(M::IsFocusableRoot, K::Flag));
    t.push_back(
        row<&D::hiddenDockables, &D::setHiddenDockables>(M::HiddenDockables, K::DockableList));
    t.push_back(row<&D::leftPinnedDockables, &D::setLeftPinnedDockables>(M::LeftPinnedDockables,
                                                                         K::DockableList));
    t.push_back(row<&D::rightPinnedDockables, &D::setRightPinnedDockables>(M::RightPinnedDockables,
                                                                           K::DockableList));
    t.push_back(row<&D::topPinnedDockables, &D::setTopPinnedDockables>(M::TopPinnedDockables,
                                                                       K::DockableList));
    t.push_back(row<&D::bottomPinnedDockables, &D::setBottomPinnedDockables>(
        M::BottomPinnedDockables, K::DockableList));
    // The kind is ToolDock, not Dockable, so the value sits in the `ToolDock*` alternative. Asking
    // the same DockValue for a `DockableBase*` would throw.
    t.push_back(row<&D::pinnedDock, &D::setPinnedDock>(M::PinnedDock, K::ToolDock));
    t.push_back(row<&D::pinnedDockDisplayMode, &D::setPinnedDockDisplayMode>(
        M::PinnedDockDisplayMode, K::Enumeration));
    t.push_back(row<&D::window, &D::setWindow>(M::Window, K::Window));
    t.push_back(row<&D::windows, &D::setWindows>(M::Windows, K::WindowList));
    t.push_back(row<&D::floatingWindowHostMode, &D::setFloatingWindowHostMode>(
        M::FloatingWindowHostMode, K::Enumeration));
    t.push_back(row<&D::rootDockCapabilityPolicy, &D::setRootDockCapabilityPolicy>(
        M::RootDockCapabilityPolicy, K::Policy));
    t.push_back(readOnly<&D::showWindows>(M::ShowWindows, K::Command, G::FieldRead));
    t.push_back(readOnly<&D::exitWindows>(M::ExitWindows, K::Command, G::FieldRead));
    t.push_back(row<&D::enableAdaptiveGlobalDockTargets, &D::setEnableAdaptiveGlobalDockTargets>(
        M::EnableAdaptiveGlobalDockTargets, K::Flag));
}

// Adds the document dock's own members. Unlike the commands of the dock block, the commands here
// have setters.
void addDocumentDockBlock(Table& t)
{
    using D = DocumentDock;
    t.push_back(
        row<&D::canCreateDocument, &D::setCanCreateDocument>(M::CanCreateDocument, K::Flag));
    // PlainStore means that replacing the command raises no change notification, so an observer of
    // the dock does not hear of it. The same holds for the other commands and the document factory
    // below.
    t.push_back(row<&D::createDocument, &D::setCreateDocument>(M::CreateDocument, K::Command,
                                                               S::PlainStore, kRemoved));
    t.push_back(row<&D::cascadeDocuments, &D::setCascadeDocuments>(M::CascadeDocuments, K::Command,
                                                                   S::PlainStore, kRemoved));
    t.push_back(row<&D::tileDocumentsHorizontal, &D::setTileDocumentsHorizontal>(
        M::TileDocumentsHorizontal, K::Command, S::PlainStore, kRemoved));
    t.push_back(row<&D::tileDocumentsVertical, &D::setTileDocumentsVertical>(
        M::TileDocumentsVertical, K::Command, S::PlainStore, kRemoved));
    t.push_back(row<&D::restoreDocuments, &D::setRestoreDocuments>(M::RestoreDocuments, K::Command,
                                                                   S::PlainStore, kRemoved));
    // Comparing before storing would gain nothing here: sameDockValue calls two document makers
    // equal only if both are empty.
    t.push_back(row<&D::documentFactory, &D::setDocumentFactory>(
        M::DocumentFactory, K::DocumentFactory, S::PlainStore, kRemoved));
    t.push_back(row<&D::enableWindowDrag, &D::setEnableWindowDrag>(M::EnableWindowDrag, K::Flag));
    t.push_back(row<&D::layoutMode, &D::setLayoutMode>(M::LayoutMode, K::Enumeration));
    t.push_back(row<&D::tabsLayout, &D::setTabsLayout>(M::TabsLayout, K::Enumeration));
    t.push_back(row<&D::closeButtonShowMode, &D::setCloseButtonShowMode>(M::CloseButtonShowMode,
                                                                         K::Enumeration));
    t.push_back(row<&D::emptyContent, &D::setEmptyContent>(M::EmptyContent, K::Object,
                                                           S::NotifyingSet, kRemoved));
}

// Four members, all stored with a notifying set. With the dock and dockable blocks they give
// DocksToolDock 4 + 15 + 37 = 56 rows.
void addToolDockBlock(Table& t)
{
    using D = ToolDock;
    t.push_back(row<&D::alignment, &D::setAlignment>(M::Alignment, K::Enumeration));
    t.push_back(row<&D::isExpanded, &D::setIsExpanded>(M::IsExpanded, K::Flag));
    t.push_back(row<&D::autoHide, &D::setAutoHide>(M::AutoHide, K::Flag));
    t.push_back(row<&D::gripMode, &D::setGripMode>(M::GripMode, K::Enumeration));
}

// A template because Document and Tool supply the same six members through accessors of their own;
// D decides which accessors the rows call.
template <typename D> void addMdiBlock(Table& t)
{
    t.push_back(row<&D::mdiBounds, &D::setMdiBounds>(M::MdiBounds, K::Rect));
    t.push_back(row<&D::mdiState, &D::setMdiState>(M::MdiState, K::Enumeration));
    t.push_back(row<&D::mdiZIndex, &D::setMdiZIndex>(M::MdiZIndex, K::Integer));
    // The last three are runtime state, set through the kit and not stored. IsActive also appears
    // in the dock block, there as a stored notifying member; no class takes both blocks, so a
    // table holds it once.
    t.push_back(row<&D::isOpen, &D::setIsOpen>(M::IsOpen, K::Flag, S::KitSetter, kRemoved));
    t.push_back(row<&D::isActive, &D::setIsActive>(M::IsActive, K::Flag, S::KitSetter, kRemoved));
    t.push_back(
        row<&D::isSelected, &D::setIsSelected>(M::IsSelected, K::Flag, S::KitSetter, kRemoved));
}

// The window's complete table of 16 rows. A window is not a dockable, so Id, Title, Owner and
// Factory are listed again here with the window's own accessors.
void addWindowBlock(Table& t)
{
    using D = DockWindow;
    t.push_back(row<&D::id, &D::setId>(M::Id, K::Text));
    t.push_back(row<&D::x, &D::setX>(M::X, K::Number));
    t.push_back(row<&D::y, &D::setY>(M::Y, K::Number));
    t.push_back(row<&D::width, &D::setWidth>(M::Width, K::Number));
    t.push_back(row<&D::height, &D::setHeight>(M::Height, K::Number));
    t.push_back(row<&D::windowState, &D::setWindowState>(M::WindowState, K::Enumeration));
    t.push_back(row<&D::topmost, &D::setTopmost>(M::Topmost, K::Flag));
    t.push_back(row<&D::title, &D::setTitle>(M::Title, K::Text));
    t.push_back(row<&D::ownerMode, &D::setOwnerMode>(M::OwnerMode, K::Enumeration));
    t.push_back(row<&D::parentWindow, &D::setParentWindow>(M::ParentWindow, K::Window));
    t.push_back(row<&D::isModal, &D::setIsModal>(M::IsModal, K::Flag));
    // Three states are possible: true, false and unset, the last held as an empty optional.
    t.push_back(row<&D::showInTaskbar, &D::setShowInTaskbar>(M::ShowInTaskbar, K::OptionalFlag));
    // Not stored for a window, although a dockable's Owner is. How a member is stored depends on
    // the class's row, so it cannot be decided from the DockMember value alone.
    t.push_back(row<&D::owner, &D::setOwner>(M::Owner, K::Dockable, S::NotifyingSet, kRemoved));
    t.push_back(
        row<&D::factory, &D::setFactory>(M::Factory, K::Factory, S::NotifyingSet, kRemoved));
    t.push_back(row<&D::layout, &D::setLayout>(M::Layout, K::RootDock));
    t.push_back(row<&D::host, &D::setHost>(M::Host, K::HostWindow, S::NotifyingSet, kRemoved));
}

// Puts a class's table together from the blocks, own members first and base members after them,
// the order DockClassInfo promises for `members`. A new DockClass needs a case here, or its table
// stays empty.
Table tableOf(DockClass c)
{
    Table t;
    switch (c) {
    case DockClass::DocksRootDock:
        addRootBlock(t);
        addDockBlock(t);
        addDockableBlock(t);
        break;
    case DockClass::DocksProportionalDock:
        t.push_back(row<&ProportionalDock::orientation, &ProportionalDock::setOrientation>(
            M::Orientation, K::Enumeration));
        addDockBlock(t);
        addDockableBlock(t);
        break;
    case DockClass::DocksToolDock:
        addToolDockBlock(t);
        addDockBlock(t);
        addDockableBlock(t);
        break;
    case DockClass::DocksDocumentDock:
        addDocumentDockBlock(t);
        addDockBlock(t);
        addDockableBlock(t);
        break;
    // A splitter is a dockable but not a dock, so the dock block is left out: 2 + 37 = 39 rows.
    case DockClass::DocksSplitter:
        t.push_back(
            row<&ProportionalDockSplitter::canResize, &ProportionalDockSplitter::setCanResize>(
                M::CanResize, K::Flag));
        t.push_back(row<&ProportionalDockSplitter::resizePreview,
                        &ProportionalDockSplitter::setResizePreview>(M::ResizePreview, K::Flag));
        addDockableBlock(t);
        break;
    case DockClass::DocksDockWindow:
        addWindowBlock(t);
        break;
    case DockClass::ChartPanel:
        // The chart panel lists its model alone, whereas the table panels below list a table and a
        // model. Both rows are without accessors, so a walk over the members has to skip null
        // `get` pointers.
        t.push_back(inert(M::Model, K::Object, L::ChartPanel, DockStorage::NeverStored));
        addMdiBlock<Document>(t);
        addDockableBlock(t);
        break;
    case DockClass::EventsPanel:
    case DockClass::LogPanel:
    case DockClass::OrdersPanel:
    case DockClass::PropertiesPanel:
    case DockClass::ScannerPanel:
    case DockClass::TasksPanel:
    case DockClass::WorkersPanel:
        // The seven table panels share one shape: 2 live members, 6 from Tool and 37 from the
        // dockable block, 45 rows in all.
        for (M live : {M::Table, M::Model})
            t.push_back(inert(live, K::Object, L::TablePanel, DockStorage::NeverStored));
        addMdiBlock<Tool>(t);
        addDockableBlock(t);
        break;
    }
    return t;
}

// Gives each creation the one function type that DockClassInfo::create can hold. The new object
// belongs to the layout, so the caller must not delete the returned pointer.
template <typename T> ReactiveBase* make(DockLayout& layout)
{
    return layout.create<T>();
}

// The constructors a creator runs, outermost first; the class's own name comes first and
// is set per class.
using Chain = std::array<std::string_view, 4>;

// Names the constructors of a class. Chains shorter than four leave the remaining elements as
// empty views, and Registry::add takes the first of those as the end.
Chain chainOf(DockClass c, std::string_view own)
{
    switch (c) {
    case DockClass::DocksRootDock:
        return {own, "RootDock", "DockBase", "DockableBase"};
    case DockClass::DocksProportionalDock:
        return {own, "ProportionalDock", "DockBase", "DockableBase"};
    case DockClass::DocksToolDock:
        return {own, "ToolDock", "DockBase", "DockableBase"};
    case DockClass::DocksDocumentDock:
        return {own, "DocumentDock", "DockBase", "DockableBase"};
    case DockClass::DocksSplitter:
        // Three names, so the fourth element is empty and the published chain has length 3.
        return {own, "ProportionalDockSplitter", "DockableBase"};
    case DockClass::DocksDockWindow:
        return {own, "DockWindow"};
    case DockClass::ChartPanel:
        return {own, "Document", "DockableBase"};
    case DockClass::EventsPanel:
    case DockClass::LogPanel:
    case DockClass::OrdersPanel:
    case DockClass::PropertiesPanel:
    case DockClass::ScannerPanel:
    case DockClass::TasksPanel:
    case DockClass::WorkersPanel:
        // The table panels leave the switch for the shared return below, whose chain fills all
        // four places.
        break;
    }
    return {own, "TablePanel", "Tool", "DockableBase"};
}

// Built once, in place: the constructor records and class records point into the
// registry's own arrays, so it is never copied or moved.
class Registry {
public:
    // Fills every array in its body; afterwards the object is reached through a const reference,
    // so the pointers between the arrays stay valid.
    Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Owns the rows that each DockClassInfo::members views. Adding to a table after its class
    // record exists could move the rows and leave that view dangling.
    std::array<Table, kDockClassCount> tables;
    // Holds the names that DockConstructorInfo::chain views. The views themselves point at string
    // literals, which live as long as the program.
    std::array<Chain, kDockClassCount> chains;
    std::array<DockConstructorInfo, kDockClassCount> constructors;
    std::array<DockClassInfo, kDockClassCount> classes;
    std::array<DockDictionaryInfo, kDockDictionaryTypeCount> dictionaries;

private:
    void add(DockClass c, std::string_view discriminator, ReactiveBase* (*create)(DockLayout&),
             const DockConstructorInfo& (*constructor)());
};

const Registry& registry()
{
    // Built on the first call and once only, even when several threads arrive together, since
    // initialisation of a local static is synchronised by the language.
    static const Registry r;
    return r;
}

// Finds the constructor record when called, not when registered. Registry::add stores just the
// address of this function; calling it while the registry is being built would enter registry()
// again during its own initialisation, which is undefined.
template <DockClass C> const DockConstructorInfo& constructorOf()
{
    return registry().constructors[size_t(C)];
}

// The kit's dictionaries start empty; an alternative's place in DockDictionary is its
// type's number.
template <DockDictionaryType T> DockDictionary emptyDictionary()
{
    // For example, IDictionaryIDockableObject is number 3, and alternative 3 of DockDictionary is
    // DockableObjects.
    return DockDictionary(std::in_place_index<size_t(T)>);
}

// Fills the slot of one class in all four per-class arrays. The order matters: the table and the
// chain must be in place before the records that view them are made.
void Registry::add(DockClass c, std::string_view discriminator,
                   ReactiveBase* (*create)(DockLayout&),
                   const DockConstructorInfo& (*constructor)())
{
    const auto i = size_t(c);
    // Takes the text after the last dot: in "Vexlane.App.Docks.Layout.DocksToolDock" that dot is
    // at index 24, so the name starts at 25 and is "DocksToolDock". The result views the
    // discriminator's own characters, so the argument must outlive the registry, as the literals
    // below do.
    const std::string_view own = discriminator.substr(discriminator.rfind('.') + 1);
    tables[i] = tableOf(c);
    chains[i] = chainOf(c, own);
    // Stops at the first unused element. For DocksDockWindow that is index 2, giving a chain of
    // two names; a full chain finds none and runs to the end.
    const auto ran = std::find(chains[i].begin(), chains[i].end(), "");
    constructors[i] =
        DockConstructorInfo{own, std::span<const std::string_view>(chains[i].begin(), ran), 0};
    // The vector converts to a span over its present rows, so tables[i] has to be complete by now.
    classes[i] = DockClassInfo{c, discriminator, tables[i], create, constructor};
}

// Registers all fourteen classes. Their order here is free because `add` places each by its
// number, but none may be left out: dockClassInfo reads the slot without asking whether it was
// filled.
Registry::Registry()
{
    // The discriminator is the "$type" text found in layout files, so changing one means that
    // files already written no longer match this class.
    add(DockClass::DocksRootDock, "Vexlane.App.Docks.Layout.DocksRootDock", &make<DocksRootDock>,
        &constructorOf<DockClass::DocksRootDock>);
    add(DockClass::DocksProportionalDock, "Vexlane.App.Docks.Layout.DocksProportionalDock",
        &make<DocksProportionalDock>, &constructorOf<DockClass::DocksProportionalDock>);
    add(DockClass::DocksToolDock, "Vexlane.App.Docks.Layout.DocksToolDock", &make<DocksToolDock>,
        &constructorOf<DockClass::DocksToolDock>);
    add(DockClass::DocksDocumentDock, "Vexlane.App.Docks.Layout.DocksDocumentDock",
        &make<DocksDocumentDock>, &constructorOf<DockClass::DocksDocumentDock>);
    add(DockClass::DocksSplitter, "Vexlane.App.Docks.Layout.DocksSplitter", &make<DocksSplitter>,
        &constructorOf<DockClass::DocksSplitter>);
    add(DockClass::DocksDockWindow, "Vexlane.App.Docks.Layout.DocksDockWindow",
        &make<DocksDockWindow>, &constructorOf<DockClass::DocksDockWindow>);
    // Panels have "Panels" where the docks have "Layout" in the discriminator; the class name
    // after the last dot is found the same way.
    add(DockClass::ChartPanel, "Vexlane.App.Docks.Panels.ChartPanel", &make<ChartPanel>,
        &constructorOf<DockClass::ChartPanel>);
    add(DockClass::EventsPanel, "Vexlane.App.Docks.Panels.EventsPanel", &make<EventsPanel>,
        &constructorOf<DockClass::EventsPanel>);
    add(DockClass::LogPanel, "Vexlane.App.Docks.Panels.LogPanel", &make<LogPanel>,
        &constructorOf<DockClass::LogPanel>);
    add(DockClass::OrdersPanel, "Vexlane.App.Docks.Panels.OrdersPanel", &make<OrdersPanel>,
        &constructorOf<DockClass::OrdersPanel>);
    add(DockClass::PropertiesPanel, "Vexlane.App.Docks.Panels.PropertiesPanel",
        &make<PropertiesPanel>, &constructorOf<DockClass::PropertiesPanel>);
    add(DockClass::ScannerPanel, "Vexlane.App.Docks.Panels.ScannerPanel", &make<ScannerPanel>,
        &constructorOf<DockClass::ScannerPanel>);
    add(DockClass::TasksPanel, "Vexlane.App.Docks.Panels.TasksPanel", &make<TasksPanel>,
        &constructorOf<DockClass::TasksPanel>);
    add(DockClass::WorkersPanel, "Vexlane.App.Docks.Panels.WorkersPanel", &make<WorkersPanel>,
        &constructorOf<DockClass::WorkersPanel>);

    using T = DockDictionaryType;
    // Must follow the order of DockDictionaryType, because dockDictionaryInfo indexes this array
    // with the type's number.
    dictionaries = {{
        {T::DictionaryStringFuncIHostWindow, &emptyDictionary<T::DictionaryStringFuncIHostWindow>},
        {T::DictionaryStringFuncObject, &emptyDictionary<T::DictionaryStringFuncObject>},
        {T::IDictionaryIDockableIDockableControl,
         &emptyDictionary<T::IDictionaryIDockableIDockableControl>},
        {T::IDictionaryIDockableObject, &emptyDictionary<T::IDictionaryIDockableObject>},
        {T::IDictionaryStringFuncIDockable, &emptyDictionary<T::IDictionaryStringFuncIDockable>},
    }};
}

} // namespace

// The index is not range-checked, so the argument must be a real enumerator. The reference stays
// valid until the program ends.
const DockClassInfo& dockClassInfo(DockClass dockClass)
{
    return registry().classes[size_t(dockClass)];
}

// Compares whole texts with regard to case, walking the fourteen records. An unknown discriminator
// gives null, which the caller has to test for; a pointer that is returned refers into the
// registry and is not owned.
const DockClassInfo* dockClassByDiscriminator(std::string_view discriminator)
{
    for (const DockClassInfo& info : registry().classes)
        if (info.discriminator == discriminator)
            return &info;
    return nullptr;
}

// Like dockClassInfo, a direct index into the registry, built now if this is the first lookup.
const DockDictionaryInfo& dockDictionaryInfo(DockDictionaryType type)
{
    return registry().dictionaries[size_t(type)];
}

} // namespace vexlane
