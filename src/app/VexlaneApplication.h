#pragma once

#include <QGuiApplication>

namespace vexlane {

/// The program's application object. Its event delivery is the last net under the UI
/// thread: an exception that escapes a slot, a timer or any other event handler is reported
/// to the UI exception sink (the crash guard) instead of reaching the event loop, and the
/// event counts as not handled.
class VexlaneApplication : public QGuiApplication {
public:
    VexlaneApplication(int& argc, char** argv);
    ~VexlaneApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vexlane
