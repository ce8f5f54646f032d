#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>

#include "app/services/IFavouriteStore.h"
#include "app/services/IIconCache.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketOpener.h"
#include "app/views/markets/BrowserFakes.h"
#include "base/Error.h"
#include "base/async/OneShot.h"
#include "fakes/FakeStock.h"
#include "polymarket/stock/IPolymarketBrowse.h"
#include "themes/toast/INotificationShow.h"

namespace vexlane::test {

/// The browse reads of FakePolymarketBrowse.
enum class PolyCall { Categories, Nodes, Count };

/// A Polymarket adapter in memory: the categories and the nodes under each node id are
/// members the test fills (the sections come from FakeStock::sections); every read records
/// what it was asked, may throw the given text and may be held until released, so that
/// overlapping loads can be arranged.
class FakePolymarketBrowse : public fakes::FakeStock, public IPolymarketBrowse {
public:
    FakePolymarketBrowse() : fakes::FakeStock(StockType::Polymarket) {}

    QList<PolyCategory> categories;
    /// Answers by node id; the empty key answers a request without one.
    QHash<QString, QList<StockNode>> nodes;
    /// Each node request's filter and browse settings, in order.
    QList<StockMarketFilter> filters;
    QList<PolyBrowse> browses;
    int resets = 0;

    // The adapter's own calls (sections among them) stay reachable beside the browse ones.
    using fakes::FakeStock::calls;
    using fakes::FakeStock::clearFailure;
    using fakes::FakeStock::failWith;
    using fakes::FakeStock::hold;
    using fakes::FakeStock::release;

    int calls(PolyCall call) const { return m_calls[index(call)]; }
    void failWith(PolyCall call, QString message) { m_failures[index(call)] = std::move(message); }
    void clearFailure(PolyCall call) { m_failures[index(call)].reset(); }
    /// Later calls of `call` wait until release(); each release lets the waiting ones go.
    void hold(PolyCall call)
    {
        if (!m_gates[index(call)])
            m_gates[index(call)] = std::make_shared<OneShot<void>>();
    }
    /// Lets the calls waiting now go on; later calls are held by a new gate when `keep`.
    void release(PolyCall call, bool keep = false)
    {
        std::shared_ptr<OneShot<void>> gate = std::move(m_gates[index(call)]);
        if (keep)
            hold(call);
        if (gate)
            gate->trySetResult();
    }
    /// Stops holding later calls while the waiting ones keep waiting for the returned gate.
    std::shared_ptr<OneShot<void>> takeGate(PolyCall call)
    {
        return std::move(m_gates[index(call)]);
    }

    QCoro::Task<QList<PolyCategory>> getCategoriesAsync(CancellationToken cancel) override
    {
        QCoro::Task<void> entered = enter(PolyCall::Categories, cancel);
        co_await std::move(entered);
        QList<PolyCategory> answer = categories; // a member given to co_return would move
        co_return answer;
    }
    QCoro::Task<StockNodePage> getNodesAsync(StockMarketFilter filter, PolyBrowse browse,
                                             CancellationToken cancel) override
    {
        filters.append(filter);
        browses.append(browse);
        QCoro::Task<void> entered = enter(PolyCall::Nodes, cancel);
        co_await std::move(entered);
        // Read after the wait, so that a test may change the answer meanwhile.
        co_return StockNodePage{nodes.value(filter.nodeId.value_or(QString()))};
    }
    void resetBrowseWindow() override { ++resets; }

private:
    static std::size_t index(PolyCall call) { return static_cast<std::size_t>(call); }

    QCoro::Task<void> enter(PolyCall call, CancellationToken cancel)
    {
        const std::size_t i = index(call);
        ++m_calls[i];
        if (std::shared_ptr<OneShot<void>> gate = m_gates[i]) {
            QCoro::Task<void> wait = gate->wait(cancel);
            co_await std::move(wait);
        }
        if (m_failures[i])
            throw InvalidOperationException(*m_failures[i]);
    }

    static constexpr std::size_t kCalls = static_cast<std::size_t>(PolyCall::Count);
    std::array<int, kCalls> m_calls{};
    std::array<std::optional<QString>, kCalls> m_failures{};
    std::array<std::shared_ptr<OneShot<void>>, kCalls> m_gates{};
};

/// An icon cache over pictures the test provides; other addresses give a null image.
class MapIcons final : public IIconCache {
public:
    QCoro::Task<QImage> getAsync(QString address) override
    {
        asked.append(address);
        co_return images.value(address);
    }

    QHash<QString, QImage> images;
    QStringList asked;
};

} // namespace vexlane::test
