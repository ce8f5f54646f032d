#pragma once

// Order request and order records.

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// What the caller asks an adapter to place.
struct StockOrderRequest {
    QString marketId;
    QString runnerId;
    QString reference; ///< the caller's own reference; may be empty
    StockSide side = StockSide::Back;
    bool keepInPlay = false;
    bool cancelUnmatched = false;
    Decimal price; ///< decimal odds, already snapped to the market's ladder
    Decimal size;  ///< stake in account currency
    /// Where the venue's id of the order is known before it is sent (a signed order's
    /// hash), the adapter calls this with it before sending; the send waits for it, and a
    /// throw of it is passed on with nothing sent. Adapters without such an id never call it.
    std::function<QCoro::Task<void>(QString venueOrderId)> beforeSend;
};

/// An order as the venue reports it, also the answer to placing or cancelling one. Adapters
/// may derive their own order row; lists hold it through StockOrderPtr.
struct StockOrder {
    /// Error code of a refusal that carries no code of the venue: the order's fate is not
    /// known.
    static inline const QString kUnknownError = QStringLiteral("UNKNOWN");
    /// Error code of a refusal that carries no code of the venue, or of a call that failed
    /// before it went out: nothing was done.
    static inline const QString kRefusedError = QStringLiteral("REFUSED");

    StockOrder() = default;
    StockOrder(const StockOrder&) = default;
    StockOrder(StockOrder&&) = default;
    StockOrder& operator=(const StockOrder&) = default;
    StockOrder& operator=(StockOrder&&) = default;
    virtual ~StockOrder() = default;

    /// A refused placement: status Failed, the venue's code ("UNKNOWN" when it gave none)
    /// and text, nothing else set.
    static StockOrder refused(QString errorCode, QString error);

    QString id; ///< "" when the venue gave none
    QString marketId;
    QString runnerId;
    QString marketTitle; ///< first line in lists (they fall back to marketId, then id)
    QString eventTitle;  ///< second line in lists
    QString runnerTitle;
    QString iconUrl;
    QString errorCode;
    QString error;
    StockOrderStatus status = StockOrderStatus::Pending;
    StockSide side = StockSide::Back;
    std::optional<QDateTime> placedAt;
    Decimal price;
    Decimal size;
    std::optional<Decimal> averagePrice; ///< set only when above 0
    std::optional<Decimal> matched;
    std::optional<Decimal> remaining;
    std::optional<Decimal> closed; ///< size that lapsed or was cancelled
    /// The caller's reference the venue keeps with the order ("" for an order placed
    /// without one); absent where the venue does not say.
    std::optional<QString> reference;
    /// Whether the venue keeps the order's unmatched part when the market turns in play, as
    /// the venue holds the order; absent where the venue does not say.
    std::optional<bool> keepInPlay;
};

using StockOrderPtr = std::shared_ptr<StockOrder>;

/// The status a venue `said` an order has, as its amounts have it: an order said to be
/// working or matched is partly matched while some of it matched and some is still `open`,
/// and matched once something matched and nothing is open. Any other status, and a matched
/// one whose amounts tell no match, stays as said.
StockOrderStatus statusByAmounts(StockOrderStatus said, const Decimal& matched,
                                 const Decimal& open);

} // namespace vexlane

Q_DECLARE_METATYPE(vexlane::StockOrderRequest)
Q_DECLARE_METATYPE(vexlane::StockOrderPtr)
