#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "themes/toast/INotificationShow.h"

namespace vexlane {

/// How a toast of one kind is tinted: its card's wash and frame take the kind's colour,
/// and its badge shows the kind's mark.
struct ToastLook {
    Q_GADGET
    QML_VALUE_TYPE(toastLook)
    /// Theme key of the kind's colour.
    Q_PROPERTY(QString accent MEMBER accent)
    /// The badge's line icon (a LineIcon kind); empty: `mark` is drawn instead.
    Q_PROPERTY(QString icon MEMBER icon)
    /// The badge's character when there is no icon.
    Q_PROPERTY(QString mark MEMBER mark)

public:
    QString accent;
    QString icon;
    QString mark;

    bool operator==(const ToastLook&) const = default;
};

/// The look of a toast of `type`; an unknown type looks like Information.
ToastLook toastLook(NotificationType type);

/// The toast look for QML.
class ToastLooks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// toastLook() of a NotificationType given as its number (a toast queue's `type` role).
    Q_INVOKABLE vexlane::ToastLook toast(int type) const
    {
        return toastLook(static_cast<NotificationType>(type));
    }
};

} // namespace vexlane
