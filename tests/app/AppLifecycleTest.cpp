// The program's life with stand-in windows, telemetry and terms gate: what it does at start,
// how each way of ending goes, that `ready` comes once and only after the gate, what another
// start over the same data folder raises, and the toast that tells an unusable settings file.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/AppLifecycle.h"
#include "app/diagnostics/CrashGuard.h"
#include "app/diagnostics/ITelemetry.h"
#include "app/localization/Loc.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"
#include "base/Error.h"
#include "base/async/Async.h"
#include "base/async/OneShot.h"
#include "common/TestSupport.h"
#include "diagnostics/MemorySettings.h"
#include "themes/toast/ToastQueue.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

/// Telemetry that journals "track <kind>", "flush <ms>" and "report <origin>"; a flush can
/// be held until released, or fail.
class JournalTelemetry final : public ITelemetry {
public:
    // Keeps a reference to the fixture's journal, so telemetry entries fall in order between those
    // of the host's functions.
    explicit JournalTelemetry(QStringList& journal) : m_journal(journal) {}

    bool enabled() const override { return true; }
    void setEnabled(bool) override {}
    void track(TelemetryKind kind) override
    {
        m_journal.append(u"track "_s + QString::number(int(kind)));
    }
    void identify(const QString&) override {}
    void report(const std::exception_ptr&, const QString& origin) override
    {
        m_journal.append(u"report "_s + origin);
    }
    // The entry is written before any wait, so a test sees a flush when it begins, not when it
    // ends. A failure is thrown inside the coroutine and reaches whoever awaits the task.
    QCoro::Task<void> flushAsync(std::chrono::milliseconds timeout) override
    {
        m_journal.append(u"flush "_s + QString::number(timeout.count()));
        if (failFlush)
            throw InvalidOperationException(u"The queue file is locked."_s);
        // Only the exit flush, the one of 3000 ms, can be held. The 5000 ms flush at start runs
        // through even with holdFlush set, so a test may set the flag before it starts the
        // lifecycle.
        if (holdFlush && timeout == AppLifecycle::kExitFlush) {
            QCoro::Task<void> wait = m_held.wait();
            co_await std::move(wait);
        }
    }
    void persist() override {}

    // Ends the held exit flush. The fixture's destructor calls this too, whether or not the test
    // has already done so.
    void release() { m_held.trySetResult(); }

    bool holdFlush = false;
    // Unlike holdFlush this does not look at the timeout: the start's flush would fail as well, so
    // a test that means the exit flush sets it only after the start has reached the gate.
    bool failFlush = false;

private:
    QStringList& m_journal;
    OneShot<void> m_held;
};

// Wraps a plain QQuickWindow, so these windows need no QML file and no engine.
std::unique_ptr<AppWindow> bareLifecycleWindow()
{
    return std::make_unique<AppWindow>(std::make_unique<QQuickWindow>());
}

