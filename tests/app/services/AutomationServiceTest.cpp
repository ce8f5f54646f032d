// The automation service: starting and stopping the engine with the session, the account's
// drafts, history and prices, on the real store in a temporary folder.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/AppLifecycle.h"
#include "app/services/AutomationFixture.h"
#include "app/services/AutomationService.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "engine/storage/SqliteDb.h"
#include "engine/storage/SqliteEngineStore.h"
#include "engine/tasks/EngineTaskSettings.h"
#include "fakes/FakeStock.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using fakes::FakeCall;
using fakes::FakeStock;
using test::await;
using test::dec;

namespace {

// Adds a scripted program exit to the shared fixture, for the two tests at the end that quit while
// a draft's start is still waiting for the exchange.
class AutomationServiceTest : public test::AutomationFixture {
protected:
    /// Starts a draft with `call` held at the exchange, then ends the program as it ends:
    /// the lifecycle stops the engine, the event loop ends, the store closes. The held call
    /// is let go once the way out has begun. False when the engine still ran at the end of
    /// the event loop.
    bool quitDuringADraftStart(FakeCall call)
    {
        start();
        const TaskDraft made = draft();
        // The hold is set before the start, so the call is caught when it arrives and the start
        // stays suspended at a known point.
        stock->hold(call);
        // The lambda captures nothing and takes the task by value, so the coroutine's frame owns
        // the task it awaits and refers to nothing in the closure.
        auto run = [](QCoro::Task<std::optional<TaskSnapshot>> task) -> QCoro::Task<void> {
            co_await std::move(task);
        };
        QCoro::Task<void> starting = run(service->startDraftAsync(made));
        // One held call proves that the start got as far as the exchange. Quitting earlier would
        // test a start that had not reached it.
        if (!waitFor([this, call] { return stock->heldCount(call) == 1; }))
            return false;

        // Empty until the quit hook runs, so the wait below can tell a quit that has not happened
        // from one that found the engine stopped.
        std::optional<bool> runningAtQuit;
        AppLifecycle::Host host;
        host.stopEngine = [this] { return service->stopAsync(); };
        // Runs where the real program would end its event loop. It records the engine's state at
        // that moment, before the service is destroyed.
        host.quit = [this, &runningAtQuit](int) { runningAtQuit = service->isRunning(); };
        AppLifecycle lifecycle(host);
        lifecycle.exit();
        // Lets the exit get under way before the call is released. Released first, the start could
        // finish before the stop began, and the two would not overlap.
        FakeClock::settle();
        stock->release(call);
        if (!waitFor([&runningAtQuit] { return runningAtQuit.has_value(); }))
            return false;
        service.reset(); // the event loop has ended: the store closes
        // The wait above guarantees a value here. The service pointer is null from now on, so a
        // test that goes on must assign makeService() to it before calling start().
        return !*runningAtQuit;
    }
};

TEST_F(AutomationServiceTest, APolymarketStartRunsTheEngineForTheAccount)
{
    // The spy is attached before the start, so that both signals counted at the end fall within
    // its life.
    QSignalSpy changed(service.get(), &IAutomationService::changed);
    EXPECT_FALSE(QFileInfo::exists(path())) << "nothing is opened before the first start";
    start();

    EXPECT_TRUE(service->isRunning());
    EXPECT_EQ(service->account(), std::optional<QString>(u"fake-account"_s));
    EXPECT_TRUE(QFileInfo::exists(path()));
    // Generation 0 is what the snapshot shows while no engine runs, as the next test checks after
    // its stop, so a started engine must show another number.
    EXPECT_NE(service->snapshot().generation, 0u);
    EXPECT_EQ(lines(u"Engine"_s),
              QStringList{u"[Engine] Started for Polymarket, 0 task(s) restored"_s});
    // The journal's reset and the restored host.
    EXPECT_EQ(changed.count(), 2);
}

// Each case runs a task on the Polymarket adapter, then calls startAsync with an adapter the
// engine must not run on. That call has to stop the running engine and start nothing in its place.
TEST_F(AutomationServiceTest, OtherExchangesAndAnAdapterWithoutAccountStopTheEngine)
{
    struct Case {
        const char* name;
        StockType kind;
        bool loggedOut;
    };
    // The first two adapters are logged in, so their kind alone rules them out. The third has the
    // right kind but no login, and so no account.
    const Case cases[] = {
        {"BetDex", StockType::BetDex, false},
        {"Betfair", StockType::Betfair, false},
        {"Polymarket before login", StockType::Polymarket, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        const TaskDraft made = draft();
        const std::optional<TaskSnapshot> task = await(service->startDraftAsync(made));
        ASSERT_TRUE(task);
        ASSERT_EQ(task->status, EngineTaskStatus::Active);
        ASSERT_TRUE(waitForTakenOrder());
        // Exactly one order holds in each round because the end of the loop empties the list of
        // requests.
        ASSERT_EQ(stock->placedRequests.size(), 1);
        // Drops the lines of this round's own start, so that a "Started" line found below could
        // only come from the second startAsync.
        logs.sink().clear();

        QSignalSpy changed(service.get(), &IAutomationService::changed);
        std::shared_ptr<FakeStock> other = std::make_shared<StockAdapter<FakeStock>>(c.kind);
        if (!c.loggedOut) {
            ASSERT_TRUE(await(other->loginAsync({})));
        }
        await(service->startAsync(other, c.kind));

        EXPECT_FALSE(service->isRunning());
        EXPECT_EQ(service->snapshot().tasks.size(), 0u);
        EXPECT_EQ(service->snapshot().generation, 0u);
        EXPECT_GE(changed.count(), 1);
        EXPECT_TRUE(lines(u"Engine"_s).filter(u"Started"_s).isEmpty());
        // The refused adapter is left untouched: no market was subscribed on it.
        EXPECT_EQ(other->subscribedMarkets.size(), 0);
        // The host let go of the adapter and the store wrote what it held, with no clock
        // time passing: the task's actions are on disk.
        std::unique_ptr<SqliteEngineStore> reader =
            await(SqliteEngineStore::openAsync(path(), clock));
        // Reads through a second store on the same file, under the account name the fake reports.
        // Rows found here were written by the stop itself, since the fake clock was not advanced.
        EXPECT_FALSE(
            await(reader->loadActionsAsync(StockType::Polymarket, u"fake-account"_s, 100, {}))
                .isEmpty());
        await(reader->closeAsync());

        // Clean up for the next case: the task is left unfinished, so end it in the store.
        start();
        // The refused adapter stopped the engine but did not end the task, so a start on the first
        // adapter brings it back from the store.
        ASSERT_EQ(service->snapshot().tasks.size(), 1u);
        // The order placed before the switch is still open at the fake exchange, and its id ties
        // the update below to the restored task.
        const QString betId = stock->openOrders.first()->id;
        StockOrderUpdate filled;
        filled.id = betId;
        filled.marketId = u"M1"_s;
        filled.status = StockOrderStatus::Matched;
        // A trade of 10 at 0.45 fills the whole order, which lets the task finish. The id carries
        // the case's name, as in t-BetDex, so each round reports a different trade.
        StockOrderTrade trade;
        trade.id = u"t-"_s + QString::fromLatin1(c.name);
        trade.size = dec("10");
        trade.price = dec("0.45");
        filled.fills = {trade};
        stock->emitOrder(filled);
        // The task must be gone before the next round, which would otherwise restore it beside its
        // own and find two tasks where it expects one.
        ASSERT_TRUE(waitForNoTask());
        await(service->stopAsync());
        // The fixture's adapter serves all the rounds. Without these two clears the next round
        // would count two requests and could pick the old order as the first open one.
        stock->placedRequests.clear();
        stock->openOrders.clear();
    }
}

TEST_F(AutomationServiceTest, TwoStartsInARowWaitForEachOtherAndTheJournalNumbersGoOn)
{
    // Stored actions to refill the journal from.
    start();
    await(service->startDraftAsync(draft()));
    await(service->stopAsync());
    // Taken after the stop, because the journal keeps its entries then. Its last number is the
    // mark that the later resets must pass.
    const std::vector<EngineJournalEntry> first = service->journal().snapshot();
    ASSERT_FALSE(first.empty());
    logs.sink().clear();

    bool oneDone = false;
    bool twoDone = false;
    // Sets its flag once the awaited start has returned, so the test can have two starts under way
    // and still see both end.
    auto run = [](QCoro::Task<void> task, bool& done) -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    };
    // Neither start is awaited before the other is made, so the second call arrives without the
    // test having waited for the first.
    QCoro::Task<void> one = run(service->startAsync(stock, StockType::Polymarket), oneDone);
    QCoro::Task<void> two = run(service->startAsync(stock, StockType::Polymarket), twoDone);
    ASSERT_TRUE(test::spinUntil([&] { return oneDone && twoDone; }));

    // Two equal lines show that the second start was neither dropped nor merged into the first:
    // each one restored the stored task.
    EXPECT_EQ(linesStarting(u"[Engine] Started"_s),
              QStringList({u"[Engine] Started for Polymarket, 1 task(s) restored"_s,
                           u"[Engine] Started for Polymarket, 1 task(s) restored"_s}));
    const std::vector<EngineJournalEntry> now = service->journal().snapshot();
    // Had the old journal ended at 5, the new one would have to begin at 6 or higher. Starting
    // again at 1 would make old and new entries look alike.
    ASSERT_FALSE(now.empty());
    // Both resets numbered on from the last number given.
    EXPECT_GT(now.front().sequence, first.back().sequence);
    // Within the refilled journal each number is one more than the number before it, so there is
    // no gap and no repeat.
    for (std::size_t i = 1; i < now.size(); ++i)
        EXPECT_EQ(now[i].sequence, now[i - 1].sequence + 1);
}

TEST_F(AutomationServiceTest, DraftsNeedAnAccount)
{
    QSignalSpy changed(service.get(), &IAutomationService::changed);
    EXPECT_FALSE(await(service->createDraftAsync(setting()))) << "before any start";
    EXPECT_FALSE(await(service->copyToDraftAsync(setting())));
    // A refused draft changes nothing, so no signal is sent.
    EXPECT_EQ(changed.count(), 0);

    start();
    // Held on to past the stop, so that a start can be tried with a draft that the service no
    // longer lists.
    const TaskDraft kept = draft();
    await(service->stopAsync());
    EXPECT_TRUE(service->drafts().isEmpty());
    // Forgets the signals of the start, the draft and the stop, so the count below belongs to the
    // refused call alone.
    changed.clear();
    EXPECT_FALSE(await(service->createDraftAsync(setting()))) << "after a stop";
    EXPECT_EQ(changed.count(), 0);

    logs.sink().clear();
    EXPECT_FALSE(await(service->startDraftAsync(kept)));
    EXPECT_EQ(lines(u"Bot"_s),
              QStringList{u"[Bot] Draft 1 not started: the engine is not running"_s});
    EXPECT_TRUE(stock->placedRequests.isEmpty());
    // The stop emptied the list in memory, but the row stays in the store, and the refused start
    // did not delete it.
    ASSERT_EQ(storedDrafts().size(), 1);
}

TEST_F(AutomationServiceTest, DraftsAreStoredPerAccountAndComeBackAtTheNextStart)
{
    start();
    QSignalSpy changed(service.get(), &IAutomationService::changed);
    const TaskDraft one = draft();
    const TaskDraft two = draft();
    EXPECT_EQ(changed.count(), 2);
    // The creation time comes from the fake clock, which has not moved, so it can be compared
    // exactly.
    EXPECT_EQ(one.dateCreated, clock.utcNow());

    // The properties panel edits the shared setting in place, then saves it.
    ASSERT_EQ(service->drafts().size(), 2);
    // The list's draft and the local copy named one point to the same setting object. The new
    // price therefore shows in both, and saveDraft is what carries it to the store.
    static_cast<LimitTaskSetting&>(*service->drafts().first().setting).price = dec("0.52");
    service->saveDraft(service->drafts().first());
    service->deleteDraft(two);
    const std::optional<TaskDraft> copy = await(service->copyToDraftAsync(setting(u"M9"_s)));
    ASSERT_TRUE(copy);
    // Two signals from the created drafts and three more from the save, the delete and the copy
    // make five.
    EXPECT_EQ(changed.count(), 5);

    // Serialized after the edit, so this text holds the price 0.52 and fits the saved line. The
    // created lines are compared with a fresh setting() that still has the first price.
    const QString json = EngineTaskSettings::serialize(*one.setting);
    EXPECT_EQ(lines(u"Bot"_s),
              QStringList({u"[Bot] Draft 1 created: "_s + EngineTaskSettings::serialize(*setting()),
                           u"[Bot] Draft 2 created: "_s + EngineTaskSettings::serialize(*setting()),
                           u"[Bot] Draft 1 saved: "_s + json, u"[Bot] Draft 2 deleted"_s,
                           u"[Bot] Copying settings of Alpha into a new draft"_s,
                           u"[Bot] Draft 3 created: "_s +
                               EngineTaskSettings::serialize(*setting(u"M9"_s))}));

    await(service->stopAsync());
    start();
    const QList<TaskDraft> back = service->drafts();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].id, 1);
    EXPECT_EQ(static_cast<const LimitTaskSetting&>(*back[0].setting).price, dec("0.52"));
    // The copy keeps id 3 after the restart: the number of the deleted draft 2 is not filled up.
    EXPECT_EQ(back[1].id, 3);
    EXPECT_EQ(static_cast<const LimitTaskSetting&>(*back[1].setting).marketId, u"M9"_s);

    // Another account of the same exchange sees none of them.
    auto other = std::make_shared<StockAdapter<FakeStock>>();
    other->scriptedAccount = StockAccount{u"other-account"_s, u"Other"_s};
    ASSERT_TRUE(await(other->loginAsync({})));
    await(service->startAsync(other, StockType::Polymarket));
    EXPECT_TRUE(service->drafts().isEmpty());
}

