// The own-state service on a fake adapter and a fake clock: the 10-second snapshot, one
// read for callers that queue, invalidation, failures and clear.
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "app/services/OwnStateService.h"
#include "base/Error.h"
#include "base/Logger.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeStock;

StockTradePtr stateFill(int n)
{
    auto t = std::make_shared<StockTrade>();
    t->id = QString::number(n);
    return t;
}

/// A snapshot request running in the background; `result` is set when it ends.
struct Pending {
    std::optional<OwnStatePtr> result;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<void> runner;

    Pending(OwnStateService& service, CancellationToken cancel = {})
        : runner(
              test::detail::capture(service.snapshotAsync(std::move(cancel)), result, error, done))
    {
    }
    bool finish()
    {
        return test::spinUntil([this] { return done; });
    }
};

class OwnStateServiceTest : public ::testing::Test, protected test::AccountFixture {
protected:
    OwnStateService service{session, Logger(u"App"_s), clock};
    ScopedLogCapture log;

    OwnStatePtr snapshot() { return test::await(service.snapshotAsync()); }
};

TEST_F(OwnStateServiceTest, ASnapshotIsSharedForTenSeconds)
{
    const auto stock = connect();
    stock->openOrders = {std::make_shared<StockOrder>()};
    const OwnStatePtr first = snapshot();
    EXPECT_EQ(first->orders.size(), 1);
    clock.advance(9'999);
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 1);
    EXPECT_EQ(stock->calls(FakeCall::TradeHistory), 1);
    clock.advance(1);
    EXPECT_NE(snapshot(), first);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
}

TEST_F(OwnStateServiceTest, CallersThatFindItStaleTogetherShareOneRead)
{
    const auto stock = connect();
    stock->hold(FakeCall::OpenOrders);
    Pending a(service);
    Pending b(service);
    FakeClock::settle();
    stock->release(FakeCall::OpenOrders);
    ASSERT_TRUE(a.finish());
    ASSERT_TRUE(b.finish());
    ASSERT_TRUE(a.result && b.result);
    EXPECT_EQ(*a.result, *b.result);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 1);
    EXPECT_EQ(stock->calls(FakeCall::TradeHistory), 1);
}

TEST_F(OwnStateServiceTest, InvalidateMakesTheNextCallReadAgain)
{
    const auto stock = connect();
    const OwnStatePtr first = snapshot();
    clock.advance(2'000);
    service.invalidate();
    EXPECT_NE(snapshot(), first);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
}

TEST_F(OwnStateServiceTest, AnOwnOrderUpdateMakesTheSnapshotStale)
{
    // A window that opens after a fill or a cancel streamed must not be primed with the
    // orders as they were before it.
    const auto stock = connect();
    const OwnStatePtr first = snapshot();
    clock.advance(1'000);
    stock->emitOrder(StockOrderUpdate{});
    const OwnStatePtr second = snapshot();
    EXPECT_NE(second, first);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
    // One streamed while a read is on its way: that read is handed out, not kept fresh.
    stock->hold(FakeCall::OpenOrders);
    service.invalidate();
    Pending reading(service);
    FakeClock::settle();
    stock->emitOrder(StockOrderUpdate{});
    stock->release(FakeCall::OpenOrders);
    ASSERT_TRUE(reading.finish());
    EXPECT_NE(snapshot(), *reading.result);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 4);
    // Without updates the snapshot is shared as before.
    const OwnStatePtr kept = snapshot();
    EXPECT_EQ(snapshot(), kept);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 4);
}

TEST_F(OwnStateServiceTest, AnInvalidateDuringAReadForcesTheNextRead)
{
    // A window's refresh is reading when another window places an order and invalidates:
    // the read that started before the order must not count as fresh.
    const auto stock = connect();
    stock->hold(FakeCall::OpenOrders);
    Pending early(service);
    FakeClock::settle();
    stock->openOrders = {std::make_shared<StockOrder>()};
    service.invalidate();
    Pending reconcile(service);
    FakeClock::settle();
    stock->release(FakeCall::OpenOrders);
    ASSERT_TRUE(early.finish());
    ASSERT_TRUE(reconcile.finish());
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
    ASSERT_TRUE(reconcile.result);
    EXPECT_EQ((*reconcile.result)->orders.size(), 1);
    // The second read was stamped: the next caller shares it.
    EXPECT_EQ(snapshot(), *reconcile.result);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 2);
}

