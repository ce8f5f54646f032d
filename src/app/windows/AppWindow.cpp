/*
 * Makes a window from QML, or takes a finished one, and steers how it is shown and closed. Closing
 * a shown window goes through Qt's close event, which the event filter catches: a close question
 * holds the event back until its task answers, and a yes closes again past the question. The close
 * counts as done only when the platform window is about to be destroyed; then the waiters are
 * released and closed() is raised.
 */
#include "app/windows/AppWindow.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include "app/windows/WindowIcon.h"
#include "base/Error.h"
#include "base/async/Async.h"
#include "themes/toast/ToastQueue.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vexlane {

using namespace Qt::StringLiterals;

AppWindow::AppWindow(QQmlEngine& engine, const QUrl& qml, std::unique_ptr<QObject> viewModel,
                     Toasts toasts, const QVariantMap& properties, QObject* parent)
    : QObject(parent), m_viewModel(std::move(viewModel))
{
    QVariantMap initial = properties;
    // Inserted after the caller's properties, so the controller's own entry wins over one of the
    // same name.
    initial.insert(u"viewModel"_s, QVariant::fromValue<QObject*>(m_viewModel.get()));
    if (toasts == Toasts::Shown) {
        m_toasts = std::make_unique<ToastQueue>();
        initial.insert(u"toasts"_s, QVariant::fromValue<QObject*>(m_toasts.get()));
    }
    QQmlComponent component(&engine, qml, QQmlComponent::PreferSynchronous);
    // Required properties must be given during creation, so the view model and the toast queue
    // have to exist by now.
    QObject* made = component.isReady() ? component.createWithInitialProperties(initial) : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        // Covers a root object that is not a window; for a failed creation the pointer is null and
        // the delete does nothing.
        delete made;
        throw InvalidOperationException(u"The window "_s + qml.toDisplayString() +
                                        u" could not be made: "_s + component.errorString());
    }
    // m_window owns the window, so the QML engine's garbage collector must not delete it as well.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    m_window.reset(window);
    if (m_toasts)
        m_toasts->setWindow(window);
    attach();
}

AppWindow::AppWindow(std::unique_ptr<QQuickWindow> window, QObject* parent)
    : QObject(parent), m_window(std::move(window))
{
    attach();
}

AppWindow::~AppWindow()
{
    // The window's own destruction sends events, which must not reach a controller that is being
    // destroyed.
    if (m_window)
        m_window->removeEventFilter(this);
    // The window goes before the view model and toast queue its bindings read.
    m_window.reset();
}

void AppWindow::attach()
{
    m_window->installEventFilter(this);
    WindowIcon::useThemedIcon(*m_window);
    // activeChanged also fires when the window loses activation; only the gain is passed on.
    connect(m_window.get(), &QWindow::activeChanged, this, [this] {
        if (m_window->isActive())
            Q_EMIT activated();
    });
}

void AppWindow::show()
{
    m_window->show();
}

void AppWindow::showModal(QWindow* owner)
{
    // Owner and modality are set before showing, because Qt does not apply a new modality to a
    // window already visible.
    m_window->setTransientParent(owner);
    m_window->setModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (owner) {
        const QRect area = owner->geometry();
        // An owner at x 100 and 800 wide with a dialog 300 wide gives 100 + (800 - 300) / 2 = 350.
        m_window->setPosition(area.x() + (area.width() - m_window->width()) / 2,
                              area.y() + (area.height() - m_window->height()) / 2);
    }
    m_window->show();
}

void AppWindow::hide()
{
    m_window->hide();
}

void AppWindow::close()
{
    if (m_closed)
        return;
    if (!m_window->handle()) {
        // Never shown: there is no platform window to send the close through.
        markClosed();
        return;
    }
    m_window->close();
}

void AppWindow::closeWithoutAsking()
{
    // Set before close(), since the filter reads it while the close event is delivered.
    m_skipQuestion = true;
    close();
}

void AppWindow::bringToFront()
{
    if (isMinimised())
        m_window->setWindowStates(Qt::WindowNoState);
    m_window->show();
    // Offscreen (tests, pictures of the screens) there is no stacking order to change.
    if (QGuiApplication::platformName() != u"offscreen"_s)
        m_window->raise();
    m_window->requestActivate();
#ifdef Q_OS_WIN
    SetForegroundWindow(reinterpret_cast<HWND>(m_window->winId()));
#endif
}

bool AppWindow::isVisible() const
{
    return m_window->isVisible();
}

bool AppWindow::isMinimised() const
{
    return m_window->windowStates().testFlag(Qt::WindowMinimized);
}

QRect AppWindow::geometry() const
{
    return m_window->geometry();
}

void AppWindow::setGeometry(const QRect& geometry)
{
    m_window->setGeometry(geometry);
}

Qt::WindowStates AppWindow::state() const
{
    return m_window->windowStates();
}

void AppWindow::setState(Qt::WindowStates state)
{
    m_window->setWindowStates(state);
}

bool AppWindow::isTopmost() const
{
    return m_window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

void AppWindow::setTopmost(bool topmost)
{
    m_window->setFlag(Qt::WindowStaysOnTopHint, topmost);
}

void AppWindow::setCloseQuestion(std::function<QCoro::Task<bool>()> question)
{
    m_closeQuestion = std::move(question);
}

QCoro::Task<void> AppWindow::waitClosedAsync() const
{
    return m_closedShot.wait();
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window.get())
        return false;
    if (event->type() == QEvent::Close) {
        // Returning true keeps the event from the window. A further close while the question is
        // open is held back too, but does not ask a second time.
        if (m_closeQuestion && !m_skipQuestion) {
            event->ignore();
            if (!m_asking)
                detach(askThenCloseAsync(), u"AppWindow close question"_s, m_log);
            return true;
        }
        // An accepted close destroys the platform window before the event returns; a refused
        // one leaves it, and the mark is gone by the next turn of the loop.
        m_closeEventSeen = true;
        QMetaObject::invokeMethod(
            this, [this] { m_closeEventSeen = false; }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::PlatformSurface && m_closeEventSeen) {
        // A platform window can also be destroyed without a close, so this event counts only while
        // the close mark is set.
        const auto* surface = static_cast<QPlatformSurfaceEvent*>(event);
        if (surface->surfaceEventType() == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            markClosed();
    }
    return false;
}

QCoro::Task<void> AppWindow::askThenCloseAsync()
{
    // The controller may be deleted while the question is open, so no member may be touched after
    // the await until this pointer has been checked.
    const QPointer<AppWindow> alive(this);
    m_asking = true;
    bool yes = false;
    try {
        QCoro::Task<bool> asking = m_closeQuestion();
        yes = co_await std::move(asking);
    } catch (...) {
        // Without this reset the filter would hold back later closes and never ask again.
        if (alive)
            m_asking = false;
        throw;
    }
    if (!alive)
        co_return;
    m_asking = false;
    if (yes)
        closeWithoutAsking();
}

void AppWindow::markClosed()
{
    if (m_closed)
        return;
    // Set before the waiters and handlers run, so they see isClosed() as true and a repeated call
    // returns at once.
    m_closed = true;
    m_closedShot.trySetResult();
    Q_EMIT closed();
}

} // namespace vexlane
