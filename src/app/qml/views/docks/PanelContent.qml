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
    readonly property int kind: view.kind
    readonly property DocksViewModel model: kind !== PanelViewLocator.Table
                                            ? view.data : null
    readonly property TableModel table: kind === PanelViewLocator.Table
                                        ? view.data : null

    Loader {
        anchors.fill: parent
        sourceComponent: content.kind === PanelViewLocator.Chart && content.model ? chartView
                       : content.kind === PanelViewLocator.Tasks ? tasksView
                       : content.kind === PanelViewLocator.Properties ? propertiesView
                       : content.kind === PanelViewLocator.Table ? tableView
                       : null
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
