#pragma once

#include <memory>

#include <QObject>

#include <QCoro/QCoroTask>

#include "api/StockType.h"
#include "stock/IStock.h"

namespace vexlane {

/// The door to the automation engine: the session starts it for the activated adapter and
/// stops it when the session closes.
class IAutomationService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IAutomationService() override;

    /// Stops a running engine, then starts it for the adapter's account where the engine
    /// runs for that kind. The session does not wait for it.
    virtual QCoro::Task<void> startAsync(std::shared_ptr<IStock> stock, StockType kind) = 0;
    /// Stops the running engine; completes when it has stopped. Expected not to fail.
    virtual QCoro::Task<void> stopAsync() = 0;
};

/// Runs no engine: the stand-in while the program has none.
class NullAutomationService final : public IAutomationService {
    Q_OBJECT

public:
    using IAutomationService::IAutomationService;

    QCoro::Task<void> startAsync(std::shared_ptr<IStock>, StockType) override { co_return; }
    QCoro::Task<void> stopAsync() override { co_return; }
};

} // namespace vexlane
