#pragma once

#include <exception>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "engine/executors/LimitExecutor.h"
#include "engine/kit/EngineKit.h"
#include "engine/orders/EngineOrder.h"

namespace vexlane::test {

/// A task that runs on the event loop while the test goes on; `done` once it ended.
class Running {
public:
    explicit Running(QCoro::Task<void> task)
        : m_runner(detail::captureVoid(std::move(task), m_error, m_done))
    {
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    bool done() const { return m_done; }
    std::exception_ptr error() const { return m_error; }

private:
    std::exception_ptr m_error;
    bool m_done = false;
    QCoro::Task<void> m_runner;
};

/// Task 5 with probe worker 17 on M1/R1, and its limit executor 3 in the role Enter (not
/// started) trading 10 back at 2.5 with reference "3-17-5". A test's fixture, or one case
/// of a table on its own.
struct ExecutorSetup {
    EngineKit kit;
    std::shared_ptr<LimitTask> task = kit.task(5);
    std::shared_ptr<ProbeWorker> worker = kit.worker(*task, 17);
    std::shared_ptr<LimitExecutor> executor = makeExecutor();

    std::shared_ptr<LimitExecutor> makeExecutor()
    {
        auto x = std::make_shared<LimitExecutor>(*worker);
        x->setId(3);
        x->setRole(EngineExecutorRole::Enter);
        x->marketId = QStringLiteral("M1");
        x->runnerId = QStringLiteral("R1");
        x->side = StockSide::Back;
        x->price = dec("2.5");
        x->size = dec("10");
        x->reference = QStringLiteral("3-17-5");
        worker->setExecutor(EngineExecutorRole::Enter, x);
        return x;
    }
};

struct ExecutorFixture : ::testing::Test, ExecutorSetup {
    /// The exchange's answer for an order `betId` of `size`, nothing matched yet.
    static StockOrder working(const QString& betId, const char* size = "10")
    {
        StockOrder answer;
        answer.id = betId;
        answer.status = StockOrderStatus::Unmatched;
        answer.matched = Decimal();
        answer.remaining = dec(size);
        return answer;
    }

    /// An order of the executor at 2.5 that the exchange took with `answer`.
    std::shared_ptr<EngineOrder> created(const StockOrder& answer, const char* size = "10")
    {
        std::shared_ptr<EngineOrder> order = EngineOrder::make(*executor);
        order->price = dec("2.5");
        order->size = dec(size);
        await(order->create(answer));
        return order;
    }

    static StockOrderTrade fill(const QString& id, const char* size, const char* price = "2.5")
    {
        StockOrderTrade t;
        t.id = id;
        t.size = dec(size);
        t.price = dec(price);
        return t;
    }

    static StockOrderUpdate update(const QString& betId, QList<StockOrderTrade> fills,
                                   StockOrderStatus status, const char* remaining)
    {
        StockOrderUpdate u;
        u.id = betId;
        u.marketId = QStringLiteral("M1");
        u.fills = std::move(fills);
        u.status = status;
        u.remaining = dec(remaining);
        return u;
    }
};

} // namespace vexlane::test