TEST_F(OwnStateServiceTest, WithoutAnAdapterTheSnapshotIsEmptyAndNotKept)
{
    EXPECT_EQ(snapshot(), OwnState::empty());
    const auto stock = connect();
    stock->openOrders = {std::make_shared<StockOrder>()};
    EXPECT_EQ(snapshot()->orders.size(), 1);
}

TEST_F(OwnStateServiceTest, AFailedReadKeepsTheOtherListAndFillsAreLimitedToAHundred)
{
    const auto stock = connect();
    for (int i = 0; i < 150; ++i)
        stock->trades.append(stateFill(i));
    stock->failWith(FakeCall::OpenOrders, u"orders down"_s);
    log.sink().clear();
    const OwnStatePtr first = snapshot();
    EXPECT_TRUE(first->orders.isEmpty());
    ASSERT_EQ(first->trades.size(), 100);
    EXPECT_EQ(first->trades.front()->id, u"0"_s);
    EXPECT_EQ(log->messages(LogLevel::Warn), (QStringList{u"Failed to read resting orders"_s}));
    // A read that failed is no fresh one: the next caller reads again.
    const int ordersRead = stock->calls(FakeCall::OpenOrders);
    const OwnStatePtr again = snapshot();
    EXPECT_NE(again, first);
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), ordersRead + 1);

    stock->clearFailure(FakeCall::OpenOrders);
    stock->openOrders = {std::make_shared<StockOrder>()};
    stock->failWith(FakeCall::TradeHistory, u"fills down"_s);
    service.invalidate();
    const OwnStatePtr second = snapshot();
    EXPECT_EQ(second->orders.size(), 1);
    EXPECT_TRUE(second->trades.isEmpty());
    EXPECT_TRUE(log->contains(u"Failed to read own fills"_s));
    // Nor is one whose fills failed: a window opened next reads them again, and keeps them.
    stock->clearFailure(FakeCall::TradeHistory);
    const OwnStatePtr third = snapshot();
    EXPECT_EQ(third->trades.size(), 100);
    EXPECT_EQ(snapshot(), third);
}

TEST_F(OwnStateServiceTest, ACancelledRefreshKeepsThePreviousSnapshot)
{
    const auto stock = connect();
    const OwnStatePtr first = snapshot();
    service.invalidate();
    stock->hold(FakeCall::TradeHistory);
    CancellationSource cancel;
    Pending pending(service, cancel.token());
    FakeClock::settle();
    ASSERT_EQ(stock->heldCount(FakeCall::TradeHistory), 1);
    log.sink().clear();
    cancel.cancel();
    ASSERT_TRUE(pending.finish());
    ASSERT_TRUE(pending.result);
    EXPECT_EQ(*pending.result, first);
    EXPECT_TRUE(log->messages(LogLevel::Warn).isEmpty());
    stock->release(FakeCall::TradeHistory);
    // Still stale: the next call reads.
    snapshot();
    EXPECT_EQ(stock->calls(FakeCall::OpenOrders), 3);
}

TEST_F(OwnStateServiceTest, ClearNeverHandsOutThePreviousAccount)
{
    const auto first = connect();
    first->openOrders = {std::make_shared<StockOrder>()};
    ASSERT_EQ(snapshot()->orders.size(), 1);
    service.clear();
    EXPECT_EQ(snapshot()->orders.size(), 1); // read again, not the cached one
    EXPECT_EQ(first->calls(FakeCall::OpenOrders), 2);

    // A refresh under way when the account goes stores nothing.
    service.invalidate();
    first->hold(FakeCall::OpenOrders);
    Pending old(service);
    FakeClock::settle();
    service.clear();
    disconnect();
    first->release(FakeCall::OpenOrders);
    ASSERT_TRUE(old.finish());
    ASSERT_TRUE(old.result);
    EXPECT_TRUE((*old.result)->orders.isEmpty());

    const auto second = connect();
    const OwnStatePtr next = snapshot();
    EXPECT_TRUE(next->orders.isEmpty());
    EXPECT_EQ(second->calls(FakeCall::OpenOrders), 1);
}

} // namespace
} // namespace vexlane
