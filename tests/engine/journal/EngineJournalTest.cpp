/*
 * Exercises the trail an engine event leaves: a recorder turns it into a stored row and hands the
 * same event on to a journal, which numbers it, keeps a bounded list and signals its subscribers.
 * The history code goes the other way and rebuilds a journal entry from a stored row, so several
 * tests record an event, read the row back and compare it with the live entry. Numeric action
 * types, the price book text and the log lines are checked as literal values. Most recorder tests
 * share one fixture with a task, worker and executor, and two recorders that differ in the journal
 * behind them.
 */
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/Logger.h"
#include "common/TestSupport.h"
#include "engine/actions/EngineActionTypes.h"
#include "engine/executors/ExecutorFixture.h"
#include "engine/journal/AppEngineJournal.h"
#include "engine/journal/EngineActionRecorder.h"
#include "engine/journal/EngineJournalHistory.h"
#include "engine/journal/LogEngineNotifier.h"

using namespace Qt::StringLiterals;

namespace vexlane::test {
namespace {

// Price comes first, then size. Both are given as decimal text so that digits such as the trailing
// zero of "2.50" can be checked later.
EngineBookLevel level(const char* price, const char* size)
{
    return {dec(price), dec(size)};
}

/// A price picture with the given levels (missing ones empty).
EnginePrice priceOf(std::vector<EngineBookLevel> backs, std::vector<EngineBookLevel> lays)
{
    // Padding to three makes the fixed indexes below valid for short or empty lists. A fourth
    // level would be dropped without notice.
    backs.resize(3);
    lays.resize(3);
    auto s = std::make_shared<EnginePrice::Snapshot>();
    s->b0 = backs[0];
    s->b1 = backs[1];
    s->b2 = backs[2];
    s->l0 = lays[0];
    s->l1 = lays[1];
    s->l2 = lays[2];
    EnginePrice p;
    // The snapshot has to be filled before this call, because the move leaves s empty.
    p.setCurrent(std::move(s));
    return p;
}

// Checks the table in both directions, so a status and its action type cannot drift apart in just
// one of the two mappings.
TEST(EngineActionTypesTest, WorkerStatusesMapBothWays)
{
    struct Row {
        EngineWorkerStatus status;
        EngineActionType type;
    };
    const Row rows[] = {
        {EngineWorkerStatus::Active, EngineActionType::WorkerActive},
        {EngineWorkerStatus::Completed, EngineActionType::WorkerCompleted},
        {EngineWorkerStatus::Hold, EngineActionType::WorkerHold},
        {EngineWorkerStatus::Cancelling, EngineActionType::WorkerCancelling},
        {EngineWorkerStatus::Cancelled, EngineActionType::WorkerCancelled},
        {EngineWorkerStatus::Failed, EngineActionType::WorkerFailed},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(EngineActionTypes::of(r.status), r.type) << static_cast<int>(r.status);
        EXPECT_EQ(EngineActionTypes::workerStatus(r.type), r.status) << static_cast<int>(r.type);
    }
    // The table compares enum names and would still pass if the values were renumbered. This pins
    // the number itself, which is what ends up in stored rows.
    EXPECT_EQ(static_cast<qint32>(EngineActionTypes::of(EngineWorkerStatus::Cancelling)), 105);
    // A status value outside the enum falls back to WorkerFailed instead of producing an unknown
    // type.
    EXPECT_EQ(EngineActionTypes::of(static_cast<EngineWorkerStatus>(42)),
              EngineActionType::WorkerFailed);
    // 99 and 106 lie just outside the worker types 100 to 105, and 302 and 400 belong to other
    // kinds of event. Each of them must read as Failed.
    for (const auto other : {0, 99, 106, 302, 400})
        EXPECT_EQ(EngineActionTypes::workerStatus(static_cast<EngineActionType>(other)),
                  EngineWorkerStatus::Failed)
            << other;
}

/// Task 5, worker 17 on market row 9, executor 3; a recorder around the in-memory journal,
/// which in turn is watched through the kit's recording journal for the pass-on.
struct RecorderTest : ExecutorFixture {
    // Members are built in declaration order: the log capture is in place before the journal and
    // recorders exist, and the journal exists before the recorder that takes it.
    ScopedLogCapture log;
    AppEngineJournal journal{kit.clock};
    EngineActionRecorder recorder{kit.store, journal, kit.runtime, kit.logger};
    // Both recorders write to the same kit.store, so a test that uses both finds the rows of both
    // there.
    EngineActionRecorder recorderToKit{kit.store, kit.journal, kit.runtime, kit.logger};

