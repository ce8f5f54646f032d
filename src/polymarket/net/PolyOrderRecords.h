#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "base/Decimal.h"
#include "base/OrderedMap.h"
#include "polymarket/net/PolyOrderPayload.h"

// Order-book account records: credentials, balances, orders, placing and cancelling, and
// the fee schedule a catalogue market carries. Plain data; the wire names live in
// PolymarketJson.cpp.
namespace vexlane {

/// The answer of the two credential calls; the three texts become PolyApiCreds.
struct PolyApiKeyResponse {
    std::optional<QString> apiKey;
    std::optional<QString> secret;
    std::optional<QString> passphrase;
};

/// The answer of the balance-allowance calls.
struct PolyBalanceResponse {
    /// Decimal text in base units of 10^-6.
    std::optional<QString> balance;
};

/// The body of a cancel call; always written.
struct PolyCancelOrderBody {
    QString orderId = QStringLiteral("");
};

/// The answer of a cancel call.
struct PolyCancelResponse {
    std::optional<QList<QString>> canceled;
    /// Order id to the venue's reason, in the answer's order.
    std::optional<OrderedMap<QString, QString>> notCanceled;
};

/// The fee schedule of a catalogue market.
struct PolyFeeSchedule {
    std::optional<Decimal> rate;
    std::optional<Decimal> exponent;
    std::optional<bool> takerOnly;
    std::optional<Decimal> rebateRate;
};

/// One resting order that a trade of the account matched against.
struct PolyMakerOrder {
    std::optional<QString> orderId; ///< the resting order's id (the order's hash)
    std::optional<QString> makerAddress;
    std::optional<Decimal> matchedAmount;
    std::optional<Decimal> price;
    std::optional<QString> assetId;
    std::optional<QString> outcome;
    std::optional<QString> side;
};

/// One order of the account.
struct PolyOpenOrder {
    std::optional<QString> id;
    std::optional<QString> status;
    std::optional<QString> side;
    std::optional<Decimal> price;
    std::optional<Decimal> originalSize;
    std::optional<Decimal> sizeMatched;
    std::optional<QString> market;  ///< condition id
    std::optional<QString> assetId; ///< outcome token id
    std::optional<QString> outcome;
    std::optional<qint64> createdAt; ///< Unix seconds
};

/// One page of the account's open orders.
struct PolyOrdersPage {
    std::optional<QList<PolyOpenOrder>> data;
    std::optional<QString> nextCursor;
};

/// The body of a place-order call. Written once; those bytes are signed and sent.
struct PolyPlaceOrderRequest {
    PolyOrderPayload order;
    /// The API key of the request credentials (masked in every log line).
    QString owner;
    QString orderType;
};

/// The answer of a place-order call.
struct PolyPlaceOrderResponse {
    /// false: the venue refused the order; absent is not a refusal.
    std::optional<bool> success;
    std::optional<QString> errorMsg;
    std::optional<QString> orderId;
    std::optional<QString> status;
    /// Amounts filled at once, integer texts in base units of 10^-6.
    std::optional<QString> makingAmount;
    std::optional<QString> takingAmount;
};

} // namespace vexlane