TEST_F(AutomationServiceTest, AStartedDraftTradesOnACopyAndIsDeleted)
{
    start();
    const TaskDraft made = draft();
    QSignalSpy changed(service.get(), &IAutomationService::changed);
    logs.sink().clear();

    // The service saves the draft, starts it and deletes it only after the start succeeded. The
    // log lines below pin that order.
    const std::optional<TaskSnapshot> task = await(service->startDraftAsync(made));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->id, 1);
    EXPECT_EQ(task->status, EngineTaskStatus::Active);
    EXPECT_TRUE(service->drafts().isEmpty());
    // The delete is written by the store's thread after the start returned.
    EXPECT_TRUE(waitFor([this] { return storedDrafts().isEmpty(); }));
    // The draft's own setting still has the values it was started with, so one text serves both
    // the saved and the starting line.
    const QString json = EngineTaskSettings::serialize(*made.setting);
    EXPECT_EQ(lines(u"Bot"_s),
              QStringList({u"[Bot] Draft 1 saved: "_s + json, u"[Bot] Draft 1 starting: "_s + json,
                           u"[Bot] Draft 1 started as task 1, status Active"_s,
                           u"[Bot] Draft 1 deleted"_s}));
    EXPECT_GE(changed.count(), 2);

    // Editing the old draft's setting does not reach the running task.
    static_cast<LimitTaskSetting&>(*made.setting).price = dec("0.99");
    ASSERT_TRUE(waitForTakenOrder());
    ASSERT_EQ(stock->placedRequests.size(), 1);
    EXPECT_EQ(stock->placedRequests[0].price, dec("0.45"));
    const EngineSnapshot now = service->snapshot();
    ASSERT_EQ(now.tasks.size(), 1u);
    // The order and the task's setting in the snapshot both keep 0.45, so the edit to 0.99 reached
    // neither.
    EXPECT_EQ(static_cast<const LimitTaskSetting&>(*now.tasks[0].setting).price, dec("0.45"));
}

