#pragma once

#include "app/docks/layout/DocumentDock.h"

namespace vexlane {

/// The program's dock of the chart document.
class DocksDocumentDock final : public DocumentDock {
public:
    DocksDocumentDock() = default;
    DockClass dockClass() const override { return DockClass::DocksDocumentDock; }
};

} // namespace vexlane
