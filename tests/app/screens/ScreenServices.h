#pragma once

#include <memory>

#include <QTemporaryDir>

#include "app/services/AppServices.h"
#include "fakes/FakeStock.h"

namespace vexlane::screens {

/// The service container of the screenshot program: the program's services over a session
/// whose adapter is a FakeStock (Polymarket, with a sample account and balances), logged in
/// and active; the settings live in a temporary data folder. Made on first use and
/// installed as the process's container, so QML's `Services` shows the same session. A
/// screen's set-up adds the fake data it draws to stock().
class ScreenServices {
public:
    static ScreenServices& instance();

    AppServices& services() { return *m_services; }
    fakes::FakeStock& stock() { return *m_stock; }

private:
    explicit ScreenServices(const QTemporaryDir& dataFolder);

    std::shared_ptr<fakes::FakeStock> m_stock;
    std::unique_ptr<AppServices> m_services;
};

} // namespace vexlane::screens
