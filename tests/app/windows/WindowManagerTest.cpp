// The window manager with stand-in windows: one ladder window per event, one grid window per
// market, single statistics and workspace windows, dialogs modal to the right owner, and the
// way back to the connection window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTest>

#include "AccountServiceFakes.h"
#include "app/services/AppServices.h"
#include "app/services/ServiceFakes.h"
#include "app/windows/LadderWindowBase.h"
#include "app/windows/WindowManager.h"
#include "base/Error.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Drives a WindowManager through plain windows and journalling services, and checks what it opens,
// reuses, closes and starts. Its factories note each build in `made`, while service calls and the
// events of watched windows go to one shared `journal`, so a single list comparison proves the
// order across them. Tests clear the journal just before the step under test. A closed window
// leaves the manager's lookups at once but is deleted later, through a posted event that has to be
// delivered by hand.
StockMarketPtr managedMarket(const QString& id, const QString& eventId = QString())
{
    auto made = std::make_shared<StockMarket>();
    made->id = id;
    made->eventId = eventId;
    return made;
}

// A ladder window that records the markets it is switched to.
class LadderStub : public LadderWindowBase {
public:
    // The window shows its first market from construction, so `switchedTo` holds only later
    // switches and stays empty for a window that was opened once.
    explicit LadderStub(StockMarketPtr shown)
        : LadderWindowBase(std::make_unique<QQuickWindow>()), m_shown(std::move(shown))
    {
    }
    void openMarket(StockMarketPtr market, std::shared_ptr<const StockLadder>) override
    {
        // The id has to be read before the move on the next line, which leaves `market` null.
        switchedTo.append(market->id);
        m_shown = std::move(market);
    }
    // The ladder half of the pick is null; the tests compare just the market's id.
    std::optional<LadderPick> pick() const override { return LadderPick{m_shown, nullptr}; }

    QStringList switchedTo;

private:
    StockMarketPtr m_shown;
};

std::unique_ptr<AppWindow> bareManagedWindow()
{
    return std::make_unique<AppWindow>(std::make_unique<QQuickWindow>());
}

