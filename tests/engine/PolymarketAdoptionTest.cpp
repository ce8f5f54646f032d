// A limit task on the Polymarket adapter against the loopback venue, through lost answers,
// dropped processes and failed reads: whatever happens, the venue holds exactly one order,
// the task works it, and what is stored is in stakes.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "engine/EngineHost.h"
#include "engine/executors/EngineExecutor.h"
#include "engine/kit/EngineKit.h"
#include "engine/orders/EngineOrder.h"
#include "engine/tasks/EngineTask.h"
#include "engine/workers/EngineWorker.h"
#include "fakes/venues/PolymarketVenue.h"
#include "polymarket/stock/PolymarketStock.h"

using namespace vexlane;
using namespace vexlane::test;
using namespace Qt::StringLiterals;
using fakes::PolymarketVenue;

namespace {

/// How long the venue holds back the answer of a placement whose process is dropped: the
/// next process has read the venue by then.
constexpr int kHeldMs = 1'500;

/// One engine process: its adapter logged in at the venue, its store and its host.
struct Process {
    std::shared_ptr<PolymarketStock> stock;
    MemoryEngineStore store;
    RecordingJournal journal;
    RecordingNotifier notifier;
    EngineActivity activity;
    std::unique_ptr<EngineHost> host;
};

class PolymarketAdoptionTest : public ::testing::Test {
protected:
    void SetUp() override { newVenue(); }

    ~PolymarketAdoptionTest() override
    {
        // What the processes leave waiting on the clock ends before the clock does.
        stopped.clear();
        spinUntil([] { return false; }, 50);
        clock.settle();
    }

    void TearDown() override
    {
        // The adapters go first: a placement whose answer the venue still holds back then
        // ends, so that the process dropped waiting for it can stop.
        for (const std::unique_ptr<Process>& p : processes)
            p->stock->dispose();
        for (const std::unique_ptr<Process>& p : processes) {
            if (p->host)
                await(p->host->disposeAsync());
            p->host.reset();
        }
        // The executors' loops end on the event loop; what they count on stays until then.
        spinUntil([] { return false; }, 100);
        m_venue.reset();
        spinUntil([] { return false; }, 50);
        clock.settle();
        for (std::unique_ptr<Process>& p : processes)
            stopped.push_back(std::move(p));
        processes.clear();
    }

    PolymarketVenue& venue() { return *m_venue; }
    /// Whether the venue owes no answer: the clock moves on only then.
    std::function<bool()> venueAnswered()
    {
        return [this] { return !m_venue->isAnswering(); };
    }
    /// A fresh venue, stamping its orders with the test's clock.
    void newVenue()
    {
        m_venue = std::make_unique<PolymarketVenue>();
        m_venue->useClock(&clock);
        m_venue->open();
    }

    /// A new process; with `rows`, its store holds them (what a dropped process left).
    Process& start(const MemoryEngineStore* rows = nullptr)
    {
        auto p = std::make_unique<Process>();
        p->stock = std::make_shared<StockAdapter<PolymarketStock>>(venue().stockOptions(&clock));
        p->stock->setSandbox(false);
        p->stock->setCredentials(QString(), QString::fromLatin1(PolymarketVenue::kSignerKey),
                                 QString());
        EXPECT_TRUE(await(p->stock->loginAsync({})));
        if (rows)
            p->store.copyRowsFrom(*rows);
        p->host = std::make_unique<EngineHost>(
            p->stock, StockType::Polymarket, p->store, p->journal, p->notifier,
            Currency::defaultCurrency(), Logger(u"Engine"_s), EngineRuntime(clock, p->activity));
        processes.push_back(std::move(p));
        return *processes.back();
    }

    /// A limit task backing the first outcome of the two-team market.
    std::shared_ptr<LimitTaskSetting> back(const char* odds, const char* stake)
    {
        auto setting = std::make_shared<LimitTaskSetting>();
        setting->name = u"Alpha"_s;
        setting->marketId = PolymarketVenue::moneylineId();
        setting->runnerId = alphaToken();
        setting->side = StockSide::Back;
        setting->price = dec(odds);
        setting->size = dec(stake);
        return setting;
    }

    QString alphaToken() { return venue().markets()[0].tokens[0].id; }

