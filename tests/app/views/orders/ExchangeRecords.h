#pragma once

// Betfair and BetDex records as the Orders tab's exchange rows meet them, for tests and
// screens.

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "betdex/stock/BetDexAccount.h"
#include "betdex/stock/BetDexOrder.h"
#include "betfair/stock/BetfairPositionRecords.h"
#include "common/TestSupport.h"

namespace vexlane::test {

/// A runner line of `title` whose market result if it wins is `amount` (nullptr: not
/// known), with a back and a lay leg ("0" stake: no leg).
inline BetfairExposure exposure(const QString& title, const char* amount,
                                const char* backStake = "0", const char* backPrice = "0",
                                const char* layStake = "0", const char* layPrice = "0")
{
    BetfairExposure e;
    e.runnerId = QStringLiteral("1.1/") + title;
    e.title = title;
    e.amountKnown = amount != nullptr;
    e.amount = amount ? dec(amount) : Decimal();
    e.backStake = dec(backStake);
    e.backPrice = dec(backPrice);
    e.layStake = dec(layStake);
    e.layPrice = dec(layPrice);
    return e;
}

/// A Betfair market position; Betfair gives no value or profit of its own.
inline std::shared_ptr<BetfairPosition> betfairPosition(const QString& marketId,
                                                        const QString& market,
                                                        const QString& event,
                                                        QList<BetfairExposure> exposures)
{
    auto p = std::make_shared<BetfairPosition>();
    p->marketId = marketId;
    p->marketTitle = market;
    p->eventTitle = event;
    p->valueKnown = false;
    p->pnlKnown = false;
    p->exposures = std::move(exposures);
    return p;
}

/// A BetDex market position with one line per (title, amount).
inline std::shared_ptr<betdex::BetDexPosition>
betDexPosition(const QString& marketId, const QString& market, const QString& event,
               const QList<std::pair<QString, const char*>>& lines)
{
    auto p = std::make_shared<betdex::BetDexPosition>();
    p->marketId = marketId;
    p->marketTitle = market;
    p->eventTitle = event;
    for (const auto& [title, amount] : lines)
        p->exposures.append(betdex::BetDexExposure{QStringLiteral("o-") + title, title, dec(amount)});
    return p;
}

/// A resting BetDex order on `marketId`, placed at `placedAt`.
inline std::shared_ptr<betdex::BetDexOrder>
betDexOrder(const QString& id, const QString& marketId, std::optional<QDateTime> placedAt = {},
            StockSide side = StockSide::Back, const char* price = "2", const char* size = "10")
{
    auto o = std::make_shared<betdex::BetDexOrder>();
    o->id = id;
    o->marketId = marketId;
    o->marketTitle = QStringLiteral("Market ") + marketId;
    o->side = side;
    o->price = dec(price);
    o->size = dec(size);
    o->status = StockOrderStatus::Unmatched;
    o->placedAt = std::move(placedAt);
    return o;
}

} // namespace vexlane::test
