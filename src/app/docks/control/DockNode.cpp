/*
 * Wraps each object of a dock layout, and each floating window, in a QObject whose getters read
 * the live model object and whose signals repeat the model's change reports. A dock's node also
 * listens to its list of children and mirrors it into a list model, asking the surface for each
 * child's node, so following one dock builds the nodes of its whole subtree. The list listener
 * must be dropped before the list dies, which is what detach() is for. Window setters write to the
 * model alone, and the change signal comes back from there.
 */
#include "app/docks/control/DockNode.h"

#include <cmath>

#include "app/docks/control/DockSurface.h"
#include "app/docks/layout/DockBase.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/DocumentDock.h"
#include "app/docks/layout/ProportionalDock.h"
#include "app/docks/layout/ProportionalDockSplitter.h"
#include "app/docks/layout/RootDock.h"
#include "app/docks/layout/ToolDock.h"
#include "base/SetIfChanged.h"

namespace vexlane {

namespace {

// The first matching class wins, and whatever matches none becomes Panel, so a new dock class
// reads as a panel until it gets a test here. The result is stored once, in the constructor.
DockNode::Kind kindOf(const DockableBase& dockable)
{
    if (dynamic_cast<const RootDock*>(&dockable))
        return DockNode::Kind::Root;
    if (dynamic_cast<const ProportionalDock*>(&dockable))
        return DockNode::Kind::Proportional;
    if (dynamic_cast<const ToolDock*>(&dockable))
        return DockNode::Kind::Tool;
    if (dynamic_cast<const DocumentDock*>(&dockable))
        return DockNode::Kind::Document;
    if (dynamic_cast<const ProportionalDockSplitter*>(&dockable))
        return DockNode::Kind::Splitter;
    return DockNode::Kind::Panel;
}

} // namespace

QList<ListRole<DockNodeRow>> DockNodeRow::listRoles()
{
    return {{"node", [](const DockNodeRow& r) { return QVariant::fromValue(r.node); }}};
}

// Does not touch the children yet: the surface must first enter this node in its table, then call
// start(). The surface is the QObject parent and deletes the node.
DockNode::DockNode(DockSurface& surface, DockableBase& dockable)
    : QObject(&surface), m_surface(surface), m_dockable(&dockable), m_kind(kindOf(dockable))
{
    connect(&dockable, &ReactiveBase::changed, this, &DockNode::onChanged);
}

// A splitter or panel is no DockBase, so it follows nothing and its children model stays empty.
void DockNode::start()
{
    if (auto* dock = dynamic_cast<DockBase*>(m_dockable.data()))
        follow(dock->visibleDockables());
}

DockNode::~DockNode()
{
    detach();
}

// Clearing m_list makes a second call do nothing. That matters at shutdown, when the surface
// detaches its nodes first and the destructor calls this again after the surface has let go of the
// layout. m_listener has meaning only while m_list is set.
void DockNode::detach()
{
    if (m_list)
        m_list->unlisten(m_listener);
    m_list = nullptr;
}

QObject* DockNode::dockableObject() const
{
    return m_dockable.data();
}

QString DockNode::id() const
{
    return m_dockable ? m_dockable->id().value_or(QString()) : QString();
}

QString DockNode::title() const
{
    return m_dockable ? m_dockable->title().value_or(QString()) : QString();
}

double DockNode::proportion() const
{
    // The model object is held by a QPointer, so once it is gone the getters fall back to neutral
    // values; NaN here reads as "not set".
    return m_dockable ? m_dockable->proportion() : std::nan("");
}

bool DockNode::horizontal() const
{
    const auto* row = dynamic_cast<const ProportionalDock*>(m_dockable.data());
    // Objects other than a proportional dock also answer true.
    return !row || row->orientation() != Orientation::Vertical;
}

bool DockNode::canClose() const
{
    return m_dockable && m_dockable->canClose();
}

bool DockNode::canFloat() const
{
    return m_dockable && m_dockable->canFloat();
}

bool DockNode::canDrag() const
{
    return m_dockable && m_dockable->canDrag();
}

bool DockNode::isActive() const
{
    const auto* dock = dynamic_cast<const DockBase*>(m_dockable.data());
    return dock && dock->isActive();
}

DockNode* DockNode::activeNode() const
{
    const auto* dock = dynamic_cast<const DockBase*>(m_dockable.data());
    return dock ? m_surface.nodeFor(dock->activeDockable()) : nullptr;
}

// Looks the child up in the followed list, not in the rows. With children A, B, C and C active
// this gives 2; before start() or after detach() it gives -1.
int DockNode::activeIndex() const
{
    const auto* dock = dynamic_cast<const DockBase*>(m_dockable.data());
    if (!dock || !dock->activeDockable() || !m_list)
        return -1;
    return int(m_list->indexOf(dock->activeDockable()));
}

QAbstractListModel* DockNode::childrenModel() const
{
    // The getter is const but views need a mutable model pointer. The same model serves for the
    // node's whole life: follow() resets its rows in place, so the property can be constant.
    return const_cast<ObjectListModel<DockNodeRow>*>(&m_children);
}

QStringList DockNode::titles() const
{
    QStringList out;
    out.reserve(m_children.count());
    for (const DockNodeRow& row : m_children.rows())
        out.append(row.node ? row.node->title() : QString());
    return out;
}

DockNode* DockNode::childAt(int index) const
{
    return index >= 0 && index < m_children.count() ? m_children.at(index).node : nullptr;
}

void DockNode::onChanged(DockMember member)
{
    switch (member) {
    case DockMember::Id:
        Q_EMIT idChanged();
        break;
    case DockMember::Title:
        Q_EMIT titleChanged();
        // The dock that holds it shows the title on a tab.
        if (m_dockable && m_dockable->owner()) {
            // Renaming a panel changes no row of the owner's list, yet the owner's titles property
            // is now out of date; its childrenChanged makes views read it again.
            if (DockNode* owner = m_surface.nodeFor(m_dockable->owner()))
                Q_EMIT owner->childrenChanged();
        }
        break;
    case DockMember::Proportion:
        Q_EMIT proportionChanged();
        break;
    case DockMember::Orientation:
        Q_EMIT orientationChanged();
        break;
    case DockMember::CanClose:
    case DockMember::CanFloat:
    case DockMember::CanDrag:
        Q_EMIT capabilitiesChanged();
        break;
    case DockMember::IsActive:
        Q_EMIT isActiveChanged();
        break;
    case DockMember::ActiveDockable:
        // Announces activeNode and activeIndex together, as both properties use this signal.
        Q_EMIT activeNodeChanged();
        break;
    case DockMember::VisibleDockables:
        // The dock now has another list object, so the old listener is dropped and the rows are
        // built anew. Changes inside one list go to onListChange() instead.
        if (auto* dock = dynamic_cast<DockBase*>(m_dockable.data()))
            follow(dock->visibleDockables());
        break;
    default:
        break;
    }
}

// Leaves the old list before taking the new one; null leaves the node with no rows. Rows are
// gathered first and put in by one reset, so views never see a half-filled model. Both signals
// follow, since the count, the titles and the active index all depend on the list.
void DockNode::follow(DockableList* list)
{
    detach();
    m_list = list;
    QList<DockNodeRow> rows;
    if (m_list) {
        m_listener = m_list->listen(
            [this](DockListChange change, qsizetype index) { onListChange(change, index); });
        rows.reserve(m_list->size());
        for (DockableBase* child : *m_list)
            rows.append({m_surface.nodeFor(child)});
    }
    m_children.reset(std::move(rows));
    Q_EMIT childrenChanged();
    Q_EMIT activeNodeChanged();
}

// An insertion is read back from the list at `index`, so the list must already hold the child;
// every other change counts as a removal. The active index can shift though the active child
// stays: with A, B, C and C active, removing A moves it from 2 to 1, hence activeNodeChanged.
void DockNode::onListChange(DockListChange change, qsizetype index)
{
    if (change == DockListChange::Inserted)
        m_children.insert(int(index), {m_surface.nodeFor(m_list->at(index))});
    else
        m_children.remove(int(index));
    Q_EMIT childrenChanged();
    Q_EMIT activeNodeChanged();
}

// Asking for the root's node here builds the nodes of everything in the window. It is asked for
// once, so root stays the same even if the window later gets another layout. The four geometry
// members share one signal.
DockWindowNode::DockWindowNode(DockSurface& surface, DockWindow& window)
    : QObject(&surface), m_window(&window), m_root(surface.nodeFor(window.layout()))
{
    connect(&window, &ReactiveBase::changed, this, [this](DockMember member) {
        switch (member) {
        case DockMember::X:
        case DockMember::Y:
        case DockMember::Width:
        case DockMember::Height:
            Q_EMIT geometryChanged();
            break;
        case DockMember::Title:
            Q_EMIT titleChanged();
            break;
        default:
            break;
        }
    });
}

double DockWindowNode::x() const
{
    return m_window ? m_window->x() : 0;
}

// Emits nothing itself: geometryChanged follows when the window reports the change. The value is
// dropped if the window is gone. The other geometry setters work the same way.
void DockWindowNode::setX(double value)
{
    if (m_window)
        m_window->setX(value);
}

double DockWindowNode::y() const
{
    return m_window ? m_window->y() : 0;
}

void DockWindowNode::setY(double value)
{
    if (m_window)
        m_window->setY(value);
}

double DockWindowNode::width() const
{
    return m_window ? m_window->width() : 0;
}

void DockWindowNode::setWidth(double value)
{
    if (m_window)
        m_window->setWidth(value);
}

double DockWindowNode::height() const
{
    return m_window ? m_window->height() : 0;
}

void DockWindowNode::setHeight(double value)
{
    if (m_window)
        m_window->setHeight(value);
}

QString DockWindowNode::title() const
{
    return m_window ? m_window->title().value_or(QString()) : QString();
}

// Signals only a real change, so calling present() twice announces the window once.
void DockWindowNode::setPresented(bool value)
{
    if (!setIfChanged(m_presented, value))
        return;
    Q_EMIT presentedChanged();
}

void DockWindowNode::present()
{
    setPresented(true);
}

void DockWindowNode::exit()
{
    setPresented(false);
}

DockRect DockWindowNode::bounds() const
{
    return {x(), y(), width(), height()};
}

// Four separate writes, so between them a reader can see the new x with the old y, width or
// height.
void DockWindowNode::setBounds(const DockRect& bounds)
{
    setX(bounds.x);
    setY(bounds.y);
    setWidth(bounds.width);
    setHeight(bounds.height);
}

} // namespace vexlane
