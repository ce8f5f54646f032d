#include "app/AppLifecycle.h"

#include <algorithm>
#include <exception>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include "app/diagnostics/CrashGuard.h"
#include "app/diagnostics/ITelemetry.h"
#include "app/diagnostics/LogSetup.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/services/IAutomationService.h"
#include "app/services/IBalanceService.h"
#include "app/services/IPortfolioService.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/AppWindow.h"
#include "app/windows/TermsGate.h"
#include "app/windows/WindowManager.h"
#include "app/windows/connection/ConnectionWindow.h"
#include "base/async/Async.h"
#include "themes/toast/ToastQueue.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

AppLifecycle* g_lifecycle = nullptr;

} // namespace

AppLifecycle::AppLifecycle(Host host, QObject* parent) : QObject(parent), m_host(std::move(host)) {}

AppLifecycle::~AppLifecycle()
{
    if (g_lifecycle == this)
        g_lifecycle = nullptr;
}

AppLifecycle& AppLifecycle::instance()
{
    if (g_lifecycle)
        return *g_lifecycle;
    // Never deleted: callers may hold on to it until the process ends.
    static AppLifecycle* const fallback = new AppLifecycle(Host{});
    return *fallback;
}

void AppLifecycle::install(AppLifecycle* lifecycle)
{
    g_lifecycle = lifecycle;
}

AppLifecycle::Host AppLifecycle::programHost(AppServices& services, WindowManager& windows,
                                             QQmlEngine& engine)
{
    Host host;
    host.quit = [](int code) {
        // Posted, so a call from inside a window's close or before the loop runs still ends it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
            Qt::QueuedConnection);
    };
    // The engine's store closes when the event loop has ended: the engine stops before.
    host.stopEngine = [&services] { return services.automation().stopAsync(); };
    host.telemetry = [&services]() -> ITelemetry& { return services.telemetry(); };
    host.settings = [&services]() -> ISettingManager& { return services.settings(); };
    host.windows = [&windows]() -> WindowManager& { return windows; };
    host.stopAccountServices = [&services] {
        services.balance().stop();
        services.portfolio().stop();
    };
    host.openConnectionWindow = [&services, &engine](WindowManager& manager) {
        manager.setConnectionWindow(ConnectionWindow::create(engine, services));
        manager.connectionWindow()->show();
    };
    host.gate = [&services, &engine](QWindow* owner) {
        ITermsService* terms = services.termsService();
        ISettingManager& settings = services.settings();
        TermsGate::Ask ask = [&engine, terms, &settings, owner](std::optional<TermsInfo> info) {
            return TermsGate::askAsync(engine, *terms, settings, std::move(info), owner);
        };
        return TermsGate::runAsync(terms, settings, std::move(ask));
    };
    host.configureLog = [](bool writeLog) { LogSetup::apply(writeLog); };
    host.setTheme = [](AppTheme theme) { WindowManager::setTheme(theme); };
    return host;
}

QCoro::Task<void> AppLifecycle::startAsync()
{
    const QPointer<AppLifecycle> alive(this);
    try {
        ISettingManager& settings = m_host.settings();
        ITelemetry& telemetry = m_host.telemetry();
        if (m_host.configureLog)
            m_host.configureLog(settings.settings().writeLog);
        if (m_host.setTheme)
            m_host.setTheme(settings.settings().theme);
        telemetry.track(TelemetryKind::Start);

        WindowManager& windows = m_host.windows();
        m_host.openConnectionWindow(windows);
        const QPointer<AppWindow> connection = windows.connectionWindow();
        if (connection) {
            // Until the gate has passed nothing else could end the program.
            connect(connection.data(), &AppWindow::closed, this, [this] {
                if (!m_lastWindowClose)
                    end(0);
            });
        }
        if (connection)
            tellRejectedSettings(settings, *connection);
        detach(telemetry.flushAsync(kStartFlush), u"Telemetry flush"_s, m_log);

        QCoro::Task<bool> gate = m_host.gate(connection ? connection->window() : nullptr);
        const bool accepted = co_await std::move(gate);
        if (!alive || m_ended)
            co_return;
        if (!accepted) {
            m_lastWindowClose = false;
            end(0);
            if (connection)
                connection->closeWithoutAsking();
            co_return;
        }
        m_lastWindowClose = true;
        setReady();
    } catch (...) {
        // Once the program is ending, a gate torn down on the way out is no failure.
        if (alive && !m_ended) {
            CrashGuard::onTask(std::current_exception());
            end(1);
        }
    }
}

