/*
 * Drives a limit executor against the kit's fake exchange and checks when it places, when it ends
 * and how stream updates move its order. Some tests run single processing passes directly, so that
 * they decide how many there are; the others start the loops, post updates and let the event loop
 * settle before they look. The executor wants 10 at 2.5, less what its fills have booked. Where a
 * read has to decide whether an order is done, the tests shape its answer through the fake's own
 * open order.
 */
#include <gtest/gtest.h>

#include "base/Logger.h"
#include "engine/executors/ExecutorFixture.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;

namespace {

using LimitExecutorFixture = ExecutorFixture;

// Runs one pass to its end without the loops, so the checks after it see a finished step and no
// further pass can slip in.
void pass(EngineExecutor& x)
{
    await(x.processAsync(CancellationToken::none()));
}

/// Starts `x`'s loops and wakes it once, so that it places its order through them; gives
/// that order.
std::shared_ptr<EngineOrder> startPlacing(EngineKit& kit, EngineExecutor& x)
{
    x.start();
    x.wake();
    kit.settle();
    // Null if the pass placed nothing or its answer is still out, so callers assert it before they
    // use it.
    return x.currentOrder();
}

// The trade id is the same on each call, so this suits one booking per executor, which is how the
// table below uses it.
EngineTrade booked(const char* size)
{
    return EngineTrade{0, 1, u"t"_s, 0, dec(size), dec("2.5")};
}

} // namespace

