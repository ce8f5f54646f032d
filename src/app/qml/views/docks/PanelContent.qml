pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.App

// What a panel of the workspace shows, as the panel view locator decides: the chart, the
// tasks or the properties view over the workspace model, a table view over the panel's
// table, or nothing (the scanner).
Item {
    id: content
    objectName: "panelContent"

    /// The panel's node; its `dockable` is the panel object.
    property DockNode panel: null

    readonly property panelView view: PanelViewLocator.build(panel ? panel.dockable : null)
    readonly property DocksViewModel model: view.kind !== PanelViewLocator.Table
                                            ? view.data as DocksViewModel : null
    readonly property TableModel table: view.kind === PanelViewLocator.Table
                                        ? view.data as TableModel : null

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (content.view.kind) {
            case PanelViewLocator.Chart:
                return content.model ? chartView : null
            case PanelViewLocator.Tasks:
                return tasksView
            case PanelViewLocator.Properties:
                return propertiesView
            case PanelViewLocator.Table:
                return tableView
            default:
                return null
            }
        }
    }

    Component {
        id: chartView
        ChartView {
            objectName: "ChartView"
            chartTitle: content.model.chartTitle
            chartData: content.model.chart
        }
    }
    Component {
        id: tasksView
        TasksView {
            objectName: "TasksView"
            tasks: content.model.tasks
            newTaskCommand: content.model.newTaskCommand
        }
    }
    Component {
        id: propertiesView
        PropertiesView {
            objectName: "PropertiesView"
            model: content.model
        }
    }
    Component {
        id: tableView
        DocksTableView {
            objectName: "TableView"
            table: content.table
        }
    }
}
