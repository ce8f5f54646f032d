#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "stock/IStock.h"

namespace vexlane {

/// A step that prepares an exchange adapter each time the session activates it, before the
/// adapter becomes the current one.
class IStockSetup {
public:
    virtual ~IStockSetup() = default;

    /// Prepares `stock`; an error ends the activation with that error.
    virtual QCoro::Task<void> applyAsync(std::shared_ptr<IStock> stock) = 0;
};

} // namespace vexlane
