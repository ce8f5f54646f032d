#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace vexlane {

/// Where an exception caught on the UI thread goes: every slot, invokable, command and
/// posted call reports here instead of letting the exception reach the event loop or QML.
/// Without a handler the report is the Error line "Unhandled exception on the UI thread."
/// with the exception, from the program's logger.
class UiExceptionSink {
public:
    using Handler = std::function<void(const std::exception_ptr&)>;

    /// Installs the process-wide handler (the crash guard); an empty one restores the
    /// default line. UI thread only.
    static void setHandler(Handler handler);
    /// Reports one caught exception. Never throws: a handler that throws is replaced by the
    /// default line for this report.
    static void report(const std::exception_ptr& error) noexcept;
};

/// Runs `fn` and reports any exception it throws to the UiExceptionSink; the body of every
/// Q_INVOKABLE. A function with a result gives its type's default value, or `fallback`,
/// when it throws.
template <typename F> std::invoke_result_t<F&> guardUi(F&& fn) noexcept
{
    using R = std::invoke_result_t<F&>;
    try {
        return fn();
    } catch (...) {
        UiExceptionSink::report(std::current_exception());
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
}
template <typename F, typename R> R guardUi(F&& fn, R fallback) noexcept
{
    try {
        return fn();
    } catch (...) {
        UiExceptionSink::report(std::current_exception());
        return fallback;
    }
}

} // namespace vexlane
