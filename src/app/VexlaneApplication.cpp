/*
 * Passes Qt's event delivery through guardUi, with false as the result for a handler that let an
 * exception out.
 */
#include "app/VexlaneApplication.h"

#include "app/mvvm/UiExceptionSink.h"

namespace vexlane {

VexlaneApplication::VexlaneApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

VexlaneApplication::~VexlaneApplication() = default;

bool VexlaneApplication::notify(QObject* receiver, QEvent* event)
{
    return guardUi([&] { return QGuiApplication::notify(receiver, event); }, false);
}

} // namespace vexlane
