#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "app/views/markets/MarketNode.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "stock/StockMarket.h"

namespace vexlane::test {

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

/// Runs the event loop until `done`, moving `clock` on `stepMs` at a time, `spanMs` at most
/// in all. Before each step it waits, in real time, until `answered` says the real I/O the
/// program waits for is over (every request the loopback venue received answered): the
/// program's timers run out on the fake clock only where it waits for nothing real, however
/// slowly the machine runs. Fails when that I/O lasts longer than `ioTimeoutMs`.
inline bool untilOnClock(FakeClock& clock, const std::function<bool()>& answered,
                         const std::function<bool()>& done, qint64 spanMs = 60'000,
                         qint64 stepMs = 100, int ioTimeoutMs = 60'000)
{
    for (qint64 moved = 0;; moved += stepMs) {
        // Lets what the last step started run, then waits for the answers it asked for.
        spinUntil(done, 10);
        if (!spinUntil([&] { return done() || answered(); }, ioTimeoutMs)) {
            ADD_FAILURE() << "the venue's answer did not come in " << ioTimeoutMs << " ms";
            return false;
        }
        if (done())
            return true;
        if (moved >= spanMs)
            return false;
        clock.advance(stepMs);
    }
}

/// Whether a window's toasts ("title | body") say that a send went unconfirmed.
inline bool saidUnconfirmed(const QStringList& toasts)
{
    return std::any_of(toasts.cbegin(), toasts.cend(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Send unconfirmed | "));
    });
}

} // namespace vexlane::test
