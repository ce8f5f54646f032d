#pragma once

#include <QtGlobal>

#include "base/EnumNames.h"

namespace vexlane {

// The docking model's enumerations. The layout file holds their numbers, and any 32-bit
// value read from it is kept as it is, named or not.

/// The edge a tool dock belongs to; a new tool dock has none (Unset).
enum class Alignment : qint32 { Unset = -1, Left = 0, Bottom = 1, Right = 2, Top = 3 };

/// The side at which a dockable docks.
enum class DockMode : qint32 { Center = 0, Left = 1, Bottom = 2, Right = 3, Top = 4 };

/// Where a dockable currently lives (a bit set).
enum class DockingWindowState : qint32 {
    None = 0,
    Docked = 1,
    Pinned = 2,
    Document = 4,
    Floating = 8,
    Hidden = 16,
};

/// Dock or drop operations a dockable allows (a bit set).
enum class DockOperationMask : qint32 {
    None = 0,
    Fill = 1,
    Left = 2,
    Right = 4,
    Top = 8,
    Bottom = 16,
    Window = 32,
    All = 63,
};

/// Which window owns a floating dock window.
enum class DockWindowOwnerMode : qint32 {
    Default = 0,
    None = 1,
    ParentWindow = 2,
    RootWindow = 3,
    DockableWindow = 4,
};

/// State of a floating dock window.
enum class DockWindowState : qint32 { Normal = 0, Minimized = 1, Maximized = 2, FullScreen = 3 };

/// When a document tab shows its close button.
enum class DocumentCloseButtonShowMode : qint32 { Always = 0, Active = 1, Never = 2 };

/// How a document dock lays out its documents.
enum class DocumentLayoutMode : qint32 { Tabbed = 0, Mdi = 1 };

/// Where a document dock shows its tabs.
enum class DocumentTabLayout : qint32 { Top = 0, Left = 1, Right = 2 };

/// How a tool dock shows its grip.
enum class GripMode : qint32 { Visible = 0, AutoHide = 1, Hidden = 2 };

/// State of a document or tool shown as an MDI window.
enum class MdiWindowState : qint32 { Normal = 0, Minimized = 1, Maximized = 2 };

/// Direction in which a proportional dock lays out its children.
enum class Orientation : qint32 { Horizontal = 0, Vertical = 1 };

/// How pinned dockables are shown.
enum class PinnedDockDisplayMode : qint32 { Overlay = 0, Inline = 1 };

/// How floating windows are hosted.
enum class DockFloatingWindowHostMode : qint32 { Default = 0, Native = 1, Managed = 2 };

const EnumNames<Alignment>& enumNames(Alignment);
const EnumNames<DockMode>& enumNames(DockMode);
const EnumNames<DockingWindowState>& enumNames(DockingWindowState);
const EnumNames<DockOperationMask>& enumNames(DockOperationMask);
const EnumNames<DockWindowOwnerMode>& enumNames(DockWindowOwnerMode);
const EnumNames<DockWindowState>& enumNames(DockWindowState);
const EnumNames<DocumentCloseButtonShowMode>& enumNames(DocumentCloseButtonShowMode);
const EnumNames<DocumentLayoutMode>& enumNames(DocumentLayoutMode);
const EnumNames<DocumentTabLayout>& enumNames(DocumentTabLayout);
const EnumNames<GripMode>& enumNames(GripMode);
const EnumNames<MdiWindowState>& enumNames(MdiWindowState);
const EnumNames<Orientation>& enumNames(Orientation);
const EnumNames<PinnedDockDisplayMode>& enumNames(PinnedDockDisplayMode);
const EnumNames<DockFloatingWindowHostMode>& enumNames(DockFloatingWindowHostMode);

} // namespace vexlane
