/*
 * Checks the small shared types of the engine: when an activity count is idle, how a runtime reads
 * its clock, when two currencies are equal, the names and numbers of the enums, and the texts that
 * records print. The activity tests drive enter and leave from a table and then watch whenIdle
 * through a probe, draining the queue by hand because a waiter does not resume inside leave. The
 * enum tests go through expectNames, which checks a table in both directions and then one number
 * without a name. A renumbered member or an unlisted new one therefore fails here.
 */
#include <gtest/gtest.h>

#include "base/async/AsyncProbe.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "engine/Currency.h"
#include "engine/actions/EngineActionType.h"
#include "engine/executors/EngineExecutorContext.h"
#include "engine/executors/EngineExecutorEnums.h"
#include "engine/journal/EngineJournalKind.h"
#include "engine/markets/EngineMarketStatus.h"
#include "engine/orders/EngineOrderStatus.h"
#include "engine/runtime/EngineActivity.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/tasks/EngineTaskEnums.h"
#include "engine/kit/EngineKit.h"
#include "engine/workers/EngineRunnerScope.h"
#include "engine/workers/EngineWorkerContext.h"
#include "engine/workers/EngineWorkerEnums.h"
#include "stock/StockEnums.h"

using namespace vexlane;
using namespace Qt::StringLiterals;
using test::dec;

