#pragma once

// The async kit in one include: cancellation, clock, cancellable waits, and the
// coordination types built on them. Everything runs on the GUI thread's event loop; the kit
// resumes waiting coroutines by queued calls or clock timers, never inline from whoever
// completed, cancelled or unlocked.
//
// g++ 12 miscompiles some co_await expressions (`while (co_await next())` crashes): keep
// every co_await in a statement of its own or an initialisation
// (`const bool ticked = co_await ticker.waitForNextTick(cancel);`), never in the condition
// of a while/if or inside ?:. Custom awaiter objects are co_awaited as named locals and must
// be copyable with shared state (g++ copies them). A capturing coroutine lambda must outlive
// its coroutine (an immediately invoked one does not): pass what it needs as parameters.
// g++ 12's straight-line vectorizer breaks loops of coroutines (a local read on every turn
// holds garbage after a suspension): every g++ build goes without it (cmake/Vexlane.cmake),
// and tests/compiler fails an optimized build whose compile lines lose that.

#include <exception>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/AsyncChannel.h"
#include "base/async/AsyncMutex.h"
#include "base/async/AsyncWait_p.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "base/async/OneShot.h"
#include "base/async/PeriodicTicker.h"
#include "base/async/SharedTask.h"
#include "base/async/WhenAny.h"

class QNetworkReply;

namespace vexlane {

/// Waits `ms` of `clock` time (0 or less: returns at once). Throws
/// `OperationCanceledException` when `cancel` fires first, or already has.
QCoro::Task<void> delay(qint64 ms, CancellationToken cancel = {}, Clock& clock = Clock::system());

/// What `waitForReply` waits for.
enum class ReplyWait {
    Finished,        ///< the whole answer has been read (or the request failed)
    HeadersReceived, ///< the status line and headers are in (or the request ended)
};

/// Waits for `reply` to reach `until`. On cancellation the reply is aborted and
/// `OperationCanceledException` is thrown; a reply deleted while waited on throws
/// `ObjectDisposedException`. The reply stays owned by the caller.
QCoro::Task<void> waitForReply(QNetworkReply* reply, CancellationToken cancel,
                               ReplyWait until = ReplyWait::Finished);

namespace detail {
// The values a signal delivers: its arguments without Qt's private-signal tag, the empty
// class that signals such as QTimer::timeout pass last.
template <typename... Args> constexpr std::size_t signalValueCount()
{
    if constexpr (sizeof...(Args) == 0) {
        return 0;
    } else {
        using Last = std::decay_t<std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>>;
        return std::is_class_v<Last> && std::is_empty_v<Last> ? sizeof...(Args) - 1
                                                              : sizeof...(Args);
    }
}
template <typename Tuple, typename Seq> struct TuplePrefix;
template <typename Tuple, std::size_t... I> struct TuplePrefix<Tuple, std::index_sequence<I...>> {
    using type = std::tuple<std::tuple_element_t<I, Tuple>...>;
};
template <typename Values, std::size_t N> struct SignalResultOf {
    using type = Values;
};
template <typename Values> struct SignalResultOf<Values, 0> {
    using type = void;
};
template <typename Values> struct SignalResultOf<Values, 1> {
    using type = std::tuple_element_t<0, Values>;
};
template <typename... Args> struct SignalResult {
    static constexpr std::size_t count = signalValueCount<Args...>();
    using Indexes = std::make_index_sequence<count>;
    using Values = typename TuplePrefix<std::tuple<std::decay_t<Args>...>, Indexes>::type;
    using type = typename SignalResultOf<Values, count>::type;
};
template <typename Values, typename Tuple, std::size_t... I>
Values signalValues(const Tuple& args, std::index_sequence<I...>)
{
    return Values(std::get<I>(args)...);
}

void connectDestroyed(QObject* obj, const std::shared_ptr<WaitState>& state,
                      QMetaObject::Connection& connection);
} // namespace detail

/// Waits for the next emission of `signal` by `obj` and returns its arguments (nothing for
/// a signal without arguments, the value for one, a tuple for more). Throws
/// `OperationCanceledException` on cancellation and `ObjectDisposedException` when `obj` is
/// destroyed first.
template <typename Obj, typename Base, typename R, typename... Args>
requires std::derived_from<Obj, Base> && std::derived_from<Base, QObject>
    QCoro::Task<typename detail::SignalResult<Args...>::type>
    waitForSignal(Obj* obj, R (Base::*signal)(Args...), CancellationToken cancel = {})
{
    using Signal = detail::SignalResult<Args...>;
    using Result = typename Signal::type;
    using Values = typename Signal::Values;
    cancel.throwIfCancellationRequested();
    auto state = std::make_shared<detail::WaitState>();
    std::optional<Values> values;
    QMetaObject::Connection emitted =
        QObject::connect(obj, signal, obj, [state, &values](const std::decay_t<Args>&... args) {
            if (state->done)
                return;
            values.emplace(detail::signalValues<Values>(std::forward_as_tuple(args...),
                                                        typename Signal::Indexes{}));
            detail::finishWait(*state);
        });
    QMetaObject::Connection destroyed;
    detail::connectDestroyed(obj, state, destroyed);
    detail::WaitAwaiter awaiter{state, cancel};
    co_await awaiter;
    QObject::disconnect(emitted);
    QObject::disconnect(destroyed);
    detail::rethrowIfFailed(*state);
    if constexpr (std::is_void_v<Result>)
        co_return;
    else if constexpr (Signal::count == 1)
        co_return std::move(std::get<0>(*values));
    else
        co_return std::move(*values);
}

/// Receives the failure of a detached task, with the task's origin, instead of the default
/// Error line (the crash guard installs one to log and report it).
using UnobservedTaskHandler = std::function<void(const std::exception_ptr&, const QString&)>;
/// Installs the process-wide handler for failures of detached tasks (empty: none).
void setUnobservedTaskHandler(UnobservedTaskHandler handler);

/// Runs `task` to its end without anyone awaiting it. An exception that escapes it never
/// reaches the event loop: it goes to the unobserved-task handler when one is installed,
/// otherwise `logger` writes "{Origin} failed" at Error level with it. A cancellation is
/// only a Debug line "{Origin} canceled".
void detach(QCoro::Task<void> task, QString origin, const Logger& logger);

} // namespace vexlane
