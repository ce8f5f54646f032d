// RelayCommand and AsyncCommand: when they run, and where their failures go.
#include <gtest/gtest.h>

#include <memory>

#include <QSignalSpy>

#include <QCoro/QCoroTask>

#include "common/TestSupport.h"
#include "app/mvvm/UiExceptionSinkScope.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/OneShot.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::UiExceptionSinkScope;

TEST(RelayCommand, RunsOnlyWhenItCanAndPassesTheParameter)
{
    // Captured by reference below, so flipping it changes the answer of the condition without the
    // command being told.
    bool allowed = false;
    QVariantList seen;
    RelayCommand command([&](const QVariant& p) { seen.append(p); }, [&] { return allowed; });
    QSignalSpy changed(&command, &RelayCommand::canExecuteChanged);

    // The refused call is dropped, not kept for later: after the condition turns true, seen holds
    // only the 7 of the second call.
    command.execute(7);
    EXPECT_TRUE(seen.isEmpty());
    allowed = true;
    // Something must call refresh when the condition's inputs change; this is what emits
    // canExecuteChanged.
    command.refresh();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(command.canExecute());
    command.execute(7);
    EXPECT_EQ(seen, QVariantList{7});
}

TEST(RelayCommand, FailuresGoToTheSink)
{
    UiExceptionSinkScope sink;
    int runs = 0;
    RelayCommand failing([&] {
        ++runs;
        throw InvalidOperationException(u"no market"_s);
    });
    failing.execute();
    failing.execute();
    // A throw neither leaves execute nor disables the command, so the second call runs and is
    // reported again.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(sink.reports(), QStringList({u"InvalidOperationException: no market"_s,
                                           u"InvalidOperationException: no market"_s}));

    // A condition that throws counts as "cannot run" and is reported, not thrown.
    RelayCommand guarded([&] { ++runs; }, []() -> bool { throw Error(u"state gone"_s); });
    EXPECT_FALSE(guarded.canExecute());
    guarded.execute();
    EXPECT_EQ(runs, 2);
    // Two reports come from the failing runs, one from canExecute and one from the check inside
    // execute, which makes four. The action itself stays at two runs.
    EXPECT_EQ(sink.reports().size(), 4);
}

/// An action that counts its runs and waits at a gate the test opens.
struct GatedAction {
    int runs = 0;
    // Holds the gate for the next run to wait at; open replaces it, so every run after that needs
    // its own opening.
    std::unique_ptr<OneShot<void>> gate = std::make_unique<OneShot<void>>();
    // Read only after the gate opens, so a test can set or clear it until then.
    std::optional<QString> failWith;

    AsyncCommand::Action action()
    {
        // The lambda keeps a pointer to this object, which must therefore stay in place and
        // outlive the runs it starts.
        return [this](QVariant) -> QCoro::Task<void> {
            ++runs;
            QCoro::Task<void> wait = gate->wait();
            co_await std::move(wait);
            if (failWith)
                throw InvalidOperationException(*failWith);
        };
    }
    void open()
    {
        // The result goes to the gate the current run waits at before a fresh one takes its place.
        // Swapped the other way round, the waiting run would never be released.
        gate->setResult();
        gate = std::make_unique<OneShot<void>>();
    }
};

TEST(AsyncCommand, NeverRunsTwiceAtOnce)
{
    GatedAction gated;
    AsyncCommand command(gated.action());
    QSignalSpy running(&command, &AsyncCommand::runningChanged);
    QSignalSpy can(&command, &AsyncCommand::canExecuteChanged);

    command.execute();
    // The action runs inside execute up to its first wait, so these checks need no event loop.
    EXPECT_TRUE(command.isRunning());
    EXPECT_FALSE(command.canExecute());
    command.execute(); // ignored while the first run waits
    EXPECT_EQ(gated.runs, 1);

    gated.open();
    // The end of the run may arrive through the event loop, so the test spins until it shows.
    ASSERT_TRUE(test::spinUntil([&] { return !command.isRunning(); }));
    EXPECT_TRUE(command.canExecute());
    // One signal marks the start and one the end; the ignored call adds none to either count.
    EXPECT_EQ(running.count(), 2);
    EXPECT_EQ(can.count(), 2);

    command.execute();
    EXPECT_EQ(gated.runs, 2);
    gated.open();
    ASSERT_TRUE(test::spinUntil([&] { return !command.isRunning(); }));
}