// The size to place is 10 less the booked fills. With 9.5 booked, 0.5 is left: nothing is placed
// and the executor completes with MinBetSize. With 9 booked, 1 is left, which is just enough and
// is placed.
TEST_F(LimitExecutorFixture, ItPlacesWhatTheFillsLeaveUnlessBelowTheMinimum)
{
    struct Case {
        const char* name;
        /// Fills already booked on earlier orders.
        const char* matched;
        /// The size placed, or none.
        std::optional<Decimal> placed;
        EngineExecutorStatus status;
        EngineExecutorReason reason;
    };
    const Case cases[] = {
        {"NothingMatched", nullptr, dec("10"), EngineExecutorStatus::Active,
         EngineExecutorReason::None},
        {"BelowTheMinimum", "9.5", std::nullopt, EngineExecutorStatus::Completed,
         EngineExecutorReason::MinBetSize},
        {"ExactlyTheMinimum", "9", dec("1"), EngineExecutorStatus::Active,
         EngineExecutorReason::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's kit, so requests of the case before would spoil the count
        // of 1 expected below.
        kit.stock->placedRequests.clear();
        const std::shared_ptr<LimitExecutor> x = makeExecutor();
        if (c.matched)
            x->fill().apply(booked(c.matched));

        pass(*x);

        EXPECT_EQ(x->status(), c.status);
        EXPECT_EQ(x->reason(), c.reason);
        // Leaves the case early, as `placed` is empty here and must not be dereferenced by the
        // checks that follow.
        if (!c.placed) {
            EXPECT_TRUE(kit.stock->placedRequests.isEmpty());
            EXPECT_EQ(x->currentOrder(), nullptr);
            continue;
        }
        ASSERT_EQ(kit.stock->placedRequests.size(), 1);
        EXPECT_EQ(kit.stock->placedRequests[0].size, *c.placed);
        EXPECT_EQ(kit.stock->placedRequests[0].price, dec("2.5"));
        ASSERT_NE(x->currentOrder(), nullptr);
        EXPECT_EQ(x->currentOrder()->size, *c.placed);
        // The order is working: a further pass only watches it.
        pass(*x);
        EXPECT_EQ(kit.stock->placedRequests.size(), 1);
    }
}

// One pass must carry the state of the current order over to the executor. A completed order
// completes it, the four other endings fail it with OrderFinished, and a Traded or Pending order
// leaves it active.
TEST_F(LimitExecutorFixture, ItEndsAsItsCurrentOrderEnds)
{
    struct Case {
        EngineOrderStatus order;
        EngineExecutorStatus status;
        EngineExecutorReason reason;
    };
    const Case cases[] = {
        {EngineOrderStatus::Completed, EngineExecutorStatus::Completed,
         EngineExecutorReason::Completed},
        {EngineOrderStatus::Cancelled, EngineExecutorStatus::Failed,
         EngineExecutorReason::OrderFinished},
        {EngineOrderStatus::Lapsed, EngineExecutorStatus::Failed,
         EngineExecutorReason::OrderFinished},
        {EngineOrderStatus::Voided, EngineExecutorStatus::Failed,
         EngineExecutorReason::OrderFinished},
        {EngineOrderStatus::Rejected, EngineExecutorStatus::Failed,
         EngineExecutorReason::OrderFinished},
        {EngineOrderStatus::Traded, EngineExecutorStatus::Active, EngineExecutorReason::None},
        {EngineOrderStatus::Pending, EngineExecutorStatus::Active, EngineExecutorReason::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumNames(c.order).toString(c.order).toStdString());
        const std::shared_ptr<LimitExecutor> x = makeExecutor();
        // The order is given its status by hand and adopted, without being placed, so each state
        // can be tested without leading the fake exchange to it.
        const std::shared_ptr<EngineOrder> order = EngineOrder::make(*x);
        order->status = c.order;
        x->adopt(order);
        // A baseline and not a fixed number, as the kit is shared by the cases. The count must not
        // grow: an ended order is not replaced by a new one.
        const qsizetype placed = kit.stock->placedRequests.size();

        pass(*x);

        EXPECT_EQ(x->status(), c.status);
        EXPECT_EQ(x->reason(), c.reason);
        EXPECT_EQ(kit.stock->placedRequests.size(), placed);
    }

    // Cancelled by its close, the order it cancelled ends it no other way.
    const std::shared_ptr<LimitExecutor> x = makeExecutor();
    // The same order state as in the Cancelled case above, which ended as Failed. Here the
    // executor is final before the pass, and a final status and its reason must survive it.
    const std::shared_ptr<EngineOrder> order = EngineOrder::make(*x);
    order->status = EngineOrderStatus::Cancelled;
    x->adopt(order);
    x->setStatus(EngineExecutorStatus::Cancelled, EngineExecutorReason::Canceled, u"[Test]"_s,
                 QString());
    pass(*x);
    EXPECT_EQ(x->status(), EngineExecutorStatus::Cancelled);
    EXPECT_EQ(x->reason(), EngineExecutorReason::Canceled);
}

// Two separate executors meet the two conditions, one a suspended market and the other a halt.
// They share the fake exchange, so one empty request list covers both.
TEST_F(LimitExecutorFixture, NoPassActsWhileSuspendedOrHalted)
{
    EnginePrice::Snapshot suspended;
    suspended.status = EngineMarketStatus::Suspended;
    executor->priceView().setCurrent(std::make_shared<const EnginePrice::Snapshot>(suspended));
    pass(*executor);
    const std::shared_ptr<LimitExecutor> halted = makeExecutor();
    halted->halt();
    pass(*halted);

    EXPECT_TRUE(kit.stock->placedRequests.isEmpty());
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
}

TEST_F(LimitExecutorFixture, ARefusedPlacementIsNotRetried)
{
    // The refusal comes as a normal answer with status Failed and an error code, not as an
    // exception from the call.
    kit.stock->placeAnswer = [](const StockOrderRequest&) {
        auto a = std::make_shared<StockOrder>();
        a->status = StockOrderStatus::Failed;
        a->errorCode = u"INVALID"_s;
        a->error = u"bad price"_s;
        return a;
    };
    pass(*executor);
    // The second pass is the point of the test: the executor has already failed, so the request
    // count must stay at 1.
    pass(*executor);

    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Failed);
    EXPECT_EQ(executor->reason(), EngineExecutorReason::PlaceError);
}

