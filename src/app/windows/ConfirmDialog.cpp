/*
 * Asks a yes or no question in a modal window and gives the answer as a task's result. The choice
 * is stored first and then closes the window, and the waiting task reads it after the close. A
 * window closed without a choice counts as no.
 */
#include "app/windows/ConfirmDialog.h"

#include <memory>

#include <QQmlEngine>
#include <QQuickWindow>

#include "app/QmlPaths.h"
#include "app/windows/AppWindow.h"
#include "base/Error.h"

namespace vexlane {

using namespace Qt::StringLiterals;

ConfirmDialog::ConfirmDialog(QString message, QObject* parent)
    : QObject(parent), m_message(std::move(message))
{
}

ConfirmDialog::~ConfirmDialog() = default;

void ConfirmDialog::choose(bool yes)
{
    // The first answer stands; later choices are ignored.
    if (m_answer)
        return;
    m_answer = yes;
    Q_EMIT chosen();
}

QCoro::Task<bool> ConfirmDialog::askAsync(QQmlEngine& engine, QWindow* owner, QString title,
                                          QString message)
{
    auto made = std::make_unique<ConfirmDialog>(std::move(message));
    // The window takes over the dialog below, so this pointer stays valid until the window is
    // deleted.
    ConfirmDialog* dialog = made.get();
    auto window = std::make_unique<AppWindow>(engine, qmlUrl(u"windows/dialogs/ConfirmWindow"),
                                              std::move(made), AppWindow::Toasts::None);
    window->window()->setTitle(title);
    connect(dialog, &ConfirmDialog::chosen, window.get(), &AppWindow::closeWithoutAsking);
    window->showModal(owner);
    QCoro::Task<void> closing = window->waitClosedAsync();
    co_await std::move(closing);
    const bool yes = dialog->answer().value_or(false);
    // The close came from inside the window's own event; it goes on the next turn.
    window.release()->deleteLater();
    co_return yes;
}

QCoro::Task<bool> ConfirmDialog::askAsync(AppWindow& owner, QString title, QString message)
{
    QQmlEngine* engine = qmlEngine(owner.window());
    if (!engine)
        throw InvalidOperationException(u"The owner window was not made from QML."_s);
    // This overload is not a coroutine itself, so the exception above is thrown at the call and
    // not when the task is awaited.
    return askAsync(*engine, owner.window(), std::move(title), std::move(message));
}

} // namespace vexlane
