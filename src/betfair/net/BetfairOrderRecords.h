#pragma once

// Betfair REST records of the order operations (place, cancel, current and cleared orders).
// Plain data; the wire names live in BetfairJson.cpp.

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/Decimal.h"
#include "betfair/net/BetfairBookRecords.h"
#include "betfair/net/BetfairCatalogueRecords.h"

namespace vexlane {

struct LimitOrder {
    Decimal size;            // the stake, already rounded to 2 places
    Decimal price;           // decimal odds, as given
    QString persistenceType; // "PERSIST" or "LAPSE"
};

struct PlaceInstruction {
    QString orderType = QStringLiteral("LIMIT");
    qint64 selectionId = 0;
    Decimal handicap;
    QString side; // "BACK" or "LAY"
    LimitOrder limitOrder;
    std::optional<QString> customerOrderRef; // at most 32 UTF-16 units
};

struct PlaceOrdersRequest {
    QString marketId;
    QList<PlaceInstruction> instructions;
    std::optional<QString> customerRef; // never set by this system
};

struct CancelInstruction {
    QString betId;
    std::optional<Decimal> sizeReduction; // never set: a cancel takes the whole stake
};

struct CancelOrdersRequest {
    QString marketId;
    QList<CancelInstruction> instructions;
};

struct ListCurrentOrdersRequest {
    std::optional<QStringList> betIds;
    std::optional<QStringList> marketIds;
    std::optional<QString> orderProjection; // "EXECUTABLE" or "ALL"
    qint32 fromRecord = 0;
    qint32 recordCount = 0;
};

struct ListClearedOrdersRequest {
    QString betStatus; // "SETTLED", "VOIDED", "LAPSED" or "CANCELLED"
    std::optional<QStringList> betIds;
    std::optional<QStringList> marketIds;
    std::optional<TimeRange> settledDateRange; // never set by this system
    std::optional<QString> groupBy;            // "MARKET" for one entry a market
    bool includeItemDescription = false;
    qint32 fromRecord = 0;
    qint32 recordCount = 0;
};

struct PlaceInstructionReport {
    std::optional<QString> status; // "SUCCESS", "TIMEOUT", ...
    std::optional<QString> errorCode;
    std::optional<QString> orderStatus;
    std::optional<QString> betId;
    std::optional<QDateTime> placedDate;
    std::optional<Decimal> averagePriceMatched;
    std::optional<Decimal> sizeMatched;
};

struct PlaceExecutionReport {
    std::optional<QString> status;
    std::optional<QString> errorCode;
    std::optional<QString> marketId;
    std::optional<QList<PlaceInstructionReport>> instructionReports;
};

struct CancelInstructionReport {
    std::optional<QString> status;
    std::optional<QString> errorCode; // "BET_TAKEN_OR_LAPSED" counts as done
    std::optional<Decimal> sizeCancelled;
    std::optional<QDateTime> cancelledDate;
};

struct CancelExecutionReport {
    std::optional<QString> status;
    std::optional<QString> errorCode;
    std::optional<QString> marketId;
    std::optional<QList<CancelInstructionReport>> instructionReports;
};

struct CurrentOrderSummary {
    std::optional<QString> betId;
    std::optional<QString> marketId;
    qint64 selectionId = 0;
    Decimal handicap; // selection id + handicap name one runner
    std::optional<PriceSize> priceSize;
    std::optional<QString> side;
    std::optional<QString> status;
    std::optional<QString> persistenceType;
    std::optional<QDateTime> placedDate;
    std::optional<QDateTime> matchedDate;
    std::optional<Decimal> averagePriceMatched;
    std::optional<Decimal> sizeMatched;
    std::optional<Decimal> sizeRemaining;
    std::optional<Decimal> sizeLapsed;
    std::optional<Decimal> sizeCancelled;
    std::optional<Decimal> sizeVoided;
    std::optional<QString> customerOrderRef;
};

struct CurrentOrderSummaryReport {
    std::optional<QList<CurrentOrderSummary>> currentOrders;
    bool moreAvailable = false;
};

struct ItemDescription {
    std::optional<QString> eventTypeDesc;
    std::optional<QString> eventDesc;
    std::optional<QString> marketDesc;
    std::optional<QString> runnerDesc;
};

struct ClearedOrderSummary {
    std::optional<QString> eventTypeId;
    std::optional<QString> eventId;
    std::optional<QString> marketId;
    qint64 selectionId = 0;
    std::optional<QString> betId;
    std::optional<QDateTime> placedDate;
    std::optional<QString> side;
    std::optional<QString> betOutcome;
    std::optional<Decimal> priceRequested;
    std::optional<QDateTime> settledDate;
    std::optional<QDateTime> lastMatchedDate;
    std::optional<Decimal> commission;
    std::optional<Decimal> priceMatched;
    std::optional<Decimal> sizeSettled;
    std::optional<Decimal> profit;
    std::optional<Decimal> sizeCancelled;
    std::optional<ItemDescription> itemDescription;
};

struct ClearedOrderSummaryReport {
    std::optional<QList<ClearedOrderSummary>> clearedOrders;
    bool moreAvailable = false;
};

} // namespace vexlane
