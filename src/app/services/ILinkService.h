#pragma once

#include <QObject>

#include "stock/StockEnums.h"

namespace vexlane {

/// Follows the live-connection state of the session's current exchange adapter for the link
/// banners. Used on the UI thread.
class ILinkService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ILinkService() override;

    /// The current adapter's link state, read anew each time; Up when there is no adapter.
    virtual StockLink state() const = 0;
    /// Follows the session's current adapter from now on; nothing happens when it is the one
    /// already followed.
    virtual void watch() = 0;

Q_SIGNALS:
    /// After a watch() that moved to another adapter (at once) and after every link change
    /// of the followed adapter (by a queued call, on the UI thread). Read state() again.
    void changed();
};

} // namespace vexlane