TEST_F(AutomationServiceTest, ADraftWhoseStartFailsStaysWithItsSettingSaved)
{
    start();
    const TaskDraft made = draft();
    // Edited in place with no call to saveDraft. The start saves the draft before it asks the
    // exchange, which is how the 12 is found in the store at the end.
    static_cast<LimitTaskSetting&>(*made.setting).size = dec("12");

    // The host throws: the exchange cannot be read.
    stock->failWith(FakeCall::Market, u"exchange down"_s);
    logs.sink().clear();
    EXPECT_FALSE(await(service->startDraftAsync(made)));
    EXPECT_EQ(lines(u"Bot"_s).last(), u"[Bot] Draft 1 could not be started"_s);
    ASSERT_EQ(service->drafts().size(), 1);
    // The failure stays set until it is cleared. The second start needs a working exchange that
    // does not know the market, which is a different way to fail.
    stock->clearFailure(FakeCall::Market);

    // The task comes back Failed (its market is unknown): it never traded, the draft stays.
    static_cast<LimitTaskSetting&>(*made.setting).marketId = u"gone"_s;
    // Unlike the first try, this one returns a task, so a caller has to look at the status as well
    // as at whether there is a result. It is task 2 because the try that threw had already used up
    // number 1.
    const std::optional<TaskSnapshot> failed = await(service->startDraftAsync(made));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, EngineTaskStatus::Failed);
    EXPECT_EQ(lines(u"Bot"_s).last(), u"[Bot] Draft 1 started as task 2, status Failed"_s);
    ASSERT_EQ(service->drafts().size(), 1);

    await(service->stopAsync());
    const QList<StoredDraft> rows = storedDrafts();
    ASSERT_EQ(rows.size(), 1);
    // Reads the setting back from the stored text. Both edits must be there: the size from the
    // first failed start and the market from the second.
    const auto stored = std::static_pointer_cast<LimitTaskSetting>(
        EngineTaskSettings::deserialize(EngineTaskType::Limit, rows[0].setting));
    EXPECT_EQ(stored->size, dec("12"));
    EXPECT_EQ(stored->marketId, u"gone"_s);
    EXPECT_TRUE(stock->placedRequests.isEmpty());
}

