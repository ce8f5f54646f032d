#pragma once

#include "app/docks/layout/MdiDockable.h"

namespace vexlane {

/// Base of the document panels.
class Document : public MdiDockable<DockLevel::Document> {
protected:
    Document() = default;
};

} // namespace vexlane
