// The main window: its title, where it opens and how high and wide, Ctrl+F5, the close
// question and what a close saves and ends; the main view and the Markets tab drawn
// offscreen without a warning.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QFile>
#include <QScreen>
#include <QTest>

#include "MainFakes.h"
#include "app/AppDataFolder.h"
#include "app/AppInfo.h"
#include "app/mvvm/RelayCommand.h"
#include "app/services/AccountServiceFakes.h"
#include "app/services/AppServices.h"
#include "app/services/ServiceFakes.h"
#include "app/services/StockSession.h"
#include "app/settings/WindowStateManager.h"
#include "app/views/markets/betdex/BetDexMarketsViewModel.h"
#include "app/views/orders/OrdersViewModel.h"
#include "app/windows/main/MainViewModel.h"
#include "app/windows/main/MainWindow.h"
#include "app/windows/main/MarketsSections.h"
#include "base/async/OneShot.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

TEST(MainWindowLayoutTest, TitleNamesTheVersionAndTheExchange)
{
    struct TitleCase {
        const char* version;
        std::optional<StockType> kind;
        QString title;
    };
    // Without a kind the title falls back to Polymarket. The other rows show that the displayed
    // name can differ from the enum name, as with SX Bet for BetSx.
    const TitleCase cases[] = {
        {"1.6.0", StockType::Betfair, u"Vexlane v.1.6.0 \u2014 Betfair"_s},
        {"1.6.0", std::nullopt, u"Vexlane v.1.6.0 \u2014 Polymarket"_s},
        {"1.0.0", StockType::BetDex, u"Vexlane v.1.0.0 \u2014 BETDEX"_s},
        {"2.1.3", StockType::BetSx, u"Vexlane v.2.1.3 \u2014 SX Bet"_s},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(MainWindow::titleFor(QString::fromLatin1(c.version), c.kind), c.title);
    }
}

TEST(MainWindowLayoutTest, HeightFollowsTheWorkingAreaAndItsFrame)
{
    const WindowPlacement::WorkArea area{0, 0, 1920, 1040, 1.25};
    // The area is divided by its scale: 1040 / 1.25 = 832 units.
    EXPECT_DOUBLE_EQ(MainWindow::workHeight(area), 832);
    // Opened with a 30-unit title bar: the frame now fills the working area.
    EXPECT_DOUBLE_EQ(MainWindow::fittedHeight(area, 862, 832), 802);
    // No frame known yet: the frame height is the client height.
    EXPECT_DOUBLE_EQ(MainWindow::fittedHeight(area, 832, 832), 832);
}

TEST(MainWindowLayoutTest, WidthComesFromTheSavedStateWithinTheScreen)
{
    struct WidthCase {
        const char* name;
        std::optional<WindowSettings> saved;
        double available;
        int width;
    };
    // Makes a state that exists but may lack a width, which is a different case from having no
    // saved state at all.
    const auto saved = [](std::optional<qint32> width) {
        WindowSettings s;
        s.width = width;
        return std::optional(s);
    };
    // A missing, zero or negative width gives 300. Other widths are cut to the screen and then
    // raised to at least 300, in that order of priority: on a screen 250 wide the minimum wins,
    // giving 300.
    const WidthCase cases[] = {
        {"NoState", std::nullopt, 1280, 300},
        {"NoWidth", saved(std::nullopt), 1280, 300},
        {"Zero", saved(0), 1280, 300},
        {"Negative", saved(-40), 1280, 300},
        {"Saved", saved(460), 1280, 460},
        {"NarrowerThanTheLeast", saved(120), 1280, 300},
        {"WiderThanTheScreen", saved(2000), 1280, 1280},
        {"ScreenNarrowerThanTheLeast", saved(2000), 250, 300},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainWindow::widthFor(c.saved, c.available), c.width);
    }
}

TEST(MainWindowLayoutTest, ScreenIndexBeyondTheScreensTakesTheFirst)
{
    // The arguments are the wanted index and the number of screens, so with 2 screens the valid
    // indexes are 0 and 1. Negative indexes fall back to 0 too.
    EXPECT_EQ(MainWindow::screenFor(1, 2), 1);
    EXPECT_EQ(MainWindow::screenFor(2, 2), 0);
    EXPECT_EQ(MainWindow::screenFor(0, 2), 0);
    EXPECT_EQ(MainWindow::screenFor(-1, 2), 0);
    // The result is 0 even when there are no screens, so a 0 does not prove that a screen exists.
    EXPECT_EQ(MainWindow::screenFor(3, 0), 0);
}