    static std::shared_ptr<EngineExecutor> executorOf(const EngineHost& host, int task = 0)
    {
        if (host.tasks().size() <= task)
            return nullptr;
        const std::shared_ptr<EngineTask> t = host.tasks()[task];
        const auto* w = t->workers().find(PolymarketVenue::moneylineId());
        if (!w)
            return nullptr;
        const auto* x = (*w)->executors().find(EngineExecutorRole::Enter);
        return x ? *x : nullptr;
    }

    /// The venue's orders that are not cancelled.
    qsizetype liveOrders()
    {
        qsizetype n = 0;
        for (const PolymarketVenue::Order& o : venue().orders())
            n += o.cancelled ? 0 : 1;
        return n;
    }

    /// Restores `p`'s tasks and waits until its executor works an order of the venue().
    std::shared_ptr<EngineExecutor> restoreAndAdopt(Process& p)
    {
        await(p.host->restoreAsync(CancellationToken::none()));
        std::shared_ptr<EngineExecutor> x;
        EXPECT_TRUE(spinUntil([&] {
            x = executorOf(*p.host);
            return x && x->currentOrder() && !x->currentOrder()->betId().isEmpty();
        }));
        return x;
    }

    friend void closeWithTheCancelsAnswerHeld(PolymarketAdoptionTest& test, bool carriedOut);

