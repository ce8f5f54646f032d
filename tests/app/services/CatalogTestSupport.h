#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

namespace vexlane::test {

/// A market with one runner per entry of `runnerIcons` ("r0", "r1", … with those icons).
inline StockMarketPtr makeMarket(const QString& id, const QString& eventId = {},
                                 const QString& icon = {},
                                 const QList<std::optional<QString>>& runnerIcons = {})
{
    auto market = std::make_shared<StockMarket>();
    market->id = id;
    market->name = QStringLiteral("Market ") + id;
    market->eventId = eventId;
    market->iconUrl = icon;
    QList<StockRunnerPtr> runners;
    for (qsizetype i = 0; i < runnerIcons.size(); ++i)
        runners.append(std::make_shared<StockRunner>(QStringLiteral("r") + QString::number(i),
                                                     QStringLiteral("Runner"), runnerIcons[i]));
    market->setRunners(std::move(runners));
    return market;
}

/// A market with `count` runners without icons.
inline StockMarketPtr makeMarketWithRunners(const QString& id, const QString& eventId, int count)
{
    return makeMarket(id, eventId, {}, QList<std::optional<QString>>(count, std::nullopt));
}

} // namespace vexlane::test
