// A limit task from draft to completion through the automation service, on the real store,
// and the same across an engine stop and start.
#include <gtest/gtest.h>

#include "app/services/AutomationFixture.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using fakes::FakeCall;
using test::await;
using test::dec;

namespace {

class AutomationFlowTest : public test::AutomationFixture {
protected:
    /// The exchange's stream reports fills of the order.
    void fill(const QString& betId, const QString& tradeId, const char* size,
              StockOrderStatus status, const char* remaining)
    {
        StockOrderUpdate u;
        u.id = betId;
        u.marketId = u"M1"_s;
        u.runnerId = u"R1"_s;
        u.status = status;
        u.remaining = dec(remaining);
        StockOrderTrade t;
        t.id = tradeId;
        t.size = dec(size);
        t.price = dec("0.45");
        u.fills = {t};
        // The venue holds the order as its stream tells it: a restart reads it so.
        for (const StockOrderPtr& order : std::as_const(stock->openOrders)) {
            if (order->id != betId)
                continue;
            order->status = status;
            order->remaining = u.remaining;
            order->matched = order->size - u.remaining;
        }
        stock->emitOrder(u);
    }

    /// Waits until the task's one order has `matched` booked.
    bool waitForMatched(const char* matched)
    {
        return waitFor([this, matched] {
            const EngineSnapshot s = service->snapshot();
            return s.tasks.size() == 1 && s.tasks[0].workers.size() == 1 &&
                   s.tasks[0].workers[0].orders.size() == 1 &&
                   s.tasks[0].workers[0].orders[0].matched == std::optional<Decimal>(dec(matched));
        });
    }

    /// "<kind> <status>" of the journal's entries from `from` on.
    QStringList journalLines(std::size_t from = 0)
    {
        QStringList out;
        const std::vector<EngineJournalEntry> entries = service->journal().snapshot();
        for (std::size_t i = from; i < entries.size(); ++i)
            out.append(enumName(entries[i].kind) + u' ' + entries[i].status);
        return out;
    }

    /// The action types stored for the account, oldest first (the service's store is idle).
    QList<qint32> storedActionTypes()
    {
        std::unique_ptr<SqliteEngineStore> reader =
            await(SqliteEngineStore::openAsync(path(), clock));
        const QList<StoredAction> rows =
            await(reader->loadActionsAsync(StockType::Polymarket, u"fake-account"_s, 100, {}));
        await(reader->closeAsync());
        QList<qint32> types;
        for (const StoredAction& row : rows)
            types.append(qint32(row.actionType));
        return types;
    }
};

TEST_F(AutomationFlowTest, ADraftRunsToCompletionAndEveryStepIsJournalled)
{
    start();
    const std::optional<TaskSnapshot> started = await(service->startDraftAsync(draft()));
    ASSERT_TRUE(started);
    ASSERT_TRUE(waitForTakenOrder());
    ASSERT_EQ(stock->placedRequests.size(), 1);
    EXPECT_EQ(stock->placedRequests[0].marketId, u"M1"_s);
    EXPECT_EQ(stock->placedRequests[0].runnerId, u"R1"_s);
    EXPECT_EQ(stock->placedRequests[0].price, dec("0.45"));
    EXPECT_EQ(stock->placedRequests[0].size, dec("10"));

    const EngineSnapshot placed = service->snapshot();
    fill(u"fake-order-1"_s, u"t1"_s, "4", StockOrderStatus::PartiallyMatched, "6");
    ASSERT_TRUE(waitForMatched("4"));
    fill(u"fake-order-1"_s, u"t2"_s, "6", StockOrderStatus::Matched, "0");
    ASSERT_TRUE(waitForNoTask()) << "a completed task leaves the host";
    EXPECT_EQ(lines(u"Engine"_s).filter(u"[Engine] Order"_s),
              QStringList{u"[Engine] Order fake-order-1 placed: Back 0.45 x 10 on M1/R1"_s});
    // The snapshot taken before the fills still shows the order as it was.
    ASSERT_EQ(placed.tasks.size(), 1u);
    ASSERT_EQ(placed.tasks[0].workers.size(), 1u);
    ASSERT_EQ(placed.tasks[0].workers[0].orders.size(), 1u);
    EXPECT_EQ(placed.tasks[0].workers[0].orders[0].status, EngineOrderStatus::Executable);
    // The exchange answered the placement with nothing matched.
    EXPECT_EQ(placed.tasks[0].workers[0].orders[0].matched, std::optional<Decimal>(dec("0")));

    // The worker starts; the order is sent, taken, part-filled and filled; the executor and
    // then the worker end with it.
    EXPECT_EQ(journalLines(),
              QStringList({u"Worker Active"_s, u"Order Placing"_s, u"Order Executable"_s,
                           u"Order Traded"_s, u"Order Completed"_s, u"Executor Completed"_s,
                           u"Worker Completed"_s}));
    await(service->stopAsync());
    EXPECT_EQ(storedActionTypes(), QList<qint32>({100, 610, 631, 632, 633, 501, 101}));

    start();
    const QList<TaskHistory> history = await(service->loadHistoryAsync(100));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].status, EngineTaskStatus::Completed);
    ASSERT_EQ(history[0].workers.size(), 1);
    ASSERT_EQ(history[0].workers[0].orders.size(), 1);
    EXPECT_EQ(history[0].workers[0].orders[0].matched, dec("10"));
    EXPECT_EQ(history[0].workers[0].orders[0].status, EngineOrderStatus::Completed);
    // The journal came back from the stored rows.
    EXPECT_EQ(journalLines(),
              QStringList({u"Worker Active"_s, u"Order Placing"_s, u"Order Executable"_s,
                           u"Order Traded"_s, u"Order Completed"_s, u"Executor Completed"_s,
                           u"Worker Completed"_s}));
    EXPECT_EQ(lines(u"Engine"_s).last(), u"[Engine] Started for Polymarket, 0 task(s) restored"_s);
}

