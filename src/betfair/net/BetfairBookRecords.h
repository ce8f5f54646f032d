#pragma once

// Betfair REST records of the market book and profit-and-loss reads. Plain data; the wire
// names live in BetfairJson.cpp.

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/Decimal.h"

namespace vexlane {

struct PriceProjection {
    QStringList priceData;          // "EX_ALL_OFFERS", "EX_TRADED"
    std::optional<bool> virtualise; // never set by this system
};

struct ListMarketBookRequest {
    QStringList marketIds; // 1 to 100
    std::optional<PriceProjection> priceProjection;
    std::optional<QString> orderProjection; // "ALL" where the bets are read
};

struct ListMarketProfitAndLossRequest {
    QStringList marketIds; // 1 to 50
    bool includeSettledBets = false;
    bool netOfCommission = true;
};

/// One price level; also the requested price and size of a current order.
struct PriceSize {
    Decimal price;
    Decimal size;
};

struct ExchangePrices {
    std::optional<QList<PriceSize>> availableToBack;
    std::optional<QList<PriceSize>> availableToLay;
    std::optional<QList<PriceSize>> tradedVolume;
};

/// One of the account's bets inside a runner's book.
struct BookOrder {
    std::optional<QString> betId;
    std::optional<QString> status; // "EXECUTION_COMPLETE" or still working
    std::optional<QString> persistenceType;
    std::optional<QString> side; // "LAY" / "L" lay, anything else back
    Decimal price;
    Decimal size;
    std::optional<QDateTime> placedDate;
    std::optional<QDateTime> matchedDate;
    std::optional<Decimal> avgPriceMatched;
    std::optional<Decimal> sizeMatched;
    std::optional<Decimal> sizeRemaining;
    std::optional<Decimal> sizeLapsed;
    std::optional<Decimal> sizeCancelled;
    std::optional<Decimal> sizeVoided;
};

struct Runner {
    qint64 selectionId = 0;
    Decimal handicap;
    std::optional<QString> status;
    std::optional<Decimal> lastPriceTraded;
    Decimal totalMatched;
    std::optional<ExchangePrices> ex;
    std::optional<QList<BookOrder>> orders;
};

struct MarketBook {
    std::optional<QString> marketId;
    bool isMarketDataDelayed = false;
    std::optional<QString> status; // "OPEN", "SUSPENDED", anything else closed
    qint32 betDelay = 0;
    bool inplay = false;
    bool complete = false;
    qint32 numberOfActiveRunners = 0;
    std::optional<QDateTime> lastMatchTime;
    Decimal totalMatched;
    qint64 version = 0;
    std::optional<QList<Runner>> runners;
};

struct RunnerProfitAndLoss {
    qint64 selectionId = 0;
    std::optional<Decimal> handicap; // the line, where the answer names one
    std::optional<Decimal> ifWin;    // profit if the runner wins, net of commission
    std::optional<Decimal> ifLose;
};

struct MarketProfitAndLoss {
    std::optional<QString> marketId;
    std::optional<Decimal> commissionApplied;
    std::optional<QList<RunnerProfitAndLoss>> profitAndLosses;
};

} // namespace vexlane
