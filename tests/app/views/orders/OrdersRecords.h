#pragma once

// Positions, orders, fills and times as the Orders tab's tests and screens build them.

#include <memory>
#include <optional>

#include <QDateTime>
#include <QTimeZone>

#include "common/TestSupport.h"
#include "stock/StockAccountRecords.h"
#include "stock/StockOrderRecords.h"

namespace vexlane::test {

/// Where the Orders tab's rows find the sport pictures.
inline const QString kSport = QStringLiteral("qrc:/Vexlane/App/assets/Sport/");

/// Five hours behind UTC all year: local midnight is 05:00 UTC.
inline const QTimeZone kOrdersZone(-5 * 3600);

inline QDateTime ordersUtc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
}

/// `hour`:`minute` UTC on `day` June 2024 (the screens' month).
inline QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 6, day), QTime(hour, minute), Qt::UTC);
}

/// A position of `value` with profit `pnl`.
inline StockPositionPtr position(const QString& marketId, const QString& title, const char* value,
                                 const char* pnl, const QString& runnerId = {})
{
    auto p = std::make_shared<StockPosition>();
    p->marketId = marketId;
    p->runnerId = runnerId;
    p->marketTitle = title;
    p->value = dec(value);
    p->pnl = dec(pnl);
    return p;
}

/// A resting (unmatched) order.
inline StockOrderPtr order(const QString& id, const QString& marketId, const QString& title = {},
                           StockSide side = StockSide::Back, const char* price = "2",
                           const char* size = "10")
{
    auto o = std::make_shared<StockOrder>();
    o->id = id;
    o->marketId = marketId;
    o->marketTitle = title;
    o->side = side;
    o->price = dec(price);
    o->size = dec(size);
    o->status = StockOrderStatus::Unmatched;
    return o;
}

/// A fill of `size` at `price` on `runnerId` of `marketId`, whose market is titled `title`.
inline StockTradePtr trade(const QString& id, const QString& marketId, const QString& title,
                           std::optional<QDateTime> time,
                           const QString& runnerId = QStringLiteral("r1"),
                           StockSide side = StockSide::Back, const char* price = "2",
                           const char* size = "10")
{
    auto t = std::make_shared<StockTrade>();
    t->id = id;
    t->marketId = marketId;
    t->marketTitle = title;
    t->runnerId = runnerId;
    t->side = side;
    t->price = dec(price);
    t->size = dec(size);
    t->time = std::move(time);
    return t;
}

} // namespace vexlane::test
