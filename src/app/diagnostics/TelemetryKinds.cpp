/*
 * Turns a usage event kind into its wire word; a value outside the enumerators leaves the switch
 * and yields empty text.
 */
#include "app/diagnostics/TelemetryKinds.h"

using namespace Qt::StringLiterals;

namespace vexlane {

QString TelemetryKinds::name(TelemetryKind kind)
{
    switch (kind) {
    case TelemetryKind::Start:
        return u"start"_s;
    case TelemetryKind::Login:
        return u"login"_s;
    case TelemetryKind::Exit:
        return u"exit"_s;
    }
    return QString();
}

} // namespace vexlane
