#pragma once

#include <type_traits>
#include <utility>

#include <QMetaObject>
#include <QObject>

#include "app/mvvm/UiExceptionSink.h"

namespace vexlane {

/// Runs `fn` later, by a queued call on the thread of `context` (the UI thread for view
/// models), from any thread. Nothing runs when `context` is null or destroyed before the
/// call; an exception `fn` throws goes to the UiExceptionSink and the event loop carries on.
template <typename F> void postToUi(QObject* context, F&& fn)
{
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context, [f = std::decay_t<F>(std::forward<F>(fn))]() mutable { guardUi(f); },
        Qt::QueuedConnection);
}

} // namespace vexlane
