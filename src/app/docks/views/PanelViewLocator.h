#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

class PanelView;

/// Turns each panel of the workspace into its view: the chart panel into the chart view,
/// the tasks and properties panels with a model into their own views, any other table panel
/// with a table into a table view, and everything else into nothing. The dock control asks
/// it for every panel it draws. UI thread only.
class PanelViewLocator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /// The views a panel can show.
    enum class View { None, Chart, Tasks, Properties, Table };
    Q_ENUM(View)

    explicit PanelViewLocator(QObject* parent = nullptr);

    /// Whether `data` is one of the workspace's panels; false for anything else and none.
    Q_INVOKABLE static bool match(QObject* data);
    /// The view of `data`; View::None when it is no panel or the panel has nothing to show
    /// (the scanner, a table panel without its table).
    Q_INVOKABLE static vexlane::PanelView build(QObject* data);
};

/// The view a panel shows: which one and the object it shows.
class PanelView {
    Q_GADGET
    QML_VALUE_TYPE(panelView)
    /// A PanelViewLocator::View, as a number for QML.
    Q_PROPERTY(int kind READ kindNumber)
    /// The view's data: the workspace model for the chart, tasks and properties views, the
    /// panel's table for a table view; none for no view.
    Q_PROPERTY(QObject* data READ dataObject)

public:
    PanelViewLocator::View kind = PanelViewLocator::View::None;
    QPointer<QObject> data;

    int kindNumber() const { return int(kind); }
    QObject* dataObject() const { return data; }
    friend bool operator==(const PanelView& a, const PanelView& b)
    {
        return a.kind == b.kind && a.data == b.data;
    }
};

} // namespace vexlane