// Follows an order of 10 through the loops: 4 filled leaves it Traded and the executor active, the
// next 6 complete both. The executor's last save must then hold 4 + 6 = 10.
TEST_F(LimitExecutorFixture, TheLoopsApplyUpdatesAndEndTheExecutorWithItsOrder)
{
    const std::shared_ptr<EngineOrder> order = startPlacing(kit, *executor);
    ASSERT_EQ(kit.stock->placedRequests.size(), 1);
    ASSERT_NE(order, nullptr);

    // Someone else's order, then a partial fill, then the rest.
    executor->postOrder(update(u"other"_s, {fill(u"x"_s, "5")}, StockOrderStatus::Matched, "0"));
    executor->postOrder(
        update(order->betId(), {fill(u"t1"_s, "4")}, StockOrderStatus::PartiallyMatched, "6"));
    kit.settle();
    EXPECT_EQ(order->status, EngineOrderStatus::Traded);
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
    // 4 and not 9: the 5 filled on the other order must not be counted, though its update went
    // through the same queue.
    EXPECT_EQ(executor->fill().totals().sizeMatched, dec("4"));

    executor->postOrder(
        update(order->betId(), {fill(u"t2"_s, "6")}, StockOrderStatus::Matched, "0"));
    kit.settle();
    EXPECT_EQ(order->status, EngineOrderStatus::Completed);
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
    EXPECT_EQ(executor->reason(), EngineExecutorReason::Completed);
    EXPECT_EQ(kit.store.executorSaves.back().sizeMatched, dec("10"));
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
    // The updates have been taken off the queue by now, so the stop below closes an empty one.
    EXPECT_EQ(executor->orderQueue().count(), 0);

    // The worker's token ends both loops; a final executor keeps its status.
    worker->stop();
    kit.settle();
    EXPECT_TRUE(executor->orderQueue().isClosed());
    EXPECT_TRUE(executor->processQueue().isClosed());
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
}

// The worker is stopped while the placement is still unanswered. The order may exist at the
// exchange by then, so its answer has to be recorded even though the executor is being cancelled.
TEST_F(LimitExecutorFixture, AStoppedWorkerCancelsAnActiveExecutorThroughItsLoops)
{
    // Holding the answer keeps the placement open across the stop; without it the order would be
    // current before the worker stops.
    kit.stock->hold(fakes::FakeCall::Place);
    executor->start();
    executor->wake();
    kit.settle();
    worker->stop();
    kit.settle();
    // The placement in flight is not cancelled; its answer is still recorded.
    EXPECT_EQ(executor->currentOrder(), nullptr);
    kit.stock->release(fakes::FakeCall::Place);
    kit.settle();

    ASSERT_NE(executor->currentOrder(), nullptr);
    EXPECT_EQ(executor->currentOrder()->betId(), u"fake-order-1"_s);
    // The late answer gives the executor its order but does not make it active again, and no
    // second placement follows.
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Cancelled);
    EXPECT_EQ(executor->reason(), EngineExecutorReason::Canceled);
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
}

// Two updates whose own figures never say that the order is done, while their fills add up to its
// full size: 4 + 6 = 10. The fills alone do not complete it; one read of the order does.
TEST_F(LimitExecutorFixture, FillsThatCompleteAnOrderToldWorkingAreConfirmedByARead)
{
    const std::shared_ptr<EngineOrder> order = startPlacing(kit, *executor);
    ASSERT_NE(order, nullptr);
    // Points at the fake's own order, so changing it later changes what the next read returns.
    const StockOrderPtr atExchange = kit.stock->openOrders.first();

    // A fill whose order's figures the exchange does not know yet (status Pending): it is
    // booked, and the order keeps its status and what it has left.
    executor->postOrder(
        update(order->betId(), {fill(u"t1"_s, "4")}, StockOrderStatus::Pending, "0"));
    kit.settle();
    EXPECT_EQ(order->status, EngineOrderStatus::Traded);
    // The update said 0 left, but with status Pending that figure is not used: the order keeps its
    // 10, although 4 is booked.
    EXPECT_EQ(order->sizeRemaining, dec("10"));
    EXPECT_EQ(order->sizeMatched, dec("4"));
    // With 4 of 10 booked there is no completion to confirm, hence no read so far.
    EXPECT_FALSE(order->completionUnconfirmed());
    EXPECT_EQ(kit.stock->calls(fakes::FakeCall::Order), 0);
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);

    // The rest is booked with the figures from before a link drop, still working: the fills
    // cover the order, so a read of it says whether it is done, and it is.
    atExchange->status = StockOrderStatus::Matched;
    atExchange->matched = dec("10");
    atExchange->remaining = Decimal();
    executor->postOrder(
        update(order->betId(), {fill(u"t2"_s, "6")}, StockOrderStatus::Unmatched, "10"));
    kit.settle();
    EXPECT_EQ(kit.stock->calls(fakes::FakeCall::Order), 1);
    EXPECT_EQ(order->status, EngineOrderStatus::Completed);
    EXPECT_EQ(order->sizeRemaining, Decimal());
    EXPECT_EQ(order->sizeMatched, dec("10"));
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);
    // Ends the loops through the worker's token before the fixture is torn down.
    worker->stop();
    kit.settle();
}

