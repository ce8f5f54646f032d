#pragma once

#include <exception>

#include <QGuiApplication>

#include "app/mvvm/UiExceptionSink.h"

namespace vexlane {

/// The program's application object. Its event delivery is the last net under the UI
/// thread: an exception that escapes a slot, a timer or any other event handler is reported
/// to the UI exception sink (the crash guard) instead of reaching the event loop.
class VexlaneApplication : public QGuiApplication {
public:
    VexlaneApplication(int& argc, char** argv);
    ~VexlaneApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    /// Runs one delivery; an exception it throws is reported to the UI exception sink and
    /// the event counts as not handled.
    template <typename F> static bool deliverGuarded(F&& deliver) noexcept
    {
        try {
            return deliver();
        } catch (...) {
            UiExceptionSink::report(std::current_exception());
            return false;
        }
    }
};

} // namespace vexlane
