#pragma once

#include <QList>
#include <QString>
#include <QTimeZone>

#include "stock/StockAccountRecords.h"

class QObject;

namespace vexlane {

class HistoryNodeViewModel;

/// Makes and fills the History nodes of BetDex fills: a market group whose fills are all
/// BetDex's, and each of its fills; every other group and fill gets the plain node.
class BetDexHistoryRows {
public:
    /// Whether `trades` holds at least one fill and every fill is BetDex's.
    static bool isBetDex(const QList<StockTradePtr>& trades);
    /// A BetDex group node of `marketId`, owned by `parent`; null when the exchange has none.
    static HistoryNodeViewModel* createGroup(const QString& marketId, const QTimeZone& zone,
                                             QObject* parent);
    /// A BetDex node of `trade`, owned by `parent`; null for a fill of another exchange.
    static HistoryNodeViewModel* createTrade(const QString& marketId, const StockTrade& trade,
                                             const QTimeZone& zone, QObject* parent);
    /// Brings a BetDex group up to its `trades` after the list has built and settled it
    /// (the sport picture and, for a market BetDex reports as settled, the settled result); leaves
    /// other nodes alone.
    static void fill(HistoryNodeViewModel& group, const QList<StockTradePtr>& trades);
    /// Adds what `trade` settled for to the history's change signature `reading`: "=" and
    /// the amount once BetDex reports it; nothing for an open or another exchange's fill.
    static void addSettlement(QString& reading, const StockTrade& trade);
};

} // namespace vexlane
