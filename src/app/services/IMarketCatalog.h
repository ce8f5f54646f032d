#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "stock/StockMarket.h"

namespace vexlane {

/// Every market the program has seen this session, by id, with an icon address per market
/// or event id, so that lists holding only ids can show names, times and pictures without
/// asking the exchange again. Emptied by clear() when the user goes back to the connection
/// window. UI thread only.
class IMarketCatalog {
public:
    virtual ~IMarketCatalog();

    /// The known market; null when the id is empty or unknown. Never fetches.
    virtual StockMarketPtr peek(const QString& marketId) const = 0;
    /// The known market at once, else the market read from the connected exchange (one
    /// read shared by every caller asking for that id while it runs). Null when the id is
    /// empty, no exchange is connected, the exchange does not know the id or the read
    /// failed (logged); a later call asks again. Never throws.
    virtual QCoro::Task<StockMarketPtr> getAsync(QString marketId) = 0;
    /// Remembers `market` and its icon. A known market that carries live state, or has
    /// outcomes while `market` has none, is kept; only its icon is learned again. Null
    /// markets and empty ids are ignored.
    virtual void learn(const StockMarketPtr& market) = 0;
    /// learn() of each market in order.
    virtual void learn(const QList<StockMarketPtr>& markets) = 0;
    /// Remembers `iconUrl` for a market or event id, replacing an earlier one; ignored when
    /// either is empty.
    virtual void learnIcon(const QString& id, const QString& iconUrl) = 0;
    /// The icon address of a market from what is known: its own, else its event's, else
    /// that of the first known market of the same event that has one. Empty when none.
    virtual QString iconOf(const QString& marketId) const = 0;
    /// iconOf(), reading the market and then its event from the exchange when needed. Empty
    /// when none. Never throws.
    virtual QCoro::Task<QString> iconAsync(QString marketId) = 0;
    /// Forgets every market and icon; reads still running learn nothing when they end.
    virtual void clear() = 0;
};

} // namespace vexlane