// Deletes the windows the manager let go of.
void settleWindows()
{
    // The null receiver means every object with a pending deletion. The call names the event type
    // because a plain test body runs no event loop that would deliver deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class WindowManagerTest : public ::testing::Test {
protected:
    // Runs after all members exist, so the lambdas may capture `this` and write to the journals.
    // The container is built here rather than in an initialiser because its factories must be
    // filled in first.
    WindowManagerTest()
    {
        AppServices::Factories factories;
        // Automation gets a journal of its own, so its entries don't disturb the exact lists that
        // tests compare with `journal`.
        factories.automation = [this](AppServices&) {
            return std::make_unique<test::JournalAutomation>(m_automationJournal);
        };
        // No audio device is opened in tests: the container's sounds are journalled too.
        factories.sounds = [this](AppServices&) {
            return std::make_unique<test::JournalSounds>(journal);
        };
        // Nor the system keychain: the session's set-up steps reach the secret store, whose
        // probe of a real keychain would still be on its way when the test ends, its
        // coroutines then resumed by nothing once the event loop no longer runs.
        factories.secretStore = [](AppServices&) {
            return std::make_unique<fakes::FakeSecretStore>();
        };
        m_container = std::make_unique<AppServices>(std::move(factories));
        QObject::connect(&m_container->session(), &StockSession::closed, &m_container->session(),
                         [this] { journal.append(u"session closed"_s); });
        WindowManager::Factories& f = m_windows.factories();
        // The id is noted before `shown` is moved into the window. A test can thus tell from
        // `made` whether the manager built a window or reused one.
        f.ladder = [this](StockMarketPtr shown, std::shared_ptr<const StockLadder>) {
            made.append(u"ladder "_s + shown->id);
            return std::make_unique<LadderStub>(std::move(shown));
        };
        f.grid = [this](StockMarketPtr shown) {
            made.append(u"grid "_s + shown->id);
            return bareManagedWindow();
        };
        f.apiStats = [this] {
            made.append(u"stats"_s);
            return bareManagedWindow();
        };
        // Keeps the pick function the manager hands to the workspace window, so that a test can
        // call it as that window would.
        f.docks = [this](WindowManager::LadderPickFn pick) {
            made.append(u"docks"_s);
            m_docksPick = std::move(pick);
            return bareManagedWindow();
        };
    }
    // Delivers the pending deletions while the fixture's members are still alive, since this body
    // runs before any of them is destroyed.
    ~WindowManagerTest() override { settleWindows(); }

    // Looks a ladder up by event id, or by market id when the market has no event; an unknown key
    // gives null. The cast holds because the fixture's ladder factory builds nothing but
    // LadderStub.
    LadderStub* ladder(const QString& key)
    {
        return static_cast<LadderStub*>(
            m_windows.marketWindow(WindowManager::MarketKind::Ladder, key));
    }

    // Each service is a getter, resolved when the manager calls it. That matters for the session:
    // `m_windows` is initialised while `m_container` is still null, and the constructor body fills
    // the container in afterwards.
    WindowManager::Services services()
    {
        WindowManager::Services s;
        s.sounds = [this]() -> ISoundService& { return m_sounds; };
        s.balance = [this]() -> IBalanceService& { return m_balance; };
        s.portfolio = [this]() -> IPortfolioService& { return m_portfolio; };
        s.ownState = [this]() -> IOwnStateService& { return m_ownState; };
        s.catalog = [this]() -> IMarketCatalog& { return m_catalog; };
        s.session = [this]() -> StockSession& { return m_container->session(); };
        return s;
    }

    /// Journals "<name> closed" when `window` closes and "<name> shown" when it is shown.
    void watch(AppWindow* window, const QString& name)
    {
        // The window is also the context object, so the connection ends with it.
        QObject::connect(window, &AppWindow::closed, window,
                         [this, name] { journal.append(name + u" closed"_s); });
        // Hiding is not journalled. A test that cares whether a window was hidden has to ask
        // `isVisible()` itself.
        QObject::connect(window->window(), &QWindow::visibleChanged, window, [this, name](bool on) {
            if (on)
                journal.append(name + u" shown"_s);
        });
    }

    QStringList journal;
    QStringList m_automationJournal;
    std::unique_ptr<AppServices> m_container;
    test::JournalSounds m_sounds{journal};
    test::JournalBalance m_balance{journal};
    test::JournalPortfolio m_portfolio{journal};
    test::JournalOwnState m_ownState{journal};
    test::JournalCatalog m_catalog{journal};
    // Comes after the services it refers to, and is therefore destroyed before them.
    WindowManager m_windows{services()};
    WindowManager::LadderPickFn m_docksPick;
    QStringList made;
};

TEST_F(WindowManagerTest, SecondMarketOfAnOpenEventSwitchesItsLadderWindow)
{
    m_windows.openLadderWindow(managedMarket(u"1.1"_s, u"E7"_s), nullptr);
    LadderStub* window = ladder(u"E7"_s);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Minimised on purpose: the second opening must restore the window as well as switch its
    // market.
    window->setState(Qt::WindowMinimized);

    m_windows.openLadderWindow(managedMarket(u"1.2"_s, u"E7"_s), nullptr);
    EXPECT_EQ(made, QStringList{u"ladder 1.1"_s}) << "no second window";
    EXPECT_EQ(m_windows.marketWindowCount(), 1);
    EXPECT_EQ(window->switchedTo, QStringList{u"1.2"_s});
    EXPECT_FALSE(window->isMinimised()) << "brought back to the front";
    EXPECT_TRUE(window->isVisible());
}

// Both markets have an empty event id. Were that used as the key, the second would take over the
// first one's window; keyed by market id, 0xabc and 0xdef get a window each.
TEST_F(WindowManagerTest, MarketWithoutEventIsKeyedByItsId)
{
    m_windows.openLadderWindow(managedMarket(u"0xabc"_s), nullptr);
    EXPECT_NE(ladder(u"0xabc"_s), nullptr);
    m_windows.openLadderWindow(managedMarket(u"0xdef"_s), nullptr);
    EXPECT_EQ(m_windows.marketWindowCount(), 2);
    EXPECT_EQ(made, (QStringList{u"ladder 0xabc"_s, u"ladder 0xdef"_s}));
}

