#pragma once

#include <deque>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include "base/async/Clock.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane {

class ToastRegistry;

/// The toasts open in one window, oldest first: at most `kMaxOpen`, each closing itself
/// `kLifetimeMs` after it was shown, or earlier when the user closes it. Toasts beyond
/// those wait their turn (at most `kMaxWaiting`; later ones are dropped) and open, oldest
/// first, as places free up. `ToastHost` draws it. A window owns one and ties it to itself with
/// `setWindow`, which also enters it in the toast registry while the window lives.
/// UI thread only; show() may be called from any thread and takes effect on the UI thread.
class ToastQueue : public QAbstractListModel, public INotificationShow {
    Q_OBJECT
    QML_ELEMENT
    /// Number of open toasts.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// The window the toasts show in; null while none.
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    static constexpr int kMaxOpen = 3;
    static constexpr int kMaxWaiting = 32;
    static constexpr qint64 kLifetimeMs = 10'000;

    enum Role {
        ToastIdRole = Qt::UserRole + 1, ///< quint64, for close()
        TypeRole,                       ///< NotificationType as int
        TitleRole,
        MessageRole,
    };

    /// One open toast.
    struct Toast {
        quint64 id = 0;
        NotificationType type = NotificationType::Information;
        QString title;
        QString message;
        Clock::TimerId expiry = 0;
    };

    /// A queue on the system clock, entered in the process toast registry.
    explicit ToastQueue(QObject* parent = nullptr);
    /// A queue on `clock` (which must outlive it) entered in `registry` while it has a
    /// window.
    ToastQueue(Clock& clock, ToastRegistry& registry, QObject* parent = nullptr);
    ~ToastQueue() override;

    /// Opens a toast; when `kMaxOpen` are open already, it waits for a place.
    void show(NotificationType type, const QString& title, const QString& message) override;
    /// Closes the toast `toastId` (the user's close button); an unknown id is ignored.
    Q_INVOKABLE void close(quint64 toastId);

    int count() const { return static_cast<int>(m_toasts.size()); }
    /// Toasts waiting for a place.
    int waitingCount() const { return static_cast<int>(m_waiting.size()); }
    const std::vector<Toast>& toasts() const { return m_toasts; }
    /// The toasts waiting for a place, oldest first.
    const std::deque<Toast>& waiting() const { return m_waiting; }

    QWindow* window() const { return m_window; }
    /// Ties the queue to `window`: the registry lists it (in opening order) while the window
    /// lives, with the window's active flag; null takes it out.
    void setWindow(QWindow* window);
    /// The queue tied to `window`, or null.
    static ToastQueue* of(const QWindow* window);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void windowChanged();

private:
    void open(Toast toast);
    void closeAt(size_t row);
    void leaveWindow();

    Clock& m_clock;
    ToastRegistry& m_registry;
    std::vector<Toast> m_toasts;
    std::deque<Toast> m_waiting;
    quint64 m_nextId = 1;
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_activeWatch;
    QMetaObject::Connection m_destroyWatch;
};

} // namespace vexlane