TEST(MainWindowLayoutTest, OnlyControlF5OpensTheStatistics)
{
    EXPECT_TRUE(MainWindow::isStatsGesture(Qt::Key_F5, Qt::ControlModifier));
    // The keypad flag is ignored in the comparison. Shift, Alt or Meta added to Control makes it a
    // different gesture.
    EXPECT_TRUE(MainWindow::isStatsGesture(Qt::Key_F5, Qt::ControlModifier | Qt::KeypadModifier));
    EXPECT_FALSE(MainWindow::isStatsGesture(Qt::Key_F5, Qt::NoModifier));
    EXPECT_FALSE(MainWindow::isStatsGesture(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(MainWindow::isStatsGesture(Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(MainWindow::isStatsGesture(Qt::Key_F5, Qt::ControlModifier | Qt::MetaModifier));
    EXPECT_FALSE(MainWindow::isStatsGesture(Qt::Key_F6, Qt::ControlModifier));
}

TEST(MarketsSectionsTest, EachExchangeKindHasItsBrowser)
{
    struct SectionCase {
        std::optional<StockType> kind;
        MarketsSections::Section section;
    };
    // Kinds without a browser, a number outside the kinds listed here and a missing kind all end
    // at NoMarkets, so the Markets tab has an answer for every row.
    const SectionCase cases[] = {
        {StockType::BetDex, MarketsSections::BetDexMarkets},
        {StockType::BetSx, MarketsSections::NoMarkets},
        {StockType::Polymarket, MarketsSections::PolymarketMarkets},
        {StockType::Kraken, MarketsSections::NoMarkets},
        {StockType::Betfair, MarketsSections::BetfairMarkets},
        {static_cast<StockType>(9), MarketsSections::NoMarkets},
        {std::nullopt, MarketsSections::NoMarkets},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.kind ? static_cast<int>(*c.kind) : 0);
        EXPECT_EQ(MarketsSections::sectionFor(c.kind), c.section);
        // sectionOf() takes the kind as a plain number, with 0 standing for no kind. Both lookups
        // are held to the same table so they cannot drift apart.
        EXPECT_EQ(MarketsSections::sectionOf(c.kind ? static_cast<int>(*c.kind) : 0), c.section);
    }
}

// A main window over stand-in services, with the close question and the program's end
// recorded; the question answers when the test says so.
class MainWindowTest : public test::AppDataFolder {
protected:
    void SetUp() override
    {
        test::AppDataFolder::SetUp();
        AppServices::Factories f;
        // The services own what a factory returns. The fixture keeps a bare pointer for reading
        // and filling, valid only as long as m_services lives.
        f.settings = [this](AppServices&) {
            auto made = std::make_unique<test::MemorySettings>();
            settings = made.get();
            return made;
        };
        f.telemetry = [this](AppServices&) {
            return std::make_unique<test::JournalTelemetry>(m_serviceJournal);
        };
        f.automation = [this](AppServices&) {
            return std::make_unique<test::JournalAutomation>(m_serviceJournal);
        };
        f.secretStore = [](AppServices&) { return std::make_unique<fakes::FakeSecretStore>(); };
        f.stocks = [](StockType kind) {
            return std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
        };
        f.linkService = [](AppServices&) { return std::make_unique<test::ScriptedLink>(); };
        f.sounds = [](AppServices&) { return std::make_unique<test::CountingSounds>(); };
        f.balance = [this](AppServices&) {
            auto made = std::make_unique<test::TextBalance>();
            balance = made.get();
            return made;
        };
        f.portfolio = [](AppServices&) { return std::make_unique<test::ListPortfolio>(); };
        m_services = std::make_unique<AppServices>(std::move(f));
        // install() gets a bare pointer, so ownership stays with m_services and TearDown must
        // withdraw it before the object is destroyed.
        AppServices::install(m_services.get());
        m_services->settings(); // made on first use: made now, so the test can fill them
        m_services->balance();
    }
    // The order is deliberate: the window goes first, then objects waiting on deleteLater() are
    // destroyed while the services they may use still exist. After that the services are withdrawn
    // and destroyed, and the base fixture, set up first, is taken down last.
    void TearDown() override
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppServices::install(nullptr);
        m_services.reset();
        test::AppDataFolder::TearDown();
    }

    // Builds the window without showing it, so a test can check its geometry before and after
    // show(). The new window is made before the assignment destroys an old one, so a test that
    // opens several in turn should reset m_window in between.
    MainWindow& open(qint32 screenIndex = 0)
    {
        MainWindow::Hooks hooks;
        hooks.ask = [this](AppWindow&, QString title, QString body) -> QCoro::Task<bool> {
            // Logged before the wait, so a journal entry tells the test that the question is now
            // open.
            journal.append(u"ask "_s + title + u" / "_s + body);
            // The answer object is looked up when the question is asked. A test may therefore
            // replace it before closing, but not while a question is waiting on it.
            QCoro::Task<bool> answering = answer->wait();
            const bool yes = co_await std::move(answering);
            co_return yes;
        };
        hooks.exit = [this] { journal.append(u"exit"_s); };
        hooks.openApiStats = [this] { journal.append(u"stats"_s); };
        MainViewModel::Actions actions;
        m_window = std::make_unique<MainWindow>(
            m_engine.engine(), m_services->create<MainViewModel>(std::move(actions)),
            StockType::Betfair, screenIndex, std::move(hooks));
        return *m_window;
    }

    /// The width saved under the window's name; none when nothing was saved.
    static std::optional<qint32> savedWidth()
    {
        // Reads the state back through the same manager the window uses. No stored state and a
        // state without a width both come out as nullopt.
        const std::optional<WindowSettings> state = WindowStateManager::restore(u"MainWindow"_s);
        return state ? state->width : std::nullopt;
    }

    static void saveWidth(qint32 width)
    {
        WindowSettings state;
        state.width = width;
        WindowStateManager::save(Qt::WindowNoState, u"MainWindow"_s, state);
    }

    // Declared before m_window so that the engine is destroyed after the window made from it.
    test::QmlHarness m_engine; // its engine makes the window
    QStringList m_serviceJournal;
    std::unique_ptr<AppServices> m_services;
    // Null until SetUp calls the service getters, which run the factories.
    test::MemorySettings* settings = nullptr;
    test::TextBalance* balance = nullptr;
    std::unique_ptr<MainWindow> m_window;
    // Each question needs its own one-shot answer, so CloseFlow puts in a new one for every case.
    std::unique_ptr<OneShot<bool>> answer = std::make_unique<OneShot<bool>>();
    QStringList journal;
};

TEST_F(MainWindowTest, OpensFullHeightAtTheTopOfTheScreenWithItsSavedWidth)
{
    // Must come before open(): the saved width is already applied when the window is built.
    saveWidth(420);
    MainWindow& window = open(7); // no such screen: the first
    QQuickWindow* shown = window.window();
    const QScreen* first = QGuiApplication::screens().first();
    EXPECT_EQ(shown->screen(), first);
    EXPECT_EQ(shown->title(), u"Vexlane v."_s + AppInfo::version() + u" \u2014 Betfair"_s);
    EXPECT_EQ(shown->width(), 420);
    // Before it is shown, the client area alone takes the full working height. Once exposed, the
    // frame including any title bar must match that height, so the client area gives way.
    EXPECT_EQ(shown->height(), first->availableGeometry().height());
    EXPECT_EQ(shown->minimumWidth(), 300);
    EXPECT_FALSE(shown->flags().testFlag(Qt::WindowMaximizeButtonHint));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    EXPECT_EQ(shown->framePosition(), first->availableGeometry().topLeft());
    EXPECT_EQ(shown->frameGeometry().height(), first->availableGeometry().height());
    EXPECT_TRUE(m_engine.warnings().isEmpty()) << m_engine.warningText().toStdString();
}

TEST_F(MainWindowTest, ControlF5OpensTheStatisticsEvenFromATextBox)
{
    MainWindow& window = open();
    window.show();
    QQuickWindow* shown = window.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    // A text box inside the window has the focus.
    auto* box = qobject_cast<QQuickItem*>(
        m_engine.loadText("import QtQuick\nimport Vexlane.Themes\nTextBox { width: 100 }"));
    ASSERT_NE(box, nullptr);
    // The box is loaded on its own, so it has to join this window's item tree before it can take
    // the window's focus.
    box->setParentItem(shown->contentItem());
    box->forceActiveFocus();
    // Without this check the key test could pass with the focus elsewhere and prove nothing about
    // text boxes.
    ASSERT_EQ(shown->activeFocusItem(), box);

    QTest::keyClick(shown, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(journal, QStringList{u"stats"_s});
    QTest::keyClick(shown, Qt::Key_F5);
    QTest::keyClick(shown, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(shown, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
    // A second valid press after three that must be ignored. The journal ending at exactly two
    // entries shows that the three added nothing and that the shortcut still works.
    QTest::keyClick(shown, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(journal, (QStringList{u"stats"_s, u"stats"_s}));
    // Takes the box out of the window's item tree before TearDown destroys the window.
    box->setParentItem(nullptr);
}

TEST_F(MainWindowTest, CloseFlow)
{
    struct CloseCase {
        const char* name;
        bool minimised;
        bool yes;
        bool skip; // back to the connection window
        QStringList journal;
        std::optional<qint32> saved;
        bool closed;
    };
    const QString question = u"ask Close Vexlane / Are you sure you want to close?"_s;
    // A refused close saves nothing and leaves the window open. A minimised window closes without
    // storing a width. Going back to the connection window stores the width but neither asks nor
    // ends the program.
    const CloseCase cases[] = {
        {"Yes", false, true, false, {question, u"exit"_s}, 520, true},
        {"No", false, false, false, {question}, std::nullopt, false},
        {"MinimisedYes", true, true, false, {question, u"exit"_s}, std::nullopt, true},
        {"BackToConnection", false, false, true, {}, 520, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case stored; otherwise the 520 from "Yes" would still be read in
        // "No", which expects no width.
        QFile::remove(WindowStateManager::folder() + u"/MainWindow.json"_s);
        journal.clear();
        answer = std::make_unique<OneShot<bool>>();
        MainWindow& window = open();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
        // 520 differs from the default 300, so finding it in the stored state shows that the
        // current width was saved.
        window.window()->resize(520, window.window()->height());
        if (c.minimised)
            window.setState(Qt::WindowMinimized);
        if (c.skip) {
            window.closeWithoutAsking();
        } else {
            window.close();
            // Waits until the question has been asked before the window is examined and the answer
            // given.
            ASSERT_TRUE(test::spinUntil([&] { return !journal.isEmpty(); }));
            EXPECT_FALSE(window.isClosed()); // cancelled while the question is open
            answer->trySetResult(c.yes);
            // When a close is expected, up to 5 seconds are allowed. When it is not, 50 ms gives a
            // wrong close the chance to show itself. The result is not used here because
            // isClosed() is checked next for both.
            test::spinUntil([&] { return window.isClosed(); }, c.closed ? 5000 : 50);
        }
        EXPECT_EQ(window.isClosed(), c.closed);
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(savedWidth(), c.saved);
        // True only after a yes to the question. Closing without asking also closes the window but
        // does not count as a confirmed exit.
        EXPECT_EQ(window.exitConfirmed(), c.yes && !c.skip);
        // The view model saved the settings when the window closed.
        EXPECT_EQ(settings->saves, c.closed ? 1 : 0);
        // The window goes before the counter is cleared, so a save made during its destruction
        // could not leak into the next case.
        m_window.reset();
        settings->saves = 0;
    }
}

TEST_F(MainWindowTest, TheViewShowsTheBalanceTabsAndBadges)
{
    // Set before open(), since the view model takes its texts when it is built and announce() is
    // not called here.
    balance->available = u"120.50"_s;
    balance->total = u"187.25"_s;
    StockSession& session = m_services->session();
    // Login comes before activation, and both before the window, so the Markets tab finds a
    // Betfair session when it loads.
    ASSERT_TRUE(test::await(session.loginAsync(StockType::Betfair, u"a"_s, u"b"_s, u"c"_s)));
    ASSERT_TRUE(test::await(session.activateAsync(StockType::Betfair)));
    MainWindow& window = open();
    window.show();
    QQuickWindow* shown = window.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    // Finds an item anywhere in the window by its objectName. It uses EXPECT because the ASSERT
    // macros return without a value, which a lambda returning a pointer does not allow.
    const auto find = [shown](const char* name) {
        auto* item = shown->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    };
    EXPECT_EQ(find("AvailableText")->property("text").toString(), u"120.50"_s);
    EXPECT_EQ(find("TotalText")->property("text").toString(), u"187.25"_s);
    // A Betfair session: the Markets tab is the Betfair browser's, not the note.
    EXPECT_EQ(shown->findChild<QQuickItem*>(u"NoMarketsView"_s), nullptr);
    EXPECT_NE(shown->findChild<QQuickItem*>(u"BetfairMarketsView"_s), nullptr);

    MainViewModel* vm = window.mainViewModel();
    QQuickItem* values = find("BalanceValues");
    // Hiding the balance is visible in the item's layer, which is off while the values are shown
    // and on once they are hidden.
    EXPECT_FALSE(values->property("layer").value<QObject*>()->property("enabled").toBool());
    vm->toggleBalanceCommand()->execute();
    EXPECT_TRUE(values->property("layer").value<QObject*>()->property("enabled").toBool());
    EXPECT_EQ(find("BalanceToggle")->property("iconKind").toString(), u"EyeOff"_s);

    vm->setSectionIndex(1);
    EXPECT_EQ(find("SectionTabs")->property("currentIndex").toInt(), 1);
    // The Portfolio tab holds the Orders page with its model from the services.
    QObject* orders = find("OrdersView")->property("viewModel").value<QObject*>();
    // The cast gives null for a missing model and for one of another type, so this one check
    // covers both.
    EXPECT_NE(qobject_cast<OrdersViewModel*>(orders), nullptr);
    // Compared with the dot's own fill rather than a fixed colour, so the test does not depend on
    // the palette.
    EXPECT_EQ(find("PortfolioIcon")->property("color").value<QColor>(),
              find("OpenOrdersDot")->property("ownFill").value<QColor>()); // the "on" colour
    EXPECT_FALSE(find("OpenOrdersDot")->isVisible());
    EXPECT_FALSE(find("PositionsDot")->isVisible());
    // No community addresses in tests: both buttons are hidden.
    EXPECT_FALSE(find("TelegramButton")->isVisible());
    EXPECT_FALSE(find("DiscordButton")->isVisible());
    // Checked last so that it covers loading, the toggle and the change of tab together.
    EXPECT_TRUE(m_engine.warnings().isEmpty()) << m_engine.warningText().toStdString();
}

TEST_F(MainWindowTest, TheMarketsTabShowsTheNoteForVenuesWithoutABrowser)
{
    // These numbers reach the view as a plain integer, and 0 means no kind, as in sectionOf().
    for (int kind : {0, 2, 4}) {
        SCOPED_TRACE(kind);
        // A new harness for each kind keeps the warnings of one page out of the next one's check.
        test::QmlHarness qml;
        QObject* root = qml.load(QUrl(u"qrc:/Vexlane/App/qml/windows/main/MarketsView.qml"_s),
                                 {{u"stockKind"_s, kind}});
        ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
        // The image is dropped: drawing the page is what matters, so that warnings raised while
        // rendering are caught below.
        qml.grab(QSize(300, 200));
        EXPECT_NE(root->findChild<QObject*>(u"NoMarketsView"_s), nullptr);
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
}

// A BetDex session: the Markets tab loads the BetDex browser with a model from the services.
TEST_F(MainWindowTest, TheMarketsTabOfABetDexSessionIsTheBetDexBrowser)
{
    // The session must be active before the page loads. The kind is also passed to the view
    // separately, and the two have to agree.
    StockSession& session = m_services->session();
    ASSERT_TRUE(test::await(session.loginAsync(StockType::BetDex, u"a"_s, u"b"_s, u"c"_s)));
    ASSERT_TRUE(test::await(session.activateAsync(StockType::BetDex)));
    test::QmlHarness qml;
    QObject* root = qml.load(QUrl(u"qrc:/Vexlane/App/qml/windows/main/MarketsView.qml"_s),
                             {{u"stockKind"_s, int(StockType::BetDex)}});
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    qml.grab(QSize(420, 600));
    auto* page = root->findChild<QQuickItem*>(u"BetDexMarketsView"_s);
    // Stops here if the page is absent, because the next check reads a property from it.
    ASSERT_NE(page, nullptr);
    EXPECT_NE(qobject_cast<BetDexMarketsViewModel*>(page->property("viewModel").value<QObject*>()),
              nullptr);
    // The browser has to replace the note, not appear beside it.
    EXPECT_EQ(root->findChild<QObject*>(u"NoMarketsView"_s), nullptr);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
