/*
 * Supplies the table of names for each docking enum. The unnamed argument only picks the overload
 * by its type, so any value of an enum gives the same full table. Each table is built on the first
 * call, once even with several threads, and returned by reference for the rest of the program. An
 * enumerator added elsewhere has no name until it gets a row here.
 */
#include "app/docks/layout/DockEnums.h"

namespace vexlane {

// Names are unique only within one enum: "Left" also occurs for DockMode, DockOperationMask and
// DocumentTabLayout, so a name must be read together with its type.
const EnumNames<Alignment>& enumNames(Alignment)
{
    static const EnumNames<Alignment> names{
        {Alignment::Unset, u"Unset"}, {Alignment::Left, u"Left"}, {Alignment::Bottom, u"Bottom"},
        {Alignment::Right, u"Right"}, {Alignment::Top, u"Top"},
    };
    return names;
}

// Has the same four sides as Alignment, but its fifth row is Center where Alignment has Unset, so
// the two tables cannot stand in for each other.
const EnumNames<DockMode>& enumNames(DockMode)
{
    static const EnumNames<DockMode> names{
        {DockMode::Center, u"Center"}, {DockMode::Left, u"Left"}, {DockMode::Bottom, u"Bottom"},
        {DockMode::Right, u"Right"},   {DockMode::Top, u"Top"},
    };
    return names;
}

const EnumNames<DockingWindowState>& enumNames(DockingWindowState)
{
    static const EnumNames<DockingWindowState> names{
        {DockingWindowState::None, u"None"},         {DockingWindowState::Docked, u"Docked"},
        {DockingWindowState::Pinned, u"Pinned"},     {DockingWindowState::Document, u"Document"},
        {DockingWindowState::Floating, u"Floating"}, {DockingWindowState::Hidden, u"Hidden"},
    };
    return names;
}

// Has rows for the single operations and for None and All, but none for other combinations: Left
// together with Right, for example, has no name of its own.
const EnumNames<DockOperationMask>& enumNames(DockOperationMask)
{
    static const EnumNames<DockOperationMask> names{
        {DockOperationMask::None, u"None"},     {DockOperationMask::Fill, u"Fill"},
        {DockOperationMask::Left, u"Left"},     {DockOperationMask::Right, u"Right"},
        {DockOperationMask::Top, u"Top"},       {DockOperationMask::Bottom, u"Bottom"},
        {DockOperationMask::Window, u"Window"}, {DockOperationMask::All, u"All"},
    };
    return names;
}

// Default and None are separate rows, so "no owner mode chosen" and "none" stay distinct when
// named.
const EnumNames<DockWindowOwnerMode>& enumNames(DockWindowOwnerMode)
{
    static const EnumNames<DockWindowOwnerMode> names{
        {DockWindowOwnerMode::Default, u"Default"},
        {DockWindowOwnerMode::None, u"None"},
        {DockWindowOwnerMode::ParentWindow, u"ParentWindow"},
        {DockWindowOwnerMode::RootWindow, u"RootWindow"},
        {DockWindowOwnerMode::DockableWindow, u"DockableWindow"},
    };
    return names;
}

// Differs from MdiWindowState by the FullScreen row; the other three names are the same in both.
const EnumNames<DockWindowState>& enumNames(DockWindowState)
{
    static const EnumNames<DockWindowState> names{
        {DockWindowState::Normal, u"Normal"},
        {DockWindowState::Minimized, u"Minimized"},
        {DockWindowState::Maximized, u"Maximized"},
        {DockWindowState::FullScreen, u"FullScreen"},
    };
    return names;
}

const EnumNames<DocumentCloseButtonShowMode>& enumNames(DocumentCloseButtonShowMode)
{
    static const EnumNames<DocumentCloseButtonShowMode> names{
        {DocumentCloseButtonShowMode::Always, u"Always"},
        {DocumentCloseButtonShowMode::Active, u"Active"},
        {DocumentCloseButtonShowMode::Never, u"Never"},
    };
    return names;
}

const EnumNames<DocumentLayoutMode>& enumNames(DocumentLayoutMode)
{
    static const EnumNames<DocumentLayoutMode> names{
        {DocumentLayoutMode::Tabbed, u"Tabbed"},
        {DocumentLayoutMode::Mdi, u"Mdi"},
    };
    return names;
}

// There is no Bottom row, unlike in the tables for sides above, so "Bottom" names nothing here.
const EnumNames<DocumentTabLayout>& enumNames(DocumentTabLayout)
{
    static const EnumNames<DocumentTabLayout> names{
        {DocumentTabLayout::Top, u"Top"},
        {DocumentTabLayout::Left, u"Left"},
        {DocumentTabLayout::Right, u"Right"},
    };
    return names;
}

// "Hidden" is also a name in DockingWindowState, with no link between the two.
const EnumNames<GripMode>& enumNames(GripMode)
{
    static const EnumNames<GripMode> names{
        {GripMode::Visible, u"Visible"},
        {GripMode::AutoHide, u"AutoHide"},
        {GripMode::Hidden, u"Hidden"},
    };
    return names;
}

const EnumNames<MdiWindowState>& enumNames(MdiWindowState)
{
    static const EnumNames<MdiWindowState> names{
        {MdiWindowState::Normal, u"Normal"},
        {MdiWindowState::Minimized, u"Minimized"},
        {MdiWindowState::Maximized, u"Maximized"},
    };
    return names;
}

const EnumNames<Orientation>& enumNames(Orientation)
{
    static const EnumNames<Orientation> names{
        {Orientation::Horizontal, u"Horizontal"},
        {Orientation::Vertical, u"Vertical"},
    };
    return names;
}

const EnumNames<PinnedDockDisplayMode>& enumNames(PinnedDockDisplayMode)
{
    static const EnumNames<PinnedDockDisplayMode> names{
        {PinnedDockDisplayMode::Overlay, u"Overlay"},
        {PinnedDockDisplayMode::Inline, u"Inline"},
    };
    return names;
}

// "Default" is a row like the others; the table does not say which of the other two modes it leads
// to.
const EnumNames<DockFloatingWindowHostMode>& enumNames(DockFloatingWindowHostMode)
{
    static const EnumNames<DockFloatingWindowHostMode> names{
        {DockFloatingWindowHostMode::Default, u"Default"},
        {DockFloatingWindowHostMode::Native, u"Native"},
        {DockFloatingWindowHostMode::Managed, u"Managed"},
    };
    return names;
}

} // namespace vexlane