// The opposite disagreement: the stream calls the order done while its fills fall short. Such a
// claim is held until a read agrees, so the three updates cost three reads: one contradicts it,
// one fails, one confirms it.
TEST_F(LimitExecutorFixture, ACompletionShortOfTheFillsWaitsForAFreshRead)
{
    const std::shared_ptr<EngineOrder> order = startPlacing(kit, *executor);
    ASSERT_EQ(kit.stock->placedRequests.size(), 1);
    ASSERT_NE(order, nullptr);
    const StockOrderPtr atExchange = kit.stock->openOrders.first();
    atExchange->status = StockOrderStatus::PartiallyMatched;
    atExchange->matched = dec("4");
    atExchange->remaining = dec("6");

    // Called done with 4 of 10 booked while the exchange still shows 6 working: the order
    // keeps working with what the fills leave.
    executor->postOrder(
        update(order->betId(), {fill(u"t1"_s, "4")}, StockOrderStatus::Matched, "0"));
    kit.settle();
    EXPECT_EQ(kit.stock->calls(fakes::FakeCall::Order), 1);
    EXPECT_EQ(order->status, EngineOrderStatus::Traded);
    // 10 less the 4 booked, not the 0 that the update claimed.
    EXPECT_EQ(order->sizeRemaining, dec("6"));
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);
    EXPECT_EQ(kit.store.orders.at(order->id).status, EngineOrderStatus::Traded);

    // A read that fails leaves the claim for the next update.
    kit.stock->failWith(fakes::FakeCall::Order, u"read broke"_s);
    // Brings no fills, so 4 of 10 stays booked and the repeated claim again needs a read.
    executor->postOrder(update(order->betId(), {}, StockOrderStatus::Matched, "0"));
    kit.settle();
    EXPECT_EQ(kit.stock->calls(fakes::FakeCall::Order), 2);
    EXPECT_TRUE(order->completionUnconfirmed());
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Active);

    // Once the exchange shows nothing left, the claim holds.
    kit.stock->clearFailure(fakes::FakeCall::Order);
    // The matched size stays at 4 here. The order completes because the exchange shows nothing
    // left, not because the figures reach 10.
    atExchange->status = StockOrderStatus::Matched;
    atExchange->remaining = Decimal();
    executor->postOrder(update(order->betId(), {}, StockOrderStatus::Matched, "0"));
    kit.settle();
    EXPECT_EQ(kit.stock->calls(fakes::FakeCall::Order), 3);
    EXPECT_EQ(order->status, EngineOrderStatus::Completed);
    EXPECT_EQ(order->sizeRemaining, Decimal());
    EXPECT_EQ(executor->status(), EngineExecutorStatus::Completed);
    EXPECT_EQ(kit.stock->placedRequests.size(), 1);

    // Fills that cover the size complete an order without a read.
    const std::shared_ptr<LimitExecutor> other = makeExecutor();
    const std::shared_ptr<EngineOrder> second = startPlacing(kit, *other);
    ASSERT_NE(second, nullptr);
    other->postOrder(
        update(second->betId(), {fill(u"t9"_s, "10")}, StockOrderStatus::Matched, "0"));
    kit.settle();
    // Still the three reads of the first order: a fill of 10 covers the second one, so its
    // completion needs no confirming.
    EXPECT_EQ(kit.stock->calls(fakes::FakeCall::Order), 3);
    EXPECT_EQ(other->status(), EngineExecutorStatus::Completed);
    worker->stop();
    kit.settle();
}
