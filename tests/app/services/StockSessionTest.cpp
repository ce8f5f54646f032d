// The exchange session on fake adapters: login, activation, close and who disposes what.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QSignalSpy>

#include "ServiceFakes.h"
#include "app/services/StockSession.h"
#include "base/Error.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::FakeCall;
using fakes::FakeStock;

/// A session whose factory makes FakeStocks (kept in `made`, oldest first), with
/// journalling telemetry, automation and two set-up steps.
class StockSessionTest : public ::testing::Test {
protected:
    // The factory lambda reads `prepare` and `made` through `this` on each login, so a test can
    // change `prepare` between two logins and the next adapter follows it.
    StockSessionTest()
        : telemetry(journal), automation(journal), first(journal, u"first"_s),
          second(journal, u"second"_s),
          session(telemetry, automation, {&first, &second}, StockFactory([this](StockType kind) {
                      auto stock = std::make_shared<StockAdapter<FakeStock>>(kind);
                      // The preparation runs before the adapter is handed to the session, so a
                      // scripted refusal or failure is in place before the first call on it. An
                      // empty function is skipped, as calling it would throw.
                      if (prepare)
                          prepare(*stock);
                      // The extra shared pointer keeps the adapter alive after the session has let
                      // go of it, which is what lets a test ask for `isDisposed` or count calls
                      // afterwards.
                      made.push_back(stock);
                      return stock;
                  }))
    {
    }

    // Waits until the login task has finished, so on return the adapter is stored or the login has
    // failed. The three credentials are fillers; tests that care about them call `loginAsync`
    // themselves.
    std::shared_ptr<IStock> login(StockType kind)
    {
        return test::await(session.loginAsync(kind, u"a"_s, u"b"_s, u"c"_s));
    }

    // Telemetry, automation and both set-up steps write to this one list, so comparing it as a
    // whole checks the order across them and not just within each.
    QStringList journal;
    test::JournalTelemetry telemetry;
    test::JournalAutomation automation;
    test::JournalSetup first;
    test::JournalSetup second;
    std::function<void(FakeStock&)> prepare;
    // Indexed by login order, whatever the kind: `made[1]` is the second adapter made, even when
    // it replaced the first in the session's store.
    std::vector<std::shared_ptr<FakeStock>> made;
    // Declared last so that it is built after, and destroyed before, the fakes passed to it and
    // the two members its factory uses. Moving it up would let the session outlive them.
    StockSession session;
};

TEST_F(StockSessionTest, LoginConfiguresTheAdapterForProductionAndCallsTheHookFirst)
{
    // Starts at -1, a count no adapter can report, so the later check for 0 also proves that the
    // hook ran.
    int loginsSeenByHook = -1;
    const std::shared_ptr<IStock> stock = test::await(session.loginAsync(
        StockType::Betfair, u"user"_s, u"pass"_s, u"key"_s, [&](const std::shared_ptr<IStock>& s) {
            // Counts the logins at the moment of the hook: 0 means the adapter existed but had not
            // been asked to log in yet. The cast relies on this fixture's factory making nothing
            // but FakeStocks.
            loginsSeenByHook = static_cast<FakeStock&>(*s).calls(FakeCall::Login);
        }));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(stock, made[0]);
    EXPECT_EQ(loginsSeenByHook, 0);
    EXPECT_EQ(made[0]->credentials, (QStringList{u"user"_s, u"pass"_s, u"key"_s}));
    EXPECT_FALSE(made[0]->sandbox());
    EXPECT_FALSE(made[0]->logRaw());
    EXPECT_EQ(made[0]->logger().name(), u"Stock"_s);
    EXPECT_EQ(session.stocks().at(StockType::Betfair), stock);
    EXPECT_EQ(session.current(), nullptr); // logged in, not active
}

TEST_F(StockSessionTest, ASecondLoginOfOneKindReplacesAndDisposesTheFirst)
{
    const std::shared_ptr<IStock> older = login(StockType::Polymarket);
    const std::shared_ptr<IStock> newer = login(StockType::Polymarket);
    EXPECT_EQ(session.stocks().size(), 1u);
    EXPECT_EQ(session.stocks().at(StockType::Polymarket), newer);
    // Checked with no spinning of the event loop, so the older adapter must be disposed by the
    // time the second login completes. Neither was activated here; a replaced adapter that is
    // current is kept until the close instead.
    EXPECT_TRUE(made[0]->isDisposed());
    EXPECT_FALSE(made[1]->isDisposed());
}

// One way for a login to fail. `prepare` scripts the adapter, `hookThrows` makes the hook fail
// before the adapter's login, and `error` tells which of the two outcomes, null or an exception,
// is expected.
struct FailedLoginCase {
    const char* name;
    std::function<void(FakeStock&)> prepare;
    bool hookThrows;
    QString error; // empty: the login answers null
};

