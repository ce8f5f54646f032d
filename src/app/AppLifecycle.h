#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "app/settings/AppEnums.h"
#include "base/Logger.h"
#include "base/async/OneShot.h"

class QGuiApplication;
class QQmlEngine;
class QWindow;

namespace vexlane {

class AppServices;
class AppWindow;
class ISettingManager;
class ITelemetry;
class WindowManager;

/// The program's life after the service container exists: the start sequence (log level,
/// theme, the "start" event, the connection window with a toast when the settings file
/// could not be used, the terms gate) and the three ways the
/// program ends: the terms declined, exit() from inside, and an end request (the last window
/// closed, or the operating system ending the session).
///
/// Until the gate has passed, closing windows never ends the program (closing the
/// connection window does: nothing else could end it); after it, the program ends with its
/// last window. The first end request is held back once: the "exit" event is recorded and
/// sent for at most 3 s, then the program ends; later requests go ahead at once.
///
/// `ready` tells that the terms gate has passed: nothing that uses the user's accounts or
/// credentials may start before it. UI thread only.
class AppLifecycle : public QObject {
    Q_OBJECT

public:
    /// What the lifecycle drives. The program's own host (programHost()) ends Qt's event loop
    /// and reaches the container's services; tests give stand-ins.
    struct Host {
        /// Ends the event loop with `code` on its next turn, without an end request.
        std::function<void(int code)> quit;
        /// Stops the automation engine; the event loop ends only once it has, so what the
        /// engine still writes reaches its store before the store closes. Null: nothing
        /// to stop.
        std::function<QCoro::Task<void>()> stopEngine;
        std::function<ITelemetry&()> telemetry;
        std::function<ISettingManager&()> settings;
        std::function<WindowManager&()> windows;
        /// Stops the balance and then the portfolio service.
        std::function<void()> stopAccountServices;
        /// Makes and shows the connection window through the window manager.
        std::function<void(WindowManager& windows)> openConnectionWindow;
        /// The terms gate, asked with the connection window as owner: true for accepted.
        std::function<QCoro::Task<bool>(QWindow* owner)> gate;
        /// Sets the log up again: Debug lines to the file when `writeLog`, else Warn.
        std::function<void(bool writeLog)> configureLog;
        /// Switches the program's colours.
        std::function<void(AppTheme theme)> setTheme;
    };

    /// The program's host: Qt's event loop, the services of `services`, the windows of
    /// `windows` made in `engine`.
    static Host programHost(AppServices& services, WindowManager& windows, QQmlEngine& engine);

    /// The lifecycle over `host`.
    explicit AppLifecycle(Host host, QObject* parent = nullptr);
    ~AppLifecycle() override;

    /// The process's lifecycle: the one installed, else one that is not ready and ends
    /// nothing (made on first use).
    static AppLifecycle& instance();
    /// Makes `lifecycle` the process's lifecycle (null: back to the default one).
    static void install(AppLifecycle* lifecycle);

    /// The start sequence: log level from the settings, theme, the "start" event, the
    /// connection window, a start flush not waited for, then the terms gate; accepted makes
    /// the program ready and end with its last window, declined ends it at once (code 0).
    /// An error inside ends the program with code 1 after logging and reporting it.
    QCoro::Task<void> startAsync();

    /// Whether the terms gate has passed.
    bool isReady() const { return m_ready; }
    /// Ends when the terms gate has passed (at once when it has). Never fails while the
    /// lifecycle lives; throws OperationCanceledException when it is destroyed first or
    /// `cancel` is cancelled (which ends only this wait).
    QCoro::Task<void> waitReadyAsync(CancellationToken cancel = {}) const;
    /// Marks the terms gate as passed: raises `ready` the first time, nothing after.
    void setReady();

    /// Whether an end request has been held back, so the program is on its way out.
    bool isExiting() const { return m_exiting; }
    /// Whether the program now ends when its last window closes (after the gate).
    bool endsWithLastWindow() const { return m_lastWindowClose; }

    /// Ends the program from inside (the main window closed, an update installed or a
    /// required update refused): stops the balance and portfolio services, closes the market
    /// windows, the statistics, workspace, connection and main windows that exist, then
    /// ends the event loop (code 0), or lets the flush that closing the last window started
    /// end it.
    void exit();

    /// An end request (the last window closed, the session ending); true when it goes ahead
    /// (the program then ends at once), false when it is held back to send the "exit" event.
    bool requestShutdown();
    /// The program's last visible window closed: an end request once the program ends with
    /// its last window, nothing before.
    void lastWindowClosed();
    /// Another start over the same data folder handed over its arguments (the program takes
    /// none yet): brings the window the trader works in to the front, the main window while
    /// it is open and shown, else the connection window. False (nothing raised) once the
    /// program is ending, so that the later start waits to take over.
    bool anotherStart(const QStringList& arguments);
    /// Takes the end requests of `app`: its last window closing and the operating system
    /// ending the session. The program no longer ends by itself when its last window closes.
    void watch(QGuiApplication& app);

    /// How long the telemetry may take to send at start (not waited for) and on the way out.
    static constexpr std::chrono::milliseconds kStartFlush{5000};
    static constexpr std::chrono::milliseconds kExitFlush{3000};

    /// `path` for a wrapped text: lines may break after its folders' separators and the dots
    /// of its file name, never at a hyphen (invisible marks; the text reads the same).
    static QString unbrokenPath(const QString& path);

Q_SIGNALS:
    /// The terms gate has passed; raised once.
    void ready();

private:
    /// A data folder or settings file the start could not use is told in a toast on
    /// `window`.
    static void tellRejectedSettings(const ISettingManager& settings, AppWindow& window);
    QCoro::Task<void> flushAndExitAsync();
    /// Ends the event loop with `code` once the engine has stopped; only the first call
    /// counts.
    void end(int code);
    /// Waits for the engine's stop (a failure is logged), then ends the event loop.
    QCoro::Task<void> stopEngineAndQuitAsync(int code);

    Logger m_log{QStringLiteral("Vexlane.App.App")};
    Host m_host;
    OneShot<void> m_readyShot;
    bool m_ready = false;
    bool m_exiting = false;
    bool m_lastWindowClose = false;
    bool m_ended = false;
};

} // namespace vexlane