QString AppLifecycle::unbrokenPath(const QString& path)
{
    // A line may break after a folder's separator or a dot of the file's name, never inside
    // its time stamp: a zero-width space after each of those, a word joiner after each
    // hyphen of the name.
    const qsizetype nameAt = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    QString out;
    out.reserve(path.size() + 16);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        out += c;
        if ((i < nameAt && (c == u'/' || c == u'\\')) || (i >= nameAt && c == u'.'))
            out += QChar(0x200B);
        else if (i >= nameAt && c == u'-')
            out += QChar(0x2060);
    }
    return out;
}

void AppLifecycle::tellRejectedSettings(const ISettingManager& settings, AppWindow& window)
{
    if (!window.toasts())
        return;
    const Loc& loc = Loc::instance();
    if (const std::optional<DataFolderCheck::Problem> unusable = settings.unusable())
        window.toasts()->show(NotificationType::Warning, loc.t(u"DataFolder_Unusable_Title"_s),
                              loc.t(u"DataFolder_Unusable_Body"_s, unbrokenPath(unusable->path),
                                    loc.t(DataFolderCheck::reasonKey(unusable->reason))));
    const std::optional<ISettingManager::Rejection> rejection = settings.rejection();
    if (!rejection)
        return;
    window.toasts()->show(NotificationType::Warning, loc.t(u"Settings_Rejected_Title"_s),
                          loc.t(rejection->keptAside ? u"Settings_Rejected_Body"_s
                                                     : u"Settings_RejectedInPlace_Body"_s,
                                unbrokenPath(rejection->file)));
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

void AppLifecycle::exit()
{
    if (m_host.stopAccountServices)
        m_host.stopAccountServices();
    if (m_host.windows)
        m_host.windows().closeAllWindows();
    // When closing the last window asked to end, its flush of the "exit" event ends the
    // program within its bound; ending now would drop what it is sending.
    if (!m_exiting)
        end(0);
}

bool AppLifecycle::requestShutdown()
{
    if (m_exiting) {
        end(0);
        return true;
    }
    m_exiting = true;
    if (m_host.telemetry) {
        m_host.telemetry().track(TelemetryKind::Exit);
        detach(flushAndExitAsync(), u"Exit"_s, m_log);
    } else {
        end(0);
    }
    return false;
}

void AppLifecycle::lastWindowClosed()
{
    if (m_lastWindowClose)
        requestShutdown();
}

bool AppLifecycle::anotherStart(const QStringList& arguments)
{
    if (m_exiting || m_ended || !m_host.windows) {
        m_log.info(u"Another start came while the program ends; it is left to take over.");
        return false;
    }
    AppWindow* window = m_host.windows().dialogOwner();
    if (!window) {
        // The start shows the connection window on its way: the trader gets a window.
        m_log.info(u"Another start came before any window was open.");
        return true;
    }
    window->bringToFront();
    m_log.info(u"Another start came ({Count} argument(s)); the {Window} was brought to the "
               u"front.",
               qint64(arguments.size()),
               window == m_host.windows().mainWindow() ? u"main window"_s : u"connection window"_s);
    return true;
}

void AppLifecycle::watch(QGuiApplication& app)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(&app, &QGuiApplication::lastWindowClosed, this, &AppLifecycle::lastWindowClosed);
#ifndef QT_NO_SESSIONMANAGER
    // The session goes on ending: the operating system is not asked to wait for the flush,
    // and what is not sent in time stays in the telemetry queue for the next start.
    connect(&app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { requestShutdown(); });
#endif
}

QCoro::Task<void> AppLifecycle::flushAndExitAsync()
{
    const QPointer<AppLifecycle> alive(this);
    const Logger log = m_log;
    try {
        QCoro::Task<void> flush = m_host.telemetry().flushAsync(kExitFlush);
        co_await std::move(flush);
    } catch (const std::exception& e) {
        log.debug(e, u"Telemetry did not flush on exit.");
    }
    if (alive)
        end(0);
}

void AppLifecycle::end(int code)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_host.stopEngine) {
        detach(stopEngineAndQuitAsync(code), u"Exit"_s, m_log);
        return;
    }
    if (m_host.quit)
        m_host.quit(code);
}

QCoro::Task<void> AppLifecycle::stopEngineAndQuitAsync(int code)
{
    // The host's functions are copied: the program ends even when the lifecycle is gone.
    const std::function<void(int)> quit = m_host.quit;
    const Logger log = m_log;
    try {
        QCoro::Task<void> stop = m_host.stopEngine();
        co_await std::move(stop);
    } catch (const std::exception& e) {
        log.warn(e, u"The automation did not stop on exit.");
    }
    if (quit)
        quit(code);
}

} // namespace vexlane