TEST_F(AutomationFlowTest, AStoppedTaskIsRestoredReconciledAndCompleted)
{
    start();
    ASSERT_TRUE(await(service->startDraftAsync(draft())));
    ASSERT_TRUE(waitForTakenOrder());
    ASSERT_EQ(stock->placedRequests.size(), 1);
    await(service->stopAsync());
    EXPECT_EQ(stock->cancelledOrderIds.size(), 0) << "a stop leaves the order at the exchange";

    // Matched 4 at 0.45 while the engine was down.
    const StockOrderPtr resting = stock->openOrders.first();
    resting->status = StockOrderStatus::PartiallyMatched;
    resting->matched = dec("4");
    resting->remaining = dec("6");
    resting->averagePrice = dec("0.45");
    const int readsBefore = stock->calls(FakeCall::Order);
    const std::size_t before = service->journal().snapshot().size();

    start();
    EXPECT_EQ(lines(u"Engine"_s).last(), u"[Engine] Started for Polymarket, 1 task(s) restored"_s);
    EXPECT_GT(stock->calls(FakeCall::Order), readsBefore) << "the order was read back";
    const EngineSnapshot restored = service->snapshot();
    ASSERT_EQ(restored.tasks.size(), 1u);
    ASSERT_EQ(restored.tasks[0].workers.size(), 1u);
    ASSERT_EQ(restored.tasks[0].workers[0].orders.size(), 1u);
    EXPECT_EQ(restored.tasks[0].workers[0].orders[0].matched, std::optional<Decimal>(dec("4")));
    EXPECT_EQ(stock->placedRequests.size(), 1) << "nothing is placed twice";

    // The rest is matched; the exchange's order reads say so from now on.
    resting->status = StockOrderStatus::Matched;
    resting->matched = dec("10");
    resting->remaining = dec("0");
    fill(u"fake-order-1"_s, u"t2"_s, "6", StockOrderStatus::Matched, "0");
    ASSERT_TRUE(waitForNoTask());
    // The refilled journal (the first run's rows) goes on with the reconciliation, the
    // worker's start, the fill (the part the reconciliation did not book: a later match that
    // adds to the 4, which completes the order at once) and the end of the run.
    EXPECT_EQ(journalLines(before),
              QStringList({u"Reconciled Traded"_s, u"Worker Active"_s, u"Order Completed"_s,
                           u"Executor Completed"_s, u"Worker Completed"_s}));
    // 4 while down and 6 after: the whole 10, without a read to confirm it.
    const QList<TaskHistory> history = await(service->loadHistoryAsync(100));
    ASSERT_EQ(history.size(), 1);
    ASSERT_EQ(history[0].workers.size(), 1);
    ASSERT_EQ(history[0].workers[0].orders.size(), 1);
    EXPECT_EQ(history[0].workers[0].orders[0].matched, dec("10"));
    await(service->stopAsync());
    EXPECT_EQ(storedActionTypes(), QList<qint32>({100, 610, 631, 400, 100, 633, 501, 101}));
    const QList<StoredDraft> drafts = storedDrafts();
    EXPECT_TRUE(drafts.isEmpty());
}

} // namespace