TEST_F(StockSessionTest, ARefusedOrFailedLoginStoresNothingAndDisposesTheAdapter)
{
    const FailedLoginCase cases[] = {
        {"Refused", [](FakeStock& s) { s.loginResult = false; }, false, QString()},
        {"Throws", [](FakeStock& s) { s.failWith(FakeCall::Login, u"Wrong password"_s); }, false,
         u"Wrong password"_s},
        {"HookThrows", {}, true, u"card gone"_s},
    };
    for (const FailedLoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that `made[0]` and the count of 1 speak of this case's adapter.
        // The session itself is shared by the cases, which works because a failed login leaves its
        // store empty.
        made.clear();
        prepare = c.prepare;
        auto hook = [&](const std::shared_ptr<IStock>&) {
            if (c.hookThrows)
                throw InvalidOperationException(u"card gone"_s);
        };
        // Both outcomes pass through here. A login that returns must belong to a case with an
        // empty `error`; one that throws must carry that case's text, so an unexpected exception
        // in the refused case fails on comparing its message with an empty string.
        try {
            const std::shared_ptr<IStock> stock =
                test::await(session.loginAsync(StockType::BetDex, u"a"_s, u"b"_s, u"c"_s, hook));
            EXPECT_TRUE(c.error.isEmpty()) << "no error";
            EXPECT_EQ(stock, nullptr);
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.error);
        }
        EXPECT_TRUE(session.stocks().empty());
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(made[0]->isDisposed());
    }
}

TEST_F(StockSessionTest, AKindWithoutAdapterFaultsTheLogin)
{
    // No factory is given, so the session uses its default one, and the empty list means no set-up
    // steps. The fixture's own session takes no part.
    StockSession real(telemetry, automation, {});
    try {
        test::await(real.loginAsync(StockType::BetSx, u"a"_s, u"b"_s, u"c"_s));
        // Reached only when the login did not throw; without it a login that quietly succeeded or
        // answered null would pass.
        ADD_FAILURE() << "no error";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.message(), u"Stock type BetSx is not part of this build"_s);
    }
    EXPECT_TRUE(real.stocks().empty());
}

// A Polymarket adapter without a key refuses the login with a warning and no network.
TEST_F(StockSessionTest, RealAdaptersLogThroughTheStockLogger)
{
    StockSession real(telemetry, automation, {});
    {
        // Capturing from Info rather than Warn makes the count of 1 stricter: an extra
        // informational line during the refused login would fail the test too.
        ScopedLogCapture capture(LogLevel::Info);
        EXPECT_EQ(
            test::await(real.loginAsync(StockType::Polymarket, u"eoa"_s, QString(), QString())),
            nullptr);
        ASSERT_EQ(capture.sink().records().size(), 1u);
        EXPECT_EQ(capture.sink().records()[0].logger, u"Stock"_s);
        EXPECT_EQ(capture.sink().records()[0].level, LogLevel::Warn);
    }
    // Gives events still queued by the real adapter a turn while `real` is alive, after the log
    // capture has ended.
    QCoreApplication::processEvents();
}

TEST_F(StockSessionTest, ActivatingAKindNeverLoggedInChangesNothing)
{
    login(StockType::Betfair);
    EXPECT_FALSE(test::await(session.activateAsync(StockType::Polymarket)));
    // An empty journal shows that no step, telemetry or automation call was made for the unknown
    // kind, and also that the Betfair login before it wrote nothing there.
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_FALSE(session.currentType().has_value());
}

TEST_F(StockSessionTest, ActivationRunsTheStepsInOrderThenTelemetryThenAutomation)
{
    // The scripted address comes back in the journal as "identify 0xfeed", which proves that
    // telemetry is given the account of the adapter being activated.
    prepare = [](FakeStock& s) { s.scriptedAccount = StockAccount{u"0xfeed"_s, u"Proxy"_s}; };
    const std::shared_ptr<IStock> stock = login(StockType::Polymarket);
    EXPECT_TRUE(test::await(session.activateAsync(StockType::Polymarket)));
    EXPECT_EQ(journal, (QStringList{u"setup first"_s, u"setup second"_s, u"identify 0xfeed"_s,
                                    u"track 1"_s, u"start Polymarket"_s}));
    EXPECT_EQ(session.current(), stock);
    EXPECT_EQ(session.currentType(), StockType::Polymarket);
    EXPECT_EQ(automation.started, stock);
}

