#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "stock/StockMarket.h"

namespace vexlane {

class INotificationShow;

/// The one way every list opens a market: makes sure the market has its outcomes, groups
/// the markets of an event for the ladder where the exchange offers it, preloads the tick
/// ladder, and opens the ladder or depth-grid window. Failures are logged and shown as a
/// toast on the caller's window. UI thread only.
class IMarketOpener : public QObject {
    Q_OBJECT
    /// True while an opening runs; lists show themselves busy meanwhile.
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged)

public:
    using QObject::QObject;
    ~IMarketOpener() override;

    /// Opens `market` in its ladder window (`ladder` true) or its depth-grid window. True
    /// when a window was opened; false after a failure, which is logged and, when `host` is
    /// given, shown there. `host` may be null; a host that is a QObject may be destroyed
    /// meanwhile. Never throws.
    virtual QCoro::Task<bool> openAsync(StockMarketPtr market, bool ladder,
                                        INotificationShow* host) = 0;
    /// Reads the market `marketId` from the exchange and opens it as openAsync() does. A
    /// market the exchange no longer lists gives a warning toast and false. Never throws.
    virtual QCoro::Task<bool> openByIdAsync(QString marketId, bool ladder,
                                            INotificationShow* host) = 0;
    /// Reads one market from the connected exchange and learns it into the catalogue; null
    /// when no exchange is connected or it does not know the id. An exchange error is
    /// thrown to the caller.
    virtual QCoro::Task<StockMarketPtr> fetchAsync(QString marketId) = 0;

    /// True while an opening runs. With overlapping openings, the first to end clears it.
    virtual bool opening() const = 0;

Q_SIGNALS:
    /// Raised when an opening starts and when it ends, whether or not `opening` changed.
    void openingChanged();
};

} // namespace vexlane