// Drives one lifecycle against fakes that share a journal. A test usually calls startToGate, then
// answerGate, then asks for an end in one of several ways and compares the journal. Because the
// entries of all fakes land in one list, a comparison of the whole list checks the order of calls
// between them, and also that no other journalled call was made.
class AppLifecycleTest : public ::testing::Test {
protected:
    AppLifecycleTest() : telemetry(journal), windows(WindowManager::Services{})
    {
        settings.record.writeLog = true;
        settings.record.theme = AppTheme::Light;
        host.quit = [this](int code) { journal.append(u"quit "_s + QString::number(code)); };
        // The return types of these three functions are spelled out because a lambda without one
        // deduces a value, and the lifecycle has to work on the fixture's own objects.
        host.telemetry = [this]() -> ITelemetry& { return telemetry; };
        host.settings = [this]() -> ISettingManager& { return settings; };
        host.windows = [this]() -> WindowManager& { return windows; };
        host.stopAccountServices = [this] { journal.append(u"stop accounts"_s); };
        // The manager takes the window over. The close entry is connected before the window is
        // shown, so no close can be missed, and "connection shown" is written last.
        host.openConnectionWindow = [this](WindowManager& manager) {
            manager.setConnectionWindow(bareLifecycleWindow());
            watch(manager.connectionWindow(), u"connection"_s);
            manager.connectionWindow()->show();
            journal.append(u"connection shown"_s);
        };
        // This lambda is no coroutine itself: it hands on the task of gateAnswer. With gateThrows
        // set the exception therefore leaves the call directly, not through an awaited task. The
        // owner is noted before that, so a test can check which window the gate was given.
        host.gate = [this](QWindow* owner) -> QCoro::Task<bool> {
            journal.append(u"gate"_s);
            gateOwner = owner;
            if (gateThrows)
                throw HttpRequestException(u"The gate broke."_s);
            return gateAnswer.wait();
        };
        host.configureLog = [this](bool writeLog) {
            journal.append(writeLog ? u"log debug"_s : u"log warn"_s);
        };
        host.setTheme = [this](AppTheme theme) {
            journal.append(u"theme "_s + QString::number(int(theme)));
        };
        // A shared_ptr built from an empty one and a bare address points at the member but owns
        // nothing, so the last copy to go deletes nothing. In return the guard must let go of it
        // before the fixture is destroyed.
        CrashGuard::setTelemetry(std::shared_ptr<ITelemetry>(std::shared_ptr<void>(), &telemetry));
    }
    ~AppLifecycleTest() override
    {
        // Lets what still waits (the gate, a held flush) run out before the fakes go.
        gateAnswer.trySetCanceled();
        // Both waits are ended before the loop runs, so settle can carry their continuations to
        // the end while the journal, the settings and the windows still exist.
        telemetry.release();
        settle();
        // The guard's pointer does not keep the telemetry alive, so it is cleared while the member
        // is still there.
        CrashGuard::setTelemetry(nullptr);
        // Objects handed to deleteLater are destroyed here, for all receivers, and not in the
        // event loop of some later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The condition never holds, so the wait runs to its full limit of 20. It suits checks that
    // something does not happen, where there is no entry to wait for; where one is expected, the
    // tests spin until the journal has it.
    static void settle()
    {
        test::spinUntil([] { return false; }, 20);
    }
    // Nobody awaits the start, so an exception in it cannot reach the test. Tests of a failing
    // start look for the quit code, the report and the log entry instead.
    void start(AppLifecycle& lifecycle) { detach(lifecycle.startAsync(), u"Start"_s, m_log); }

    void watch(AppWindow* window, const QString& name)
    {
        // The window is also the context object, so the connection ends with it. The name is
        // captured by value because the entry is written long after this call has returned.
        QObject::connect(window, &AppWindow::closed, window,
                         [this, name] { journal.append(name + u" closed"_s); });
    }

    /// Starts the lifecycle and runs it up to the gate; the journal starts empty after.
    void startToGate(AppLifecycle& lifecycle)
    {
        start(lifecycle);
        ASSERT_TRUE(test::spinUntil([&] { return journal.contains(u"gate"_s); }));
        journal.clear();
    }
    // Sets the answer and then runs the event loop, so what the start does right after the gate is
    // in the journal when this returns.
    void answerGate(bool accepted)
    {
        gateAnswer.trySetResult(accepted);
        settle();
    }

    // Declared before the telemetry, which is constructed with a reference to it; members are
    // destroyed in reverse order, so the list also outlives that reference.
    QStringList journal;
    JournalTelemetry telemetry;
    test::MemorySettings settings;
    WindowManager windows;
    AppLifecycle::Host host;
    // What the gate waits for: true lets the start go on, false ends the program. Left unset, it
    // holds the start at the gate.
    OneShot<bool> gateAnswer;
    QWindow* gateOwner = nullptr;
    bool gateThrows = false;
    Logger m_log{u"Test"_s};
};

TEST_F(AppLifecycleTest, StartsInOrderAndHoldsAtTheGate)
{
    AppLifecycle lifecycle(host);
    start(lifecycle);
    settle();
    // The settings take effect before a window appears: writeLog true gives "log debug" and the
    // Light theme gives "theme 0". The window comes before the gate, which needs it as its owner.
    EXPECT_EQ(journal, (QStringList{u"log debug"_s, u"theme 0"_s, u"track 0"_s,
                                    u"connection shown"_s, u"flush 5000"_s, u"gate"_s}));
    ASSERT_TRUE(windows.connectionWindow());
    EXPECT_EQ(gateOwner, windows.connectionWindow()->window());
    EXPECT_FALSE(lifecycle.isReady());
    EXPECT_FALSE(lifecycle.endsWithLastWindow());

    // Until the gate has passed, closing windows ends nothing.
    journal.clear();
    lifecycle.lastWindowClosed();
    EXPECT_TRUE(journal.isEmpty()) << journal.join(u", ").toStdString();
}

TEST_F(AppLifecycleTest, AcceptedMakesReadyOnceAndEndsWithTheLastWindow)
{
    AppLifecycle lifecycle(host);
    QSignalSpy ready(&lifecycle, &AppLifecycle::ready);
    bool waited = false;
    // The coroutine gets the lifecycle and the flag as parameters, not as captures. Captures live
    // in the lambda object, which is gone at the end of this statement while the coroutine is
    // still suspended; the references point at the test's own locals.
    auto waiter = [](AppLifecycle& l, bool& done) -> QCoro::Task<void> {
        co_await l.waitReadyAsync();
        done = true;
    }(lifecycle, waited);
    startToGate(lifecycle);
    EXPECT_FALSE(waited);

    answerGate(true);
    EXPECT_TRUE(lifecycle.isReady());
    EXPECT_TRUE(lifecycle.endsWithLastWindow());
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(test::spinUntil([&] { return waited; }));
    // Readiness is reached once: a second call changes nothing and sends no second signal.
    lifecycle.setReady();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(journal.isEmpty()) << journal.join(u", ").toStdString();

    // Closing the connection window after the gate is an ordinary last-window close.
    windows.connectionWindow()->close();
    // No "quit 0" follows here, while the same close before the gate brings it at once. After the
    // gate the end starts from lastWindowClosed, which this test does not call.
    EXPECT_EQ(journal, QStringList{u"connection closed"_s});
}

TEST_F(AppLifecycleTest, DeclinedEndsAtOnceWithoutTheExitEvent)
{
    AppLifecycle lifecycle(host);
    QSignalSpy ready(&lifecycle, &AppLifecycle::ready);
    startToGate(lifecycle);
    answerGate(false);
    // Quit is asked for before the window closes, and neither "track 2" nor a flush appears: a
    // declined gate skips the exit event and its wait.
    EXPECT_EQ(journal, (QStringList{u"quit 0"_s, u"connection closed"_s}));
    EXPECT_FALSE(lifecycle.isReady());
    EXPECT_EQ(ready.count(), 0);
    EXPECT_FALSE(lifecycle.isExiting());
}

TEST_F(AppLifecycleTest, ConnectionWindowClosedBeforeTheGateEndsTheProgram)
{
    AppLifecycle lifecycle(host);
    startToGate(lifecycle);
    // Closing the window while the gate is still open ends the program with code 0, without the
    // exit event and without a flush.
    windows.connectionWindow()->close();
    EXPECT_EQ(journal, (QStringList{u"connection closed"_s, u"quit 0"_s}));

    // The gate answering afterwards changes nothing.
    answerGate(true);
    EXPECT_EQ(journal.count(u"quit 0"_s), 1);
    EXPECT_FALSE(lifecycle.isReady());
}

TEST_F(AppLifecycleTest, FirstEndRequestSendsTheExitEventThenEnds)
{
    telemetry.holdFlush = true;
    AppLifecycle lifecycle(host);
    startToGate(lifecycle);
    answerGate(true);

    lifecycle.lastWindowClosed();
    EXPECT_TRUE(lifecycle.isExiting());
    // Compared before the event loop runs again, so both entries come from inside
    // lastWindowClosed. The event has to be tracked before the flush begins, or the flush could
    // end without having sent it.
    EXPECT_EQ(journal, (QStringList{u"track 2"_s, u"flush 3000"_s}));

    // The program waits for the flush, bounded by the telemetry's 3 s.
    settle();
    EXPECT_FALSE(journal.contains(u"quit 0"_s));
    telemetry.release();
    EXPECT_TRUE(test::spinUntil([&] { return journal.contains(u"quit 0"_s); }));
    EXPECT_EQ(journal, (QStringList{u"track 2"_s, u"flush 3000"_s, u"quit 0"_s}));
}

TEST_F(AppLifecycleTest, LaterEndRequestGoesAheadWhileTheFlushRuns)
{
    telemetry.holdFlush = true;
    AppLifecycle lifecycle(host);
    startToGate(lifecycle);
    answerGate(true);

    // The result tells whether the end may go ahead now. The first call tracks the event, begins
    // the flush and gives false; the second finds the flush running, gives true and has already
    // asked to quit, though the flush is still held.
    EXPECT_FALSE(lifecycle.requestShutdown());
    EXPECT_TRUE(lifecycle.requestShutdown());
    EXPECT_EQ(journal, (QStringList{u"track 2"_s, u"flush 3000"_s, u"quit 0"_s}));

    // The flush ending later does not end the program twice.
    telemetry.release();
    // Lets the continuation of the released flush run: it must find that quit was already asked
    // for.
    settle();
    EXPECT_EQ(journal.count(u"quit 0"_s), 1);
    EXPECT_EQ(journal.count(u"track 2"_s), 1);
}

TEST_F(AppLifecycleTest, FailedExitFlushIsLoggedAndTheProgramEnds)
{
    ScopedLogCapture log;
    AppLifecycle lifecycle(host);
    startToGate(lifecycle);
    answerGate(true);
    // Set only now, because the start sends its own flush through the same method and would
    // otherwise be the one to fail.
    telemetry.failFlush = true;
    lifecycle.requestShutdown();
    EXPECT_TRUE(test::spinUntil([&] { return journal.contains(u"quit 0"_s); }));
    EXPECT_TRUE(log->messages(LogLevel::Debug).contains(u"Telemetry did not flush on exit."_s));
}

TEST_F(AppLifecycleTest, EndRequestBeforeTheGateTakesTheSamePath)
{
    // The operating system ending the session does not wait for the gate.
    AppLifecycle lifecycle(host);
    startToGate(lifecycle);
    // An end request at the gate still sends the exit event and waits for the flush, unlike
    // closing the connection window at the same moment.
    EXPECT_FALSE(lifecycle.requestShutdown());
    EXPECT_TRUE(test::spinUntil([&] { return journal.contains(u"quit 0"_s); }));
    EXPECT_EQ(journal, (QStringList{u"track 2"_s, u"flush 3000"_s, u"quit 0"_s}));
}

TEST_F(AppLifecycleTest, ExitClosesOnlyTheWindowsThatExist)
{
    AppLifecycle lifecycle(host);
    startToGate(lifecycle);
    answerGate(true);
    lifecycle.exit();
    // exit itself sends no exit event and starts no flush. With no stopEngine set in the host it
    // has nothing to wait for, so the whole list is there when the call returns.
    EXPECT_EQ(journal, (QStringList{u"stop accounts"_s, u"connection closed"_s, u"quit 0"_s}));
}

TEST_F(AppLifecycleTest, ExitClosesEveryWindowInOrder)
{
    WindowManager::Factories& f = windows.factories();
    f.main = [](qint32) { return bareLifecycleWindow(); };
    f.grid = [](StockMarketPtr) { return bareLifecycleWindow(); };
    f.apiStats = [] { return bareLifecycleWindow(); };
    f.docks = [](WindowManager::LadderPickFn) { return bareLifecycleWindow(); };
    AppLifecycle lifecycle(host);
    startToGate(lifecycle);
    answerGate(true);
    windows.startMainWindow();
    for (const QString& id : {u"1.201"_s, u"1.202"_s}) {
        auto market = std::make_shared<StockMarket>();
        market->id = id;
        // The window is looked up afterwards by kind and market id. Two markets are opened so that
        // the order among windows of one kind shows as well.
        windows.openGridWindow(market);
        watch(windows.marketWindow(WindowManager::MarketKind::Grid, id), u"grid "_s + id);
    }
    windows.openApiStatsWindow();
    windows.openDocksWindow();
    watch(windows.mainWindow(), u"main"_s);
    watch(windows.apiStatsWindow(), u"stats"_s);
    watch(windows.docksWindow(), u"docks"_s);
    journal.clear();

    lifecycle.exit();
    // This is not the order of opening. The connection window and the main window were opened
    // before the others, yet they close after the grids, the statistics and the docks, with the
    // main window last.
    EXPECT_EQ(journal, (QStringList{u"stop accounts"_s, u"grid 1.201 closed"_s,
                                    u"grid 1.202 closed"_s, u"stats closed"_s, u"docks closed"_s,
                                    u"connection closed"_s, u"main closed"_s, u"quit 0"_s}));
}

TEST_F(AppLifecycleTest, ExitLeavesTheEndToARunningExitFlush)
{
    telemetry.holdFlush = true;
    AppLifecycle lifecycle(host);
    startToGate(lifecycle);
    answerGate(true);
    lifecycle.lastWindowClosed();
    // With a flush under way exit leaves the quit to the code waiting for that flush, so the
    // release brings exactly one "quit 0". A second requestShutdown would not have waited.
    lifecycle.exit();
    EXPECT_FALSE(journal.contains(u"quit 0"_s));
    telemetry.release();
    EXPECT_TRUE(test::spinUntil([&] { return journal.contains(u"quit 0"_s); }));
    EXPECT_EQ(journal.count(u"quit 0"_s), 1);
}

TEST_F(AppLifecycleTest, TheEventLoopEndsOnlyOnceTheEngineHasStopped)
{
    // Every way out waits for the engine: its store closes when the loop has ended.
    for (const bool stopFails : {false, true}) {
        SCOPED_TRACE(stopFails ? "the stop fails" : "the stop ends");
        ScopedLogCapture log(LogLevel::Warn);
        journal.clear();
        OneShot<void> stopped;
        // The call is journalled at once and the returned task stays open until the test ends it.
        // That is why the first comparison stops at "stop engine" with no quit after it.
        host.stopEngine = [&]() -> QCoro::Task<void> {
            journal.append(u"stop engine"_s);
            return stopped.wait();
        };
        AppLifecycle lifecycle(host);
        startToGate(lifecycle);
        answerGate(true);
        lifecycle.exit();
        settle();
        EXPECT_EQ(journal,
                  (QStringList{u"stop accounts"_s, u"connection closed"_s, u"stop engine"_s}));

        // A second exit while the engine is still stopping must neither stop it again nor quit
        // early; the counts below stay at one.
        lifecycle.exit();
        // A stop that fails must not keep the program alive: both ways end in "quit 0", and only
        // the failing one leaves the warning in the log.
        if (stopFails)
            stopped.trySetException(
                std::make_exception_ptr(IOException(u"The store is locked."_s)));
        else
            stopped.trySetResult();
        EXPECT_TRUE(test::spinUntil([&] { return journal.contains(u"quit 0"_s); }));
        EXPECT_EQ(journal.count(u"stop engine"_s), 1);
        EXPECT_EQ(journal.count(u"quit 0"_s), 1);
        EXPECT_EQ(log->messages().contains(u"The automation did not stop on exit."_s), stopFails);
    }
}

TEST_F(AppLifecycleTest, FailingStartStepEndsWithCodeOneAndAReport)
{
    const struct {
        const char* name;
        // Gets the host to change and the fixture's gateThrows flag. The gate case needs only the
        // flag, since the fixture's gate function reads it at each call.
        std::function<void(AppLifecycle::Host&, bool& gateThrows)> breakIt;
    } cases[] = {
        {"settings",
         [](AppLifecycle::Host& h, bool&) {
             h.settings = []() -> ISettingManager& {
                 throw InvalidOperationException(u"No settings."_s);
             };
         }},
        {"connection window",
         [](AppLifecycle::Host& h, bool&) {
             h.openConnectionWindow = [](WindowManager&) {
                 throw InvalidOperationException(u"No window."_s);
             };
         }},
        {"gate", [](AppLifecycle::Host&, bool& gateThrows) { gateThrows = true; }},
    };
    // Every turn begins from this copy, so the fault of one case does not carry over into the
    // next.
    const AppLifecycle::Host good = host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = good;
        gateThrows = false;
        c.breakIt(host, gateThrows);
        journal.clear();
        ScopedLogCapture log;
        AppLifecycle lifecycle(host);
        start(lifecycle);
        // A failed start ends with code 1, where the other ends in these tests give 0. The report,
        // the error in the log and the missing readiness are checked as well, because an exit code
        // alone would not tell what went wrong.
        EXPECT_TRUE(test::spinUntil([&] { return journal.contains(u"quit 1"_s); }));
        EXPECT_TRUE(journal.contains(u"report task"_s)) << journal.join(u", ").toStdString();
        EXPECT_FALSE(lifecycle.isReady());
        EXPECT_FALSE(log->messages(LogLevel::Error).isEmpty());
    }
}

