/*
 * Plugs the settings dialog into the window manager by filling its settings factory. The service
 * container is looked up each time the factory runs, not at registration.
 */
#include "app/windows/settings/SettingsWindow.h"

#include "app/services/AppServices.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"

namespace vexlane {

std::unique_ptr<AppWindow> SettingsWindow::create(QQmlEngine&, AppServices&)
{
    // No window yet: openSettingsAsync then opens nothing.
    return nullptr;
}

void SettingsWindow::registerIn(WindowManager& windows, QQmlEngine& engine)
{
    windows.factories().settings = [&engine] {
        return create(engine, AppServices::instance());
    };
}

} // namespace vexlane