    // Worker and executor get different prices, 0.55 against 0.5, so a row shows which of the two
    // pictures it was built from.
    RecorderTest()
    {
        worker->marketRowId = 9;
        worker->price() = priceOf({level("0.55", "120")}, {level("0.56", "80")});
        executor->priceView() = priceOf({level("0.5", "10")}, {});
    }

    // Builds an order on the fixture's executor at 2.5 x 10. Id 0 stands for an order not stored
    // yet. The order does not become the executor's current one until a test adopts it.
    std::shared_ptr<EngineOrder> order(qint64 id, EngineOrderStatus status,
                                       std::optional<QString> error = std::nullopt)
    {
        auto o = EngineOrder::make(*executor);
        o->id = id;
        o->price = dec("2.5");
        o->size = dec("10");
        o->status = status;
        o->error = std::move(error);
        return o;
    }
};

// Covers an executor with 4 matched that is reopened with 6 taken back. Both sizes must reach the
// row and the live entry, and both must survive the way back from the row.
TEST_F(RecorderTest, AReopenWritesARowOfItsOwnThatReadsBackAsTheLiveEntry)
{
    executor->restoreStatus(EngineExecutorStatus::Active, EngineExecutorReason::None);
    executor->fill().setTotals({dec("0.45"), dec("4")});
    recorder.recordReopened(*executor, dec("6"));

    ASSERT_EQ(kit.store.actions.size(), 1u);
    const StoredAction& row = kit.store.actions[0];
    EXPECT_EQ(row.actionType, 510);
    EXPECT_EQ(row.executorId, executor->id());
    EXPECT_EQ(row.fillMatched, dec("4"));
    EXPECT_EQ(row.takenBack, dec("6"));
    const auto entries = journal.snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, EngineJournalKind::Executor);
    EXPECT_EQ(entries[0].status, u"Active");
    EXPECT_EQ(entries[0].role, executor->role());
    EXPECT_EQ(entries[0].matched, dec("4"));
    EXPECT_EQ(entries[0].takenBack, dec("6"));
    EXPECT_EQ(entries[0].taskId, 5);
    EXPECT_EQ(entries[0].workerId, 17);

    // After a restart the stored history says the same, the size taken back with it.
    StoredAction stored = row;
    // The comparison below covers the whole entry, so the task id is supplied by hand here.
    stored.taskId = 5;
    std::optional<EngineJournalEntry> back = EngineJournalHistory::fromAction(stored);
    ASSERT_TRUE(back);
    // Sequence numbers are given out by the live journal. The rebuilt entry borrows the live one
    // so that the remaining members decide the equality.
    back->sequence = entries[0].sequence;
    EXPECT_EQ(*back, entries[0]);

    recorderToKit.recordReopened(*executor, dec("2.5"));
    EXPECT_EQ(kit.journal.lines, QStringList{u"reopened 3 2.5"_s});
}

// A worker event fills the market, worker and price members of the row and leaves the executor and
// order members unset.
TEST_F(RecorderTest, WorkerStatusWritesRowAndEntryThatReadBackTheSame)
{
    recorder.recordWorker(*worker, EngineWorkerStatus::Cancelling);

    ASSERT_EQ(kit.store.actions.size(), 1u);
    const StoredAction& row = kit.store.actions[0];
    EXPECT_EQ(row.actionType, 105);
    EXPECT_EQ(row.time, kit.clock.utcNow().toMSecsSinceEpoch());
    EXPECT_EQ(row.stockMarketId, 9);
    EXPECT_EQ(row.workerId, 17);
    EXPECT_EQ(row.runnerId, u"R1");
    EXPECT_EQ(row.marketState, static_cast<qint32>(worker->marketStatus()));
    EXPECT_EQ(row.back, dec("0.55"));
    EXPECT_EQ(row.lay, dec("0.56"));
    // Reason 0 is written to the row as a number, but reads back further down as no reason at all.
    EXPECT_EQ(row.reason, 0);
    // The two adjacent literals join into [0.55 120][][]|[0.56 80][][], three back levels before
    // the bar and three lay levels after it.
    EXPECT_EQ(row.book, u"[0.55 120][]"
                        u"[]|[0.56 80][][]");
    // For optional members such as orderId this tests presence, not value: a stored 0 would fail
    // here too.
    EXPECT_FALSE(row.side || row.executorId || row.role || row.kind || row.orderId ||
                 row.orderStatus || row.executorPrice || row.fillMatched);

    const auto entries = journal.snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, EngineJournalKind::Worker);
    EXPECT_EQ(entries[0].status, u"Cancelling");
    EXPECT_EQ(entries[0].taskId, 5);
    EXPECT_EQ(entries[0].workerId, 17);
    EXPECT_EQ(entries[0].sequence, 1);

