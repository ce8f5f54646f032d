#pragma once

#include <QObject>
#include <QPointer>

#include "app/docks/layout/Tool.h"

namespace vexlane {

/// A panel that shows one table of the workspace model. Its table and model are live
/// objects, never saved with the layout: the workspace's dock factory attaches them each
/// time a layout is initialised.
class TablePanel : public Tool {
public:
    static constexpr DockLevel kLevel = DockLevel::TablePanel;

    /// The panel's table model, or none (the scanner panel has none).
    QObject* table() const { return m_table; }
    /// Stored as it is, without notification.
    void setTable(QObject* value) { m_table = value; }
    /// The workspace view model.
    QObject* model() const { return m_model; }
    /// Stored as it is, without notification.
    void setModel(QObject* value) { m_model = value; }

protected:
    TablePanel() = default;

private:
    QPointer<QObject> m_table;
    QPointer<QObject> m_model;
};

} // namespace vexlane
