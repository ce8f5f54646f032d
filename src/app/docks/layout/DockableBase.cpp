/*
 * Stores changes to the members that docks, splitters and panels share, each passed to setProperty
 * with the DockMember value that names it. Two paths differ. A changed docking state is also
 * reported to the factory, if the dockable's type carries such a state and a factory is set. The
 * pinned bounds bypass setProperty and use NaN to mean that there are none.
 */
#include "app/docks/layout/DockableBase.h"

#include "app/docks/layout/DockFactory.h"

namespace vexlane {

void DockableBase::setId(const std::optional<QString>& value)
{
    setProperty(m_id, value, DockMember::Id);
}

void DockableBase::setTitle(const std::optional<QString>& value)
{
    setProperty(m_title, value, DockMember::Title);
}

void DockableBase::setContext(const QVariant& value)
{
    setProperty(m_context, value, DockMember::Context);
}

// Stores the back pointer only; the owner's list of children is not touched here.
void DockableBase::setOwner(DockableBase* value)
{
    setProperty(m_owner, value, DockMember::Owner);
}

void DockableBase::setOriginalOwner(DockableBase* value)
{
    setProperty(m_originalOwner, value, DockMember::OriginalOwner);
}

// Docking state changes made while no factory was set are not reported afterwards: this setter
// sends nothing for them.
void DockableBase::setFactory(DockFactory* value)
{
    setProperty(m_factory, value, DockMember::Factory);
}

void DockableBase::setIsEmpty(bool value)
{
    setProperty(m_isEmpty, value, DockMember::IsEmpty);
}

void DockableBase::setIsCollapsable(bool value)
{
    setProperty(m_isCollapsable, value, DockMember::IsCollapsable);
}

// The share is stored as given, with no clamping or rescaling against sibling dockables.
void DockableBase::setProportion(double value)
{
    setProperty(m_proportion, value, DockMember::Proportion);
}

void DockableBase::setDock(DockMode value)
{
    setProperty(m_dock, value, DockMember::Dock);
}

void DockableBase::setDockingState(DockingWindowState value)
{
    // The new state is already stored when the factory hears of it, so dockingState() returns the
    // new value during that call. If the factory sets the same state again, setProperty reports no
    // change and the exchange ends there.
    if (setProperty(m_dockingState, value, DockMember::DockingState))
        notifyDockingWindowStateChanged(DockMember::DockingState);
}

void DockableBase::setColumn(qint32 value)
{
    setProperty(m_column, value, DockMember::Column);
}

void DockableBase::setRow(qint32 value)
{
    setProperty(m_row, value, DockMember::Row);
}

void DockableBase::setColumnSpan(qint32 value)
{
    setProperty(m_columnSpan, value, DockMember::ColumnSpan);
}

void DockableBase::setRowSpan(qint32 value)
{
    setProperty(m_rowSpan, value, DockMember::RowSpan);
}

void DockableBase::setIsSharedSizeScope(bool value)
{
    setProperty(m_isSharedSizeScope, value, DockMember::IsSharedSizeScope);
}

void DockableBase::setCollapsedProportion(double value)
{
    setProperty(m_collapsedProportion, value, DockMember::CollapsedProportion);
}

// Minimum and maximum are not compared in these setters, so a caller can set the limits in any
// order.
void DockableBase::setMinWidth(double value)
{
    setProperty(m_minWidth, value, DockMember::MinWidth);
}

void DockableBase::setMaxWidth(double value)
{
    setProperty(m_maxWidth, value, DockMember::MaxWidth);
}

void DockableBase::setMinHeight(double value)
{
    setProperty(m_minHeight, value, DockMember::MinHeight);
}

void DockableBase::setMaxHeight(double value)
{
    setProperty(m_maxHeight, value, DockMember::MaxHeight);
}

void DockableBase::setCanClose(bool value)
{
    setProperty(m_canClose, value, DockMember::CanClose);
}

void DockableBase::setCanPin(bool value)
{
    setProperty(m_canPin, value, DockMember::CanPin);
}

void DockableBase::setKeepPinnedDockableVisible(bool value)
{
    setProperty(m_keepPinnedDockableVisible, value, DockMember::KeepPinnedDockableVisible);
}

void DockableBase::setPinnedDockDisplayModeOverride(std::optional<PinnedDockDisplayMode> value)
{
    setProperty(m_pinnedDockDisplayModeOverride, value, DockMember::PinnedDockDisplayModeOverride);
}

std::optional<DockRect> DockableBase::pinnedBounds() const
{
    // Only the size decides. A width of 200 and height of 300 return the bounds even if x is NaN,
    // and a zero size counts as present; a NaN or infinite width or height returns nothing.
    if (!std::isfinite(m_pinned.width) || !std::isfinite(m_pinned.height))
        return std::nullopt;
    return m_pinned;
}

void DockableBase::setPinnedBounds(std::optional<DockRect> value)
{
    // Without a value, all four numbers become NaN, which pinnedBounds() reads back as none. A
    // given rectangle is kept unchecked, so one with an infinite width is stored but also reads
    // back as none.
    m_pinned = value.value_or(DockRect{kNaN, kNaN, kNaN, kNaN});
}

void DockableBase::setCanFloat(bool value)
{
    setProperty(m_canFloat, value, DockMember::CanFloat);
}

void DockableBase::setCanDrag(bool value)
{
    setProperty(m_canDrag, value, DockMember::CanDrag);
}

void DockableBase::setCanDrop(bool value)
{
    setProperty(m_canDrop, value, DockMember::CanDrop);
}

void DockableBase::setCanDockAsDocument(bool value)
{
    setProperty(m_canDockAsDocument, value, DockMember::CanDockAsDocument);
}

void DockableBase::setDockCapabilityOverrides(DockCapabilityOverrides* value)
{
    setProperty(m_dockCapabilityOverrides, value, DockMember::DockCapabilityOverrides);
}

void DockableBase::setIsModified(bool value)
{
    setProperty(m_isModified, value, DockMember::IsModified);
}

// No group (nullopt, the initial value) and an empty group name are different values of the
// optional.
void DockableBase::setDockGroup(const std::optional<QString>& value)
{
    setProperty(m_dockGroup, value, DockMember::DockGroup);
}

void DockableBase::setAllowedDockOperations(DockOperationMask value)
{
    setProperty(m_allowedDockOperations, value, DockMember::AllowedDockOperations);
}

void DockableBase::setAllowedDropOperations(DockOperationMask value)
{
    setProperty(m_allowedDropOperations, value, DockMember::AllowedDropOperations);
}

void DockableBase::setShowInSelector(bool value)
{
    setProperty(m_showInSelector, value, DockMember::ShowInSelector);
}

void DockableBase::setSelectorTitle(const std::optional<QString>& value)
{
    setProperty(m_selectorTitle, value, DockMember::SelectorTitle);
}

void DockableBase::notifyDockingWindowStateChanged(DockMember property)
{
    // The base answer of carriesDockingWindowState() is false, so a type takes part only by
    // overriding it. The factory is null until set, and a change before then goes unreported. The
    // factory gets the dockable and the member's name, not the value, which it has to read from
    // the dockable.
    if (carriesDockingWindowState() && m_factory)
        m_factory->onDockingWindowStatePropertyChanged(this, property);
}

} // namespace vexlane
