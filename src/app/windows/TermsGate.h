#pragma once

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/services/ITermsService.h"

class QQmlEngine;
class QWindow;

namespace vexlane {

class ISettingManager;

/// The terms of use that must be accepted before the program is used. UI thread only.
class TermsGate {
public:
    /// Asks the user about `terms` (none: the window fetches them itself); true for accepted.
    using Ask = std::function<QCoro::Task<bool>(std::optional<TermsInfo> terms)>;

    /// True when the current terms are accepted, now or before; false when the user declined
    /// or closed the terms window. Without a terms service (a build without a terms address)
    /// it passes at once. A failed fetch never makes it fail: the window is shown instead.
    static QCoro::Task<bool> runAsync(ITermsService* service, ISettingManager& settings,
                                      QWindow* owner);
    /// The same, asking through `ask` when the terms were not accepted before.
    static QCoro::Task<bool> runAsync(ITermsService* service, ISettingManager& settings, Ask ask);

    /// Shows the terms window, modal to `owner` (made in `engine`), and answers when the user
    /// decides: true for Accept, false for Decline or closing the window.
    static QCoro::Task<bool> askAsync(QQmlEngine& engine, ITermsService& service,
                                      ISettingManager& settings, std::optional<TermsInfo> terms,
                                      QWindow* owner);
};

} // namespace vexlane
