#pragma once

#include <QString>

namespace vexlane {

/// Kind of an in-window notification; sets its tint and icon.
enum class NotificationType { Information = 0, Success = 1, Warning = 2, Error = 3 };

/// Shows an in-window notification (a toast) for 10 s. Windows hold a toast queue that
/// implements it; pages and login cards hold a relay to their window's queue.
class INotificationShow {
public:
    virtual ~INotificationShow() = default;
    /// UI thread only. Title and message are shown as plain text.
    virtual void show(NotificationType type, const QString& title, const QString& message) = 0;
};

} // namespace vexlane
