#include "app/diagnostics/CrashGuard.h"

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "app/diagnostics/ITelemetry.h"
#include "app/localization/Loc.h"
#include "app/mvvm/UiExceptionSink.h"
#include "base/Logger.h"
#include "base/async/Async.h"
#include "themes/toast/ToastRegistry.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

const Logger& crashLog()
{
    static const Logger instance(u"Vexlane.App.Diagnostics.CrashGuard"_s);
    return instance;
}

struct GuardState {
    std::mutex mutex;
    std::shared_ptr<ITelemetry> telemetry;
    ToastRegistry* registry = nullptr;
};

GuardState& state()
{
    static GuardState s;
    return s;
}

/// Logs `text` at `level`, with the exception when `error` holds a std::exception.
/// Returns whether it did (only such exceptions are reported to telemetry).
bool logWith(LogLevel level, const std::exception_ptr& error, QStringView text) noexcept
{
    try {
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                crashLog().log(level, e, text);
                return true;
            } catch (...) {
                // Not an exception object: the line goes out without one.
            }
        }
        crashLog().log(level, text);
    } catch (...) {
        // Logging failed; nothing is left to tell.
    }
    return false;
}

void report(const std::exception_ptr& error, const QString& origin) noexcept
{
    try {
        if (const auto telemetry = CrashGuard::telemetry())
            telemetry->report(error, origin);
    } catch (...) {
        // A failing report must not take the handler down with it.
    }
}

[[noreturn]] void onTerminate() noexcept
{
    static std::atomic_flag entered;
    if (!entered.test_and_set())
        CrashGuard::onDomain(std::current_exception(), true);
    std::abort();
}

} // namespace

void CrashGuard::install()
{
    std::set_terminate(&onTerminate);
    setUnobservedTaskHandler(
        [](const std::exception_ptr& error, const QString&) { onTask(error); });
}

void CrashGuard::watchUi()
{
    UiExceptionSink::setHandler([](const std::exception_ptr& error) { onDispatcher(error); });
}

void CrashGuard::setTelemetry(std::shared_ptr<ITelemetry> telemetry)
{
    std::lock_guard lock(state().mutex);
    state().telemetry = std::move(telemetry);
}

std::shared_ptr<ITelemetry> CrashGuard::telemetry()
{
    std::lock_guard lock(state().mutex);
    return state().telemetry;
}

void CrashGuard::setToastRegistry(ToastRegistry* registry)
{
    std::lock_guard lock(state().mutex);
    state().registry = registry;
}

void CrashGuard::onDomain(const std::exception_ptr& error, bool terminating) noexcept
{
    const bool isException =
        terminating
            ? logWith(LogLevel::Fatal, error,
                      u"Unhandled exception on a background thread; the process is going down.")
            : logWith(LogLevel::Error, error, u"Unhandled exception on a background thread.");
    if (isException)
        report(error, terminating ? u"fatal"_s : u"background"_s);
    if (terminating) {
        try {
            if (const auto telemetry = CrashGuard::telemetry())
                telemetry->persist();
        } catch (...) {
            // The log flush below still runs.
        }
    }
    flushLog(std::chrono::seconds(2));
}

void CrashGuard::onTask(const std::exception_ptr& error) noexcept
{
    if (logWith(LogLevel::Error, error, u"Unobserved task exception."))
        report(error, u"task"_s);
}

void CrashGuard::onDispatcher(const std::exception_ptr& error) noexcept
{
    if (logWith(LogLevel::Error, error, u"Unhandled exception on the UI thread."))
        report(error, u"ui"_s);
    notify();
}

void CrashGuard::notify() noexcept
{
    try {
        // Windows are touched on the UI thread only: from elsewhere the toast is posted there.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) {
            QMetaObject::invokeMethod(
                app, [] { notify(); }, Qt::QueuedConnection);
            return;
        }
        ToastRegistry* registry = nullptr;
        {
            std::lock_guard lock(state().mutex);
            registry = state().registry;
        }
        if (!registry)
            registry = &ToastRegistry::instance();
        INotificationShow* target = registry->target();
        if (!target)
            return;
        const Loc& loc = Loc::instance();
        target->show(NotificationType::Error, loc.t(u"Main_Crash_Title"_s),
                     loc.t(u"Main_Crash_Body"_s));
    } catch (...) {
        logWith(LogLevel::Error, std::current_exception(),
                u"Failed to report an unhandled UI exception.");
    }
}

void CrashGuard::flushLog(std::chrono::milliseconds limit) noexcept
{
    try {
        // On a thread of its own, so that a sink stuck in a write cannot hold a dying
        // process for longer than the limit.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        std::thread([done] {
            LogManager::flush();
            done->set_value();
        }).detach();
        finished.wait_for(limit);
    } catch (...) {
        // No thread to be had: flush here, unbounded rather than not at all.
        try {
            LogManager::flush();
        } catch (...) {
        }
    }
}

} // namespace vexlane
