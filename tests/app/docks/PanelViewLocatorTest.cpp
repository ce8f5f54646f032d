// Which view each panel gets, with and without its model and table.
#include <gtest/gtest.h>

#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DocksToolDock.h"
#include "app/docks/panels/ChartPanel.h"
#include "app/docks/panels/TablePanels.h"
#include "app/docks/views/PanelViewLocator.h"

namespace vexlane {
namespace {

using View = PanelViewLocator::View;

// Checks which kind of view and which data object the locator picks for a panel, from a table of
// cases, and that objects which are no panels get neither. A templated maker creates one type of
// panel in a layout and hands it the model and the table, either of which may be null. Its
// instantiations share one signature, so the table can hold them as plain function pointers and a
// single loop can run the cases.
template <typename T> DockableBase* make(DockLayout& layout, QObject* model, QObject* table)
{
    T* panel = layout.create<T>();
    // Decided at compile time: for the chart panel the setTable call is not compiled at all, and
    // the table passed in is ignored.
    if constexpr (std::is_same_v<T, ChartPanel>) {
        panel->setModel(model);
    } else {
        panel->setModel(model);
        panel->setTable(table);
    }
    return panel;
}

TEST(PanelViewLocator, EachPanelItsView)
{
    QObject model;
    QObject table;
    using Maker = DockableBase* (*)(DockLayout&, QObject*, QObject*);
    struct Case {
        const char* name;
        Maker make;
        bool withModel;
        bool withTable;
        View view;
        // Compared by address, so the view must carry the very object that the panel was given.
        QObject* data;
    };
    // Tasks and Properties prefer their model, fall back to the table and end with no view.
    // Workers, Orders, Events and Log go by the table, whether or not a model is set. The chart
    // keeps its view without a model, with null data.
    const Case cases[] = {
        {"Chart", make<ChartPanel>, true, false, View::Chart, &model},
        {"ChartWithoutModel", make<ChartPanel>, false, false, View::Chart, nullptr},
        {"Tasks", make<TasksPanel>, true, true, View::Tasks, &model},
        {"TasksWithoutModel", make<TasksPanel>, false, true, View::Table, &table},
        {"TasksWithNeither", make<TasksPanel>, false, false, View::None, nullptr},
        {"Properties", make<PropertiesPanel>, true, true, View::Properties, &model},
        {"PropertiesWithoutModel", make<PropertiesPanel>, false, true, View::Table, &table},
        {"Workers", make<WorkersPanel>, true, true, View::Table, &table},
        {"WorkersWithoutTable", make<WorkersPanel>, true, false, View::None, nullptr},
        {"Orders", make<OrdersPanel>, true, true, View::Table, &table},
        {"Events", make<EventsPanel>, false, true, View::Table, &table},
        {"Log", make<LogPanel>, true, true, View::Table, &table},
        {"LogWithoutTable", make<LogPanel>, true, false, View::None, nullptr},
        {"Scanner", make<ScannerPanel>, true, false, View::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockLayout layout;
        DockableBase* panel =
            c.make(layout, c.withModel ? &model : nullptr, c.withTable ? &table : nullptr);
        // Holds for the cases whose view is None as well: a match depends on the panel's type, not
        // on whether it has something to show.
        EXPECT_TRUE(PanelViewLocator::match(panel));
        const PanelView view = PanelViewLocator::build(panel);
        EXPECT_EQ(view.kind, c.view);
        EXPECT_EQ(view.data, c.data);
    }
}

TEST(PanelViewLocator, AnythingElseIsNoMatch)
{
    DockLayout layout;
    QObject plain;
    // The casts give the list one element type. The tool dock matters most here: it can be docked,
    // yet is not one of the panels.
    for (QObject* other : {static_cast<QObject*>(nullptr), &plain,
                           static_cast<QObject*>(layout.create<DocksToolDock>())}) {
        EXPECT_FALSE(PanelViewLocator::match(other));
        EXPECT_EQ(PanelViewLocator::build(other).kind, View::None);
        EXPECT_EQ(PanelViewLocator::build(other).data, nullptr);
    }
}

} // namespace
} // namespace vexlane