TEST_F(WindowManagerTest, GridAndLadderOfOneMarketCoexistAndCloseApart)
{
    const StockMarketPtr shown = managedMarket(u"1.1"_s, u"E7"_s);
    m_windows.openLadderWindow(shown, nullptr);
    m_windows.openGridWindow(shown);
    // The repeated call must find the open grid, so `made` gains one grid entry and not two.
    m_windows.openGridWindow(shown);
    EXPECT_EQ(made, (QStringList{u"ladder 1.1"_s, u"grid 1.1"_s}));
    // The same market is found under different keys: the grid by market id 1.1, the ladder by
    // event id E7.
    AppWindow* grid = m_windows.marketWindow(WindowManager::MarketKind::Grid, u"1.1"_s);
    ASSERT_NE(grid, nullptr);

    grid->close();
    // Checked before the deferred deletion is delivered: the entry goes when the window closes,
    // not when the object is destroyed.
    EXPECT_EQ(m_windows.marketWindow(WindowManager::MarketKind::Grid, u"1.1"_s), nullptr);
    EXPECT_NE(ladder(u"E7"_s), nullptr) << "only its own entry goes";
    settleWindows();

    m_windows.openGridWindow(shown);
    EXPECT_EQ(made.last(), u"grid 1.1"_s) << "a closed window opens anew";
    EXPECT_EQ(m_windows.marketWindowCount(), 2);
}

TEST_F(WindowManagerTest, LadderPickFollowsTheActiveLadderWindow)
{
    EXPECT_FALSE(m_windows.ladderPick().has_value()) << "no ladder window";

    m_windows.openLadderWindow(managedMarket(u"1.1"_s, u"E1"_s), nullptr);
    m_windows.openLadderWindow(managedMarket(u"2.1"_s, u"E2"_s), nullptr);
    ASSERT_TRUE(m_windows.ladderPick().has_value());
    EXPECT_EQ(m_windows.ladderPick()->market->id, u"2.1"_s) << "the newest is the last active";

    LadderStub* first = ladder(u"E1"_s);
    first->window()->requestActivate();
    // Activation is asynchronous, so the pick is only meaningful once the window system has
    // reported the window active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(first->window()));
    EXPECT_EQ(m_windows.ladderPick()->market->id, u"1.1"_s);

    // Closing the active ladder leaves E2 as the one still open, and the pick must move from 1.1
    // to 2.1 without any new activation.
    first->close();
    ASSERT_TRUE(m_windows.ladderPick().has_value()) << "falls back to an open ladder";
    EXPECT_EQ(m_windows.ladderPick()->market->id, u"2.1"_s);
    ladder(u"E2"_s)->close();
    EXPECT_FALSE(m_windows.ladderPick().has_value());
}

// Covers two ways of having no window: a factory that is not set, and one that returns null.
// Market windows throw in both cases and leave no entry behind, while the statistics, workspace
// and main windows simply stay absent.
TEST_F(WindowManagerTest, KindWithoutFactoryOpensNothing)
{
    // The service getters are empty too, so starting the main window and going back must both cope
    // without any service.
    WindowManager bare{WindowManager::Services()};
    // A market window that cannot be made is an error the opener reports.
    EXPECT_THROW(bare.openLadderWindow(managedMarket(u"1.1"_s, u"E1"_s), nullptr),
                 InvalidOperationException);
    EXPECT_THROW(bare.openGridWindow(managedMarket(u"1.1"_s)), InvalidOperationException);
    bare.factories().ladder = [](StockMarketPtr, std::shared_ptr<const StockLadder>) {
        return std::unique_ptr<LadderWindowBase>();
    };
    bare.factories().grid = [](StockMarketPtr) { return std::unique_ptr<AppWindow>(); };
    EXPECT_THROW(bare.openLadderWindow(managedMarket(u"1.1"_s, u"E1"_s), nullptr),
                 InvalidOperationException);
    EXPECT_THROW(bare.openGridWindow(managedMarket(u"1.1"_s)), InvalidOperationException);
    bare.openApiStatsWindow();
    bare.openDocksWindow();
    bare.startMainWindow();
    EXPECT_EQ(bare.marketWindowCount(), 0);
    EXPECT_EQ(bare.apiStatsWindow(), nullptr);
    EXPECT_EQ(bare.docksWindow(), nullptr);
    EXPECT_EQ(bare.mainWindow(), nullptr);
    test::await(bare.openSettingsAsync()); // ends at once
    bare.backToConnection();               // nothing to stop, close or show
}

