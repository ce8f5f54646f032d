#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "api/StockFactory.h"
#include "api/StockType.h"
#include "base/Logger.h"
#include "stock/IStock.h"

namespace vexlane {

class IAutomationService;
class IStockSetup;
class ITelemetry;

/// Owns the program's exchange adapters: logs them in (at most one per exchange kind),
/// makes one of them the current adapter that every window and service reads, and closes
/// them all when the user goes back to the connection window. Used on the UI thread only.
class StockSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by Services")

public:
    /// Called with a new adapter before it logs in (a login card watches its signals).
    using LoginHook = std::function<void(const std::shared_ptr<IStock>&)>;

    /// The services and set-up steps must outlive the session. `factory` makes the adapters.
    StockSession(ITelemetry& telemetry, IAutomationService& automation,
                 QList<IStockSetup*> setupSteps, StockFactory factory = StockFactory(),
                 QObject* parent = nullptr);
    ~StockSession() override;

    /// Creates an adapter of `kind` for production with the three credential texts, hands it
    /// to `hook`, and logs it in. On success it is stored under its kind (an earlier adapter
    /// of that kind is disposed, unless it is the current one, which the close disposes) and
    /// returned. A refused login returns null; an error (an unsupported kind, a failing
    /// login or hook) is rethrown. A refused or failed adapter is disposed.
    QCoro::Task<std::shared_ptr<IStock>> loginAsync(StockType kind, QString first, QString second,
                                                    QString third, LoginHook hook = {});
    /// Makes the logged-in adapter of `kind` the current one: applies every set-up step in
    /// order, then tells telemetry the account and the login and starts the automation
    /// service without waiting for it. False, with nothing changed, when no adapter of that
    /// kind is logged in (or it was closed or replaced while the steps ran); a failing step's
    /// error is rethrown.
    QCoro::Task<bool> activateAsync(StockType kind);
    /// Forgets every adapter and the current one, asks the automation service to stop,
    /// emits closed() at once, and disposes the adapters on the event loop once the stop has
    /// completed. A failing dispose is logged and the next adapter is still disposed.
    void close();

    /// The active adapter; null when none is active.
    const std::shared_ptr<IStock>& current() const { return m_current; }
    /// The active adapter's kind; none when none is active.
    std::optional<StockType> currentType() const { return m_currentType; }
    /// The logged-in adapters by kind.
    const std::map<StockType, std::shared_ptr<IStock>>& stocks() const { return m_stocks; }

Q_SIGNALS:
    /// The session was closed; the adapters may still be being disposed.
    void closed();

private:
    StockFactory m_factory;
    Logger m_stockLogger;
    ITelemetry& m_telemetry;
    IAutomationService& m_automation;
    QList<IStockSetup*> m_setupSteps;
    std::map<StockType, std::shared_ptr<IStock>> m_stocks;
    std::shared_ptr<IStock> m_current;
    std::optional<StockType> m_currentType;
};

} // namespace vexlane
