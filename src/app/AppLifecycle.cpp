#include "app/AppLifecycle.h"

namespace vexlane {

namespace {
AppLifecycle* g_installed = nullptr;
} // namespace

AppLifecycle::AppLifecycle(Host host, QObject* parent) : QObject(parent), m_host(std::move(host)) {}

AppLifecycle::~AppLifecycle()
{
    if (g_installed == this)
        g_installed = nullptr;
}

AppLifecycle& AppLifecycle::instance()
{
    if (g_installed)
        return *g_installed;
    static AppLifecycle* fallback = new AppLifecycle(Host{});
    return *fallback;
}

void AppLifecycle::install(AppLifecycle* lifecycle)
{
    g_installed = lifecycle;
}

QCoro::Task<void> AppLifecycle::startAsync()
{
    co_return;
}

QCoro::Task<void> AppLifecycle::waitReadyAsync(CancellationToken cancel) const
{
    return m_readyShot.wait(std::move(cancel));
}

void AppLifecycle::setReady()
{
    if (m_ready)
        return;
    m_ready = true;
    m_readyShot.trySetResult();
    Q_EMIT ready();
}

void AppLifecycle::exit() {}

bool AppLifecycle::requestShutdown()
{
    return true;
}

QCoro::Task<void> AppLifecycle::flushAndExitAsync()
{
    co_return;
}

} // namespace vexlane
