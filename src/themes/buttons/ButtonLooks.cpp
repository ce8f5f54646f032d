/*
 * Turns class names into flags and passes the states positionally, so their order here must match
 * the fields of `ControlStates`.
 */
#include "themes/buttons/ButtonLooks.h"

namespace vexlane {

IconButtonLook ButtonLooks::iconButton(IconButtonKind kind, const QStringList& classes,
                                       bool hovered, bool pressed, bool disabled,
                                       bool checked) const
{
    return iconButtonLook(kind, IconButtonClasses::fromNames(classes),
                          ControlStates{hovered, pressed, disabled, checked});
}

} // namespace vexlane
