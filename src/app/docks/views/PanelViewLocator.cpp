/*
 * Chooses the view of a docked object by its dock class. panelClass() narrows a QObject to one of
 * eight panel classes or to nothing, null included. match() reports just that result, while
 * build() goes on to look for the panel's data, so a table panel that matches can still get an
 * empty view.
 */
#include "app/docks/views/PanelViewLocator.h"

#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"

namespace vexlane {

namespace {

/// The program class of `data` when it is one of the panels; none otherwise.
std::optional<DockClass> panelClass(const QObject* data)
{
    const auto* object = qobject_cast<const ReactiveBase*>(data);
    if (!object)
        return std::nullopt;
    switch (const DockClass c = object->dockClass()) {
    case DockClass::TasksPanel:
    case DockClass::WorkersPanel:
    case DockClass::ScannerPanel:
    case DockClass::OrdersPanel:
    case DockClass::EventsPanel:
    case DockClass::LogPanel:
    case DockClass::PropertiesPanel:
    case DockClass::ChartPanel:
        return c;
    default:
        return std::nullopt;
    }
}

} // namespace

PanelViewLocator::PanelViewLocator(QObject* parent) : QObject(parent) {}

bool PanelViewLocator::match(QObject* data)
{
    return panelClass(data).has_value();
}

PanelView PanelViewLocator::build(QObject* data)
{
    const std::optional<DockClass> c = panelClass(data);
    if (!c)
        return {};
    if (*c == DockClass::ChartPanel)
        return {PanelViewLocator::View::Chart, static_cast<const ChartPanel*>(data)->model()};
    // The cast is unchecked and relies on the class found above, with the chart already handled. A
    // tasks or properties panel without a model falls through to its table, if it has one.
    const auto* panel = static_cast<const TablePanel*>(data);
    if (panel->model() && *c == DockClass::TasksPanel)
        return {PanelViewLocator::View::Tasks, panel->model()};
    if (panel->model() && *c == DockClass::PropertiesPanel)
        return {PanelViewLocator::View::Properties, panel->model()};
    if (panel->table())
        return {PanelViewLocator::View::Table, panel->table()};
    return {};
}

} // namespace vexlane
