#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <utility>

namespace vexlane {

class ITelemetry;
class ToastRegistry;

/// The net under every exception nobody handled: it logs it, reports it to telemetry and,
/// for the UI thread, keeps the program running and tells the user in a toast.
///
/// Paths: the terminate handler (an exception that escapes a thread: the process goes
/// down), detached tasks that failed without anyone awaiting them, worker-thread entry
/// points wrapped with guardThread(), and the UI thread's exception sink (slots,
/// invokables, commands, posted calls and, last, the application's event delivery).
class CrashGuard {
public:
    /// Installs the terminate handler and the handler for failed detached tasks. Called
    /// once by the program entry, right after the first logging set-up.
    static void install();
    /// Becomes the handler of exceptions caught on the UI thread. UI thread only.
    static void watchUi();

    /// The telemetry service that crashes are reported to; until it is set (or after it is
    /// reset with null) nothing is reported.
    static void setTelemetry(std::shared_ptr<ITelemetry> telemetry);
    static std::shared_ptr<ITelemetry> telemetry();

    /// Where the crash toast goes (tests); null restores the process registry.
    static void setToastRegistry(ToastRegistry* registry);

    /// An exception escaped a thread. `terminating`: the process is going down (Fatal line,
    /// "fatal" report, telemetry persisted); otherwise an Error line and a "background"
    /// report. The log is flushed, waiting at most 2 s. Null `error`: logged, not reported.
    static void onDomain(const std::exception_ptr& error, bool terminating) noexcept;
    /// A detached task failed and nobody awaited it: Error line and a "task" report.
    static void onTask(const std::exception_ptr& error) noexcept;
    /// An exception was caught on the UI thread: Error line, "ui" report, then the toast.
    static void onDispatcher(const std::exception_ptr& error) noexcept;
    /// Shows the crash toast on the active window, else on the first one opened; nothing
    /// when no window can show toasts. Called off the UI thread, it posts itself there.
    /// Never throws.
    static void notify() noexcept;

    /// Wraps a worker thread's entry point: an exception that escapes `fn` goes to
    /// onDomain() as a background failure instead of ending the process.
    template <typename F> static auto guardThread(F fn)
    {
        return [fn = std::move(fn)](auto&&... args) mutable noexcept {
            try {
                fn(std::forward<decltype(args)>(args)...);
            } catch (...) {
                onDomain(std::current_exception(), false);
            }
        };
    }

    /// Flushes the log, waiting at most `limit` for it.
    static void flushLog(std::chrono::milliseconds limit) noexcept;
};

} // namespace vexlane
