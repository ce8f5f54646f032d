/*
 * Chooses a toast's colour key and its badge, which is either an icon or a character, by
 * notification type.
 */
#include "themes/toast/ToastLook.h"

namespace vexlane {

using namespace Qt::StringLiterals;

ToastLook toastLook(NotificationType type)
{
    switch (type) {
    case NotificationType::Success:
        return {u"SemiColorSuccess"_s, u"Check"_s, {}};
    case NotificationType::Warning:
        return {u"SemiColorWarning"_s, {}, u"!"_s};
    case NotificationType::Error:
        return {u"SemiColorDanger"_s, u"X"_s, {}};
    // Shares the return below with numbers outside the enum.
    case NotificationType::Information:
        break;
    }
    return {u"SemiColorPrimary"_s, {}, u"i"_s};
}

} // namespace vexlane
