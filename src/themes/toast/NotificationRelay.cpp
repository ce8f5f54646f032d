/*
 * Passes toasts on to the queue of the window that holds a given view. While there is no target
 * queue they are buffered, and attach() flushes them in order. The target is found from two
 * directions: when the view changes window, and when a queue is tied to a window that already
 * shows the view, for which the static list of relays is searched.
 */
#include "themes/toast/NotificationRelay.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include "base/SetIfChanged.h"
#include "themes/toast/ToastQueue.h"

namespace vexlane {

namespace {

// Every live relay, for queueTied. UI thread only.
std::vector<NotificationRelay*>& liveRelays()
{
    static std::vector<NotificationRelay*> relays;
    return relays;
}

} // namespace

NotificationRelay::NotificationRelay(QObject* parent) : QObject(parent)
{
    liveRelays().push_back(this);
}

NotificationRelay::~NotificationRelay()
{
    std::erase(liveRelays(), this);
}

void NotificationRelay::queueTied(QWindow* window)
{
    ToastQueue* queue = ToastQueue::of(window);
    if (!queue)
        return;
    for (NotificationRelay* relay : liveRelays()) {
        // A relay without a target whose view is already in this window got there before the queue
        // was tied.
        if (!relay->m_target && relay->m_view && relay->m_view->window() == window)
            relay->attach(queue);
    }
}

void NotificationRelay::show(NotificationType type, const QString& title, const QString& message)
{
    if (QThread::currentThread() != thread()) {
        // A report from a worker: passed on from the UI thread, dropped if the relay is gone.
        QMetaObject::invokeMethod(
            this, [this, type, title, message] { show(type, title, message); },
            Qt::QueuedConnection);
        return;
    }
    if (m_target) {
        m_target->show(type, title, message);
        return;
    }
    // The window shows at most this many at once: older ones would close at once anyway.
    if (m_kept.size() >= kMaxKept)
        m_kept.erase(m_kept.begin());
    m_kept.push_back(Kept{type, title, message});
}

void NotificationRelay::setView(QQuickItem* view)
{
    if (!setIfChanged(m_view, view))
        return;
    // The old view is let go first, or its later window changes would still move the target.
    disconnect(m_windowWatch);
    disconnect(m_viewGone);
    if (view) {
        m_windowWatch =
            connect(view, &QQuickItem::windowChanged, this, &NotificationRelay::followWindow);
        // The QPointer m_view is already null when destroyed is emitted, so listeners read a null
        // view.
        m_viewGone = connect(view, &QObject::destroyed, this, [this] {
            attach(nullptr);
            Q_EMIT viewChanged();
        });
    }
    followWindow(view ? view->window() : nullptr);
    Q_EMIT viewChanged();
}

void NotificationRelay::followWindow(QQuickWindow* window)
{
    attach(ToastQueue::of(window));
}

void NotificationRelay::attach(ToastQueue* queue)
{
    m_target = queue;
    if (!queue)
        return;
    // Swapped out first, so the loop does not run over m_kept while show() calls out.
    std::vector<Kept> kept;
    kept.swap(m_kept);
    for (const Kept& toast : kept)
        queue->show(toast.type, toast.title, toast.message);
}

} // namespace vexlane
