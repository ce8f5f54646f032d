#pragma once

#include <QObject>
#include <QPointer>

#include "app/docks/layout/Document.h"

namespace vexlane {

/// The chart panel. Its model is the live workspace view model, never saved with the
/// layout: the workspace's dock factory attaches it each time a layout is initialised.
class ChartPanel final : public Document {
public:
    static constexpr DockLevel kLevel = DockLevel::ChartPanel;

    ChartPanel() = default;
    DockClass dockClass() const override { return DockClass::ChartPanel; }

    QObject* model() const { return m_model; }
    /// Stored as it is, without notification.
    void setModel(QObject* value) { m_model = value; }

private:
    QPointer<QObject> m_model;
};

} // namespace vexlane