TEST_F(AutomationServiceTest, AStopEndsADraftStartStillWaitingForTheExchange)
{
    start();
    const TaskDraft made = draft();
    stock->hold(FakeCall::Market);
    // The outer optional tells whether the start has returned and the inner one is its answer. An
    // outer value with an empty inner one means that the start ended without a task.
    std::optional<std::optional<TaskSnapshot>> result;
    auto run = [](QCoro::Task<std::optional<TaskSnapshot>> task,
                  std::optional<std::optional<TaskSnapshot>>& out) -> QCoro::Task<void> {
        out = co_await std::move(task);
    };
    QCoro::Task<void> starting = run(service->startDraftAsync(made), result);
    ASSERT_TRUE(waitFor([this] { return stock->heldCount(FakeCall::Market) == 1; }));

    // The stopped engine must not go on to trade for the start it was given.
    await(service->stopAsync());
    // The result has to arrive while the market call is still held, which shows that the stop
    // ended the wait and not the exchange's answer.
    ASSERT_TRUE(waitFor([&result] { return result.has_value(); }));
    // Now the late answer comes in. The settle gives any work it could wake the chance to run, so
    // the check for no orders means something.
    stock->release(FakeCall::Market);
    FakeClock::settle();
    EXPECT_FALSE(*result);
    EXPECT_TRUE(stock->placedRequests.isEmpty());
    EXPECT_EQ(linesStarting(u"[Bot] Draft 1 could not be started"_s).size(), 1);
    EXPECT_EQ(storedDrafts().size(), 1);
}