TEST_F(AppLifecycleTest, AnotherStartRaisesTheWindowUntilTheProgramEnds)
{
    AppLifecycle lifecycle(host);
    startToGate(lifecycle);
    AppWindow* connection = windows.connectionWindow();
    ASSERT_TRUE(connection);
    // Hidden first, so that being visible afterwards can only come from anotherStart.
    connection->hide();
    EXPECT_TRUE(lifecycle.anotherStart({u"--x"_s}));
    EXPECT_TRUE(connection->isVisible());

    // On its way out the program leaves the later start to take over once it has ended.
    answerGate(true);
    lifecycle.requestShutdown();
    connection->hide();
    // False leaves the later start to itself, and the hidden window is not brought back. This
    // holds from the shutdown request on, not only once the program is gone.
    EXPECT_FALSE(lifecycle.anotherStart({}));
    EXPECT_FALSE(connection->isVisible());
}

/// A settings manager whose start found the file unusable.
class RejectedSettings final : public ISettingManager {
public:
    // The test sets the public fields between starts. An empty found together with an empty
    // problem is a start whose settings file was read without trouble.
    AppSettings& settings() override { return record; }
    void save() override {}
    std::optional<Rejection> rejection() const override { return found; }
    std::optional<DataFolderCheck::Problem> unusable() const override { return problem; }

