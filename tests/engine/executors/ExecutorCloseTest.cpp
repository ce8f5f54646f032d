// The closing cancel of an executor: what its answer says, what runs between its tries,
// and how long the engine's stop waits for it.
#include <gtest/gtest.h>

#include "base/Logger.h"
#include "engine/executors/ExecutorFixture.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;

namespace {

using fakes::FakeCall;

/// Resting at the exchange as `id`: 10 at 2.5, nothing matched.
StockOrderPtr restingOrder(const QString& id)
{
    auto order = std::make_shared<StockOrder>();
    order->id = id;
    order->status = StockOrderStatus::Unmatched;
    order->price = dec("2.5");
    order->size = dec("10");
    order->matched = Decimal();
    order->remaining = dec("10");
    return order;
}

/// The venue's answer to the cancel of B1: cancelled, `closed` what this cancel took off the
/// book (0: the order had already left it; absent: not said).
StockOrderPtr cancelled(std::optional<Decimal> closed, const char* matched)
{
    auto order = restingOrder(u"B1"_s);
    order->status = StockOrderStatus::Cancelled;
    order->matched = dec(matched);
    // The text itself is compared: "4" gives an average price of 2.5, "0" leaves it unset, since
    // nothing traded.
    if (std::string_view(matched) != "0")
        order->averagePrice = dec("2.5");
    order->remaining = Decimal();
    order->closed = closed;
    return order;
}

} // namespace

