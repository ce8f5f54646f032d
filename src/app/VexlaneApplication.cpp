#include "app/VexlaneApplication.h"

namespace vexlane {

VexlaneApplication::VexlaneApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

VexlaneApplication::~VexlaneApplication() = default;

bool VexlaneApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverGuarded([&] { return QGuiApplication::notify(receiver, event); });
}

} // namespace vexlane