namespace {

// ---- activity ----

enum class Step { Enter, Leave };
// One script of calls on a new EngineActivity and what must hold after it.
struct ActivityCase {
    const char* name;
    // The number matters for Leave, where it is how many enters to give back; the loop ignores it
    // for Enter, so the rows put 0 there.
    std::vector<std::pair<Step, qint32>> steps;
    qint32 count;
    // Whether whenIdle finishes by itself after the steps; in each row this is true exactly when
    // count is 0.
    bool idle;
};

// The edge rows fix how leave treats odd amounts: 0 and -1 change nothing, and 5 against a count
// of 1 stops at 0 instead of going to -4. The last row shows why the stop matters: after Leave 3
// on a count of 1, the next Enter must give 1, where a count left at -2 would give -1.
const ActivityCase kActivityCases[] = {
    {"Fresh", {}, 0, true},
    {"LeaveZeroChangesNothing", {{Step::Enter, 0}, {Step::Leave, 0}}, 1, false},
    {"LeaveNegativeChangesNothing", {{Step::Enter, 0}, {Step::Leave, -1}}, 1, false},
    {"LeaveTooManyStopsAtZero", {{Step::Enter, 0}, {Step::Leave, 5}}, 0, true},
    {"TwoEntersOneLeave", {{Step::Enter, 0}, {Step::Enter, 0}, {Step::Leave, 1}}, 1, false},
    {"TwoEntersTwoLeaves",
     {{Step::Enter, 0}, {Step::Enter, 0}, {Step::Leave, 1}, {Step::Leave, 1}},
     0,
     true},
    {"EnterAfterTooManyLeavesIsBusyAgain",
     {{Step::Enter, 0}, {Step::Leave, 3}, {Step::Enter, 0}},
     1,
     false},
};

// A row ends in one of two ways: an idle activity finishes the wait after one drain, a busy one
// keeps it pending until the rest of the count is given back.
TEST(EngineActivity, CountsAndIdleCompletion)
{
    for (const ActivityCase& c : kActivityCases) {
        SCOPED_TRACE(c.name);
        EngineActivity activity;
        for (const auto& [step, n] : c.steps) {
            if (step == Step::Enter)
                activity.enter();
            else
                activity.leave(n);
        }
        EXPECT_EQ(activity.count(), c.count);
        auto idle = test::probe(activity.whenIdle());
        // Queued work runs before done is read; otherwise a false could merely mean that the queue
        // had not been served yet.
        test::drainQueued();
        EXPECT_EQ(idle->done, c.idle);
        if (!c.idle) {
            // Gives back all that is still open in one call; for the busy rows of this table that
            // is 1.
            activity.leave(c.count);
            EXPECT_FALSE(idle->done) << "a waiter never resumes inside leave()";
            test::drainQueued();
            EXPECT_TRUE(idle->done);
            EXPECT_FALSE(idle->error);
        }
    }
}

// A wait belongs to the busy spell it began in. The count goes 1, 0, 1 before the queue runs, so a
// waiter that looked at the count again on resuming would find 1 and wait on; the first one must
// finish all the same.
TEST(EngineActivity, AWaitOutlivesTheNextBusySpell)
{
    EngineActivity activity;
    activity.enter();
    auto first = test::probe(activity.whenIdle());
    activity.leave(1);
    activity.enter(); // a new spell before the first waiter resumed
    test::drainQueued();
    EXPECT_TRUE(first->done);
    // This wait starts with the count at 1 from the second enter, so it needs the leave of the new
    // spell.
    auto second = test::probe(activity.whenIdle());
    test::drainQueued();
    EXPECT_FALSE(second->done);
    activity.leave(1);
    test::drainQueued();
    EXPECT_TRUE(second->done);
}

// ---- runtime and currency ----

TEST(EngineRuntime, TimesComeFromItsClock)
{
    FakeClock clock(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    EngineActivity activity;
    const EngineRuntime runtime(clock, activity);
    EXPECT_EQ(runtime.utcNow(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    // QDateTime compares instants, so the equality above would also hold for a local time of the
    // same moment; the time spec needs its own check.
    EXPECT_EQ(runtime.utcNow().timeSpec(), Qt::UTC);
    // 2026-01-02T03:04:05.678Z: (20455 days * 86400 + 11045) s, from Python's datetime.
    EXPECT_EQ(runtime.nowMilliseconds(), 1767323045678);
    // 678 ms plus 1500 ms carries into the seconds, so the last digits go from 045678 to 047178.
    // The runtime built before the advance shows the new time, so it cannot be holding a copy of
    // the old one.
    clock.advance(1500);
    EXPECT_EQ(runtime.nowMilliseconds(), 1767323047178);

    FakeClock otherClock;
    EngineActivity otherActivity;
    // Runtimes are equal by the clock and the activity they were given: a new object over the same
    // pair is equal, and changing either one alone makes them differ.
    EXPECT_EQ(runtime, EngineRuntime(clock, activity));
    EXPECT_FALSE(runtime == EngineRuntime(otherClock, activity));
    EXPECT_FALSE(runtime == EngineRuntime(clock, otherActivity));
}

// Each unequal case below changes a single member, so code, symbol and minimum are each shown to
// take part in the comparison, the code with its letter case.
TEST(Currency, DefaultAndValueEquality)
{
    const Currency& d = Currency::defaultCurrency();
    EXPECT_EQ(d.code, u"pUSD"_s);
    EXPECT_EQ(d.symbol, u"$"_s);
    EXPECT_EQ(d.minBetSize.toString(), u"1"_s);

    // 1.0 equals the default's 1, so trailing zeros of a decimal do not count. The extra
    // parentheses keep the commas inside the braces from being read as further macro arguments.
    EXPECT_EQ(d, (Currency{u"pUSD"_s, u"$"_s, dec("1.0")}));
    EXPECT_FALSE(d == (Currency{u"pusd"_s, u"$"_s, dec("1")}));
    EXPECT_FALSE(d == (Currency{u"pUSD"_s, u"€"_s, dec("1")}));
    EXPECT_FALSE(d == (Currency{u"pUSD"_s, u"$"_s, dec("0.99")}));
}

// ---- names and numbers ----

template <typename E>
void expectNames(std::initializer_list<std::pair<int, const char16_t*>> expected, int undeclared)
{
    // The argument picks the table by its type; its value is 0, which need not be a named member,
    // as with StockType, whose names start at 1.
    const auto& names = enumNames(E{});
    // The sizes are compared so that a name added to the enum's table but not to the list here
    // fails instead of going unnoticed.
    EXPECT_EQ(names.entries().size(), expected.size());
    for (const auto& [number, name] : expected) {
        // The lists hold plain integers, so the test states the numbers themselves and does not
        // silently follow a renumbered enum.
        const E value = static_cast<E>(number);
        EXPECT_EQ(names.toString(value), QString::fromUtf16(name)) << number;
        EXPECT_EQ(names.tryParse(QString::fromUtf16(name)), std::optional<E>(value)) << number;
    }
    // A number without a name prints as its digits: 6 as an EngineTaskStatus gives the text 6.
    EXPECT_EQ(names.toString(static_cast<E>(undeclared)), QString::number(undeclared));
}

// The last argument of each call must be a number missing from its list. Where the numbers have
// gaps it lies in a gap, such as 2 for EngineTaskType or 20 for EngineOrderStatus, so a check
// against only the lowest and highest number would not pass.
TEST(EngineEnums, FixedNumbersAndNames)
{
    expectNames<EngineTaskStatus>({{0, u"Active"},
                                   {1, u"Completed"},
                                   {2, u"Hold"},
                                   {3, u"Cancelling"},
                                   {4, u"Cancelled"},
                                   {5, u"Failed"}},
                                  6);
    // These numbers match EngineTaskStatus one for one, which the terminal-set test below relies
    // on when it casts a task status to a worker status.
    expectNames<EngineWorkerStatus>({{0, u"Active"},
                                     {1, u"Completed"},
                                     {2, u"Hold"},
                                     {3, u"Cancelling"},
                                     {4, u"Cancelled"},
                                     {5, u"Failed"}},
                                    9);
    expectNames<EngineTaskStopReason>({{0, u"None"},
                                       {1, u"NoBalance"},
                                       {2, u"ApiInactive"},
                                       {3, u"UserPaused"},
                                       {4, u"UserStopped"},
                                       {5, u"Error"},
                                       {6, u"Risk"}},
                                      7);
    expectNames<EngineTaskType>({{0, u"Unknown"}, {1, u"Limit"}, {4, u"PingPong"}}, 2);
    expectNames<EngineWorkerPhase>({{0, u"Pending"},
                                    {1, u"Enter"},
                                    {2, u"Entering"},
                                    {3, u"Entered"},
                                    {4, u"Exit"},
                                    {5, u"Exiting"},
                                    {6, u"Exited"},
                                    {7, u"Close"},
                                    {8, u"Closing"},
                                    {9, u"Closed"}},
                                   10);
    expectNames<EngineWorkerReason>({{0, u"None"},
                                     {1, u"Exception"},
                                     {2, u"Canceled"},
                                     {3, u"Completed"},
                                     {4, u"TakeProfit"},
                                     {5, u"StopLoss"},
                                     {6, u"Settled"},
                                     {7, u"Manual"},
                                     {8, u"Restore"},
                                     {9, u"Error"},
                                     {10, u"SerializeError"},
                                     {11, u"PhaseError"},
                                     {12, u"NoScore"},
                                     {13, u"MarketClosed"},
                                     {14, u"SizeError"},
                                     {15, u"EmptyPosition"},
                                     {16, u"MandateError"},
                                     {17, u"Closed"}},
                                    18);
    expectNames<EngineExecutorStatus>(
        {{0, u"Active"}, {1, u"Completed"}, {2, u"Cancelled"}, {3, u"Failed"}, {4, u"Closed"}}, 5);
    // 200 is above 127: a signed one-byte type would hold it as -56, so the expected text 200 also
    // shows that the number is treated as unsigned.
    expectNames<EngineExecutorReason>({{0, u"None"},
                                       {1, u"Exception"},
                                       {2, u"Canceled"},
                                       {3, u"Completed"},
                                       {4, u"Aborted"},
                                       {5, u"MarketVersion"},
                                       {6, u"Deviation"},
                                       {7, u"MaxAttempts"},
                                       {8, u"OrderFinished"},
                                       {9, u"ReconcileMiss"},
                                       {10, u"LoopCrash"},
                                       {11, u"DataBaseError"},
                                       {12, u"BetNotFound"},
                                       {13, u"ApiError"},
                                       {14, u"ReplaceError"},
                                       {15, u"PlaceError"},
                                       {16, u"WorkerFinished"},
                                       {17, u"MinBetSize"},
                                       {18, u"BetRecovery"}},
                                      200);
    expectNames<EngineExecutorRole>({{0, u"None"}, {1, u"Enter"}, {2, u"Exit"}, {3, u"Close"}}, 4);
    // Limit and PingPong have other numbers here than in EngineTaskType (2 and 6 against 1 and 4),
    // so a cast from one enum to the other would give the wrong type.
    expectNames<EngineExecutorType>({{0, u"Unknown"}, {2, u"Limit"}, {6, u"PingPong"}}, 1);
    // EngineActionType repeats these numbers with 600 added: Accepted 21 is OrderAccepted 621. The
    // name differs at 33, which is Completed here and OrderFilled there.
    expectNames<EngineOrderStatus>({{0, u"Pending"},
                                    {10, u"Placing"},
                                    {11, u"Canceling"},
                                    {12, u"Replacing"},
                                    {13, u"Updating"},
                                    {21, u"Accepted"},
                                    {22, u"Rejected"},
                                    {23, u"CancelRejected"},
                                    {24, u"CancelUnconfirmed"},
                                    {31, u"Executable"},
                                    {32, u"Traded"},
                                    {33, u"Completed"},
                                    {34, u"Cancelled"},
                                    {35, u"Lapsed"},
                                    {36, u"Voided"}},
                                   20);
    expectNames<EngineMarketStatus>({{0, u"Unknown"},
                                     {1, u"Inactive"},
                                     {2, u"Open"},
                                     {3, u"Live"},
                                     {4, u"Suspended"},
                                     {5, u"Closed"}},
                                    6);
    expectNames<EngineJournalKind>(
        {{0, u"Worker"}, {1, u"Market"}, {2, u"Executor"}, {3, u"Order"}, {4, u"Reconciled"}}, 5);
    // Market and executor actions are the status number plus 300 or 500: Suspended 4 gives 304,
    // Failed 3 gives 503. Worker actions break that pattern: the status Cancelling is 3 but its
    // action is 105, while 103 is WorkerCancelled, so adding 100 to a worker status is not enough.
    expectNames<EngineActionType>({{0, u"None"},
                                   {100, u"WorkerActive"},
                                   {101, u"WorkerCompleted"},
                                   {102, u"WorkerHold"},
                                   {103, u"WorkerCancelled"},
                                   {104, u"WorkerFailed"},
                                   {105, u"WorkerCancelling"},
                                   {200, u"Goal"},
                                   {201, u"GoalCancel"},
                                   {210, u"YellowCard"},
                                   {211, u"RedCard"},
                                   {220, u"KickOff"},
                                   {221, u"HalfTime"},
                                   {222, u"SecondHalf"},
                                   {223, u"FullTime"},
                                   {300, u"MarketUnknown"},
                                   {301, u"MarketInactive"},
                                   {302, u"MarketOpen"},
                                   {303, u"MarketLive"},
                                   {304, u"MarketSuspended"},
                                   {305, u"MarketClosed"},
                                   {400, u"Reconciled"},
                                   {410, u"ExternalFill"},
                                   {500, u"ExecutorActive"},
                                   {501, u"ExecutorCompleted"},
                                   {502, u"ExecutorCancelled"},
                                   {503, u"ExecutorFailed"},
                                   {504, u"ExecutorClosed"},
                                   {510, u"ExecutorReopened"},
                                   {600, u"OrderPending"},
                                   {610, u"OrderPlacing"},
                                   {611, u"OrderCanceling"},
                                   {612, u"OrderReplacing"},
                                   {613, u"OrderUpdating"},
                                   {621, u"OrderAccepted"},
                                   {622, u"OrderRejected"},
                                   {623, u"OrderCancelRejected"},
                                   {624, u"OrderCancelUnconfirmed"},
                                   {631, u"OrderExecutable"},
                                   {632, u"OrderTraded"},
                                   {633, u"OrderFilled"},
                                   {634, u"OrderCancelled"},
                                   {635, u"OrderLapsed"},
                                   {636, u"OrderVoided"}},
                                  106);
    // No name stands at 0, so a zero-initialised StockType is none of these exchanges.
    expectNames<StockType>(
        {{1, u"BetDex"}, {2, u"BetSx"}, {3, u"Polymarket"}, {4, u"Kraken"}, {5, u"Betfair"}}, 9);
}

// The sizes are checked at compile time, the terminal sets at run time over the names table, so a
// status added to that table is visited by the loop without an edit here.
TEST(EngineEnums, OneByteEnumsAndTerminalSets)
{
    static_assert(sizeof(EngineExecutorStatus) == 1 && sizeof(EngineExecutorReason) == 1 &&
                  sizeof(EngineExecutorRole) == 1 && sizeof(EngineOrderStatus) == 1 &&
                  sizeof(EngineMarketStatus) == 1);
    static_assert(sizeof(EngineTaskStatus) == 4 && sizeof(EngineActionType) == 4 &&
                  sizeof(EngineExecutorType) == 4);
    for (const auto& e : enumNames(EngineTaskStatus{}).entries()) {
        // The expected set is written out apart from isTerminal; Active, Hold and Cancelling are
        // the states left outside it.
        const bool terminal = e.value == EngineTaskStatus::Completed ||
                              e.value == EngineTaskStatus::Cancelled ||
                              e.value == EngineTaskStatus::Failed;
        EXPECT_EQ(isTerminal(e.value), terminal) << e.name.toString().toStdString();
        EXPECT_EQ(isTerminal(static_cast<EngineWorkerStatus>(e.value)), terminal);
    }
}

} // namespace

namespace {

// The texts are compared whole, so member order, separators and spacing are all fixed by this
// test.
TEST(EngineRecordTexts, CurrencyScopeAndContextsListTheirMembersInOrder)
{
    EXPECT_EQ(vexlane::Currency::defaultCurrency().toString(),
              u"Currency { Code = pUSD, Symbol = $, MinBetSize = 1 }"_s);
    vexlane::EngineRunnerScope scope;
    scope.marketId = u"M1"_s;
    scope.eventId = u"E1"_s;
    scope.eventName = u"Alpha v Beta"_s;
    // No seconds are given, yet the text must show 05:06:00.000Z: seconds and milliseconds are
    // written even when they are zero.
    scope.startTime =
        vexlane::EngineDateTime::utc(QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC));
    scope.runnerName = u"Alpha"_s;
    scope.runnerId = u"R1"_s;
    EXPECT_EQ(scope.toString(), u"EngineRunnerScope { MarketId = M1, EventId = E1, EventName = "
                                u"Alpha v Beta, StartTime = 2026-03-04T05:06:00.000Z, RunnerName = "
                                u"Alpha, RunnerId = R1 }"_s);

    vexlane::test::EngineKit kit;
    const vexlane::EngineWorkerContext worker = kit.workerContext();
    // Services print as set or null and not as addresses, so the text is the same on each run;
    // Currency and Runtime put their own full text inside it.
    EXPECT_EQ(worker.toString(),
              u"EngineWorkerContext { Store = set, Journal = set, Notifier = set, Executors = set, "
              u"Currency = Currency { Code = pUSD, Symbol = $, MinBetSize = 1 }, Logger = Engine, "
              u"Runtime = EngineRuntime { Now = 2026-03-04T05:06:07.000Z } }"_s);
    // The members are filled by position, so this order must be that of the struct. It covers the
    // empty side: null services and a default EngineOrderApi print null, while the none token
    // prints live.
    const vexlane::EngineExecutorContext executor{nullptr,
                                                  nullptr,
                                                  nullptr,
                                                  vexlane::EngineOrderApi(),
                                                  worker.currency,
                                                  worker.logger,
                                                  vexlane::CancellationToken::none(),
                                                  kit.runtime};
    EXPECT_EQ(executor.toString(),
              u"EngineExecutorContext { Store = null, Journal = null, Notifier = null, OrderApi = "
              u"null, Currency = Currency { Code = pUSD, Symbol = $, MinBetSize = 1 }, Logger = "
              u"Engine, CancelToken = live, Runtime = EngineRuntime { Now = "
              u"2026-03-04T05:06:07.000Z } }"_s);
}

} // namespace