// Each case cancels an order of 10 whose cancel answer counts 4 as matched; only `closed` and what
// a read returns vary. A positive `closed` settles the split at once, while zero or absent needs
// one read first. When that read shows 4 matched, 10 - 4 gives the 6 cancelled.
TEST_F(ExecutorFixture, ACancelThatDoesNotSayWhatItTookReadsTheOrderFirst)
{
    enum class Read { NotAsked, Answers, StillWorking, NoSuchOrder, Fails };
    struct Case {
        const char* name;
        bool took;
        std::optional<Decimal> closed;
        Read read;
        int reads;
        // Absent means the row must hold no figure at all, which is not the same as a cancelled
        // size of 0.
        std::optional<Decimal> sizeCancelled;
        /// What the order's row and the executor's fills hold as matched.
        std::optional<Decimal> sizeMatched;
        std::optional<Decimal> booked;
    };
    const Case cases[] = {
        // What had matched is what the answer counts: 4, booked from its figures.
        {"split said", true, dec("6"), Read::NotAsked, 0, dec("6"), dec("4"), dec("4")},
        {"gone, the read shows 4 matched", true, std::nullopt, Read::Answers, 1, dec("6"), dec("4"),
         dec("4")},
        // It took nothing: the order had left the book before, as its record tells.
        {"took nothing, the read shows 4 matched", true, dec("0"), Read::Answers, 1, dec("6"),
         dec("4"), dec("4")},
        {"gone, the read shows it working", false, std::nullopt, Read::StillWorking, 1,
         std::nullopt, std::nullopt, std::nullopt},
        {"gone, no such order", true, std::nullopt, Read::NoSuchOrder, 1, std::nullopt, dec("0"),
         std::nullopt},
        {"gone, the read fails", true, std::nullopt, Read::Fails, 1, std::nullopt, dec("0"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A setup of its own for each case keeps call counts, stored rows and journal lines from
        // adding up across the table.
        ExecutorSetup one;
        EngineKit& k = one.kit;
        const std::shared_ptr<EngineOrder> order = EngineOrder::make(*one.executor);
        order->price = dec("2.5");
        order->size = dec("10");
        await(order->create(*restingOrder(u"B1"_s)));
        const std::optional<Decimal> closed = c.closed;
        // The 4 given here is not enough on its own: where the read fails or finds no order, the
        // row is still expected to hold 0 matched.
        k.stock->cancelAnswer = [closed](const QString&) { return cancelled(closed, "4"); };
        if (c.read == Read::Answers)
            k.stock->orderAnswer = [](const QString&) { return cancelled(std::nullopt, "4"); };
        if (c.read == Read::StillWorking)
            k.stock->orderAnswer = [](const QString&) { return restingOrder(u"B1"_s); };
        // A missing order is an answer with empty fields, not an error; it must still end with the
        // same figures as the failing read.
        if (c.read == Read::NoSuchOrder)
            k.stock->orderAnswer = [](const QString&) { return std::make_shared<StockOrder>(); };
        if (c.read == Read::Fails)
            k.stock->failWith(FakeCall::Order, u"network down"_s);
        ScopedLogCapture logs(LogLevel::Info);

        EXPECT_EQ(await(one.executor->cancelAsync(order, CancellationToken::none())), c.took);

        EXPECT_EQ(k.stock->cancelledOrderIds, QStringList{u"B1"_s});
        EXPECT_EQ(k.stock->calls(FakeCall::Order), c.reads);
        const StoredOrder& row = k.store.orders.at(order->id);
        EXPECT_EQ(row.sizeCancelled, c.sizeCancelled);
        EXPECT_EQ(row.sizeMatched, c.sizeMatched);
        if (c.closed && *c.closed > Decimal()) {
            // Said by the cancel itself: stored at once, nothing of the order resting.
            EXPECT_EQ(row.status, EngineOrderStatus::Cancelled);
            EXPECT_EQ(row.sizeRemaining, dec("0"));
        }
        EXPECT_EQ(one.executor->ledgerSize(), c.booked);
        // Expected in the last two cases, where the cancel counts as done but neither it nor the
        // read gave a split. The prefix holds task 5, worker 17 and executor 3 of the setup.
        EXPECT_EQ(logs->contains(u"[5][17][3][CancelAsync] bet=B1 cancelled: what it took is not "
                                 u"known"_s),
                  c.took && !c.sizeCancelled);
        EXPECT_EQ(one.executor->status(),
                  c.took ? EngineExecutorStatus::Cancelled : EngineExecutorStatus::Active);
        EXPECT_EQ(k.journal.linesOf(u"order "_s).last(),
                  c.took ? u"order 1 B1 Canceling"_s : u"order 1 B1 CancelRejected"_s);
    }
}

// The close is left unfinished, either inside its first cancel or in the wait after it, and then
// the stop is called. Time passes only through the kit's clock, so the stop's wait can be checked
// to the millisecond.
TEST_F(ExecutorFixture, TheEnginesStopWaitsForOneClosingCancelAtMost)
{
    struct Case {
        const char* name;
        bool hangs;
        // With 0 the stop must end without the clock moving at all.
        qint64 stopsAfterMs;
    };
    const Case cases[] = {
        {"the cancel hangs: its own time-out", true, 10'000},
        {"between two tries: at once", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecutorSetup one;
        EngineKit& k = one.kit;
        k.stock->openOrders.append(restingOrder(u"B1"_s));
        const std::shared_ptr<EngineOrder> order = EngineOrder::make(*one.executor);
        order->size = dec("10");
        await(order->create(*restingOrder(u"B1"_s)));
        if (c.hangs)
            k.stock->hold(FakeCall::Cancel);
        else
            k.stock->failWith(FakeCall::Cancel, u"network down"_s);
        ScopedLogCapture logs(LogLevel::Info);
        Running close(one.executor->closeAsync(CancellationToken::none()));
        k.settle();
        // The case depends on this: with the close already done, the stop would have nothing to
        // wait for.
        ASSERT_FALSE(close.done());

        Running stop(one.executor->shutdownAsync());
        k.settle();
        // Both sides of the limit are checked: still waiting at 9,999 ms, done at 10,000. The
        // clock did not move between the cancel and the stop, so both count from the same moment.
        if (c.stopsAfterMs > 0) {
            k.clock.advance(c.stopsAfterMs - 1);
            k.settle();
            EXPECT_FALSE(stop.done());
            k.clock.advance(1);
            k.settle();
        }
        EXPECT_TRUE(stop.done());
        EXPECT_TRUE(close.done());
        EXPECT_EQ(k.stock->calls(FakeCall::Cancel), 1);
        EXPECT_EQ(k.stock->openOrders.size(), 1);
        // Not known to be closed: said so, and the next start settles it.
        EXPECT_TRUE(logs->contains(u"[5][17][3][CloseAsync] bet=B1 may still be working"_s));
        // A close that was cut short must still give up the gate.
        EXPECT_FALSE(one.executor->gate().isLocked());
    }
}

TEST_F(ExecutorFixture, AnOrderTheStreamEndsBetweenTwoCancelTriesIsNotCancelledAgain)
{
    kit.stock->openOrders.append(restingOrder(u"B1"_s));
    const std::shared_ptr<EngineOrder> order = created(*restingOrder(u"B1"_s));
    // The loops have to run, as they take the posted update from the queue and apply it to the
    // order.
    executor->start();
    kit.stock->failWith(FakeCall::Cancel, u"network down"_s);
    ScopedLogCapture logs(LogLevel::Info);
    Running close(executor->closeAsync(CancellationToken::none()));
    kit.settle();
    // One try has failed and the close is still open, so the update below arrives in the wait
    // between tries.
    ASSERT_EQ(kit.stock->calls(FakeCall::Cancel), 1);
    ASSERT_FALSE(close.done());

    // The venue's stream reports the order cancelled while the close waits to try again.
    executor->postOrder(update(u"B1"_s, {}, StockOrderStatus::Cancelled, "0"));
    kit.settle();
    // The clock has not moved yet, so this status comes from the posted update and not from
    // another cancel.
    EXPECT_EQ(order->status, EngineOrderStatus::Cancelled);
    kit.clock.advance(1'000);
    kit.settle();

    EXPECT_TRUE(close.done());
    EXPECT_EQ(kit.stock->calls(FakeCall::Cancel), 1);
    EXPECT_EQ(kit.store.orders.at(order->id).status, EngineOrderStatus::Cancelled);
    EXPECT_EQ(kit.store.orders.at(order->id).sizeRemaining, dec("0"));
    EXPECT_FALSE(logs->contains(u"may still be working"_s));
    EXPECT_FALSE(logs->contains(u"cancel tried 2 times"_s));
}