    AppSettings record;
    std::optional<Rejection> found;
    std::optional<DataFolderCheck::Problem> problem;
};

/// `text` as it reads: without the marks that keep a file name on one line.
QString asRead(QString text)
{
    // U+200B allows a line break and U+2060 forbids one; neither can be seen. The argument is a
    // copy, so the toast's own text keeps its marks for the later check.
    return text.remove(QChar(0x200B)).remove(QChar(0x2060));
}

TEST_F(AppLifecycleTest, AnUnusableSettingsFileIsToldOnceAtStartInTheTradersLanguage)
{
    // A window with a toast queue, as the connection window has.
    QTemporaryDir folder;
    const QString qml = folder.filePath(u"ToastWindow.qml"_s);
    {
        QFile file(qml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both properties are required, so QML refuses to create the window unless the creating
        // code supplies a view model and a toast queue.
        file.write("import QtQuick\nWindow {\n    required property QtObject viewModel\n"
                   "    required property QtObject toasts\n}\n");
    }
    QQmlEngine engine;
    RejectedSettings rejected;
    host.settings = [&rejected]() -> ISettingManager& { return rejected; };
    host.openConnectionWindow = [&](WindowManager& manager) {
        manager.setConnectionWindow(
            std::make_unique<AppWindow>(engine, QUrl::fromLocalFile(qml), nullptr));
        manager.connectionWindow()->show();
    };
    const QString copy = u"/home/trader/.config/Vexlane.App/settings.json.bad-20261218-004107"_s;
    const QString file = u"/home/trader/.config/Vexlane.App/settings.json"_s;
    const QString english = u"Your settings file could not be read, so the program started with "
                            u"the default settings. "_s;
    const struct {
        const char* name;
        AppLanguage language;
        std::optional<ISettingManager::Rejection> found;
        QString title;   // empty: not English
        QString message; // empty: not English
    } cases[] = {
        {"Kept", AppLanguage::English, ISettingManager::Rejection{copy, true},
         u"Settings could not be read"_s, english + u"The old file is kept as "_s + copy + u'.'},
        {"NotKept", AppLanguage::English, ISettingManager::Rejection{file, false},
         u"Settings could not be read"_s,
         english + u"It could not be copied aside and stays unchanged at "_s + file + u'.'},
        {"Portuguese",
         AppLanguage::PortugueseBrazil,
         ISettingManager::Rejection{copy, true},
         {},
         {}},
        {"Italian", AppLanguage::Italian, ISettingManager::Rejection{copy, true}, {}, {}},
        {"Spanish", AppLanguage::Spanish, ISettingManager::Rejection{file, false}, {}, {}},
        {"ReadFine", AppLanguage::English, std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loc::instance().setLanguage(c.language);
        rejected.found = c.found;
        // The start of the turn before may still wait at the gate, so it is let go before its
        // OneShot is replaced. The fresh one makes the next start wait there again.
        gateAnswer.trySetCanceled();
        gateAnswer = OneShot<bool>();
        // Dropping the old window also drops its toast queue, so the count below covers this start
        // alone.
        windows.setConnectionWindow(nullptr);
        AppLifecycle lifecycle(host);
        start(lifecycle);
        settle();
        ASSERT_TRUE(windows.connectionWindow());
        ToastQueue* toasts = windows.connectionWindow()->toasts();
        ASSERT_TRUE(toasts);
        if (!c.found) {
            EXPECT_EQ(toasts->count(), 0);
            continue;
        }
        // A toast may be shown or still be waiting for its place. The sum of both being one proves
        // that the trouble was told exactly once.
        ASSERT_EQ(toasts->count() + toasts->waitingCount(), 1);
        const ToastQueue::Toast& toast = toasts->toasts().front();
        EXPECT_EQ(toast.type, NotificationType::Warning);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(toast.title, c.title);
            EXPECT_EQ(asRead(toast.message), c.message) << test::str(toast.message);
        } else {
            // The translations are not pinned word for word: it is enough that the English title
            // and opening are not used and that the path of the file is named.
            EXPECT_NE(toast.title, u"Settings could not be read"_s);
            EXPECT_FALSE(toast.message.startsWith(english));
            EXPECT_TRUE(asRead(toast.message).contains(c.found->file)) << test::str(toast.message);
        }
        // No line break inside the copy's time stamp: each hyphen is joined to what follows.
        const QString stamp = c.found->file.mid(c.found->file.lastIndexOf(u'.') + 1);
        // For the kept copy the part after the last dot begins with "bad-" and has two hyphens,
        // each of which must be followed by U+2060. For the original file that part is just
        // "json", without a hyphen, so the text looked for stays as it is.
        const QString joined = QString(stamp).replace(u"-"_s, u"-"_s + QChar(0x2060));
        EXPECT_TRUE(toast.message.contains(joined)) << test::str(toast.message);
    }

    // A data folder the program cannot use: told once, with its path and the reason.
    Loc::instance().setLanguage(AppLanguage::English);
    // With the rejection cleared, the one toast counted below can only come from the folder's
    // problem.
    rejected.found.reset();
    rejected.problem = DataFolderCheck::Problem{u"/home/trader/.config/Vexlane.App"_s,
                                                DataFolderCheck::Reason::OtherOwner};
    gateAnswer.trySetCanceled();
    gateAnswer = OneShot<bool>();
    windows.setConnectionWindow(nullptr);
    AppLifecycle lifecycle(host);
    start(lifecycle);
    settle();
    ToastQueue* toasts = windows.connectionWindow()->toasts();
    ASSERT_EQ(toasts->count() + toasts->waitingCount(), 1);
    EXPECT_EQ(toasts->toasts().front().title, u"Nothing will be kept"_s);
    EXPECT_EQ(asRead(toasts->toasts().front().message),
              u"Vexlane cannot use /home/trader/.config/Vexlane.App: it belongs to another user. "
              u"It runs without it, and nothing of this session will be kept."_s);
}

TEST(AppLifecycle, DefaultInstanceIsNotReadyAndEndsNothing)
{
    // With no lifecycle installed, instance() gives a fallback object. Its address is kept to show
    // below that the very same object comes back.
    AppLifecycle& fallback = AppLifecycle::instance();
    EXPECT_FALSE(fallback.isReady());

    AppLifecycle mine(AppLifecycle::Host{});
    AppLifecycle::install(&mine);
    EXPECT_EQ(&AppLifecycle::instance(), &mine);
    // Has to come before mine goes out of scope, since install takes a bare pointer and instance()
    // would otherwise refer to a destroyed object.
    AppLifecycle::install(nullptr);
    EXPECT_EQ(&AppLifecycle::instance(), &fallback);
}

} // namespace
} // namespace vexlane
