/*
 * Keeps the toasts of one window as a list model and times their closing. show() moves to the
 * queue's thread, then opens the toast, lets it wait or drops it. open() starts its timer; timer
 * and user both end in closeAt(), which admits the next waiting toast. Tying to a window enters
 * the queue in a static list, searched by of(), and in the registry. leaveWindow() undoes both and
 * must run before the queue dies, as both hold bare pointers.
 */
#include "themes/toast/ToastQueue.h"

#include <algorithm>

#include <QThread>
#include <QWindow>

#include "themes/toast/NotificationRelay.h"
#include "themes/toast/ToastRegistry.h"

namespace vexlane {

namespace {

// Every queue tied to a window, for ToastQueue::of. UI thread only.
std::vector<ToastQueue*>& tiedQueues()
{
    static std::vector<ToastQueue*> queues;
    return queues;
}

} // namespace

ToastQueue::ToastQueue(QObject* parent)
    : ToastQueue(Clock::system(), ToastRegistry::instance(), parent)
{
}

ToastQueue::ToastQueue(Clock& clock, ToastRegistry& registry, QObject* parent)
    : QAbstractListModel(parent), m_clock(clock), m_registry(registry)
{
}

ToastQueue::~ToastQueue()
{
    // The timer callbacks capture this, so none may outlive the queue; waiting toasts have no
    // timer yet.
    for (const Toast& toast : m_toasts)
        m_clock.cancelTimer(toast.expiry);
    leaveWindow();
}

void ToastQueue::show(NotificationType type, const QString& title, const QString& message)
{
    if (QThread::currentThread() != thread()) {
        // A report from a worker: shown from the UI thread, dropped if the window is gone.
        QMetaObject::invokeMethod(
            this, [this, type, title, message] { show(type, title, message); },
            Qt::QueuedConnection);
        return;
    }
    // The id is spent even if the toast is then dropped, so ids do not repeat but may have gaps.
    Toast toast{m_nextId++, type, title, message, 0};
    // A full view keeps what it shows: the newcomer waits, so a burst cannot hide the first.
    if (m_toasts.size() >= kMaxOpen) {
        // With 3 open and 32 waiting, a 36th toast is discarded without a signal.
        if (m_waiting.size() < kMaxWaiting)
            m_waiting.push_back(std::move(toast));
        return;
    }
    open(std::move(toast));
}

void ToastQueue::open(Toast toast)
{
    // Taken before the move below; the timer closes by id because rows shift when earlier toasts
    // go.
    const quint64 id = toast.id;
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_toasts.push_back(std::move(toast));
    endInsertRows();
    m_toasts.back().expiry = m_clock.callAfter(kLifetimeMs, [this, id] { close(id); });
    Q_EMIT countChanged();
}

void ToastQueue::close(quint64 toastId)
{
    const auto found = std::find_if(m_toasts.begin(), m_toasts.end(),
                                    [&](const Toast& t) { return t.id == toastId; });
    if (found != m_toasts.end())
        closeAt(static_cast<size_t>(found - m_toasts.begin()));
}

void ToastQueue::closeAt(size_t row)
{
    m_clock.cancelTimer(m_toasts[row].expiry);
    beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
    m_toasts.erase(m_toasts.begin() + static_cast<std::ptrdiff_t>(row));
    endRemoveRows();
    Q_EMIT countChanged();
    // The freed place goes to the toast that has waited longest, once the removal is complete,
    // since model changes must not nest. Its 10 s start now, not when it was queued.
    if (!m_waiting.empty() && m_toasts.size() < kMaxOpen) {
        Toast next = std::move(m_waiting.front());
        m_waiting.pop_front();
        open(std::move(next));
    }
}

void ToastQueue::setWindow(QWindow* window)
{
    if (window == m_window)
        return;
    leaveWindow();
    m_window = window;
    if (window) {
        tiedQueues().push_back(this);
        m_registry.add(this);
        // add() enters the queue as inactive and activeChanged reports only later changes, so the
        // present state is set here.
        m_registry.setActive(this, window->isActive());
        m_activeWatch = connect(window, &QWindow::activeChanged, this,
                                [this] { m_registry.setActive(this, m_window->isActive()); });
        // The QPointer is already null at this point, so setWindow(nullptr) would return early;
        // cleanup and signal are done directly.
        m_destroyWatch = connect(window, &QObject::destroyed, this, [this] {
            leaveWindow();
            Q_EMIT windowChanged();
        });
    }
    Q_EMIT windowChanged();
    // Comes after the queue is listed, because queueTied() finds it through of().
    if (window)
        NotificationRelay::queueTied(window);
}

ToastQueue* ToastQueue::of(const QWindow* window)
{
    if (!window)
        return nullptr;
    for (ToastQueue* queue : tiedQueues()) {
        if (queue->m_window == window)
            return queue;
    }
    return nullptr;
}

void ToastQueue::leaveWindow()
{
    disconnect(m_activeWatch);
    disconnect(m_destroyWatch);
    std::erase(tiedQueues(), this);
    m_registry.remove(this);
    m_window = nullptr;
}

int ToastQueue::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ToastQueue::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Toast& toast = m_toasts[static_cast<size_t>(index.row())];
    switch (role) {
    case ToastIdRole:
        return QVariant::fromValue(toast.id);
    case TypeRole:
        return static_cast<int>(toast.type);
    case TitleRole:
        return toast.title;
    case MessageRole:
        return toast.message;
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastQueue::roleNames() const
{
    return {{ToastIdRole, "toastId"},
            {TypeRole, "type"},
            {TitleRole, "title"},
            {MessageRole, "message"}};
}

} // namespace vexlane