TEST_F(WindowManagerTest, LoginStartsTheAccountServicesThenShowsTheMainWindow)
{
    m_windows.setConnectionWindow(bareManagedWindow());
    watch(m_windows.connectionWindow(), u"connection"_s);
    m_windows.connectionWindow()->show();
    // The local `made` in this lambda hides the fixture's list of the same name, so main windows
    // leave no entry there.
    m_windows.factories().main = [this](qint32 screen) {
        journal.append(u"main made on screen "_s + QString::number(screen));
        std::unique_ptr<AppWindow> made = bareManagedWindow();
        watch(made.get(), u"main"_s);
        return made;
    };
    // Drops the "connection shown" entry written by `show()` above.
    journal.clear();
    m_windows.startMainWindow();
    // The services are started before the main window is even built, and it is shown last. Screen
    // 0 is what the factory receives when the caller names none.
    EXPECT_EQ(journal, (QStringList{u"sounds attach"_s, u"balance start"_s, u"portfolio start"_s,
                                    u"main made on screen 0"_s, u"main shown"_s}));
    EXPECT_FALSE(m_windows.connectionWindow()->isVisible());
}

TEST_F(WindowManagerTest, BackToConnectionUndoesTheLoginInOrder)
{
    m_windows.setConnectionWindow(bareManagedWindow());
    watch(m_windows.connectionWindow(), u"connection"_s);
    m_windows.factories().main = [this](qint32) {
        std::unique_ptr<AppWindow> made = bareManagedWindow();
        // A question that would answer false. The expected journal has no "asked" entry, which
        // shows that going back closes the main window without putting the question.
        made->setCloseQuestion([this]() -> QCoro::Task<bool> {
            journal.append(u"asked"_s);
            co_return false;
        });
        watch(made.get(), u"main"_s);
        return made;
    };
    m_windows.startMainWindow();
    m_windows.openLadderWindow(managedMarket(u"1.1"_s, u"E1"_s), nullptr);
    m_windows.openGridWindow(managedMarket(u"1.1"_s, u"E1"_s));
    m_windows.openApiStatsWindow();
    m_windows.openDocksWindow();
    // The watches are attached after the windows were opened, so the journal will hold their
    // closing but not their first showing.
    watch(ladder(u"E1"_s), u"ladder"_s);
    watch(m_windows.marketWindow(WindowManager::MarketKind::Grid, u"1.1"_s), u"grid"_s);
    watch(m_windows.docksWindow(), u"docks"_s);
    watch(m_windows.apiStatsWindow(), u"stats"_s);
    AppWindow* stats = m_windows.apiStatsWindow();
    journal.clear();

    m_windows.backToConnection();
    // The condition is never true, so this just runs the event loop for the given time, letting
    // queued work finish and any unexpected late entry reach the journal.
    test::spinUntil([] { return false; }, 20);
    // The services stop and clear before the market windows close, and the session closes after
    // those. The connection window is shown before the main window closes.
    EXPECT_EQ(journal, (QStringList{u"sounds detach"_s, u"balance stop"_s, u"portfolio stop"_s,
                                    u"own state clear"_s, u"catalogue clear"_s, u"ladder closed"_s,
                                    u"grid closed"_s, u"docks closed"_s, u"session closed"_s,
                                    u"connection shown"_s, u"main closed"_s}));
    EXPECT_EQ(m_windows.marketWindowCount(), 0);
    EXPECT_EQ(m_windows.docksWindow(), nullptr);
    EXPECT_EQ(m_windows.apiStatsWindow(), stats) << "the statistics window stays open";
    EXPECT_TRUE(stats->isVisible());
    EXPECT_TRUE(m_automationJournal.contains(u"stop"_s)) << "the session asked the engine to stop";
}

