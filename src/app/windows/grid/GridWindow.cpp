/*
 * Assembles a depth-grid window and starts its model. create makes a toast relay, the model that
 * reports through it and then the window that takes the model, and only afterwards wires them
 * together. The attach runs as a detached task, so create returns without waiting for it.
 */
#include "app/windows/grid/GridWindow.h"

#include <QPointer>

#include "app/QmlPaths.h"
#include "app/mvvm/ErrorText.h"
#include "app/services/AppServices.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"
#include "app/windows/grid/GridViewModel.h"
#include "base/async/Async.h"
#include "themes/toast/NotificationRelay.h"

using namespace Qt::StringLiterals;

namespace vexlane {

std::unique_ptr<AppWindow> GridWindow::create(QQmlEngine& engine, AppServices& services,
                                              StockMarketPtr market)
{
    auto relay = std::make_unique<NotificationRelay>();
    std::unique_ptr<GridViewModel> model =
        services.create<GridViewModel>(std::move(market), relay.get());
    relay->setParent(model.get()); // lives as long as the model it serves
    // The model deletes the relay as its child from here on, so the unique_ptr has to let go.
    NotificationRelay* toasts = relay.release();
    GridViewModel* viewModel = model.get();
    auto window = std::make_unique<AppWindow>(engine, qmlUrl(u"windows/GridWindow"),
                                              std::move(model), AppWindow::Toasts::Shown);
    toasts->attach(window->toasts());
    QObject::connect(window.get(), &AppWindow::closed, viewModel, [viewModel] { viewModel->close(); });
    detach(attachAsync(viewModel), u"GridWindow::attach"_s, services.logger());
    return window;
}

void GridWindow::registerIn(WindowManager& windows, QQmlEngine& engine, AppServices& services)
{
    // Captured by reference, so engine and services must outlive the registered factory.
    windows.factories().grid = [&engine, &services](StockMarketPtr market) {
        return create(engine, services, std::move(market));
    };
}

QCoro::Task<void> GridWindow::attachAsync(GridViewModel* model)
{
    // The model can be destroyed while the attach is suspended; the guard then reads null and the
    // failure is not reported.
    QPointer<GridViewModel> guard(model);
    try {
        co_await model->onAttachedAsync();
    } catch (const std::exception& e) {
        if (guard)
            guard->reportAttachFailure(e);
    }
}

} // namespace vexlane
