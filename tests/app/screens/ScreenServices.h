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

    /// Logs `stock` in and makes it the session's current adapter (a screen's own).
    /// InvalidOperationException when the session does not take it.
    void activate(const std::shared_ptr<fakes::FakeStock>& stock);
    /// Makes the shared stock current again, when it is not.
    void restore();
    /// The adapter that the next login (a login card verifying its key) gets, once.
    void setNextLogin(std::shared_ptr<fakes::FakeStock> stock) { m_next = std::move(stock); }

private:
    explicit ScreenServices(const QTemporaryDir& dataFolder);

    std::shared_ptr<fakes::FakeStock> m_stock;
    /// The adapter the next login gets, when set.
    std::shared_ptr<fakes::FakeStock> m_next;
    std::unique_ptr<AppServices> m_services;
};

} // namespace vexlane::screens
