#pragma once

#include <memory>

#include <QList>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "stock/StockAccountRecords.h"
#include "stock/StockOrderRecords.h"

namespace vexlane {

/// The account's resting orders and most recent fills (at most 100) at one moment. Shared
/// by every caller and never changed.
struct OwnState {
    QList<StockOrderPtr> orders;
    QList<StockTradePtr> trades;
    /// The resting orders were read: an order not in `orders` rests no more. False when
    /// the read failed (or there was no adapter), when `orders` tells nothing of the others.
    bool ordersRead = false;
    /// The fills were read. False when that read failed: `trades` then tells nothing of
    /// what matched, so an order missing from `orders` cannot be called matched or cancelled.
    bool tradesRead = false;

    /// The one snapshot with two empty lists.
    static const std::shared_ptr<const OwnState>& empty();
};

using OwnStatePtr = std::shared_ptr<const OwnState>;

/// One snapshot of the account's own orders and fills for every market window, re-read at
/// most every 10 seconds. Used on the UI thread.
class IOwnStateService {
public:
    virtual ~IOwnStateService();

    /// The cached snapshot while it is fresh, else a newly read one (the empty snapshot
    /// without an adapter). Never fails for exchange errors.
    virtual QCoro::Task<OwnStatePtr> snapshotAsync(CancellationToken cancel = {}) = 0;
    /// Makes the next snapshotAsync read the exchange again (after an order changed).
    virtual void invalidate() = 0;
    /// Forgets the snapshot (going back to the connection window).
    virtual void clear() = 0;
};

} // namespace vexlane
