#pragma once

// Exchange stream messages: the requests the stream client writes and the one record every
// received line is read into. Plain data; the wire names live in BetfairStreamJson.cpp.

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include "base/Decimal.h"

namespace vexlane {

/// One price array as it came: [price, size] for ladders and traded volume, of any length.
using StreamPriceArray = QVarLengthArray<Decimal, 3>;
/// The price arrays of one side or of traded volume. A change of a busy market moves a level
/// or two, which are held in place; an image's full ladder goes to the heap.
using StreamPriceArrays = QVarLengthArray<StreamPriceArray, 2>;

struct StreamMarketFilter {
    std::optional<QStringList> marketIds;
};

struct MarketDataFilter {
    std::optional<QStringList> fields;
    std::optional<qint32> ladderLevels;    // never set by this system, so never written
};

struct OrderFilter {
    bool includeOverallPosition = false;
};

struct AuthenticationRequest {
    QString op = QStringLiteral("authentication");    // always written
    qint32 id = 0;
    std::optional<QString> appKey;
    std::optional<QString> session;
};

struct HeartbeatRequest {
    QString op = QStringLiteral("heartbeat");    // always written
    qint32 id = 0;
};

struct MarketSubscriptionRequest {
    QString op = QStringLiteral("marketSubscription");    // always written
    qint32 id = 0;
    std::optional<StreamMarketFilter> marketFilter;
    std::optional<MarketDataFilter> marketDataFilter;
    bool segmentationEnabled = true;
};

struct OrderSubscriptionRequest {
    QString op = QStringLiteral("orderSubscription");    // always written
    qint32 id = 0;
    std::optional<OrderFilter> orderFilter = OrderFilter{};
    bool segmentationEnabled = true;
};

struct RunnerDefinition {
    qint64 id = 0;
    std::optional<QString> status;
    std::optional<qint32> sortPriority;
    std::optional<Decimal> hc;

    bool operator==(const RunnerDefinition&) const = default;
};

struct MarketDefinition {
    std::optional<QString> status;
    std::optional<bool> inPlay;
    std::optional<qint32> betDelay;
    std::optional<QString> marketType;
    std::optional<QString> eventId;
    std::optional<QString> eventTypeId;
    std::optional<QList<RunnerDefinition>> runners;

    bool operator==(const MarketDefinition&) const = default;
};

struct RunnerChange {
    qint64 id = 0;
    std::optional<Decimal> hc;
    std::optional<StreamPriceArrays> atb;    // available to back
    std::optional<StreamPriceArrays> atl;    // available to lay
    std::optional<StreamPriceArrays> trd;    // traded volume by price
    std::optional<Decimal> ltp;
    std::optional<Decimal> tv;

    bool operator==(const RunnerChange&) const = default;
};

struct MarketChange {
    std::optional<QString> id;
    std::optional<bool> img;    // true: a full image replacing all held for the market
    std::optional<Decimal> tv;
    std::optional<bool> con;
    std::optional<MarketDefinition> marketDefinition;
    std::optional<QList<RunnerChange>> rc;

    bool operator==(const MarketChange&) const = default;
};

/// One order of the account, in whatever state the server reports it. Times are
/// milliseconds since 1970-01-01 UTC.
struct UnmatchedOrder {
    std::optional<QString> id;
    Decimal p;    // an order without "p" or "s" reads as 0
    Decimal s;
    std::optional<QString> side;      // "B" back, "L" lay
    std::optional<QString> status;    // "E" executable, "EC" execution complete
    std::optional<QString> pt;        // persistence type
    std::optional<qint64> pd;
    std::optional<qint64> md;
    std::optional<qint64> cd;
    std::optional<qint64> ld;
    std::optional<Decimal> avp;
    std::optional<Decimal> sm;
    std::optional<Decimal> sr;
    std::optional<Decimal> sl;
    std::optional<Decimal> sc;
    std::optional<Decimal> sv;

    bool operator==(const UnmatchedOrder&) const = default;
};

struct OrderRunnerChange {
    qint64 id = 0;
    std::optional<Decimal> hc;
    std::optional<bool> fullImage;
    std::optional<QList<UnmatchedOrder>> uo;

    bool operator==(const OrderRunnerChange&) const = default;
};

struct OrderMarketChange {
    std::optional<QString> id;
    std::optional<bool> closed;
    std::optional<bool> fullImage;
    std::optional<QList<OrderRunnerChange>> orc;

    bool operator==(const OrderMarketChange&) const = default;
};

/// Every received line: "connection", "status", "mcm" (market changes), "ocm" (order
/// changes) and whatever else the server sends.
struct StreamMessage {
    std::optional<QString> op;
    std::optional<qint32> id;
    std::optional<QString> statusCode;    // only "SUCCESS", exactly, is success
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    std::optional<bool> connectionClosed;
    std::optional<QString> connectionId;
    std::optional<qint32> connectionsAvailable;
    std::optional<QString> ct;            // change type; compared only with "HEARTBEAT"
    std::optional<QString> clk;
    std::optional<QString> initialClk;
    std::optional<qint64> pt;             // publish time, ms since 1970-01-01 UTC
    std::optional<QList<MarketChange>> mc;
    std::optional<QList<OrderMarketChange>> oc;

    bool operator==(const StreamMessage&) const = default;
};

} // namespace vexlane