TEST_F(WindowManagerTest, StatisticsAndWorkspaceWindowsAreSingle)
{
    m_windows.openApiStatsWindow();
    AppWindow* stats = m_windows.apiStatsWindow();
    ASSERT_NE(stats, nullptr);
    stats->setState(Qt::WindowMinimized);
    m_windows.openApiStatsWindow();
    EXPECT_EQ(m_windows.apiStatsWindow(), stats);
    EXPECT_FALSE(stats->isMinimised());

    m_windows.openDocksWindow();
    m_windows.openDocksWindow();
    EXPECT_EQ(made, (QStringList{u"stats"_s, u"docks"_s}));
    // The ladder is opened after the workspace received this function, so the pick must be worked
    // out at each call and not captured when the workspace was made.
    ASSERT_TRUE(m_docksPick);
    m_windows.openLadderWindow(managedMarket(u"1.1"_s, u"E1"_s), nullptr);
    ASSERT_TRUE(m_docksPick().has_value()) << "the workspace asks the manager";
    EXPECT_EQ(m_docksPick()->market->id, u"1.1"_s);

    stats->close();
    EXPECT_EQ(m_windows.apiStatsWindow(), nullptr);
    settleWindows();
    m_windows.openApiStatsWindow();
    // The last entry before this opening was "ladder 1.1", so finding "stats" here proves the
    // factory ran a second time.
    EXPECT_EQ(made.last(), u"stats"_s);
}

TEST_F(WindowManagerTest, DialogsAreModalToTheVisibleMainWindowElseTheConnectionWindow)
{
    m_windows.setConnectionWindow(bareManagedWindow());
    AppWindow* connection = m_windows.connectionWindow();
    connection->show();
    EXPECT_EQ(m_windows.dialogOwner(), connection);

    m_windows.factories().main = [](qint32) { return bareManagedWindow(); };
    m_windows.startMainWindow();
    AppWindow* mainWindow = m_windows.mainWindow();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_FALSE(connection->isVisible()) << "hidden while the main window shows";
    EXPECT_EQ(m_windows.dialogOwner(), mainWindow);

    AppWindow* dialog = nullptr;
    // Keeps a raw pointer to the dialog, because ownership passes to the manager on return.
    m_windows.factories().settings = [&] {
        std::unique_ptr<AppWindow> made = bareManagedWindow();
        dialog = made.get();
        return made;
    };
    bool done = false;
    // The pointers are passed as parameters, which are copied into the coroutine's frame. Captures
    // would live in the temporary lambda, which is gone once this statement ends, while the
    // coroutine is still suspended on the dialog.
    QCoro::Task<void> settings = [](WindowManager* windows, bool* finished) -> QCoro::Task<void> {
        QCoro::Task<void> open = windows->openSettingsAsync();
        co_await std::move(open);
        *finished = true;
    }(&m_windows, &done);
    // No event loop has run yet: the coroutine runs at once up to its first suspension, and by
    // then the dialog exists.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->window()->transientParent(), mainWindow->window());
    EXPECT_EQ(dialog->window()->modality(), Qt::WindowModal);
    test::spinUntil([] { return false; }, 20);
    EXPECT_FALSE(done) << "the task lasts as long as the dialog";
    dialog->close();
    EXPECT_TRUE(test::spinUntil([&] { return done; }));

    // The main window still exists here but is hidden, so visibility and not mere existence
    // decides the owner.
    mainWindow->hide();
    EXPECT_EQ(m_windows.dialogOwner(), connection);
}

TEST_F(WindowManagerTest, ContainerServicesCloseItsSession)
{
    WindowManager windows{WindowManager::servicesOf(*m_container)};
    journal.clear();
    windows.backToConnection();
    EXPECT_EQ(journal, (QStringList{u"sounds detach"_s, u"session closed"_s}));
}

TEST(WindowManagerTheme, DarkOnlyForTheDarkSetting)
{
    // The registry is one instance for the whole process, so the variant set here outlasts the
    // test; the last line leaves it at Dark.
    ThemeRegistry& theme = ThemeRegistry::instance();
    WindowManager::setTheme(AppTheme::Light);
    EXPECT_EQ(theme.variant(), ThemeVariant::Light);
    WindowManager::setTheme(AppTheme::Dark);
    EXPECT_EQ(theme.variant(), ThemeVariant::Dark);
    WindowManager::setTheme(static_cast<AppTheme>(7)); // a value from a newer settings file
    EXPECT_EQ(theme.variant(), ThemeVariant::Light);
    theme.setVariant(ThemeVariant::Dark);
}

} // namespace
} // namespace vexlane