TEST_F(AutomationServiceTest, DraftsOfOtherTypesAndUnreadableDraftsAreLeftOutAndKept)
{
    // The rows are put into the store before the first start, so the service meets them as it
    // loads the account's drafts.
    const qint64 good =
        storeDraft(EngineTaskType::Limit, EngineTaskSettings::serialize(*setting()));
    // The text is well formed, so this row is left out for its type alone. The next one has the
    // right type but text that breaks off.
    const qint64 otherType = storeDraft(EngineTaskType::Unknown, u"{}"_s);
    const qint64 unreadable = storeDraft(EngineTaskType::Limit, u"{\"Price\":"_s);
    start();

    EXPECT_TRUE(service->isRunning()) << "one bad draft does not keep the engine from running";
    const QList<TaskDraft> drafts = service->drafts();
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts[0].id, good);
    // Only the unreadable row is logged. The row of another type is passed over without a line.
    EXPECT_EQ(
        linesStarting(u"[Engine] Draft"_s),
        QStringList{u"[Engine] Draft "_s + QString::number(unreadable) + u" could not be read"_s});
    await(service->stopAsync());
    QList<qint64> ids;
    for (const StoredDraft& row : storedDrafts())
        ids.append(row.id);
    // Leaving a draft out of the list must not delete it: all three rows are still stored after
    // the run.
    EXPECT_EQ(ids, QList<qint64>({good, otherType, unreadable}));
}

