#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// Kept in a namespace of its own so that QML knows the enum (IconButtonKind.Toggle).
inline namespace ButtonEnums {
Q_NAMESPACE
QML_NAMED_ELEMENT(IconButtonKind)
/// The kinds of flat, icon-sized button: toolbar buttons, toggles and choices, the section
/// tabs of the orders view and the exchange tabs of the connection window.
enum class IconButtonKind { Button, Toggle, Radio, PanelTab, StockTab };
Q_ENUM_NS(IconButtonKind)
} // namespace ButtonEnums

/// The style classes a view puts on an icon button.
struct IconButtonClasses {
    bool danger = false; ///< a red block with a white icon under the pointer (cancel buttons)
    bool good = false;   ///< a checked toggle shows the "good" icon colour
    bool square = false; ///< no rounding (buttons and toggles)

    /// The classes named in `names` ("danger", "good", "square"); other names are ignored.
    static IconButtonClasses fromNames(const QStringList& names);
};

/// The control states a look depends on.
struct ControlStates {
    bool hovered = false;
    bool pressed = false;
    bool disabled = false;
    bool checked = false;
};

/// How an icon button looks in one state. Colours are theme keys: an empty background or
/// border is transparent, an empty foreground is the control's own (inherited) colour.
struct IconButtonLook {
    Q_GADGET
    QML_VALUE_TYPE(iconButtonLook)
    Q_PROPERTY(QString background MEMBER background)
    Q_PROPERTY(QString foreground MEMBER foreground)
    /// The 2-pixel line under an exchange tab.
    Q_PROPERTY(QString underline MEMBER underline)
    Q_PROPERTY(qreal opacity MEMBER opacity)
    Q_PROPERTY(qreal radius MEMBER radius)
    /// The hand cursor; false: the arrow.
    Q_PROPERTY(bool handCursor MEMBER handCursor)

public:
    QString background;
    QString foreground;
    QString underline;
    qreal opacity = 1;
    qreal radius = 4;
    bool handCursor = true;

    bool operator==(const IconButtonLook&) const = default;
};

/// The look of a `kind` button with `classes` in `states`. Each kind's rules apply in a
/// fixed order and a later rule wins where two set the same value, so for example a checked
/// toggle that is disabled keeps full opacity while a disabled panel tab does not.
IconButtonLook iconButtonLook(IconButtonKind kind, IconButtonClasses classes, ControlStates states);

} // namespace vexlane
