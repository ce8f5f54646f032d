#include "app/docks/window/DocksWorkspace.h"

#include "app/docks/control/DockSurface.h"
#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DocksFactory.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/DocumentDock.h"
#include "app/docks/layout/RootDock.h"
#include "app/docks/layout/ToolDock.h"
#include "app/docks/models/DocksViewModel.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"
#include "base/Error.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// The table of `model` that a panel of class `c` shows; none for the scanner.
QObject* tableOf(DocksViewModel& model, DockClass c)
{
    switch (c) {
    case DockClass::TasksPanel:
        return model.tasks();
    case DockClass::WorkersPanel:
        return model.workers();
    case DockClass::PropertiesPanel:
        return model.properties();
    case DockClass::OrdersPanel:
        return model.orders();
    case DockClass::EventsPanel:
        return model.events();
    case DockClass::LogPanel:
        return model.log();
    default:
        return nullptr;
    }
}

} // namespace

DocksWorkspace::DocksWorkspace(std::unique_ptr<DocksViewModel> model, QObject* parent)
    : QObject(parent), m_model(std::move(model))
{
    DocksViewModel* live = m_model.get();
    m_factory = std::make_shared<DocksFactory>(
        [live](const TablePanel& panel) { return tableOf(*live, panel.dockClass()); }, live);
    std::shared_ptr<DockLayout> layout = m_store.load();
    if (!layout)
        layout = m_factory->createLayout();
    show(std::move(layout));
}

DocksWorkspace::~DocksWorkspace()
{
    // The surface's nodes follow the layout: they go before it.
    delete m_surface.data();
}

void DocksWorkspace::show(std::shared_ptr<DockLayout> layout)
{
    // A loaded layout's panels have neither tables nor the model until this runs.
    m_factory->initLayout(layout->root());
    m_layout = std::move(layout);
    DockSurface* previous = m_surface;
    m_surface = new DockSurface(m_factory, m_layout, this);
    if (previous) {
        Q_EMIT surfaceChanged();
        previous->deleteLater();
    }
}

void DocksWorkspace::openPanel(const QString& id)
{
    if (id.isEmpty())
        return; // splitters and lists may carry an empty id: never a panel
    RootDock* root = m_layout->root();
    DockableBase* panel =
        m_factory->findDockable(root, [&](DockableBase* d) { return d->id() == id; });
    // A hidden panel is shown nowhere: it leaves the hidden list and is docked again.
    if (panel && !unhide(panel)) {
        m_factory->setActiveDockable(panel);
        if (auto* owner = dynamic_cast<DockBase*>(panel->owner()))
            m_factory->setFocusedDockable(owner, panel);
        raiseWindowOf(panel);
        return;
    }

    if (!panel) {
        panel = m_factory->createPanel(*m_layout, id);
        // Only the workspace's own panels are made again (the factory makes a chart for
        // any other id, which would duplicate the chart); the unused panel goes with the
        // layout.
        if (panel->id() != id)
            return;
    }
    DockBase* target = nullptr;
    if (dynamic_cast<ChartPanel*>(panel)) {
        target = dynamic_cast<DockBase*>(m_factory->findDockable(
            root, [](DockableBase* d) { return dynamic_cast<DocumentDock*>(d) != nullptr; }));
    } else {
        target = dynamic_cast<DockBase*>(m_factory->findDockable(
            root, [](DockableBase* d) { return d->id() == u"BottomDock"_s; }));
        if (!target)
            target = dynamic_cast<DockBase*>(m_factory->findDockable(
                root, [](DockableBase* d) { return dynamic_cast<ToolDock*>(d) != nullptr; }));
    }
    if (!target) {
        // The default layout holds every panel.
        resetLayout();
        return;
    }
    m_factory->addDockable(*m_layout, target, panel);
    m_factory->setActiveDockable(panel);
    m_factory->setFocusedDockable(target, panel);
}

bool DocksWorkspace::unhide(DockableBase* panel)
{
    bool hidden = false;
    const auto take = [&](RootDock* root) {
        if (root && root->hiddenDockables() && root->hiddenDockables()->removeOne(panel))
            hidden = true;
    };
    take(m_layout->root());
    if (DockWindowList* windows = m_layout->root()->windows()) {
        for (DockWindow* window : *windows)
            take(window->layout());
    }
    return hidden;
}

void DocksWorkspace::raiseWindowOf(DockableBase* panel)
{
    DockWindowList* windows = m_layout->root()->windows();
    RootDock* root = DockFactory::rootOf(panel);
    if (!windows || !root || root == m_layout->root())
        return;
    for (DockWindow* window : *windows) {
        if (window->layout() == root) {
            if (DockWindowNode* node = m_surface->nodeFor(window)) {
                if (!node->presented())
                    node->present(); // a window its root closed shows again
                node->raise();
            }
            return;
        }
    }
}

void DocksWorkspace::resetLayout()
{
    try {
        m_store.forget();
    } catch (const std::exception& e) {
        m_log.warn(u"[Bot] Stored layout could not be deleted: {0}", exceptionMessage(e));
    }
    show(m_factory->createLayout());
}

void DocksWorkspace::close()
{
    if (m_closed)
        return;
    m_closed = true;
    try {
        m_store.save(*m_layout->root());
    } catch (const std::exception& e) {
        // The window closes all the same; the next opening finds the last layout saved.
        m_log.warn(u"[Bot] Layout could not be saved: {0}", exceptionMessage(e));
    }
    m_model->dispose();
}

} // namespace vexlane
