// The automation engine end to end: a limit task made and started in the workspace window
// over the program's own automation service, engine store and Polymarket adapter, against
// the loopback Polymarket venue, through lost answers, a killed program, failed reads, an
// order off the price grid, a match in full before the answer and cancels that fail. In
// every case the venue holds one order, the task works it, the workspace shows what the
// venue holds, and the task's own close cancels what still rests when the market closes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlEngine>

#include "PolymarketJourneyFixture.h"
#include "app/AppPaths.h"
#include "app/docks/models/DocksViewModel.h"
#include "app/docks/views/PropertySheetModel.h"
#include "app/docks/window/DocksWindow.h"
#include "app/docks/window/DocksWorkspace.h"
#include "app/services/AutomationService.h"
#include "base/async/Clock.h"
#include "engine/EngineSnapshot.h"
#include "themes/ThemeRegistry.h"
#include "themes/docks/DockBrushes.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using fakes::PolymarketVenue;
using test::await;
using test::dec;
using test::spinUntil;

/// Set only in the program the kill cases start and kill: what it is to do, as JSON.
constexpr const char* kChildVariable = "VEXLANE_AUTOMATION_JOURNEY_CHILD";

class AutomationJourney : public test::PolymarketJourneyFixture {
protected:
    void TearDown() override
    {
        // The engine stops with the session; what it still waits for runs on the clock.
        if (services().automation().isRunning()) {
            windows().backToConnection();
            until([this] { return !services().automation().isRunning(); });
            until([] { return false; }, 2'000);
        }
        test::PolymarketJourneyFixture::TearDown();
    }

    /// The program's own automation service on the data folder's engine.db; timed by the
    /// test's clock, except in a program that is to be killed.
    std::unique_ptr<IAutomationService> makeAutomation() override
    {
        AutomationService::Options options;
        if (!isChild())
            options.clock = &clock;
        return std::make_unique<AutomationService>(AppPaths::engineDatabase(), options);
    }

    PolymarketStockOptions stockOptions() const override
    {
        if (!isChild())
            return test::PolymarketJourneyFixture::stockOptions();
        // The venue of the program that started this one.
        const QJsonObject brief = childBrief();
        PolymarketStockOptions o = venue.stockOptions(nullptr);
        o.clobBase = brief.value(u"clob"_s).toString();
        o.gammaBase = brief.value(u"gamma"_s).toString();
        o.dataBase = brief.value(u"data"_s).toString();
        o.relayerBase = brief.value(u"relayer"_s).toString();
        o.marketStreamUri = brief.value(u"market"_s).toString();
        o.userStreamUri = brief.value(u"user"_s).toString();
        return o;
    }

    static bool isChild() { return qEnvironmentVariableIsSet(kChildVariable); }
    static QJsonObject childBrief()
    {
        return QJsonDocument::fromJson(qgetenv(kChildVariable)).object();
    }

    /// Runs the event loop and moves the engine's clock on, `spanMs` of it at most, until
    /// `done`; the clock waits for every answer the venue owes.
    bool until(const std::function<bool()>& done, qint64 spanMs = 60'000)
    {
        return test::untilOnClock(
            clock, [this] { return !venue.isAnswering(); }, done, spanMs);
    }

    /// The workspace window (opened once), and its model once the engine runs.
    DocksViewModel* workspace()
    {
        if (!windows().docksWindow()) {
            QQmlEngine* engine = qmlEngine(mainWindow());
            EXPECT_NE(engine, nullptr);
            if (!engine)
                return nullptr;
            // The dock brushes the program adds to the theme at its start.
            DockBrushes::apply(ThemeRegistry::instance());
            DocksWindow::registerIn(windows(), *engine, services());
            windows().openDocksWindow();
        }
        AppWindow* window = windows().docksWindow();
        auto* shown = window ? qobject_cast<DocksWorkspace*>(window->viewModel()) : nullptr;
        DocksViewModel* model = shown ? shown->model() : nullptr;
        EXPECT_TRUE(model && until([&] { return model->isEngineRunning(); }));
        return model;
    }

    /// Makes a task in the workspace as a user does: the ladder of the two-team market picks
    /// its first outcome, "New task" drafts a back on it, the properties panel takes `odds`
    /// and `stake`, and "Start" starts it.
    void startFromWorkspace(const char* odds, const char* stake)
    {
        const StockMarketPtr market = await(
            services().session().current()->getMarketAsync(PolymarketVenue::moneylineId(), {}));
        ASSERT_NE(market, nullptr);
        test::JourneyLadder ladder =
            openLadder(PolymarketVenue::moneylineId(), WindowManager::ladderKey(*market));
        ASSERT_TRUE(ladder);
        DocksViewModel* model = workspace();
        ASSERT_NE(model, nullptr);
        model->newTaskCommand()->execute();
        ASSERT_TRUE(until([&] { return model->isDraftSelected(); }))
            << model->message().toStdString();
        const auto* drafted = dynamic_cast<const LimitTaskSetting*>(model->selectedSetting().get());
        ASSERT_NE(drafted, nullptr);
        EXPECT_EQ(drafted->marketId, PolymarketVenue::moneylineId());
        EXPECT_EQ(drafted->runnerId, alpha());
        PropertySheetModel sheet;
        sheet.setViewModel(model);
        ASSERT_TRUE(sheet.setText(rowOf(sheet, PropertySheetModel::Field::Price),
                                  QString::fromLatin1(odds)));
        ASSERT_TRUE(sheet.setText(rowOf(sheet, PropertySheetModel::Field::Size),
                                  QString::fromLatin1(stake)));
        ASSERT_TRUE(model->startDraftCommand()->canExecute());
        model->startDraftCommand()->execute();
        ASSERT_TRUE(until([&] { return !model->isStarting() && model->isTaskSelected(); }))
            << model->message().toStdString();
    }

    static int rowOf(const PropertySheetModel& sheet, PropertySheetModel::Field field)
    {
        for (int row = 0; row < sheet.rowCount(); ++row) {
            if (sheet.data(sheet.index(row), PropertySheetModel::FieldRole).toInt() == int(field))
                return row;
        }
        ADD_FAILURE() << "no row for field " << int(field);
        return -1;
    }

    /// The one order of the running engine's one task; null while there is none.
    std::optional<OrderSnapshot> engineOrder() const
    {
        const EngineSnapshot s =
            const_cast<AutomationJourney*>(this)->services().automation().snapshot();
        if (s.tasks.size() != 1 || s.tasks[0].workers.size() != 1 ||
            s.tasks[0].workers[0].orders.size() != 1)
            return std::nullopt;
        return s.tasks[0].workers[0].orders[0];
    }

    /// Every row of a workspace table, cells joined by " | ", rows by new lines.
    static std::string rowsOf(const TableModel& table)
    {
        QStringList out;
        for (const TableRow& row : table.rows().rows()) {
            QStringList cells;
            for (const TableCell& cell : row.cells)
                cells.append(cell.text);
            out.append(cells.join(u" | "_s));
        }
        return out.join(u'\n').toStdString();
    }

    /// What the engine holds, for a failure's message.
    std::string engineState()
    {
        std::string out;
        for (const TaskSnapshot& t : services().automation().snapshot().tasks) {
            out += "task " + std::to_string(t.id) + " " + std::to_string(int(t.status)) + ":";
            for (const WorkerSnapshot& w : t.workers)
                for (const OrderSnapshot& o : w.orders)
                    out += " order " + std::to_string(int(o.status)) + " " +
                           o.size.toString().toStdString() + "/" +
                           (o.matched ? o.matched->toString().toStdString() : "-");
            out += "\n";
        }
        for (const QString& line : m_log.sink().messages(LogLevel::Info))
            out += line.toStdString() + "\n";
        return out;
    }

    /// Whether the running engine's one worker has had its market's state.
    bool workerFollowsItsMarket()
    {
        const EngineSnapshot s = services().automation().snapshot();
        if (s.tasks.size() != 1 || s.tasks[0].workers.size() != 1)
            return false;
        const EngineMarketStatus status = s.tasks[0].workers[0].marketStatus;
        return status != EngineMarketStatus::Unknown && status != EngineMarketStatus::Inactive;
    }

    /// "size / matched" as the workspace's orders panel shows its newest order.
    static QString shownOrder(DocksViewModel& model)
    {
        const auto& rows = model.orders()->rows().rows();
        if (rows.isEmpty())
            return QString();
        const QList<TableCell>& cells = rows.first().cells;
        return cells.size() < 7 ? QString() : cells[5].text + u" / "_s + cells[6].text;
    }

    /// The status the workspace's tasks panel shows for its first task.
    static QString shownTaskStatus(DocksViewModel& model)
    {
        const auto& rows = model.tasks()->rows().rows();
        return rows.isEmpty() || rows.first().cells.size() < 4 ? QString()
                                                               : rows.first().cells[3].text;
    }

    /// "size / matched" of the venue's one order, in stakes (shares at the order's price),
    /// as the workspace writes sizes.
    QString venueOrder() const
    {
        if (venue.orders().size() != 1)
            return u"%1 orders"_s.arg(venue.orders().size());
        const PolymarketVenue::Order& o = venue.orders().first();
        return DocksRows::size((o.size * o.price).round(2)) + u" / "_s +
               DocksRows::size((o.matched * o.price).round(2));
    }

    /// Logs in and starts a task backing 10 at 2.5 from the workspace; the id of the venue's
    /// order once the worker follows its market and the venue's user channel is subscribed.
    QString startFollowedTask()
    {
        logIn();
        startFromWorkspace("2.5", "10");
        EXPECT_TRUE(until([&] { return venue.orders().size() == 1; }));
        EXPECT_TRUE(until([this] { return workerFollowsItsMarket() && venue.isUserSubscribed(); }))
            << engineState();
        return venue.orders().isEmpty() ? QString() : venue.orders().first().id;
    }

    /// The workspace comes to show its task `status` and the order as the venue holds it;
    /// the one order was placed once and never cancelled.
    void expectShownWithTheOneOrder(DocksViewModel& model, const QString& status)
    {
        ASSERT_TRUE(until([&] { return shownTaskStatus(model) == status; }))
            << rowsOf(*model.tasks());
        ASSERT_TRUE(until([&] { return shownOrder(model) == venueOrder(); }))
            << shownOrder(model).toStdString() << " vs " << venueOrder().toStdString() << "\n"
            << rowsOf(*model.orders());
        EXPECT_EQ(placeRequests(), 1);
        EXPECT_TRUE(venue.cancels().isEmpty());
    }

    /// Logs in and starts a followed task (startFollowedTask) whose order the venue then
    /// matches in full, and waits until the task completed.
    void completeFollowedTask()
    {
        const QString orderId = startFollowedTask();
        ASSERT_FALSE(HasFailure());
        venue.fill(orderId, venue.orders().first().open());
        ASSERT_TRUE(until([&] { return services().automation().snapshot().tasks.empty(); }))
            << engineState();
    }

    /// Logs out and back in: the session stops the engine and starts it again, which
    /// restores the task from engine.db.
    void restart()
    {
        windows().backToConnection();
        ASSERT_TRUE(until([this] { return !services().automation().isRunning(); }));
        logIn();
        ASSERT_TRUE(until([this] { return services().automation().isRunning(); }));
    }

    /// Runs this program again as a child that logs in at this venue on the same data
    /// folder and starts a task of `odds` for `stake` from its workspace, and kills it
    /// (SIGKILL) as soon as the venue holds the order.
    void runAndKill(const char* odds, const char* stake)
    {
        const qsizetype before = venue.orders().size();
        const PolymarketStockOptions o = venue.stockOptions(nullptr);
        const QJsonObject brief{{u"clob"_s, o.clobBase},
                                {u"gamma"_s, o.gammaBase},
                                {u"data"_s, o.dataBase},
                                {u"relayer"_s, o.relayerBase},
                                {u"market"_s, o.marketStreamUri},
                                {u"user"_s, o.userStreamUri},
                                {u"folder"_s, dataFolder()},
                                {u"odds"_s, QString::fromLatin1(odds)},
                                {u"stake"_s, QString::fromLatin1(stake)}};
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child runs its one test whatever shard of the suite this is.
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER"})
            env.remove(QString::fromLatin1(name));
        env.insert(QString::fromLatin1(kChildVariable),
                   QString::fromUtf8(QJsonDocument(brief).toJson(QJsonDocument::Compact)));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=AutomationJourney.AKilledProgramStartsATask"_s});
        ASSERT_TRUE(child.waitForStarted(10'000));
        // The venue answers on this program's event loop: it runs while the child works.
        const bool placed = spinUntil(
            [&] { return venue.orders().size() > before || child.state() == QProcess::NotRunning; },
            120'000);
        child.kill(); // SIGKILL
        child.waitForFinished(10'000);
        ASSERT_TRUE(placed && venue.orders().size() == before + 1)
            << "the child placed nothing: " << child.readAll().toStdString();
    }

    FakeClock clock{QDateTime::currentDateTimeUtc()};
    /// What the program logged, for a failure's message.
    ScopedLogCapture m_log{LogLevel::Info};
};

// The program the kill cases start: it does what its brief says and waits to be killed.
TEST_F(AutomationJourney, AKilledProgramStartsATask)
{
    if (!isChild())
        GTEST_SKIP() << "runs only as the program a kill case starts and kills";
    const QJsonObject brief = childBrief();
    AppPaths::setDataFolder(brief.value(u"folder"_s).toString());
    logIn();
    startFromWorkspace(brief.value(u"odds"_s).toString().toLatin1().constData(),
                       brief.value(u"stake"_s).toString().toLatin1().constData());
    spinUntil([] { return false; }, 600'000);
    ADD_FAILURE() << "not killed";
}

/// How the program and the venue go wrong while the task's order goes out.
enum class Restart {
    None, ///< the program runs on
    Stop, ///< logged out and in again: the engine stops and starts
    Kill, ///< the program is killed while the venue holds the answer, then started again
};

struct Case {
    const char* name;
    const char* odds;
    std::function<void(PolymarketVenue&)> beforeStart;
    Restart restart;
    /// Armed just before the restart.
    std::function<void(PolymarketVenue&)> beforeRestart;
    /// The venue matched the order in full: the task completes on the restart.
    bool matchedAtOnce = false;
};

class AutomationJourneyCases : public AutomationJourney,
                               public ::testing::WithParamInterface<Case> {};

TEST_P(AutomationJourneyCases, TheTaskWorksTheOneOrderTheVenueHolds)
{
    if (isChild())
        GTEST_SKIP();
    const Case& c = GetParam();
    const char* stake = "10";
    if (c.beforeStart)
        c.beforeStart(venue);
    if (c.restart == Restart::Kill) {
        runAndKill(c.odds, stake);
        ASSERT_EQ(venue.orders().size(), 1);
        logIn();
    } else {
        logIn();
        startFromWorkspace(c.odds, stake);
        ASSERT_TRUE(until([&] { return venue.orders().size() == 1; }));
    }
    const QString orderId = venue.orders().first().id;
    // The venue has the order exactly as the task asked: signed by the account's signer,
    // at the odds rounded to the market's tick, for the stake in shares at that price.
    const PolymarketVenue::Order& placed = venue.orders().first();
    EXPECT_EQ(placed.tokenId, alpha());
    EXPECT_EQ(placed.side, u"BUY"_s);
    EXPECT_EQ(placed.price, (Decimal(1) / dec(c.odds)).round(2));
    EXPECT_EQ(placed.recoveredSigner, venue.signer());
    if (c.restart == Restart::Stop) {
        ASSERT_TRUE(until([&] {
            return engineOrder() && engineOrder()->status == EngineOrderStatus::Executable;
        }));
        if (c.beforeRestart)
            c.beforeRestart(venue);
        restart();
    }

    // The task has the order (adopted where its answer never came) and shows the venue's
    // sizes; nothing was placed twice.
    DocksViewModel* model = workspace();
    ASSERT_NE(model, nullptr);
    const EngineOrderStatus working =
        c.matchedAtOnce ? EngineOrderStatus::Completed : EngineOrderStatus::Executable;
    if (c.matchedAtOnce) {
        // Completed on the restart: the task left the engine, its history holds the order.
        ASSERT_TRUE(until([&] {
            return services().automation().snapshot().tasks.empty() &&
                   shownTaskStatus(*model) == u"Completed"_s;
        })) << shownTaskStatus(*model).toStdString() << "\n"
            << engineState();
    } else {
        ASSERT_TRUE(until([&] { return engineOrder() && engineOrder()->status == working; }))
            << (engineOrder() ? int(engineOrder()->status) : -1);
    }
    ASSERT_TRUE(until([&] { return shownOrder(*model) == venueOrder(); }))
        << shownOrder(*model).toStdString() << " vs " << venueOrder().toStdString() << "\n"
        << rowsOf(*model->orders()) << "\n"
        << rowsOf(*model->tasks()) << "\n"
        << engineState();
    EXPECT_EQ(placeRequests(), 1);
    ASSERT_EQ(venue.orders().size(), 1);
    if (c.matchedAtOnce) {
        EXPECT_EQ(venue.orders().first().open(), Decimal());
        EXPECT_TRUE(venue.cancels().isEmpty());
        return;
    }

    // A fill of 10 shares is booked in stakes: 10 at the order's price. (Sent once the
    // worker follows its market and the program's user channel has subscribed again: what
    // the venue streams before that reaches no one.)
    ASSERT_TRUE(until([this] { return workerFollowsItsMarket() && venue.isUserSubscribed(); }))
        << engineState();
    venue.fill(orderId, dec("10"));
    ASSERT_TRUE(until([&] {
        return engineOrder() &&
               engineOrder()->matched == std::optional<Decimal>(dec("10") * placed.price);
    })) << engineState();
    ASSERT_TRUE(until([&] { return shownOrder(*model) == venueOrder(); }))
        << shownOrder(*model).toStdString() << " vs " << venueOrder().toStdString() << "\n"
        << rowsOf(*model->orders()) << "\n"
        << rowsOf(*model->tasks()) << "\n"
        << engineState();

    // The market closes: the task completes, and its close cancels the rest at the venue.
    venue.settle(PolymarketVenue::moneylineId(), beta());
    ASSERT_TRUE(until([&] { return venue.orders().first().cancelled; }))
        << "cancels: " << venue.cancels().join(u", "_s).toStdString();
    EXPECT_EQ(venue.cancels(), QStringList{orderId});
    ASSERT_TRUE(until([&] { return model->message().contains(u"Completed"_s); }))
        << model->message().toStdString();
    EXPECT_EQ(venue.orders().size(), 1);
    EXPECT_EQ(placeRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    , AutomationJourneyCases,
    ::testing::Values(
        Case{"Answered", "2.5", {}, Restart::None, {}},
        // The venue took the order and its answer was lost on the way: found by its hash.
        Case{"AnswerLost",
             "2.5",
             [](PolymarketVenue& v) { v.faults().loseNext(u"order"_s); },
             Restart::None,
             {}},
        // Killed between the send and the answer: the restart finds it by its hash.
        Case{"KilledBeforeTheAnswer",
             "2.5",
             [](PolymarketVenue& v) { v.faults().holdNext(u"order"_s, 120'000); },
             Restart::Kill,
             {}},
        // The restart's reads of the order and of the open orders fail once each.
        Case{"ReadsFailOnceAtTheRestart",
             "2.5",
             {},
             Restart::Stop,
             [](PolymarketVenue& v) {
                 v.faults().failNext(u"readOrder"_s);
                 v.faults().failNext(u"openOrders"_s);
             }},
        // 2.3 is no odds of the grid: the venue holds 0.43 for 23.25 shares.
        Case{"OffTheGridAnswerLost",
             "2.3",
             [](PolymarketVenue& v) { v.faults().loseNext(u"order"_s); },
             Restart::None,
             {}},
        Case{"OffTheGridKilledBeforeTheAnswer",
             "2.3",
             [](PolymarketVenue& v) { v.faults().holdNext(u"order"_s, 120'000); },
             Restart::Kill,
             {}},
        // Matched in full as it arrived, and the program killed before the answer.
        Case{"MatchedAtOnceThenKilled",
             "2.5",
             [](PolymarketVenue& v) {
                 v.matchNextPlacement();
                 v.faults().holdNext(u"order"_s, 120'000);
             },
             Restart::Kill,
             {},
             true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The task's close cancels the rest of its order when the market closes; the venue fails
// that cancel twice, and the program is restarted while the close waits to try again.
// Whichever run gets the cancel through, it reaches the venue once, and the next start
// sends nothing more.
TEST_F(AutomationJourney, AClosingCancelThatFailsTwiceIsFinishedAcrossARestart)
{
    if (isChild())
        GTEST_SKIP();
    logIn();
    startFromWorkspace("2.5", "10");
    ASSERT_TRUE(until(
        [&] { return engineOrder() && engineOrder()->status == EngineOrderStatus::Executable; }));
    ASSERT_EQ(venue.orders().size(), 1);
    const QString orderId = venue.orders().first().id;
    venue.fill(orderId, dec("10"));
    ASSERT_TRUE(until([&] { return engineOrder() && engineOrder()->matched == dec("4"); }));

    venue.faults().failNext(u"cancel"_s, 2);
    const auto cancelRequests = [this] {
        return test::requestsTo(venue.clob(), u"DELETE"_s, u"/order"_s);
    };
    venue.settle(PolymarketVenue::moneylineId(), beta());
    // Two tries fail; the restart comes while the close waits for its third.
    ASSERT_TRUE(until([&] { return cancelRequests() == 2; }, 20'000));
    EXPECT_FALSE(venue.orders().first().cancelled);
    restart();
    ASSERT_TRUE(until([&] { return venue.orders().first().cancelled; }))
        << "cancel requests: " << cancelRequests();
    EXPECT_EQ(venue.cancels(), QStringList{orderId});
    DocksViewModel* model = workspace();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(until([&] { return shownOrder(*model) == venueOrder(); }))
        << shownOrder(*model).toStdString() << " vs " << venueOrder().toStdString() << "\n"
        << rowsOf(*model->orders()) << "\n"
        << rowsOf(*model->tasks()) << "\n"
        << engineState();
    EXPECT_TRUE(services().automation().snapshot().tasks.empty());

    // Nothing is left for the next start to do.
    const int requests = cancelRequests();
    restart();
    until([] { return false; }, 5'000);
    EXPECT_EQ(cancelRequests(), requests);
    EXPECT_EQ(venue.orders().size(), 1);
    EXPECT_EQ(placeRequests(), 1);
}

// The task books 4 shares of a fill; the program closes and the trade fails meanwhile. The
// new session's adapter tells no withdrawal of a trade it never told: the restart's read of
// the order takes the match back, the workspace shows nothing matched, and the venue's real
// match of the whole order is booked as its stake of 10, no more.
TEST_F(AutomationJourney, ATradeThatFailsWhileTheProgramIsClosedCountsNoMoreAfterTheRestart)
{
    if (isChild())
        GTEST_SKIP();
    const QString orderId = startFollowedTask();
    ASSERT_FALSE(HasFailure());
    const Decimal price = venue.orders().first().price;
    venue.fill(orderId, dec("4"));
    ASSERT_TRUE(until([&] {
        return engineOrder() && engineOrder()->matched == std::optional<Decimal>(dec("4") * price);
    })) << engineState();

    windows().backToConnection();
    ASSERT_TRUE(until([this] { return !services().automation().isRunning(); }));
    venue.failTrade(venue.tradeIds().first());
    logIn();
    ASSERT_TRUE(until([this] { return services().automation().isRunning(); }));

    DocksViewModel* model = workspace();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(until([&] {
        return engineOrder() && !engineOrder()->matched &&
               engineOrder()->status == EngineOrderStatus::Executable;
    })) << engineState();
    ASSERT_TRUE(until([&] { return shownOrder(*model) == venueOrder(); }))
        << shownOrder(*model).toStdString() << " vs " << venueOrder().toStdString() << "\n"
        << rowsOf(*model->orders()) << "\n"
        << engineState();

    ASSERT_TRUE(until([this] { return workerFollowsItsMarket() && venue.isUserSubscribed(); }))
        << engineState();
    // All of it matches for real: the whole order, not the order and the failed trade.
    ASSERT_EQ(venue.orders().first().open(), dec("10") / price);
    venue.fill(orderId, venue.orders().first().open());
    ASSERT_TRUE(until([&] { return services().automation().snapshot().tasks.empty(); }))
        << engineState();
    expectShownWithTheOneOrder(*model, u"Completed"_s);
}

// The task's order matches in full and the task completes; then the trade fails at the
// venue, which rests the whole order again: the task works again, and the workspace's events
// say why, with the stake taken back, also after a restart reads them from engine.db.
TEST_F(AutomationJourney, ACompletedTaskTheVenueTakesAMatchBackFromSaysWhyAcrossARestart)
{
    if (isChild())
        GTEST_SKIP();
    completeFollowedTask();
    ASSERT_FALSE(HasFailure());

    venue.failTrade(venue.tradeIds().first());
    ASSERT_TRUE(until([&] {
        return engineOrder() && !engineOrder()->matched &&
               engineOrder()->status == EngineOrderStatus::Executable;
    })) << engineState();
    DocksViewModel* model = workspace();
    ASSERT_NE(model, nullptr);
    const std::string why = "works again, the exchange took back " +
                            DocksRows::size(dec("10")).toStdString() + " matched";
    const auto saysWhy = [&] {
        const std::string events = rowsOf(*model->events());
        return events.find(why) != std::string::npos;
    };
    ASSERT_TRUE(until(saysWhy)) << rowsOf(*model->events());

    restart();
    model = workspace();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(until([&] { return engineOrder().has_value(); })) << engineState();
    EXPECT_TRUE(until(saysWhy)) << rowsOf(*model->events());
    EXPECT_EQ(placeRequests(), 1);
    EXPECT_TRUE(venue.cancels().isEmpty());
}

// The task's order matches in full and the task completes; while the program is closed its
// trade fails and the venue rests the whole order again, which no message of the user channel
// tells. The start's reads of the open orders fail: they are read again after a wait, and
// the task works again, never cancelled, as the workspace shows.
TEST_F(AutomationJourney, ACompletedTaskWhoseOrderRestsAgainWhileClosedIsTakenUpThoughReadsFail)
{
    if (isChild())
        GTEST_SKIP();
    completeFollowedTask();
    ASSERT_FALSE(HasFailure());
    windows().backToConnection();
    ASSERT_TRUE(until([this] { return !services().automation().isRunning(); }));
    venue.failTrade(venue.tradeIds().first());
    // The adapter's own catch-up at the login may take one of the failures.
    venue.faults().failNext(u"openOrders"_s, 3);
    const auto failedReads = [this] {
        return m_log->messages(LogLevel::Warn)
            .filter(u"The open orders of the completed tasks could not be read"_s)
            .size();
    };

    logIn();
    ASSERT_TRUE(until([this] { return services().automation().isRunning(); }));
    ASSERT_TRUE(until([&] {
        return engineOrder() && !engineOrder()->matched &&
               engineOrder()->status == EngineOrderStatus::Executable;
    })) << engineState();
    EXPECT_GE(failedReads(), 2) << engineState();
    DocksViewModel* model = workspace();
    ASSERT_NE(model, nullptr);
    expectShownWithTheOneOrder(*model, u"Active"_s);
}

// The task's order matches in full while the user channel is down, and one read of the
// adapter's catch-up after the rejoin fails: it is made again, and the task completes with
// its order matched as the venue holds it, as the workspace shows, with no other rejoin.
class AutomationRejoinRead : public AutomationJourney,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(AutomationRejoinRead, ATaskWhoseOrderMatchedWhileTheChannelWasDownCompletes)
{
    if (isChild())
        GTEST_SKIP();
    const QString orderId = startFollowedTask();
    ASSERT_FALSE(HasFailure());
    DocksViewModel* model = workspace();
    ASSERT_NE(model, nullptr);
    const int connections = venue.userChannel().connectionCount();
    venue.faults().failNext(QString::fromLatin1(GetParam()));
    venue.dropUserChannel();
    venue.fill(orderId, venue.orders().first().open());
    ASSERT_TRUE(until([&] { return venue.userChannel().connectionCount() > connections; }))
        << engineState();
    ASSERT_TRUE(until([&] { return services().automation().snapshot().tasks.empty(); }))
        << engineState();
    EXPECT_TRUE(until([&] { return shownOrder(*model) == venueOrder(); }))
        << shownOrder(*model).toStdString() << " vs " << venueOrder().toStdString();
    EXPECT_EQ(venue.userChannel().connectionCount(), connections + 1);
    EXPECT_EQ(placeRequests(), 1);
    EXPECT_TRUE(venue.cancels().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(, AutomationRejoinRead,
                         ::testing::Values("trades", "openOrders", "readOrder"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace vexlane