    StoredAction stored = row;
    stored.taskId = 5;
    const auto back = EngineJournalHistory::fromAction(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, EngineJournalKind::Worker);
    EXPECT_EQ(back->status, u"Cancelling");
    EXPECT_EQ(back->reason, std::nullopt);
    EXPECT_EQ(back->time, kit.clock.utcNow());
    EXPECT_EQ(back->taskId, 5);
    EXPECT_EQ(back->workerId, 17);
}

// A row needs both a market row id and a worker id. If either is 0 the row is skipped with a log
// line, while the journal still receives the event.
TEST_F(RecorderTest, WorkerWithoutMarketRowIsSkippedButStillJournalled)
{
    auto other = kit.worker(*task, 4);
    recorder.recordWorker(*other, EngineWorkerStatus::Active);

    EXPECT_TRUE(kit.store.actions.empty());
    EXPECT_TRUE(log->contains(u"[Actions] Skip WorkerActive: InstrumentId=0 WorkerId=4"_s));
    EXPECT_EQ(journal.snapshot().size(), 1u);

    // The reverse case: the market row is 9 and the worker id is missing. The log line prints the
    // market row id as InstrumentId.
    worker->id = 0;
    recorderToKit.recordMarket(*worker, EngineMarketStatus::Live);
    EXPECT_TRUE(kit.store.actions.empty());
    EXPECT_TRUE(log->contains(u"[Actions] Skip MarketLive: InstrumentId=9 WorkerId=0"_s));
    EXPECT_EQ(kit.journal.lines, QStringList{u"market 0 Live"_s});
}

// Records one executor, one order and one reconciled event, then checks the three rows and the
// three entries in that same order.
TEST_F(RecorderTest, ExecutorAndOrderRowsCarryTheirMembers)
{
    // The average price comes first and the matched size second: 0.6 and 4 are expected back as
    // fillAvgPrice and fillMatched.
    executor->fill().setTotals({dec("0.6"), dec("4")});
    recorder.recordExecutor(*executor, EngineExecutorStatus::Cancelled);
    const auto o = order(0, EngineOrderStatus::Executable);
    // The status passed in differs from the order's own on purpose. The passed Placing selects
    // type 610, while orderStatus keeps the order's Executable, 31.
    recorder.recordOrder(*executor, *o, EngineOrderStatus::Placing);
    const auto stored = order(12, EngineOrderStatus::Traded);
    recorder.recordReconciled(*executor, *stored);

    ASSERT_EQ(kit.store.actions.size(), 3u);
    const StoredAction& ex = kit.store.actions[0];
    EXPECT_EQ(ex.actionType, 502);
    EXPECT_EQ(ex.runnerId, u"R1");
    EXPECT_EQ(ex.side, 0);
    EXPECT_EQ(ex.executorId, 3);
    EXPECT_EQ(ex.role, 1);
    EXPECT_EQ(ex.kind, 2);
    EXPECT_EQ(ex.reason, static_cast<qint32>(executor->reason()));
    EXPECT_EQ(ex.executorPrice, dec("2.5"));
    EXPECT_EQ(ex.executorSize, dec("10"));
    EXPECT_EQ(ex.fillMatched, dec("4"));
    EXPECT_EQ(ex.fillAvgPrice, dec("0.6"));
    // The executor's own price picture, not the worker's.
    EXPECT_EQ(ex.back, dec("0.5"));
    EXPECT_EQ(ex.lay, Decimal());
    EXPECT_EQ(ex.book, u"[0.5 10][][]|[][][]");
    // No current order: no order members.
    EXPECT_FALSE(ex.orderId || ex.orderPrice || ex.orderSize || ex.orderStatus);

    const StoredAction& placing = kit.store.actions[1];
    EXPECT_EQ(placing.actionType, 610);
    EXPECT_EQ(placing.orderId, std::nullopt); // not stored yet
    EXPECT_EQ(placing.orderStatus, 31);
    EXPECT_EQ(placing.orderPrice, dec("2.5"));
    EXPECT_EQ(placing.orderSize, dec("10"));

    const StoredAction& reconciled = kit.store.actions[2];
    // A reconciled event has the single type 400 and takes no status argument, so what happened
    // can be told from orderStatus alone, here 32 for Traded.
    EXPECT_EQ(reconciled.actionType, 400);
    EXPECT_EQ(reconciled.orderId, 12);
    EXPECT_EQ(reconciled.orderStatus, 32);

    const auto entries = journal.snapshot();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, EngineJournalKind::Executor);
    EXPECT_EQ(entries[0].status, u"Cancelled");
    EXPECT_EQ(entries[0].role, EngineExecutorRole::Enter);
    // An executor entry leaves its price at zero, although the row stores 2.5 as executorPrice.
    EXPECT_EQ(entries[0].price, Decimal());
    EXPECT_EQ(entries[1].kind, EngineJournalKind::Order);
    EXPECT_EQ(entries[1].status, u"Placing");
    EXPECT_EQ(entries[1].price, dec("2.5"));
    EXPECT_EQ(entries[1].size, dec("10"));
    // This is the 4 set on the executor's fill above, not the order size of 10.
    EXPECT_EQ(entries[1].matched, dec("4"));
    EXPECT_EQ(entries[2].kind, EngineJournalKind::Reconciled);
    EXPECT_EQ(entries[2].status, u"Traded");
    for (const auto& e : entries) {
        EXPECT_EQ(e.taskId, 5);
        EXPECT_EQ(e.workerId, 17);
    }
}