TEST_F(StockSessionTest, ACloseDuringTheSetUpStepsLeavesNothingActive)
{
    login(StockType::Polymarket);
    // Keeps the first step from finishing, so the activation is suspended inside it when the close
    // comes.
    first.hold();
    bool done = false;
    bool activated = true;
    // The coroutine reaches its captures through this lambda object, so `run` has to be a named
    // local that outlives the task; calling a temporary lambda would leave them dangling after the
    // first suspension.
    auto run = [&]() -> QCoro::Task<void> {
        activated = co_await session.activateAsync(StockType::Polymarket);
        done = true;
    };
    // A QCoro task starts running when it is called, so by the next line the activation is already
    // waiting in the held step.
    QCoro::Task<void> activation = run();
    session.close();
    first.release();
    // The resumed activation and the disposal finish on the event loop, so both are waited for
    // before the results are read. `activated` began as true, so false can only come from the
    // task.
    ASSERT_TRUE(test::spinUntil([&] { return done && made[0]->isDisposed(); }));
    EXPECT_FALSE(activated);
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_FALSE(journal.contains(u"track 1"_s));
}

TEST_F(StockSessionTest, CloseWithAnEmptyStoreStillStopsAndSignals)
{
    QSignalSpy closed(&session, &StockSession::closed);
    session.close();
    EXPECT_EQ(closed.count(), 1);
    // The stop ends later than `close` returns, so "stopped" has to be waited for, while the
    // signal was already counted above.
    ASSERT_TRUE(test::spinUntil([&] { return journal.contains(u"stopped"_s); }));
    EXPECT_EQ(journal, (QStringList{u"stop"_s, u"stopped"_s}));
}

TEST_F(StockSessionTest, CloseSignalsAtOnceAndDisposesOnlyAfterTheStop)
{
    login(StockType::Polymarket);
    login(StockType::Betfair);
    test::await(session.activateAsync(StockType::Betfair));
    // Holds the automation's stop open, splitting the close in two: what happens at once, and what
    // must wait for the stop.
    automation.holdStop();
    QSignalSpy closed(&session, &StockSession::closed);

    session.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(session.stocks().empty());
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_FALSE(session.currentType().has_value());
    // The condition never holds, so this turns the event loop until the limit of 50 runs out. A
    // disposal that did not wait for the stop would get its chance to run here and be caught
    // below.
    test::spinUntil([] { return false; }, 50);
    EXPECT_FALSE(made[0]->isDisposed());
    EXPECT_FALSE(made[1]->isDisposed());

    automation.release();
    // Both go, the active Betfair adapter and the Polymarket one that was only logged in.
    ASSERT_TRUE(test::spinUntil([&] { return made[0]->isDisposed() && made[1]->isDisposed(); }));
}

TEST_F(StockSessionTest, AFailingDisposeIsLoggedAndTheNextAdapterStillDisposed)
{
    ScopedLogCapture capture(LogLevel::Warn);
    prepare = [](FakeStock& s) {
        // Only the adapter made first fails on disposal; the Betfair one is left as it is.
        if (s.kind() == StockType::Polymarket)
            s.failWith(FakeCall::Dispose, u"socket stuck"_s);
    };
    login(StockType::Polymarket);
    login(StockType::Betfair);
    session.close();
    ASSERT_TRUE(test::spinUntil([&] { return made[1]->isDisposed(); }));
    // The wait above was for the second adapter alone, so the warning must already be logged by
    // the time that one is disposed.
    ASSERT_EQ(capture.sink().records().size(), 1u);
    const LogRecord& line = capture.sink().records()[0];
    EXPECT_EQ(line.level, LogLevel::Warn);
    EXPECT_EQ(line.logger, u"App"_s);
    EXPECT_EQ(line.message, u"Failed to close FakeStock"_s);
    EXPECT_EQ(line.exception, u"InvalidOperationException: socket stuck"_s);
}

// The current adapter keeps serving the windows when a second login of its kind comes in;
// the close disposes both.
TEST_F(StockSessionTest, AReplacedCurrentAdapterIsDisposedByTheClose)
{
    login(StockType::Polymarket);
    test::await(session.activateAsync(StockType::Polymarket));
    login(StockType::Polymarket);
    EXPECT_FALSE(made[0]->isDisposed());
    // Here the store and the current adapter differ: the store has the newer login, while
    // `current` still answers the older one.
    EXPECT_EQ(session.current(), made[0]);

    session.close();
    ASSERT_TRUE(test::spinUntil([&] { return made[0]->isDisposed() && made[1]->isDisposed(); }));
    // Exactly one call each: the older adapter is no longer in the store, so the close must
    // neither miss it nor dispose an adapter twice.
    EXPECT_EQ(made[0]->calls(FakeCall::Dispose), 1);
    EXPECT_EQ(made[1]->calls(FakeCall::Dispose), 1);
}

} // namespace
} // namespace vexlane
