/*
 * Lets the caller go on when the revision of the loaded terms equals the accepted one in the
 * settings, or when the user agrees. The first runAsync() wraps askAsync() in a callback for the
 * second, which loads, compares and asks only if needed. The service, settings and engine are held
 * by pointer or reference across suspensions, so they must outlive the returned task.
 */
#include "app/windows/TermsGate.h"

#include <memory>

#include <QQmlEngine>
#include <QQuickWindow>

#include "app/QmlPaths.h"
#include "app/settings/ISettingManager.h"
#include "app/views/TermsViewModel.h"
#include "app/windows/AppWindow.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

QCoro::Task<bool> TermsGate::runAsync(ITermsService* service, ISettingManager& settings,
                                      QWindow* owner)
{
    QQmlEngine* engine = owner ? qmlEngine(owner) : nullptr;
    // This overload is no coroutine, so the exception leaves the call itself, not the task. A
    // missing engine is harmless without a service, as the callback is then not called.
    if (service && !engine)
        throw InvalidOperationException(u"The terms window needs an owner made from QML."_s);
    Ask ask = [engine, service, &settings, owner](std::optional<TermsInfo> terms) {
        return askAsync(*engine, *service, settings, std::move(terms), owner);
    };
    return runAsync(service, settings, std::move(ask));
}

QCoro::Task<bool> TermsGate::runAsync(ITermsService* service, ISettingManager& settings, Ask ask)
{
    if (!service)
        co_return true;
    std::optional<TermsInfo> terms;
    try {
        QCoro::Task<TermsInfo> load = service->loadAsync();
        terms = co_await std::move(load);
    } catch (const std::exception&) {
        // The window fetches them again and shows the failure.
    }
    const std::optional<QString>& accepted = settings.settings().acceptedTerms;
    // With "3" accepted, a loaded "3" passes, while a loaded "4", a failed load or no stored
    // revision leads to the question.
    if (terms && accepted && *accepted == terms->revision)
        co_return true;
    QCoro::Task<bool> answer = ask(std::move(terms));
    co_return co_await std::move(answer);
}

QCoro::Task<bool> TermsGate::askAsync(QQmlEngine& engine, ITermsService& service,
                                      ISettingManager& settings, std::optional<TermsInfo> terms,
                                      QWindow* owner)
{
    auto made = std::make_unique<TermsViewModel>(service, settings, std::move(terms));
    TermsViewModel* model = made.get();
    auto window = std::make_unique<AppWindow>(engine, qmlUrl(u"windows/TermsWindow"),
                                              std::move(made), AppWindow::Toasts::None);
    std::optional<bool> answer;
    const QMetaObject::Connection finished = QObject::connect(
        model, &TermsViewModel::finished, window.get(), [&answer, &window](bool yes) {
            // The first answer counts; a repeated signal only asks for the close again.
            if (!answer)
                answer = yes;
            window->closeWithoutAsking();
        });
    window->showModal(owner);
    // Not awaited: the user can decide or close the window while the load is still running.
    QCoro::Task<void> opened = model->loadAsync();
    QCoro::Task<void> closing = window->waitClosedAsync();
    co_await std::move(closing);
    // The handler refers to the locals `answer` and `window`, and the window outlives them until
    // its deferred deletion, so the link must be cut first.
    QObject::disconnect(finished);
    // The close came from inside the window's own event; it goes on the next turn.
    window.release()->deleteLater();
    // A window closed without a choice leaves no answer, which counts as declined.
    co_return answer.value_or(false);
}

} // namespace vexlane