// Once an order is adopted, the executor's row carries that order's id and status, which stay
// unset for an executor without one.
TEST_F(RecorderTest, ExecutorRowCarriesItsCurrentOrder)
{
    executor->adopt(order(21, EngineOrderStatus::Executable));
    recorder.recordExecutor(*executor, EngineExecutorStatus::Completed);
    ASSERT_EQ(kit.store.actions.size(), 1u);
    EXPECT_EQ(kit.store.actions[0].actionType, 501);
    EXPECT_EQ(kit.store.actions[0].orderId, 21);
    EXPECT_EQ(kit.store.actions[0].orderStatus, 31);
}

// An error made of spaces counts as no error, while real text is kept unchanged. The journal is
// called directly, so no rows are involved.
TEST_F(RecorderTest, OrderErrorIsKeptUnlessBlank)
{
    const struct {
        std::optional<QString> error;
        std::optional<QString> expected;
    } rows[] = {
        {std::nullopt, std::nullopt},
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"INSUFFICIENT_FUNDS"_s, u"INSUFFICIENT_FUNDS"_s},
    };
    for (const auto& r : rows)
        journal.recordOrder(*executor, *order(1, EngineOrderStatus::Rejected, r.error),
                            EngineOrderStatus::Rejected);
    const auto entries = journal.snapshot();
    // One entry per case is required, because the loop pairs entries and cases by index.
    ASSERT_EQ(entries.size(), std::size(rows));
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].error, rows[i].expected) << i;
}

// A failure while building the row must stay inside the recorder: nothing is stored, one error is
// logged, and the journal behind it still gets the event.
TEST_F(RecorderTest, FailedRowIsLoggedAndTheEventStillPassedOn)
{
    // A size beyond the whole-number range cannot be written into the book text.
    worker->price() = priceOf({level("0.5", "100000000000000000000000")}, {});
    recorderToKit.recordWorker(*worker, EngineWorkerStatus::Active);

    EXPECT_TRUE(kit.store.actions.empty());
    EXPECT_EQ(log->messages(LogLevel::Error), QStringList{u"[Actions] Record failed"_s});
    EXPECT_EQ(kit.journal.lines, QStringList{u"worker 17 Active"_s});
}

