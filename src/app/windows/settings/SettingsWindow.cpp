#include "app/windows/settings/SettingsWindow.h"

#include "app/QmlPaths.h"
#include "app/services/AppServices.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"
#include "app/windows/settings/SettingsViewModel.h"

namespace vexlane {

std::unique_ptr<AppWindow> SettingsWindow::create(QQmlEngine& engine, AppServices& services)
{
    return std::make_unique<AppWindow>(engine, qmlUrl(u"windows/settings/SettingsWindow"),
                                       SettingsViewModel::create(services),
                                       AppWindow::Toasts::None);
}

void SettingsWindow::registerIn(WindowManager& windows, QQmlEngine& engine)
{
    windows.factories().settings = [&engine] { return create(engine, AppServices::instance()); };
}

} // namespace vexlane