TEST_F(AutomationServiceTest, HistoryAndPricesReadTheStore)
{
    EXPECT_TRUE(await(service->loadHistoryAsync(100)).isEmpty()) << "before any start";
    EXPECT_TRUE(await(service->loadPricesAsync(1, u"R1"_s)).isEmpty());

    start();
    await(service->startDraftAsync(draft()));
    ASSERT_TRUE(waitForTakenOrder());
    // A full book for M1 with one level, 100 at 0.44 on runner R1. It gives the store a price to
    // return for the market the task trades on.
    StockPriceUpdate price;
    price.marketId = u"M1"_s;
    price.isSnapshot = true;
    price.levels = {StockPriceLevel{u"R1"_s, 0, dec("0.44"), dec("100")}};
    stock->emitPrice(price);
    FakeClock::settle();

    const QList<TaskHistory> history = await(service->loadHistoryAsync(100));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].name, u"Alpha"_s);
    EXPECT_EQ(history[0].status, EngineTaskStatus::Active);
    ASSERT_NE(history[0].setting, nullptr);
    ASSERT_EQ(history[0].workers.size(), 1);
    const WorkerHistory& worker = history[0].workers[0];
    EXPECT_EQ(worker.runnerId, u"R1"_s);
    EXPECT_EQ(worker.runnerName, u"Runner R1"_s);
    EXPECT_EQ(worker.eventName, u"Event one"_s);
    // The store's own number for the market. loadPricesAsync takes this number and not the
    // exchange's text id M1.
    EXPECT_GT(worker.stockMarketId, 0);
    ASSERT_EQ(worker.orders.size(), 1);
    EXPECT_EQ(worker.orders[0].workerId, worker.id);
    EXPECT_EQ(worker.orders[0].role, EngineExecutorRole::Enter);
    EXPECT_EQ(worker.orders[0].price, dec("0.45"));
    EXPECT_EQ(worker.orders[0].size, dec("10"));
    // The exchange has taken the order but the test sends no fill, so nothing of the 10 is
    // matched.
    EXPECT_EQ(worker.orders[0].matched, dec("0"));

    const QList<StoredBook> books = await(service->loadPricesAsync(worker.stockMarketId, u"R1"_s));
    ASSERT_FALSE(books.isEmpty());
    EXPECT_EQ(books.last().runnerId, u"R1"_s);
    // A market number of 0 or an empty runner id names no book, and the answer is an empty list.
    EXPECT_TRUE(await(service->loadPricesAsync(0, u"R1"_s)).isEmpty());
    EXPECT_TRUE(await(service->loadPricesAsync(worker.stockMarketId, QString())).isEmpty());

    // Stopped: no history, prices still readable from the store kept open.
    await(service->stopAsync());
    EXPECT_TRUE(await(service->loadHistoryAsync(100)).isEmpty());
    // Compared with the number of books read while the engine ran, so a stop that lost or added
    // rows would show.
    EXPECT_EQ(await(service->loadPricesAsync(worker.stockMarketId, u"R1"_s)).size(), books.size());
    // The empty answers above are ordinary results and leave no line in the log.
    EXPECT_TRUE(linesStarting(u"[Bot] Task history"_s).isEmpty());
    EXPECT_TRUE(linesStarting(u"[Bot] Prices"_s).isEmpty());
}

