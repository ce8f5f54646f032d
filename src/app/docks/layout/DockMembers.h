#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include <QHash>
#include <QString>
#include <QVariant>

#include "app/docks/layout/DockRect.h"
#include "app/docks/layout/DockList.h"
#include "base/EnumNames.h"
#include "base/Error.h"

namespace vexlane {

class DockCapabilityOverrides;
class DockCapabilityPolicy;
class DockFactory;
class DockLayout;
class ReactiveBase;
class RelayCommand;
class RootDock;
class ToolDock;

/// Every member name of the docking model's classes. A change notification names one;
/// the layout file uses its text (dockMemberKey) as the member's key.
enum class DockMember : quint8 {
    // dockable
    Id,
    Title,
    Context,
    Owner,
    OriginalOwner,
    Factory,
    IsEmpty,
    IsCollapsable,
    Proportion,
    Dock,
    DockingState,
    Column,
    Row,
    ColumnSpan,
    RowSpan,
    IsSharedSizeScope,
    CollapsedProportion,
    MinWidth,
    MaxWidth,
    MinHeight,
    MaxHeight,
    CanClose,
    CanPin,
    KeepPinnedDockableVisible,
    PinnedDockDisplayModeOverride,
    PinnedBounds,
    CanFloat,
    CanDrag,
    CanDrop,
    CanDockAsDocument,
    DockCapabilityOverrides,
    IsModified,
    DockGroup,
    AllowedDockOperations,
    AllowedDropOperations,
    ShowInSelector,
    SelectorTitle,
    // dock
    VisibleDockables,
    ActiveDockable,
    DefaultDockable,
    FocusedDockable,
    IsActive,
    OpenedDockablesCount,
    CanCloseLastDockable,
    DockCapabilityPolicy,
    CanGoBack,
    CanGoForward,
    GoBack,
    GoForward,
    Navigate,
    Close,
    EnableGlobalDocking,
    // root dock
    IsFocusableRoot,
    HiddenDockables,
    LeftPinnedDockables,
    RightPinnedDockables,
    TopPinnedDockables,
    BottomPinnedDockables,
    PinnedDock,
    PinnedDockDisplayMode,
    Window,
    Windows,
    FloatingWindowHostMode,
    RootDockCapabilityPolicy,
    ShowWindows,
    ExitWindows,
    EnableAdaptiveGlobalDockTargets,
    // document dock
    CanCreateDocument,
    CreateDocument,
    CascadeDocuments,
    TileDocumentsHorizontal,
    TileDocumentsVertical,
    RestoreDocuments,
    DocumentFactory,
    EnableWindowDrag,
    LayoutMode,
    TabsLayout,
    CloseButtonShowMode,
    EmptyContent,
    // tool dock, proportional dock, splitter
    Alignment,
    IsExpanded,
    AutoHide,
    GripMode,
    Orientation,
    CanResize,
    ResizePreview,
    // documents and tools
    MdiBounds,
    MdiState,
    MdiZIndex,
    IsOpen,
    IsSelected,
    // dock window
    X,
    Y,
    Width,
    Height,
    WindowState,
    Topmost,
    OwnerMode,
    ParentWindow,
    IsModal,
    ShowInTaskbar,
    Layout,
    Host,
    // panels
    Table,
    Model,
};

/// The member's name as the layout file spells it ("Proportion").
std::string_view dockMemberKey(DockMember member) noexcept;

/// The form of a member's value.
enum class DockValueKind : quint8 {
    Flag,                ///< bool
    OptionalFlag,        ///< std::optional<bool>
    Integer,             ///< qint32
    Number,              ///< double; NaN and the infinities as "NaN", "Infinity", "-Infinity"
    Text,                ///< std::optional<QString>
    Enumeration,         ///< a model enum, held as qint32
    OptionalEnumeration, ///< std::optional<qint32>
    Rect,                ///< DockRect
    OptionalRect,        ///< std::optional<DockRect>
    Policy,              ///< DockCapabilityPolicy*
    Overrides,           ///< DockCapabilityOverrides*
    Dockable,            ///< DockableBase*, any of the thirteen dockable classes
    RootDock,            ///< RootDock*
    ToolDock,            ///< ToolDock* (the root's pinned dock)
    Window,              ///< DockWindow*
    DockableList,        ///< DockableList*
    WindowList,          ///< DockWindowList*
    Object,              ///< QVariant (context, empty content) or a live QObject (panels)
    Command,             ///< RelayCommand*, a dock's command
    DocumentFactory,     ///< DockDocumentFactory, a document dock's document maker
    Factory,             ///< DockFactory*
    HostWindow,          ///< QObject*
};

/// The model class that declares a member; its accessors accept only objects of it.
enum class DockLevel : quint8 {
    DockableBase,
    DockBase,
    DocumentDock,
    ProportionalDock,
    RootDock,
    ToolDock,
    ProportionalDockSplitter,
    DockWindow,
    Document,
    Tool,
    ChartPanel,
    TablePanel,
};
const EnumNames<DockLevel>& enumNames(DockLevel);

enum class DockGetterKind : quint8 {
    FieldRead, ///< the stored value
    Computed,  ///< CanGoBack, CanGoForward
    KitGetter, ///< PinnedBounds, from the dockable's tracking numbers
    None,      ///< no getter: never-stored members
};

enum class DockSetterKind : quint8 {
    NotifyingSet, ///< compares by the kind's equality; a change raises changed(member)
    KitSetter,    ///< the model's own setter with its factory hook
    PlainStore,   ///< stores without comparing or notifying
    None,         ///< no setter: read-only or never stored
};

enum class DockStorage : quint8 {
    Stored,      ///< written to and read from the layout file
    Removed,     ///< a runtime member the layout file leaves out
    NeverStored, ///< a live member marked never to be serialized
};

/// The program's fourteen layout classes, the only classes a layout file names.
enum class DockClass : quint8 {
    DocksRootDock,
    DocksProportionalDock,
    DocksToolDock,
    DocksDocumentDock,
    DocksSplitter,
    DocksDockWindow,
    ChartPanel,
    EventsPanel,
    LogPanel,
    OrdersPanel,
    PropertiesPanel,
    ScannerPanel,
    TasksPanel,
    WorkersPanel,
};
inline constexpr int kDockClassCount = 14;

/// What a document dock runs to make a new document: a dockable owned by the layout of
/// the dock, or none.
using DockDocumentFactory = std::function<DockableBase*()>;

/// One member value, as the member table's accessors pass it. Enumerations travel as their
/// numbers.
using DockValue =
    std::variant<std::monostate, bool, std::optional<bool>, qint32, std::optional<qint32>, double,
                 std::optional<QString>, DockRect, std::optional<DockRect>, QVariant,
                 DockCapabilityPolicy*, DockCapabilityOverrides*, DockableBase*, RootDock*,
                 ToolDock*, DockWindow*, DockableList*, DockWindowList*, DockFactory*, QObject*,
                 RelayCommand*, DockDocumentFactory>;

/// The equality of the notifying set: NaN equals NaN and 0 equals -0, rectangles compare
/// field by field, texts by their characters, references by identity. Two document makers
/// are equal only when both are none (a function has no identity to compare).
bool sameDockValue(const DockValue& a, const DockValue& b);

/// One row of a class's member table.
struct DockMemberInfo {
    DockMember member;
    DockValueKind kind;
    DockLevel level;
    DockGetterKind getterKind;
    DockSetterKind setterKind;
    DockStorage storage;
    /// Reads the member; null for the never-stored members. Throws InvalidCastException for
    /// an object of another class.
    DockValue (*get)(const ReactiveBase&) = nullptr;
    /// Sets the member through its setter kind; null where there is none.
    void (*set)(ReactiveBase&, const DockValue&) = nullptr;

