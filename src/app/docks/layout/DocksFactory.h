#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/docks/layout/DockFactory.h"
#include "app/docks/layout/DocksDockWindow.h"
#include "app/docks/layout/DocksDocumentDock.h"
#include "app/docks/layout/DocksProportionalDock.h"
#include "app/docks/layout/DocksRootDock.h"
#include "app/docks/layout/DocksSplitter.h"
#include "app/docks/layout/DocksToolDock.h"

namespace vexlane {

class TablePanel;

/// The workspace's dock factory: makes only the program's dock, panel and window classes,
/// builds the default layout, and gives every panel its live table and the workspace model
/// whenever a dockable is initialised (a loaded layout's panels arrive without them).
class DocksFactory : public DockFactory {
public:
    /// Which table a panel shows; none for a panel without one.
    using TableLookup = std::function<QObject*(const TablePanel&)>;

    /// `tables` may be empty (no panel gets a table); `model` is the workspace model.
    explicit DocksFactory(TableLookup tables = {}, QObject* model = nullptr);

    /// A new default layout with new panels, in a layout of its own. Not yet initialised:
    /// initLayout(layout->root()) links owners and attaches tables.
    std::shared_ptr<DockLayout> createLayout();
    /// A new panel for `id`: "Tasks", "Workers", "Scanner", "Orders", "Events", "Log",
    /// "Properties"; any other id gives a chart panel "Chart". Id and title are the name.
    DockableBase* createPanel(DockLayout& layout, QStringView id);
    /// A left-aligned tool dock holding `panels` (at least one; ArgumentException
    /// otherwise), the first of them active.
    DocksToolDock* tools(DockLayout& layout, const QString& id, double proportion,
                         const QList<DockableBase*>& panels);
    /// A vertical proportional dock holding `docks` with a new splitter between each two.
    DocksProportionalDock* column(DockLayout& layout, const QString& id, double proportion,
                                  const QList<DockableBase*>& docks);

    /// A root dock with four new, empty pinned lists.
    DocksRootDock* createRootDock(DockLayout& layout) override;
    DocksProportionalDock* createProportionalDock(DockLayout& layout) override;
    DocksToolDock* createToolDock(DockLayout& layout) override;
    DocksDocumentDock* createDocumentDock(DockLayout& layout) override;
    DocksSplitter* createProportionalDockSplitter(DockLayout& layout) override;
    DocksDockWindow* createDockWindow(DockLayout& layout) override;

    /// The model's own initialisation, then: a chart panel gets the model, a table panel
    /// its table (through the lookup) and the model. Other dockables stay as they are.
    void initDockable(DockableBase* dockable, DockableBase* owner) override;

private:
    TableLookup m_tables;
    QPointer<QObject> m_model;
};

} // namespace vexlane