// Makes one call of each of five kinds and checks that the arguments arrive at the next journal in
// call order, with one row written for each.
TEST_F(RecorderTest, EveryCallIsPassedOnWithItsArguments)
{
    const auto o = order(7, EngineOrderStatus::Executable);
    o->setBetId(u"B7"_s);
    recorderToKit.recordWorker(*worker, EngineWorkerStatus::Hold);
    recorderToKit.recordMarket(*worker, EngineMarketStatus::Suspended);
    recorderToKit.recordExecutor(*executor, EngineExecutorStatus::Failed);
    recorderToKit.recordOrder(*executor, *o, EngineOrderStatus::CancelRejected);
    recorderToKit.recordReconciled(*executor, *o);

    EXPECT_EQ(kit.journal.lines,
              (QStringList{u"worker 17 Hold"_s, u"market 17 Suspended"_s, u"executor 3 Failed"_s,
                           u"order 7 B7 CancelRejected"_s, u"reconciled 7 B7"_s}));
    ASSERT_EQ(kit.store.actions.size(), 5u);
    // One type per call, in the order of the calls above: Hold, Suspended, Failed, CancelRejected
    // and the reconcile.
    const qint32 types[] = {102, 304, 503, 623, 400};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(kit.store.actions[i].actionType, types[i]) << i;
}

// The journal that the host gives its workers is itself a recorder, so a single call through the
// context yields both a row and a passed-on event.
TEST_F(RecorderTest, HostRecordsThroughItsRecorder)
{
    auto& host = kit.host();
    host.workerContext().journal->recordWorker(*worker, EngineWorkerStatus::Active);
    EXPECT_EQ(kit.store.actions.size(), 1u);
    EXPECT_EQ(kit.journal.lines, QStringList{u"worker 17 Active"_s});
}

// The text is three back levels, a bar, then three lay levels, with [] for an empty one. The price
// decides what is empty: size 0.4 is cut to 0, yet the level stays as [2.52 0].
TEST(EngineActionRecorderTest, BookText)
{
    const struct {
        EnginePrice price;
        const char16_t* text;
    } rows[] = {
        {priceOf({level("0.55", "120"), level("0.54", "300")}, {level("0.56", "80")}),
         u"[0.55 120][0.54 300][]|[0.56 80][][]"},
        {priceOf({level("0.5", "10")}, {}), u"[0.5 10][][]|[][][]"},
        {priceOf({}, {}), u"[][][]|[][][]"},
        // Prices keep their own digits; sizes are cut toward zero.
        {priceOf({level("2.50", "12.99")}, {level("2.52", "0.4"), level("2.54", "3")}),
         u"[2.50 12][][]|[2.52 0][2.54 3][]"},
        // A level without a price is empty whatever its size.
        {priceOf({level("0", "50"), level("1.1", "5")}, {}), u"[][1.1 5][]|[][][]"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(EngineActionRecorder::bookText(r.price), QString::fromUtf16(r.text));
}

EngineJournalEntry entry(qint64 workerId)
{
    EngineJournalEntry e;
    e.workerId = workerId;
    e.status = u"Active"_s;
    // A number the journal must not keep: reset is expected to replace it with one of its own.
    e.sequence = 99;
    return e;
}

// Numbers are given out before the surplus is dropped. Of 2001 entries the first goes, so worker 2
// is now the front and still has number 2, up to 2001 at the back.
TEST(AppEngineJournalTest, KeepsTheNewest2000WithConsecutiveNumbers)
{
    AppEngineJournal journal;
    int recorded = 0;
    QObject::connect(&journal, &AppEngineJournal::recorded, [&] { ++recorded; });
    for (int i = 1; i <= 2001; ++i)
        journal.reset({}); // numbering is not touched by empty resets
    // The signal fires for an empty reset as well, once per call.
    EXPECT_EQ(recorded, 2001);
    recorded = 0;

    std::vector<EngineJournalEntry> many;
    for (int i = 1; i <= 2001; ++i)
        many.push_back(entry(i));
    journal.reset(many);
    // A reset signals once however many entries it brings in.
    EXPECT_EQ(recorded, 1);
    const auto all = journal.snapshot();
    ASSERT_EQ(all.size(), 2000u);
    EXPECT_EQ(all.front().workerId, 2);
    EXPECT_EQ(all.back().workerId, 2001);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].sequence, static_cast<qint64>(i) + 2);
}

// Reaches the same limit through single additions. Each signals by itself, and after 2001 of them
// the numbers 2 to 2001 remain.
TEST_F(RecorderTest, AddBeyondCapacityDropsTheOldest)
{
    int recorded = 0;
    QObject::connect(&journal, &AppEngineJournal::recorded, [&] { ++recorded; });
    for (int i = 0; i < 2001; ++i)
        journal.recordMarket(*worker, EngineMarketStatus::Open);
    EXPECT_EQ(recorded, 2001);
    const auto all = journal.snapshot();
    ASSERT_EQ(all.size(), 2000u);
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i].sequence, static_cast<qint64>(i) + 2);
}

