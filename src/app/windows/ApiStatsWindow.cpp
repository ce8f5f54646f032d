/*
 * Puts the statistics view model in a window without toasts and registers a factory for it.
 */
#include "app/windows/ApiStatsWindow.h"

#include "app/QmlPaths.h"
#include "app/diagnostics/ApiStatsViewModel.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"

namespace vexlane {

std::unique_ptr<AppWindow> ApiStatsWindow::create(QQmlEngine& engine, ApiMeter* meter)
{
    return std::make_unique<AppWindow>(engine, qmlUrl(u"windows/ApiStatsWindow"),
                                       std::make_unique<ApiStatsViewModel>(meter),
                                       AppWindow::Toasts::None);
}

void ApiStatsWindow::registerIn(WindowManager& windows, QQmlEngine& engine)
{
    // The engine is held by reference and must outlive the factory; no meter is passed, so the
    // view model gets null.
    windows.factories().apiStats = [&engine] { return create(engine); };
}

} // namespace vexlane