    std::string_view key() const noexcept { return dockMemberKey(member); }
};

/// The description of a class's parameterless constructor, the one its creator runs.
struct DockConstructorInfo {
    /// The class's own name ("DocksToolDock").
    std::string_view className;
    /// The constructors that run, outermost first: the class's own, then those of its bases
    /// that set values or make records and commands ("DocksToolDock", "ToolDock",
    /// "DockBase", "DockableBase").
    std::span<const std::string_view> chain;
    /// Always 0: no class has a constructor with parameters.
    int parameterCount = 0;
};

/// What the layout file and the factory know of one program class.
struct DockClassInfo {
    DockClass dockClass;
    /// The "$type" of the class in the layout file.
    std::string_view discriminator;
    /// Every member of the class's contract, stored or not, most derived level first.
    std::span<const DockMemberInfo> members;
    /// A new object with the class's initial values, owned by `layout`.
    ReactiveBase* (*create)(DockLayout& layout);
    /// Looks up the constructor that `create` runs.
    const DockConstructorInfo& (*constructor)();
};

const DockClassInfo& dockClassInfo(DockClass dockClass);
/// The class whose discriminator is exactly `discriminator`.
const DockClassInfo* dockClassByDiscriminator(std::string_view discriminator);

/// The docking kit's own dictionaries. Keys compare by the default comparison of their
/// type: texts by their characters, dockables by identity.
/// A window id to the maker of the platform window that shows it.
using DockHostWindowLocator = QHash<QString, std::function<QObject*()>>;
/// A text to the maker of an object (a dockable's context, say).
using DockObjectLocator = QHash<QString, std::function<QVariant()>>;
/// A dockable to the control that shows it.
using DockableControls = QHash<DockableBase*, QObject*>;
/// A dockable to an object.
using DockableObjects = QHash<DockableBase*, QVariant>;
/// An id to the maker of its dockable.
using DockableLocator = QHash<QString, std::function<DockableBase*()>>;

/// The kit's five dictionary types, in the order of DockDictionary's alternatives.
enum class DockDictionaryType : quint8 {
    DictionaryStringFuncIHostWindow,
    DictionaryStringFuncObject,
    IDictionaryIDockableIDockableControl,
    IDictionaryIDockableObject,
    IDictionaryStringFuncIDockable,
};
inline constexpr int kDockDictionaryTypeCount = 5;

/// One of the kit's dictionaries; the alternative at index N is the dictionary of type N.
using DockDictionary = std::variant<DockHostWindowLocator, DockObjectLocator, DockableControls,
                                    DockableObjects, DockableLocator>;
static_assert(std::variant_size_v<DockDictionary> == kDockDictionaryTypeCount);

/// What the registry knows of one of the kit's dictionary types.
struct DockDictionaryInfo {
    DockDictionaryType type;
    /// A new, empty dictionary of the type.
    DockDictionary (*create)();
};

const DockDictionaryInfo& dockDictionaryInfo(DockDictionaryType type);

/// A member accessor was handed an object of a class that does not declare the member.
VEXLANE_DECLARE_ERROR(InvalidCastException, Error)

} // namespace vexlane
