/*
 * Builds the update window around its view model and ties the two together: the model's close
 * request closes the window without asking, and the window's closing ends the program when the
 * update is required. Registration stores a factory that does this for each offer.
 */
#include "app/windows/updates/UpdateWindow.h"

#include <QPointer>

#include "app/AppLifecycle.h"
#include "app/QmlPaths.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"
#include "app/windows/updates/UpdateViewModel.h"

namespace vexlane {

std::unique_ptr<AppWindow> UpdateWindow::create(QQmlEngine& engine, const UpdateInfo& info,
                                                IUpdateService& service, Exit exit, QString running)
{
    // exit is copied here, not moved, because the closed handler below needs it too.
    auto model = std::make_unique<UpdateViewModel>(service, info, exit, std::move(running));
    // Taken before the model is moved into the window; the connections below still need it.
    UpdateViewModel* viewModel = model.get();
    auto window = std::make_unique<AppWindow>(engine, qmlUrl(u"windows/UpdateWindow"),
                                              std::move(model), AppWindow::Toasts::None);
    AppWindow* made = window.get();
    QObject::connect(viewModel, &UpdateViewModel::closeRequested, made,
                     [made] { made->closeWithoutAsking(); });
    // Read now, so the closed handler does not depend on the view model still existing.
    const bool mustUpdate = viewModel->mustUpdate();
    QObject::connect(made, &AppWindow::closed, made, [mustUpdate, exit] {
        if (mustUpdate && exit)
            exit();
    });
    return window;
}

void UpdateWindow::registerIn(WindowManager& windows, QQmlEngine& engine, IUpdateService& service,
                              Exit exit)
{
    if (!exit)
        exit = [] { AppLifecycle::instance().exit(); };
    windows.factories().update = [&engine, &service, exit](const UpdateInfo& info) {
        return create(engine, info, service, exit);
    };
}

} // namespace vexlane
