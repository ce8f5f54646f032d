#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "themes/buttons/IconButtonLook.h"

namespace vexlane {

/// The button looks for QML: each function hands its arguments to the look resolver, so a
/// component's binding re-evaluates whenever a state or class it passes changes.
class ButtonLooks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// iconButtonLook() with the style classes by name ("danger", "good", "square").
    Q_INVOKABLE vexlane::IconButtonLook iconButton(vexlane::IconButtonKind kind,
                                                   const QStringList& classes, bool hovered,
                                                   bool pressed, bool disabled, bool checked) const;
};

} // namespace vexlane
