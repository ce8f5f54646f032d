#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/OneShot.h"

class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace vexlane {

class ToastQueue;

/// The controller of one top-level window of the program; every window is one. It creates
/// its window from a QML file of the program's module, whose root is a window with the
/// required properties `viewModel` (the controller's view model, or null) and, for windows
/// that show toasts, `toasts` (the window's ToastQueue, tied to the window and so entered in
/// the toast registry while the window lives). The window's icon follows the theme.
///
/// `closed` is raised once, when the window closes for good (the close box or close());
/// hiding the window is not closing it. Handlers of `closed` must not delete the controller
/// at once (deleteLater does). The controller owns its window and view model; the window
/// goes first. UI thread only.
class AppWindow : public QObject {
    Q_OBJECT

public:
    enum class Toasts { Shown, None };

    /// Creates the window of the QML file `qml` (qmlUrl(u"windows/X") for the program's) in
    /// `engine`, not yet shown, with `viewModel` and `properties` as its initial properties.
    /// Throws InvalidOperationException with the QML errors when the file cannot be made
    /// into a window.
    AppWindow(QQmlEngine& engine, const QUrl& qml, std::unique_ptr<QObject> viewModel,
              Toasts toasts = Toasts::Shown, const QVariantMap& properties = {},
              QObject* parent = nullptr);
    /// A controller over a window made elsewhere (tests' stand-in windows).
    explicit AppWindow(std::unique_ptr<QQuickWindow> window, QObject* parent = nullptr);
    ~AppWindow() override;

    QQuickWindow* window() const { return m_window.get(); }
    QObject* viewModel() const { return m_viewModel.get(); }
    /// The window's toast queue; null for windows without toasts.
    ToastQueue* toasts() const { return m_toasts.get(); }

    /// Shows the window without an owner.
    void show();
    /// Shows the window modal to `owner` (none: to the whole program), centred on it.
    void showModal(QWindow* owner);
    void hide();
    /// Asks the window to close, as the close box does: the close question, when set, is
    /// asked first, and the window's own handler may keep it open.
    void close();
    /// Closes the window without the close question.
    void closeWithoutAsking();
    /// Restores a minimised window, shows it and brings it to the front, where the platform
    /// lets a program do that.
    void bringToFront();

    /// Whether the window has been closed.
    bool isClosed() const { return m_closed; }
    bool isVisible() const;
    bool isMinimised() const;
    /// The client area in logical pixels.
    QRect geometry() const;
    void setGeometry(const QRect& geometry);
    Qt::WindowStates state() const;
    void setState(Qt::WindowStates state);
    /// Whether the window stays above the other windows.
    bool isTopmost() const;
    void setTopmost(bool topmost);

    /// Sets the question asked before the window closes by the close box or close(); its
    /// task gives true to close. None (the default): the window closes without asking.
    void setCloseQuestion(std::function<QCoro::Task<bool>()> question);

    /// Ends when the window has closed (at once when it has); throws
    /// OperationCanceledException when the controller is destroyed first.
    QCoro::Task<void> waitClosedAsync() const;

Q_SIGNALS:
    /// The window became the active window.
    void activated();
    /// The window closed; raised once.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void markClosed();
    QCoro::Task<void> askThenCloseAsync();

    Logger m_log{QStringLiteral("Vexlane.App.Windows.AppWindow")};
    std::unique_ptr<QObject> m_viewModel;
    std::unique_ptr<ToastQueue> m_toasts;
    std::unique_ptr<QQuickWindow> m_window;
    std::function<QCoro::Task<bool>()> m_closeQuestion;
    OneShot<void> m_closedShot;
    bool m_asking = false;
    bool m_skipQuestion = false;
    bool m_closeEventSeen = false;
    bool m_closed = false;
};

} // namespace vexlane