// A reset replaces the entries but lets the numbering run on. After 1 to 10, the three new ones
// get 11 to 13 in the order given, not sorted by worker, and the next addition gets 14.
TEST_F(RecorderTest, ResetKeepsNumberingAndOrder)
{
    for (int i = 0; i < 10; ++i)
        journal.recordWorker(*worker, EngineWorkerStatus::Active);
    int recorded = 0;
    std::vector<EngineJournalEntry> seen;
    QObject::connect(&journal, &AppEngineJournal::recorded, [&] {
        ++recorded;
        // Taking the snapshot here also proves that the new entries are already in place when the
        // signal arrives.
        seen = journal.snapshot(); // the gate is free while subscribers run
    });
    journal.reset({entry(30), entry(10), entry(20)});

    EXPECT_EQ(recorded, 1);
    ASSERT_EQ(seen.size(), 3u);
    const qint64 workers[] = {30, 10, 20};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].workerId, workers[i]);
        EXPECT_EQ(seen[i].sequence, static_cast<qint64>(11 + i));
    }
    journal.recordWorker(*worker, EngineWorkerStatus::Active);
    EXPECT_EQ(journal.snapshot().back().sequence, 14);
}

TEST_F(RecorderTest, ConcurrentAddsGetUniqueIncreasingNumbers)
{
    // 4 x 400 makes 1600 entries, below the limit of 2000, so none is dropped and a lost or
    // doubled number shows up as a gap in 1 to 1600.
    constexpr int kThreads = 4;
    constexpr int kEach = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                journal.recordMarket(*worker, EngineMarketStatus::Open);
        });
    // Joining comes before the snapshot so that the additions are complete, and a std::thread
    // destroyed while still joinable would end the program.
    for (auto& t : threads)
        t.join();
    const auto all = journal.snapshot();
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i].sequence, static_cast<qint64>(i) + 1);
}

