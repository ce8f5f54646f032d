#pragma once

#include <limits>
#include <optional>

#include <QString>
#include <QVariant>

#include "app/docks/layout/DockEnums.h"
#include "app/docks/layout/DockRect.h"
#include "app/docks/layout/ReactiveBase.h"

namespace vexlane {

class DockCapabilityOverrides;
class DockFactory;

/// Base of every dockable: docks, splitters and panels. It holds the members every
/// dockable shares (identity, owner, size share and limits, docking state, capabilities,
/// pinning), each with the initial value a new dockable has.
class DockableBase : public ReactiveBase {
public:
    static constexpr DockLevel kLevel = DockLevel::DockableBase;

    const std::optional<QString>& id() const { return m_id; }
    void setId(const std::optional<QString>& value);
    const std::optional<QString>& title() const { return m_title; }
    void setTitle(const std::optional<QString>& value);
    const QVariant& context() const { return m_context; }
    void setContext(const QVariant& value);
    /// The dock that holds this dockable. Not owning.
    DockableBase* owner() const { return m_owner; }
    void setOwner(DockableBase* value);
    DockableBase* originalOwner() const { return m_originalOwner; }
    void setOriginalOwner(DockableBase* value);
    /// The factory that initialised this dockable; none until a layout is initialised.
    DockFactory* factory() const { return m_factory; }
    void setFactory(DockFactory* value);
    bool isEmpty() const { return m_isEmpty; }
    void setIsEmpty(bool value);
    bool isCollapsable() const { return m_isCollapsable; }
    void setIsCollapsable(bool value);
    /// Share of the space of its proportional dock; NaN until set.
    double proportion() const { return m_proportion; }
    void setProportion(double value);
    DockMode dock() const { return m_dock; }
    void setDock(DockMode value);
    DockingWindowState dockingState() const { return m_dockingState; }
    /// Stores a different state and, for a document or tool with a factory, tells the
    /// factory (onDockingWindowStatePropertyChanged). The same state does nothing.
    void setDockingState(DockingWindowState value);
    qint32 column() const { return m_column; }
    void setColumn(qint32 value);
    qint32 row() const { return m_row; }
    void setRow(qint32 value);
    qint32 columnSpan() const { return m_columnSpan; }
    void setColumnSpan(qint32 value);
    qint32 rowSpan() const { return m_rowSpan; }
    void setRowSpan(qint32 value);
    bool isSharedSizeScope() const { return m_isSharedSizeScope; }
    void setIsSharedSizeScope(bool value);
    double collapsedProportion() const { return m_collapsedProportion; }
    void setCollapsedProportion(double value);
    double minWidth() const { return m_minWidth; }
    void setMinWidth(double value);
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double value);
    double minHeight() const { return m_minHeight; }
    void setMinHeight(double value);
    double maxHeight() const { return m_maxHeight; }
    void setMaxHeight(double value);
    bool canClose() const { return m_canClose; }
    void setCanClose(bool value);
    bool canPin() const { return m_canPin; }
    void setCanPin(bool value);
    bool keepPinnedDockableVisible() const { return m_keepPinnedDockableVisible; }
    void setKeepPinnedDockableVisible(bool value);
    std::optional<PinnedDockDisplayMode> pinnedDockDisplayModeOverride() const
    {
        return m_pinnedDockDisplayModeOverride;
    }
    void setPinnedDockDisplayModeOverride(std::optional<PinnedDockDisplayMode> value);
    /// The pinned bounds, present only while their width and height are both finite.
    std::optional<DockRect> pinnedBounds() const;
    /// Stores the four numbers (NaN for none) without notification.
    void setPinnedBounds(std::optional<DockRect> value);
    bool canFloat() const { return m_canFloat; }
    void setCanFloat(bool value);
    bool canDrag() const { return m_canDrag; }
    void setCanDrag(bool value);
    bool canDrop() const { return m_canDrop; }
    void setCanDrop(bool value);
    bool canDockAsDocument() const { return m_canDockAsDocument; }
    void setCanDockAsDocument(bool value);
    DockCapabilityOverrides* dockCapabilityOverrides() const { return m_dockCapabilityOverrides; }
    void setDockCapabilityOverrides(DockCapabilityOverrides* value);
    bool isModified() const { return m_isModified; }
    void setIsModified(bool value);
    const std::optional<QString>& dockGroup() const { return m_dockGroup; }
    void setDockGroup(const std::optional<QString>& value);
    DockOperationMask allowedDockOperations() const { return m_allowedDockOperations; }
    void setAllowedDockOperations(DockOperationMask value);
    DockOperationMask allowedDropOperations() const { return m_allowedDropOperations; }
    void setAllowedDropOperations(DockOperationMask value);
    bool showInSelector() const { return m_showInSelector; }
    void setShowInSelector(bool value);
    const std::optional<QString>& selectorTitle() const { return m_selectorTitle; }
    void setSelectorTitle(const std::optional<QString>& value);

protected:
    DockableBase() = default;

    /// Documents and tools keep a docking-window state that their factory follows.
    virtual bool carriesDockingWindowState() const { return false; }
    /// Tells the factory that `property` (DockingState, IsOpen, IsActive or IsSelected)
    /// changed, when this dockable carries docking-window state and has a factory.
    void notifyDockingWindowStateChanged(DockMember property);

private:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    std::optional<QString> m_id = QString();
    std::optional<QString> m_title = QString();
    QVariant m_context;
    DockableBase* m_owner = nullptr;
    DockableBase* m_originalOwner = nullptr;
    DockFactory* m_factory = nullptr;
    bool m_isEmpty = false;
    bool m_isCollapsable = true;
    double m_proportion = kNaN;
    DockMode m_dock = DockMode::Center;
    DockingWindowState m_dockingState = DockingWindowState::Docked;
    qint32 m_column = 0;
    qint32 m_row = 0;
    qint32 m_columnSpan = 1;
    qint32 m_rowSpan = 1;
    bool m_isSharedSizeScope = false;
    double m_collapsedProportion = kNaN;
    double m_minWidth = kNaN;
    double m_maxWidth = kNaN;
    double m_minHeight = kNaN;
    double m_maxHeight = kNaN;
    bool m_canClose = true;
    bool m_canPin = true;
    bool m_keepPinnedDockableVisible = false;
    std::optional<PinnedDockDisplayMode> m_pinnedDockDisplayModeOverride;
    bool m_canFloat = true;
    bool m_canDrag = true;
    bool m_canDrop = true;
    bool m_canDockAsDocument = true;
    DockCapabilityOverrides* m_dockCapabilityOverrides = nullptr;
    bool m_isModified = false;
    std::optional<QString> m_dockGroup;
    DockOperationMask m_allowedDockOperations = DockOperationMask::All;
    DockOperationMask m_allowedDropOperations = DockOperationMask::All;
    bool m_showInSelector = true;
    std::optional<QString> m_selectorTitle;
    // The tracking numbers behind pinnedBounds(): NaN until the dockable is pinned.
    DockRect m_pinned{kNaN, kNaN, kNaN, kNaN};
};

} // namespace vexlane
