#include "app/services/StockSession.h"

#include <exception>

#include <QPointer>

#include "app/diagnostics/ITelemetry.h"
#include "app/services/IAutomationService.h"
#include "app/services/IStockSetup.h"
#include "base/async/Async.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// Where close warnings go.
const Logger& appLogger()
{
    static const Logger logger(u"App"_s);
    return logger;
}

/// The adapter's class name without its namespaces ("BetfairStock").
QString className(const IStock& stock)
{
    const QString full = QString::fromLatin1(stock.metaObject()->className());
    return full.mid(full.lastIndexOf(u':') + 1);
}

/// Disposes `stock`; an error is logged, never thrown.
void disposeQuietly(const std::shared_ptr<IStock>& stock)
{
    try {
        stock->dispose();
    } catch (const std::exception& e) {
        appLogger().warn(e, u"Failed to close {0}", className(*stock));
    }
}

/// Waits for the automation stop, then disposes each adapter in turn and ends its calls
/// still under way (a window that closed with the session may still wait on one). Uses
/// nothing of the session, which may be gone by then.
QCoro::Task<void> disposeAfterAsync(QCoro::Task<void> stop, QList<std::shared_ptr<IStock>> stocks)
{
    try {
        co_await std::move(stop);
    } catch (const std::exception& e) {
        // The adapters are still disposed: their streams and loops must not outlive the
        // session.
        appLogger().warn(e, u"Automation stop failed");
    }
    for (const std::shared_ptr<IStock>& stock : std::as_const(stocks)) {
        disposeQuietly(stock);
        stock->endCalls();
    }
}

} // namespace

StockSession::StockSession(ITelemetry& telemetry, IAutomationService& automation,
                           QList<IStockSetup*> setupSteps, StockFactory factory, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_stockLogger(u"Stock"_s),
      m_telemetry(telemetry), m_automation(automation), m_setupSteps(std::move(setupSteps))
{
}

StockSession::~StockSession() = default;

QCoro::Task<std::shared_ptr<IStock>> StockSession::loginAsync(StockType kind, QString first,
                                                              QString second, QString third,
                                                              LoginHook hook)
{
    const std::shared_ptr<IStock> stock =
        m_factory.getStock(kind, first, second, third, false, m_stockLogger, false);
    const QPointer<StockSession> alive(this);
    bool loggedIn = false;
    try {
        if (hook)
            hook(stock);
        QCoro::Task<bool> login = stock->loginAsync({});
        loggedIn = co_await std::move(login);
    } catch (...) {
        disposeQuietly(stock);
        throw;
    }
    if (!loggedIn || !alive) {
        disposeQuietly(stock);
        co_return std::shared_ptr<IStock>();
    }
    std::shared_ptr<IStock>& slot = m_stocks[kind];
    std::shared_ptr<IStock> replaced = std::exchange(slot, stock);
    // The current adapter is still shown by the windows; the close disposes it.
    if (replaced && replaced != m_current)
        disposeQuietly(replaced);
    co_return stock;
}

QCoro::Task<bool> StockSession::activateAsync(StockType kind)
{
    const auto found = m_stocks.find(kind);
    if (found == m_stocks.end())
        co_return false;
    const std::shared_ptr<IStock> stock = found->second;
    const QPointer<StockSession> alive(this);
    const QList<IStockSetup*> steps = m_setupSteps;
    for (IStockSetup* step : steps) {
        QCoro::Task<void> applied = step->applyAsync(stock);
        co_await std::move(applied);
        // A close or a new login of the kind while the step ran leaves nothing to activate.
        if (!alive)
            co_return false;
        const auto now = m_stocks.find(kind);
        if (now == m_stocks.end() || now->second != stock)
            co_return false;
    }

    m_current = stock;
    m_currentType = kind;
    const std::optional<StockAccount> account = stock->account();
    m_telemetry.identify(account ? account->id : QString());
    m_telemetry.track(TelemetryKind::Login);
    detach(m_automation.startAsync(stock, kind), u"Automation start"_s, appLogger());
    co_return true;
}

void StockSession::close()
{
    QList<std::shared_ptr<IStock>> stocks;
    for (const auto& [kind, stock] : m_stocks)
        stocks.append(stock);
    if (m_current && !stocks.contains(m_current))
        stocks.append(m_current);
    m_stocks.clear();
    m_current.reset();
    m_currentType.reset();

    QCoro::Task<void> stop = m_automation.stopAsync();
    detach(disposeAfterAsync(std::move(stop), std::move(stocks)), u"Session close"_s, appLogger());
    Q_EMIT closed();
}

} // namespace vexlane
