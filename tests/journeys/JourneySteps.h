#pragma once

#include <algorithm>

#include <QList>
#include <QString>
#include <QStringList>

#include "app/views/markets/MarketNode.h"
#include "base/Decimal.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "stock/StockMarket.h"

namespace vexlane::test {

/// An order a venue took, in the venue's own words: its id, the market and outcome as the
/// windows name them, its side as the venue spells it, its price and its size (Betfair's and
/// BetDEX's stake).
struct PlacedOrder {
    QString id;
    QString outcomeId;
    QString side;
    Decimal price;
    Decimal size;
};

/// A back staged on the best cell of an outcome's row: the outcome and the stake typed.
struct HeldDraft {
    QString outcomeId;
    QString stake;
};

/// The node named `name` in a market browser's tree, loading the children of every node on
/// the way down; null when the tree does not hold it.
template <typename Browser> MarketNode* findInTree(Browser& browser, const QString& name)
{
    spinUntil([&] { return browser.loaded() && browser.loadCount() == 0; });
    QList<MarketNode*> todo = browser.roots();
    while (!todo.isEmpty()) {
        MarketNode* node = todo.takeFirst();
        if (node->displayName() == name)
            return node;
        if (!node->isMarket()) {
            await(node->ensureLoadedAsync());
            todo.append(node->items());
        }
    }
    return nullptr;
}

/// The ids of every market below `node`, sorted, loading the children on the way down.
inline QStringList marketsBelow(MarketNode* node)
{
    QStringList out;
    QList<MarketNode*> todo{node};
    while (!todo.isEmpty()) {
        MarketNode* next = todo.takeFirst();
        if (next->isMarket() && next->market()) {
            out.append(next->market()->id);
            continue;
        }
        await(next->ensureLoadedAsync());
        todo.append(next->items());
    }
    out.sort();
    return out;
}

/// How many `method path` requests a venue's server received.
inline int requestsTo(const fakes::FakeHttpServer& server, const QString& method,
                      const QString& path)
{
    return int(std::count_if(server.requests().cbegin(), server.requests().cend(),
                             [&](const fakes::FakeHttpRequest& r) {
                                 return r.method == method && r.path == path;
                             }));
}

/// Whether a window's toasts ("title | body") say that a send went unconfirmed.
inline bool saidUnconfirmed(const QStringList& toasts)
{
    return std::any_of(toasts.cbegin(), toasts.cend(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Send unconfirmed | "));
    });
}

} // namespace vexlane::test