TEST_F(AutomationServiceTest, AfterAStopTheJournalStaysAndTheSnapshotsEnd)
{
    start();
    const quint64 firstGeneration = service->snapshot().generation;
    await(service->startDraftAsync(draft()));
    // Waits for the entry with status Executable to be the last one. A copy taken while entries
    // still came in could differ from the journal after the stop for that reason alone.
    ASSERT_TRUE(waitFor([this] {
        const std::vector<EngineJournalEntry> entries = service->journal().snapshot();
        return !entries.empty() && entries.back().status == u"Executable"_s;
    }));
    const EngineSnapshot before = service->snapshot();
    ASSERT_EQ(before.tasks.size(), 1u);
    ASSERT_EQ(before.tasks[0].workers.size(), 1u);
    const std::vector<EngineJournalEntry> journal = service->journal().snapshot();
    ASSERT_FALSE(journal.empty());

    await(service->stopAsync());
    EXPECT_FALSE(service->isRunning());
    EXPECT_TRUE(service->drafts().isEmpty());
    EXPECT_EQ(service->account(), std::nullopt);
    EXPECT_EQ(service->snapshot().tasks.size(), 0u);
    // The stop neither clears the journal nor adds to it, so the entries of the last run can still
    // be read.
    EXPECT_EQ(service->journal().snapshot(), journal);
    // The snapshot taken while running is a value: the stop changed nothing in it.
    EXPECT_EQ(before.tasks[0].status, EngineTaskStatus::Active);
    EXPECT_EQ(before.tasks[0].workers[0].status, EngineWorkerStatus::Active);

    start();
    // A new run gets a new generation, so its snapshots can be told from those of the run before,
    // even with the same tasks in them.
    EXPECT_NE(service->snapshot().generation, firstGeneration);
    EXPECT_NE(service->snapshot().generation, 0u);
}

TEST_F(AutomationServiceTest, RowsTheDatabaseRefusesAreLogged)
{
    // Leaves an active task in the store. Its worker gives the later start something to record,
    // and that is the write the trigger refuses.
    start();
    await(service->startDraftAsync(draft()));
    await(service->stopAsync());
    {
        // A second connection adds the trigger while the engine is stopped. RAISE(ABORT) makes
        // every insert into Actions fail with the text "no room", and the block closes the
        // connection before the next start.
        SqliteDb db = SqliteDb::open(path());
        db.exec("CREATE TRIGGER RefuseActions BEFORE INSERT ON Actions "
                "BEGIN SELECT RAISE(ABORT, 'no room'); END;");
    }
    logs.sink().clear();
    start();
    // The restored worker records its start; the write-behind second passes.
    clock.advance(1000);
    await(service->stopAsync());
    // Keeps the engine's lines about journal rows. The first one must also carry the database's
    // own message, so the log tells why the rows were refused.
    const QStringList refused = linesStarting(u"[Engine] "_s).filter(u"journal rows"_s);
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_TRUE(refused[0].contains(u"journal rows could not be stored: "_s))
        << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(u"no room"_s)) << refused[0].toStdString();
}

} // namespace

TEST_F(AutomationServiceTest, AQuitWhileADraftsOrderIsPlacedStopsTheEngineBeforeTheStoreCloses)
{
    // The order has reached the exchange but its answer is held, so the quit comes while the
    // engine does not yet know the order's id.
    ASSERT_TRUE(quitDuringADraftStart(FakeCall::Place));
    ASSERT_EQ(stock->placedRequests.size(), 1);

    // The exchange's answer was stored: the next start follows that order.
    service = makeService();
    start();
    ASSERT_TRUE(waitForTakenOrder());
    // Still one request in all: the restored task took up the order from before the quit and did
    // not place a second one.
    EXPECT_EQ(stock->placedRequests.size(), 1);
    EXPECT_EQ(service->snapshot().tasks[0].id, 1);
}

TEST_F(AutomationServiceTest, AQuitWhileADraftStartReadsTheMarketStopsTheEngineBeforeTheStoreCloses)
{
    // Here the quit comes earlier, while the market is being read, so no order has been sent yet.
    ASSERT_TRUE(quitDuringADraftStart(FakeCall::Market));

    // The start ended with the engine: its task never comes back and nothing is placed.
    service = makeService();
    start();
    EXPECT_TRUE(service->snapshot().tasks.empty());
    EXPECT_TRUE(stock->placedRequests.isEmpty());
    // The start did not succeed, so the draft was not deleted and can be started again.
    EXPECT_EQ(service->drafts().size(), 1);
}