// Reads rows of many types and checks which members each kind of entry takes over from its row.
TEST(EngineJournalHistoryTest, FromAction)
{
    struct Row {
        qint32 type;
        std::optional<qint32> orderStatus;
        std::optional<qint32> reason;
        std::optional<EngineJournalKind> kind; // none: no entry
        QString status;
        std::optional<QString> entryReason;
    };
    // The hundreds select the kind: 1 worker, 3 market, 5 executor, 6 order, with 400 alone for
    // reconciled. Unknown rests differ: 199 reads as Failed, but 399 keeps its number as "99".
    // Reasons are read for worker and executor rows: 0 gives none and an unknown 99 stays as text,
    // while market type 302 ignores its 7. 400 without an order status gives no entry, nor do 410,
    // 0, 700 or -100.
    const Row rows[] = {
        {100, {}, 0, EngineJournalKind::Worker, u"Active"_s, {}},
        {103, {}, 13, EngineJournalKind::Worker, u"Cancelled"_s, u"MarketClosed"_s},
        {104, {}, {}, EngineJournalKind::Worker, u"Failed"_s, {}},
        {199, {}, 99, EngineJournalKind::Worker, u"Failed"_s, u"99"_s},
        {302, {}, 7, EngineJournalKind::Market, u"Open"_s, {}},
        {399, {}, {}, EngineJournalKind::Market, u"99"_s, {}},
        {400, 32, {}, EngineJournalKind::Reconciled, u"Traded"_s, {}},
        {400, {}, {}, {}, {}, {}},
        {410, 32, {}, {}, {}, {}},
        {501, {}, 3, EngineJournalKind::Executor, u"Completed"_s, u"Completed"_s},
        {503, {}, 0, EngineJournalKind::Executor, u"Failed"_s, {}},
        {633, {}, {}, EngineJournalKind::Order, u"Completed"_s, {}},
        {622, {}, {}, EngineJournalKind::Order, u"Rejected"_s, {}},
        {0, {}, {}, {}, {}, {}},
        {99, {}, {}, {}, {}, {}},
        {200, {}, {}, {}, {}, {}},
        {223, {}, {}, {}, {}, {}},
        {700, {}, {}, {}, {}, {}},
        {-100, {}, {}, {}, {}, {}},
    };
    for (const auto& r : rows) {
        StoredAction a;
        // Milliseconds since the epoch; they correspond to 05:06:07 UTC on the day expected below.
        a.time = 1'772'600'767'000;
        a.taskId = 5;
        a.workerId = 17;
        a.actionType = r.type;
        a.orderStatus = r.orderStatus;
        a.reason = r.reason;
        // Role, side, prices and sizes are set on each row whatever its type, so the checks below
        // can show which kinds leave them out.
        a.role = 1;
        a.side = 1;
        a.orderPrice = dec("0.45");
        a.orderSize = dec("20");
        a.fillMatched = dec("5");
        const auto e = EngineJournalHistory::fromAction(a);
        if (!r.kind) {
            EXPECT_FALSE(e) << r.type;
            continue;
        }
        // Has to be an ASSERT, since the lines below dereference the entry.
        ASSERT_TRUE(e) << r.type;
        EXPECT_EQ(e->kind, *r.kind) << r.type;
        EXPECT_EQ(e->status, r.status) << r.type;
        EXPECT_EQ(e->reason, r.entryReason) << r.type;
        EXPECT_EQ(e->time, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)) << r.type;
        // Checked separately because QDateTime equality compares the moment in time and would
        // accept the same moment in another time zone.
        EXPECT_EQ(e->time.timeSpec(), Qt::UTC);
        EXPECT_EQ(e->taskId, 5);
        EXPECT_EQ(e->workerId, 17);
        EXPECT_EQ(e->error, std::nullopt);
        const bool order =
            *r.kind == EngineJournalKind::Order || *r.kind == EngineJournalKind::Reconciled;
        // Executor entries share the role with orders but not the side, price or size.
        const bool hasRole = order || *r.kind == EngineJournalKind::Executor;
        EXPECT_EQ(e->role, hasRole ? EngineExecutorRole::Enter : EngineExecutorRole::None)
            << r.type;
        EXPECT_EQ(e->side, order ? StockSide::Lay : StockSide::Back) << r.type;
        EXPECT_EQ(e->price, order ? dec("0.45") : Decimal()) << r.type;
        EXPECT_EQ(e->size, order ? dec("20") : Decimal()) << r.type;
        // Executor types 501 and 503 leave matched empty even though the row holds 5. The reopened
        // type 510 does keep it, as the reopen test above shows.
        EXPECT_EQ(e->matched, order ? std::optional(dec("5")) : std::nullopt) << r.type;
    }
}

// An order row with nothing but its type still gives an entry. 631 is 600 plus 31, the number
// Executable has as an order status.
TEST(EngineJournalHistoryTest, AbsentOrderMembersReadAsDefaults)
{
    StoredAction a;
    a.actionType = 631;
    const auto e = EngineJournalHistory::fromAction(a);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, u"Executable");
    EXPECT_EQ(e->role, EngineExecutorRole::None);
    EXPECT_EQ(e->side, StockSide::Back);
    EXPECT_EQ(e->price, Decimal());
    EXPECT_EQ(e->size, Decimal());
    // Absent rather than zero, so an unknown matched size stays distinct from nothing matched.
    EXPECT_EQ(e->matched, std::nullopt);
}

// A placed order is logged at Info with its bet id, a rejected one at Warn with the reason at the
// end and no bet id.
TEST_F(RecorderTest, NotifierLines)
{
    LogEngineNotifier notifier;
    auto placed = order(4, EngineOrderStatus::Executable);
    placed->setBetId(u"0xabc"_s);
    notifier.orderPlaced(*executor, *placed);
    // Changed after the order was made, yet the second line must say Lay, so the side is read when
    // the notifier is called.
    executor->side = StockSide::Lay;
    placed->price = dec("0.55");
    placed->size = dec("20");
    notifier.orderRejected(*executor, *placed, u"not enough balance"_s);

    ASSERT_EQ(log->records().size(), 2u);
    EXPECT_EQ(log->records()[0].logger, u"Engine");
    EXPECT_EQ(log->records()[0].level, LogLevel::Info);
    EXPECT_EQ(log->records()[0].message, u"[Engine] Order 0xabc placed: Back 2.5 x 10 on M1/R1");
    EXPECT_EQ(log->records()[1].level, LogLevel::Warn);
    EXPECT_EQ(log->records()[1].message,
              u"[Engine] Order rejected: Lay 0.55 x 20 on M1/R1: not enough balance");
}

} // namespace
} // namespace vexlane::test
