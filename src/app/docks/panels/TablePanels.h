#pragma once

#include "app/docks/panels/TablePanel.h"

namespace vexlane {

/// The tasks table.
class TasksPanel final : public TablePanel {
public:
    DockClass dockClass() const override { return DockClass::TasksPanel; }
};

/// The workers table.
class WorkersPanel final : public TablePanel {
public:
    DockClass dockClass() const override { return DockClass::WorkersPanel; }
};

/// The scanner; it has no table of its own.
class ScannerPanel final : public TablePanel {
public:
    DockClass dockClass() const override { return DockClass::ScannerPanel; }
};

/// The orders table.
class OrdersPanel final : public TablePanel {
public:
    DockClass dockClass() const override { return DockClass::OrdersPanel; }
};

/// The events table.
class EventsPanel final : public TablePanel {
public:
    DockClass dockClass() const override { return DockClass::EventsPanel; }
};

/// The log table.
class LogPanel final : public TablePanel {
public:
    DockClass dockClass() const override { return DockClass::LogPanel; }
};

/// The properties table.
class PropertiesPanel final : public TablePanel {
public:
    DockClass dockClass() const override { return DockClass::PropertiesPanel; }
};

} // namespace vexlane