    FakeClock clock{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<PolymarketVenue> m_venue;
    std::vector<std::unique_ptr<Process>> processes;
    ScopedLogCapture logs{LogLevel::Info};
    /// Processes of earlier cases, kept until the test ends.
    std::vector<std::unique_ptr<Process>> stopped;
};

TEST_F(PolymarketAdoptionTest, ALostAnswerIsAdoptedByTheSignedOrdersHash)
{
    venue().faults().loseNext(u"order"_s);
    Process& p = start();
    await(p.host->startAsync(back("2.5", "10"), CancellationToken::none()));
    std::shared_ptr<EngineExecutor> x;
    ASSERT_TRUE(spinUntil([&] {
        x = executorOf(*p.host);
        return x && x->currentOrder() && !x->currentOrder()->betId().isEmpty();
    }));
    ASSERT_EQ(venue().orders().size(), 1);
    EXPECT_EQ(venue().placements().size(), 1);
    EXPECT_EQ(x->currentOrder()->betId(), venue().orders()[0].id);
    // The hash was stored on the row before the order went out.
    EXPECT_EQ(p.store.orders.begin()->second.venueOrderId, venue().orders()[0].id);
    EXPECT_EQ(x->status(), EngineExecutorStatus::Active);

    // A fill of 10 of the 25 shares at 0.40 is 4 of the stake, once the user channel listens
    // (what it sends before reaches no one).
    ASSERT_TRUE(spinUntil([&] { return venue().isUserSubscribed(); }));
    venue().fill(venue().orders()[0].id, dec("10"));
    ASSERT_TRUE(spinUntil([&] { return x->fill().totals().sizeMatched == dec("4"); }));
    EXPECT_EQ(p.store.orders.begin()->second.sizeMatched, std::optional<Decimal>(dec("4")));
}

TEST_F(PolymarketAdoptionTest, ARestartFindsTheOrderWhereverItIsAndReadsItInStakes)
{
    struct Case {
        const char* name;
        const char* odds;
        /// The venue matches the order in full as it arrives.
        bool matchedAtOnce;
        /// The row is one of a build that stored no venue id.
        bool withoutVenueId;
        /// The reads of the restore fail this many times first.
        int failedReads;
        EngineExecutorStatus status;
        const char* matched;
    };
    const Case cases[] = {
        {"resting", "2.5", false, false, 0, EngineExecutorStatus::Active, "0"},
        {"resting, the reads failing once", "2.5", false, false, 1, EngineExecutorStatus::Active,
         "0"},
        {"off the grid, found by its hash", "2.3", false, false, 0, EngineExecutorStatus::Active,
         "0"},
        {"off the grid, found within the venue's rounding", "2.3", false, true, 0,
         EngineExecutorStatus::Active, "0"},
        {"off the grid, the open orders failing once", "2.3", false, true, 1,
         EngineExecutorStatus::Active, "0"},
        {"matched at once", "2.5", true, false, 0, EngineExecutorStatus::Completed, "10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        newVenue();
        if (c.matchedAtOnce)
            venue().matchNextPlacement();
        // The answer is held: the next process reads the venue before it comes.
        venue().faults().holdNext(u"order"_s, kHeldMs);
        Process& first = start();
        await(first.host->startAsync(back(c.odds, "10"), CancellationToken::none()));
        ASSERT_TRUE(spinUntil([&] { return venue().orders().size() == 1; }));
        ASSERT_TRUE(spinUntil([&] { return !first.store.orders.empty(); }));
        ASSERT_TRUE(first.store.orders.begin()->second.betId.isEmpty());

        Process& second = start(&first.store);
        if (c.withoutVenueId)
            second.store.orders.begin()->second.venueOrderId.clear();
        if (c.failedReads > 0) {
            venue().faults().failNext(u"readOrder"_s, c.failedReads);
            venue().faults().failNext(u"openOrders"_s, c.failedReads);
        }
        await(second.host->restoreAsync(CancellationToken::none()));
        // The store says what the new process made of it: a task that completed is gone
        // from the host.
        const auto adopted = [&] { return !second.store.orders.begin()->second.betId.isEmpty(); };
        // The failed reads are asked again after the back-off (1 s, then 2 s).
        ASSERT_TRUE(untilOnClock(clock, venueAnswered(), adopted, 60'000, 1'000))
            << logs->messages(LogLevel::Info).join(u'\n').toStdString();
        EXPECT_EQ(second.store.orders.begin()->second.betId, venue().orders()[0].id);
        EXPECT_EQ(venue().placements().size(), 1);
        EXPECT_TRUE(
            spinUntil([&] { return second.store.executors.begin()->second.status == c.status; }));
        EXPECT_EQ(second.store.tasks.begin()->second.status,
                  c.status == EngineExecutorStatus::Active ? EngineTaskStatus::Active
                                                           : EngineTaskStatus::Completed);
        const StoredOrder& row = second.store.orders.begin()->second;
        // Sizes in stakes: never the venue's shares.
        EXPECT_LE(row.sizeRemaining.value_or(Decimal()), dec("10"));
        EXPECT_EQ(row.sizeMatched.value_or(Decimal()), dec(c.matched));
    }
}

TEST_F(PolymarketAdoptionTest, ALookForALostOrderNeverOutlivesItsDisposedHost)
{
    const auto reads = [this] {
        return std::count_if(venue().clob().requests().cbegin(), venue().clob().requests().cend(),
                             [](const fakes::FakeHttpRequest& r) {
                                 return r.path.startsWith(u"/data/order/"_s);
                             });
    };
    // The answer is lost and the first look for the order fails at once; the second look
    // is held for a second, then fails too.
    venue().faults().loseNext(u"order"_s);
    venue().faults().failNext(u"readOrder"_s);
    venue().faults().loseNext(u"readOrder"_s);
    venue().faults().holdNext(u"readOrder"_s, 1'000);
    Process& p = start();
    await(p.host->startAsync(back("2.5", "10"), CancellationToken::none()));
    // Time enough for the second look (a second after the first), never for its own 30 s
    // time-out: on a busy machine the look may reach the venue late in real time.
    qint64 advanced = 0;
    ASSERT_TRUE(spinUntil([&] {
        if (advanced < 5'000) {
            clock.advance(100);
            advanced += 100;
        }
        return reads() == 2;
    })) << logs->messages(LogLevel::Info).join(u'\n').toStdString();
    const std::shared_ptr<EngineExecutor> x = executorOf(*p.host);
    ASSERT_NE(x, nullptr);
    // While the second look waits, one more pass of the executor is asked for and the
    // engine stops: the stop waits for the look under way, and the pass asked for after
    // it never runs (a third look would find the order, and adopt it into a host that is
    // gone).
    venue().faults().holdNext(u"readOrder"_s, 300);
    x->wake();
    await(p.host->disposeAsync());
    p.host.reset();
    spinUntil([] { return false; }, 800);
    EXPECT_EQ(reads(), 2);
    EXPECT_TRUE(p.store.orders.begin()->second.betId.isEmpty());
}

TEST_F(PolymarketAdoptionTest, TwoLostAnswersAdoptOneOrderEachAndNeverATradersOwn)
{
    // A trader's own order at the same price and size, placed by hand before the tasks.
    Process& manual = start();
    StockOrderRequest own;
    own.marketId = PolymarketVenue::moneylineId();
    own.runnerId = alphaToken();
    own.price = dec("2.5");
    own.size = dec("10");
    const StockOrderPtr placed = await(manual.stock->placeOrderAsync(own, {}));
    ASSERT_FALSE(placed->id.isEmpty());
    clock.advance(10'000);

    // Two identical tasks whose answers are both held until the process is gone.
    venue().faults().holdNext(u"order"_s, kHeldMs);
    Process& first = start();
    await(first.host->startAsync(back("2.5", "10"), CancellationToken::none()));
    ASSERT_TRUE(spinUntil([&] { return venue().orders().size() == 2; }));
    venue().faults().holdNext(u"order"_s, kHeldMs);
    await(first.host->startAsync(back("2.5", "10"), CancellationToken::none()));
    ASSERT_TRUE(spinUntil([&] { return venue().orders().size() == 3; }));
    ASSERT_TRUE(spinUntil([&] { return first.store.orders.size() == 2; }));
    // What the dropped process had stored when it went, before either answer came.
    MemoryEngineStore left;
    left.copyRowsFrom(first.store);
    ASSERT_TRUE(left.orders.at(1).betId.isEmpty() && left.orders.at(2).betId.isEmpty());

    for (const bool withVenueIds : {true, false}) {
        SCOPED_TRACE(withVenueIds ? "by hash" : "by price and size");
        Process& next = start(&left);
        if (!withVenueIds) {
            for (auto& [id, row] : next.store.orders)
                row.venueOrderId.clear();
        }
        await(next.host->restoreAsync(CancellationToken::none()));
        // What each task made of its order, as stored: an executor that failed is gone
        // from the host.
        const auto settled = [&] {
            for (const auto& [id, order] : next.store.orders)
                if (order.betId.isEmpty() && next.store.executors.at(order.executorId).status ==
                                                 EngineExecutorStatus::Active)
                    return false;
            return true;
        };
        ASSERT_TRUE(spinUntil(settled)) << logs->messages(LogLevel::Info).join(u'\n').toStdString();
        QSet<QString> adopted;
        for (const auto& [id, row] : next.store.orders)
            if (!row.betId.isEmpty())
                adopted.insert(row.betId);
        // Never the trader's order, never one order twice.
        EXPECT_FALSE(adopted.contains(placed->id));
        if (withVenueIds) {
            EXPECT_EQ(adopted.size(), 2);
        } else {
            // Without the venue's ids the two orders cannot be told apart: neither task
            // takes one, and each says so.
            EXPECT_TRUE(adopted.isEmpty());
            for (const auto& [id, row] : next.store.executors)
                EXPECT_EQ(row.status, EngineExecutorStatus::Failed);
            EXPECT_TRUE(logs->contains(u"2 orders of the exchange could be it: none adopted"_s));
        }
        await(next.host->disposeAsync());
        next.host.reset();
    }
    EXPECT_EQ(venue().placements().size(), 3);
}

TEST_F(PolymarketAdoptionTest, AClosingCancelThatFailsIsTriedAgainUntilTheVenueTakesIt)
{
    Process& p = start();
    const std::shared_ptr<EngineTask> task =
        await(p.host->startAsync(back("2.5", "10"), CancellationToken::none()));
    std::shared_ptr<EngineExecutor> x;
    ASSERT_TRUE(spinUntil([&] {
        x = executorOf(*p.host);
        return x && x->currentOrder() && !x->currentOrder()->betId().isEmpty();
    }));
    // The worker finishes with its order resting: the close cancels the order, and the
    // venue fails the first two cancels.
    venue().faults().failNext(u"cancel"_s, 2);
    const std::shared_ptr<EngineWorker> worker =
        *task->workers().find(PolymarketVenue::moneylineId());
    worker->setStatus(EngineWorkerStatus::Cancelled, EngineWorkerReason::Canceled, u"[Test]"_s,
                      QString());
    ASSERT_TRUE(untilOnClock(
        clock, venueAnswered(), [&] { return liveOrders() == 0; }, 50'000, 1'000))
        << logs->messages(LogLevel::Info).join(u'\n').toStdString();
    int cancels = 0;
    for (const fakes::FakeHttpRequest& r : venue().clob().requests())
        cancels += r.method == u"DELETE" && r.path == u"/order" ? 1 : 0;
    EXPECT_EQ(cancels, 3);
    // Each try whose answer was lost (a 503 after the venue may have done it) is in the
    // journal as unconfirmed, never as refused.
    EXPECT_EQ(p.journal.lines.filter(u"CancelUnconfirmed"_s).size(), 2);
    EXPECT_EQ(p.journal.lines.filter(u"CancelRejected"_s).size(), 0);
}

/// The venue holds its answer to the close's cancel past the ten seconds the close gives it,
/// having cancelled the order (`carriedOut`) or done nothing with it: the cancel is
/// unconfirmed, never refused, and the order read back tells what the venue did with it.
void closeWithTheCancelsAnswerHeld(PolymarketAdoptionTest& test, bool carriedOut);

TEST_F(PolymarketAdoptionTest, AClosingCancelAnsweredPastItsTimeIsReadBackAsCancelled)
{
    closeWithTheCancelsAnswerHeld(*this, true);
}

TEST_F(PolymarketAdoptionTest, AClosingCancelRefusedPastItsTimeIsReadBackAndTriedAgain)
{
    closeWithTheCancelsAnswerHeld(*this, false);
}

void closeWithTheCancelsAnswerHeld(PolymarketAdoptionTest& test, bool carriedOut)
{
    Process& p = test.start();
    PolymarketVenue& venue = test.venue();
    const std::shared_ptr<EngineTask> task =
        await(p.host->startAsync(test.back("2.5", "10"), CancellationToken::none()));
    std::shared_ptr<EngineExecutor> x;
    ASSERT_TRUE(spinUntil([&] {
        x = PolymarketAdoptionTest::executorOf(*p.host);
        return x && x->currentOrder() && !x->currentOrder()->betId().isEmpty();
    }));
    const std::shared_ptr<EngineOrder> order = x->currentOrder();
    if (!carriedOut)
        venue.faults().failNext(u"cancel"_s);
    venue.faults().holdNext(u"cancel"_s, 600'000);
    const auto cancelsSent = [&] {
        int sent = 0;
        for (const fakes::FakeHttpRequest& r : venue.clob().requests())
            sent += r.method == u"DELETE" && r.path == u"/order" ? 1 : 0;
        return sent;
    };
    // The worker finishes with its order resting: the close cancels the order.
    const std::shared_ptr<EngineWorker> worker =
        *task->workers().find(PolymarketVenue::moneylineId());
    worker->setStatus(EngineWorkerStatus::Cancelled, EngineWorkerReason::Canceled, u"[Test]"_s,
                      QString());
    ASSERT_TRUE(spinUntil([&] { return cancelsSent() == 1; }));
    // The close stops waiting; the held answer never comes.
    test.clock.advance(10'000);
    ASSERT_TRUE(untilOnClock(
        test.clock, test.venueAnswered(),
        [&] {
            return x->status() != EngineExecutorStatus::Active && test.liveOrders() == 0 &&
                   !x->gate().isLocked();
        },
        50'000, 500))
        << test.logs->messages(LogLevel::Info).join(u'\n').toStdString();
    // Refused, the order still worked when read back, and the close's next try took it.
    EXPECT_EQ(cancelsSent(), carriedOut ? 1 : 2);
    EXPECT_EQ(venue.cancels().size(), 1);
    EXPECT_EQ(p.journal.lines.filter(u"CancelUnconfirmed"_s).size(), 1)
        << p.journal.lines.join(u'\n').toStdString();
    EXPECT_EQ(p.journal.lines.filter(u"CancelRejected"_s).size(), 0);
    EXPECT_EQ(x->status(), EngineExecutorStatus::Cancelled);
    EXPECT_EQ(x->reason(), EngineExecutorReason::Canceled);
    // The order's row holds what the venue did: cancelled, nothing matched, the whole stake
    // cancelled.
    const StoredOrder& row = p.store.orders.at(order->id);
    EXPECT_EQ(row.status, EngineOrderStatus::Cancelled);
    EXPECT_EQ(row.sizeRemaining, Decimal());
    EXPECT_EQ(row.sizeCancelled, dec("10"));
}

} // namespace