TEST(AsyncCommand, AFailedRunReachesTheSinkOnceAndTheCommandRunsAgain)
{
    UiExceptionSinkScope sink;
    GatedAction gated;
    gated.failWith = u"venue closed"_s;
    AsyncCommand command(gated.action());

    command.execute();
    gated.open();
    ASSERT_TRUE(test::spinUntil([&] { return !command.isRunning(); }));
    EXPECT_EQ(sink.reports(), QStringList{u"InvalidOperationException: venue closed"_s});

    // Clearing the failure lets the second run succeed, so the report count of one shows that
    // success reports nothing.
    gated.failWith.reset();
    command.execute();
    EXPECT_EQ(gated.runs, 2);
    gated.open();
    ASSERT_TRUE(test::spinUntil([&] { return !command.isRunning(); }));
    EXPECT_EQ(sink.reports().size(), 1);
}

TEST(AsyncCommand, ThrowingBeforeItsFirstWaitOrCancelling)
{
    UiExceptionSinkScope sink;
    // The explicit std::function type has no parameter, unlike the GatedAction form, which
    // receives a QVariant.
    AsyncCommand throwsAtOnce(std::function<QCoro::Task<void>()>(
        []() -> QCoro::Task<void> { throw Error(u"bad input"_s); }));
    throwsAtOnce.execute();
    // Without a wait the run is over before execute returns, so nothing has to spin.
    EXPECT_FALSE(throwsAtOnce.isRunning());
    EXPECT_TRUE(throwsAtOnce.canExecute());
    EXPECT_EQ(sink.reports(), QStringList{u"Exception: bad input"_s});

    // A cancelled run is no failure: nothing reaches the sink.
    AsyncCommand cancelled(std::function<QCoro::Task<void>()>(
        []() -> QCoro::Task<void> { throw OperationCanceledException(); }));
    cancelled.execute();
    EXPECT_FALSE(cancelled.isRunning());
    // The one report is the earlier "bad input"; the cancellation adds nothing.
    EXPECT_EQ(sink.reports().size(), 1);
}

TEST(AsyncCommand, ConditionAndRefresh)
{
    bool allowed = false;
    GatedAction gated;
    AsyncCommand command(gated.action(), [&] { return allowed; });
    command.execute();
    EXPECT_EQ(gated.runs, 0);
    allowed = true;
    // The spy is attached after the flag changes, so the single signal it counts comes from
    // refresh.
    QSignalSpy can(&command, &AsyncCommand::canExecuteChanged);
    command.refresh();
    EXPECT_EQ(can.count(), 1);
    command.execute();
    EXPECT_EQ(gated.runs, 1);
    gated.open();
    ASSERT_TRUE(test::spinUntil([&] { return !command.isRunning(); }));
}

TEST(AsyncCommand, ARunOutlivesItsCommand)
{
    // The view model that owns the command closes while a run waits: the run still ends
    // cleanly, with its action's captures alive until then.
    UiExceptionSinkScope sink;
    // Gate and flag are shared between the test and the lambda, so neither depends on the command
    // for its lifetime.
    auto gate = std::make_shared<OneShot<void>>();
    auto finished = std::make_shared<bool>(false);
    auto command = std::make_unique<AsyncCommand>(
        std::function<QCoro::Task<void>()>([gate, finished]() -> QCoro::Task<void> {
            QCoro::Task<void> wait = gate->wait();
            co_await std::move(wait);
            *finished = true; // reads the captures after the command is gone
        }));
    command->execute();
    // The run is suspended at the gate when its command is destroyed. Opening the gate afterwards
    // resumes it with no command left.
    command.reset();
    gate->setResult();
    ASSERT_TRUE(test::spinUntil([&] { return *finished; }));
    EXPECT_TRUE(sink.reports().isEmpty());
}

} // namespace
} // namespace vexlane
