#pragma once

#include <vector>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "themes/toast/INotificationShow.h"
#include "themes/toast/ToastQueue.h"

class QQuickWindow;
class QWindow;

namespace vexlane {

/// The toast target that pages and login cards hand to their view models: it forwards each
/// toast to the queue of the window its view is shown in. Toasts raised while the view is in
/// no window (a card reporting during its construction) are kept, the newest `kMaxKept`,
/// and shown once the view reaches a window. UI thread only; show() may be called from any
/// thread and takes effect on the UI thread.
class NotificationRelay : public QObject, public INotificationShow {
    Q_OBJECT
    QML_ELEMENT
    /// The view whose window receives the toasts; null while none.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)

public:
    static constexpr int kMaxKept = 3;

    explicit NotificationRelay(QObject* parent = nullptr);
    ~NotificationRelay() override;

    /// Forwards to the target queue, or keeps the toast until there is one.
    void show(NotificationType type, const QString& title, const QString& message) override;

    QQuickItem* view() const { return m_view; }
    /// Follows `view` from window to window: the target is the queue of the window it is
    /// shown in (see ToastQueue::setWindow).
    void setView(QQuickItem* view);

    /// Sends the toasts to `queue` from now on, first the kept ones; null detaches.
    void attach(ToastQueue* queue);
    ToastQueue* target() const { return m_target; }
    /// Toasts kept while detached.
    int keptCount() const { return static_cast<int>(m_kept.size()); }

    /// A queue was tied to `window`: relays whose view is shown there attach to it.
    static void queueTied(QWindow* window);

Q_SIGNALS:
    void viewChanged();

private:
    struct Kept {
        NotificationType type;
        QString title;
        QString message;
    };

    void followWindow(QQuickWindow* window);

    QPointer<QQuickItem> m_view;
    QPointer<ToastQueue> m_target;
    QMetaObject::Connection m_windowWatch;
    QMetaObject::Connection m_viewGone;
    std::vector<Kept> m_kept;
};

} // namespace vexlane
