/*
 * Assembles the docks window and registers the factory that makes it. Ownership is nested: the
 * view model moves into a workspace and the workspace into the window, whose closed signal then
 * closes the workspace.
 */
#include "app/docks/window/DocksWindow.h"

#include "app/QmlPaths.h"
#include "app/docks/models/DocksViewModel.h"
#include "app/docks/window/DocksWorkspace.h"
#include "app/services/AppServices.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"

namespace vexlane {

std::unique_ptr<AppWindow> DocksWindow::create(QQmlEngine& engine,
                                               std::unique_ptr<DocksViewModel> model)
{
    auto workspace = std::make_unique<DocksWorkspace>(std::move(model));
    // Taken before the move below empties the unique_ptr; the connection still needs the
    // workspace.
    DocksWorkspace* raw = workspace.get();
    // The window goes before its view model, so the views let go of the layout first.
    auto window = std::make_unique<AppWindow>(engine, qmlUrl(u"windows/DocksWindow"),
                                              std::move(workspace));
    QObject::connect(window.get(), &AppWindow::closed, raw, &DocksWorkspace::close);
    return window;
}

void DocksWindow::registerIn(WindowManager& windows, QQmlEngine& engine, AppServices& services)
{
    // The engine and services are captured by reference, so both must outlive every call of this
    // factory. Each call makes a new view model.
    windows.factories().docks = [&engine, &services](WindowManager::LadderPickFn ladderPick) {
        return create(engine, std::make_unique<DocksViewModel>(services.automation(),
                                                               std::move(ladderPick),
                                                               Clock::system()));
    };
}

} // namespace vexlane
