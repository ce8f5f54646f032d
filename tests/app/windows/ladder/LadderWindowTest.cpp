// The ladder window offscreen over a FakeStock session: its size from the remembered column
// width and the screen, what it picks, its tabs through the window manager, what closing
// saves and closes; and what its views show and write back. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QQuickItem>
#include <QSet>
#include <QQuickWindow>
#include <QTest>

#include "app/AppDataFolder.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/localization/Loc.h"
#include "app/services/AccountServiceFakes.h"
#include "app/services/AppServices.h"
#include "app/services/IAutomationService.h"
#include "app/services/StockSession.h"
#include "app/windows/WindowManager.h"
#include "app/windows/ladder/EventLadderViewModel.h"
#include "app/windows/ladder/LadderGlide.h"
#include "app/windows/ladder/LadderViewModel.h"
#include "app/windows/ladder/LadderWindow.h"
#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"
#include "themes/trading/TradingStyle.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::await;

/// Every object named `name` under `root`: the item tree, each object's own children (tool
/// tips, menus), a menu's entries and each entry's sub-menu. Items made by repeaters and
/// instantiators have no object parent, so a plain findChildren misses them.
QList<QObject*> ladderObjectsNamed(QObject* root, const QString& name)
{
    QList<QObject*> found;
    // An object can be reached by more than one route, such as children() and childItems(), so
    // this set keeps it from being listed twice and ends any cycle between owners and popups.
    QSet<QObject*> seen;
    QList<QObject*> queue{root};
    while (!queue.isEmpty()) {
        // Taken from the front and appended at the back, the walk is breadth first: matches nearer
        // the root come first, which is what callers using value(0) get.
        QObject* o = queue.takeFirst();
        // Nulls are dropped here, so the steps below can queue an empty sub-menu or a failed
        // itemAt without checking it.
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        if (o->objectName() == name)
            found.append(o);
        queue.append(o->children());
        if (auto* item = qobject_cast<QQuickItem*>(o)) {
            for (QQuickItem* child : item->childItems())
                queue.append(child);
        }
        // The menu classes are matched by name and read through properties and invokeMethod, so no
        // Qt private header is needed.
        if (o->inherits("QQuickMenu")) {
            const int count = o->property("count").toInt();
            for (int i = 0; i < count; ++i) {
                QQuickItem* entry = nullptr;
                QMetaObject::invokeMethod(o, "itemAt", Q_RETURN_ARG(QQuickItem*, entry),
                                          Q_ARG(int, i));
                queue.append(entry);
            }
        }
        if (o->inherits("QQuickMenuItem"))
            queue.append(o->property("subMenu").value<QObject*>());
        // An object without such a property gives an invalid QVariant, which the check below
        // skips.
        for (const char* popup : {"menu", "popup"}) {
            const QVariant v = o->property(popup);
            if (v.isValid() && v.canConvert<QObject*>())
                queue.append(v.value<QObject*>());
        }
    }
    return found;
}

using test::kNaN;

/// A market of `runners` runners ("r0", "r1", ...) of event "e1", open and in play.
StockMarketPtr ladderMarketOf(const QString& id, int runners, const QString& eventId = u"e1"_s)
{
    auto market = std::make_shared<StockMarket>();
    market->id = id;
    market->name = u"Market "_s + id;
    market->eventId = eventId;
    market->eventName = u"Alpha v Beta"_s;
    market->state = StockMarketState::Open;
    market->inPlay = true;
    QList<StockRunnerPtr> list;
    for (int i = 0; i < runners; ++i)
        list.append(std::make_shared<StockRunner>(u"r"_s + QString::number(i),
                                                  u"Runner "_s + QString::number(i)));
    market->setRunners(list);
    return market;
}

/// A ladder of 40 ticks from 1.01.
std::shared_ptr<const StockLadder> ticksOf(const QString& marketId)
{
    QList<Decimal> prices;
    // The Decimal is an integer with a scale of 2: 101 is 1.01, and the last, 101 + 39 = 140, is
    // 1.40.
    for (int i = 0; i < 40; ++i)
        prices.append(Decimal(quint32(101 + i), 0, 0, false, 2));
    return std::make_shared<StockLadder>(marketId, prices);
}

// Runs real windows over fake services. SetUp installs the services and activates a session,
// open() seeds the fake stock and goes through the window manager as the app does, and TearDown
// checks the QML warnings and takes everything down in order. Tests change `settings` and `stock`
// directly to set the scene or to play the venue.
class LadderWindowTest : public test::AppDataFolder {
protected:
    void SetUp() override
    {
        test::AppDataFolder::SetUp();
        AppServices::Factories f;
        // The services own the settings; the fixture keeps only a raw pointer to read and change
        // the record, valid until services.reset() in TearDown.
        f.settings = [this](AppServices&) {
            auto made = std::make_unique<test::MemorySettings>();
            settings = made.get();
            return made;
        };
        f.secretStore = [](AppServices&) { return std::make_unique<fakes::FakeSecretStore>(); };
        f.automation = [](AppServices&) { return std::make_unique<NullAutomationService>(); };
        f.linkService = [](AppServices&) { return std::make_unique<test::ScriptedLink>(); };
        f.sounds = [](AppServices&) { return std::make_unique<test::CountingSounds>(); };
        // The session gets the fixture's own stock whatever type it asks for, so what a test
        // inserts or emits there reaches the windows.
        f.stocks = [this](StockType) { return stock; };
        f.marketWindows = [this](AppServices&) -> IMarketWindows& { return windows; };
        services = std::make_unique<AppServices>(std::move(f));
        AppServices::install(services.get());
        // Asking for the settings here means that the factory above has run and `settings` is set
        // before a test uses it.
        services->settings();
        // Registration comes before any open(), because the manager needs to know how to build a
        // ladder window.
        LadderWindow::registerIn(windows, qml.engine(), *services);
        // The login must end before the activation starts, so each is awaited in turn. Without an
        // active session the tests have no basis, hence the ASSERT.
        await(services->session().loginAsync(StockType::Betfair, u"a"_s, u"b"_s, u"c"_s));
        ASSERT_TRUE(await(services->session().activateAsync(StockType::Betfair)));
    }
    void TearDown() override
    {
        // Read before the closing below, so it covers the warnings of the set-up and of the test
        // body.
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        // Loc is one instance for the whole process; a language left switched would change the
        // texts that later tests see.
        Loc::instance().setLanguage(AppLanguage::English);
        windows.closeMarketWindows();
        // Objects released with deleteLater() go only when this event is delivered. Sending it now
        // destroys them while the services and the QML engine still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        services->session().close();
        // The global pointer is cleared before the services it points to are destroyed.
        AppServices::install(nullptr);
        services.reset();
        test::AppDataFolder::TearDown();
    }

    /// Opens `market` through the window manager and returns its event's window.
    LadderWindow& open(const StockMarketPtr& market)
    {
        // The market and its ladder go into the stock first, so that a window which asks the
        // session for them while attaching finds them.
        stock->markets.insert(market->id, market);
        stock->ladders.insert(market->id, ticksOf(market->id));
        windows.openLadderWindow(market, ticksOf(market->id));
        // The key comes from the market, and markets of one event lead to the same window, so a
        // second open() for that event returns the window already there.
        auto* window = qobject_cast<LadderWindow*>(
            windows.marketWindow(WindowManager::MarketKind::Ladder, WindowManager::ladderKey(*market)));
        EXPECT_NE(window, nullptr);
        settle(*window);
        return *window;
    }

    /// Lets the attaches end and the window draw.
    void settle(LadderWindow& window)
    {
        // Handling one queued event can post another, so several rounds are run rather than one.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Grabbing forces a polish and a render, so the sizes, positions and visibility read
        // afterwards are those of a finished layout.
        window.window()->grabWindow();
    }

    QQuickItem* root(LadderWindow& window) { return window.window()->contentItem(); }

    void click(LadderWindow& window, QQuickItem* item)
    {
        // A lookup with value(0) on an empty list gives null. The ASSERT turns that into a failure
        // and leaves click() only; the calling test goes on.
        ASSERT_NE(item, nullptr);
        // The click goes to the item's centre in window coordinates, so the item must be visible
        // and uncovered there.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.window(), Qt::LeftButton, {}, centre.toPoint());
        settle(window);
    }

    // Members are destroyed in reverse order, so this harness and its engine outlive `windows`,
    // which is registered with the engine.
    test::QmlHarness qml;
    std::shared_ptr<fakes::FakeStock> stock =
        std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
    test::MemorySettings* settings = nullptr;
    std::unique_ptr<AppServices> services;
    WindowManager windows{WindowManager::Services{}};
};

TEST_F(LadderWindowTest, OpensAsWideAsItsColumnsWithinTheScreen)
{
    LadderWindow& window = open(ladderMarketOf(u"m6"_s, 6));
    // Six runners open as four columns only. At 460 a column, the default seen in the next test,
    // that makes 4 x 460 = 1840.
    EXPECT_EQ(window.sizing().currentCount(), 4);
    // The screen's limit is applied to the expected value too, so the test also holds on a screen
    // too narrow for 1840.
    EXPECT_EQ(window.window()->width(), qRound(std::min(1840.0, window.maxOpenWidth())));
    EXPECT_EQ(window.window()->height(), 640);
    EXPECT_FALSE(window.window()->flags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(LadderWindowTest, BadStoredSizesOpenAtTheDefaults)
{
    // Each value gets its own market and event, for example "m2-nan" of "e-nan". With one runner
    // the window is one column wide, so its width is the column default itself.
    for (double stored : {-5.0, 0.0, kNaN}) {
        SCOPED_TRACE(stored);
        // The record is changed before open(), since the remembered sizes are taken when the
        // window opens.
        settings->record.ladderWidth = stored;
        settings->record.ladderHeight = stored;
        settings->record.ordersHeight = stored;
        LadderWindow& window = open(ladderMarketOf(u"m2-"_s + QString::number(stored), 1,
                                                   u"e-"_s + QString::number(stored)));
        EXPECT_EQ(window.window()->width(), qRound(std::min(460.0, window.maxOpenWidth())));
        EXPECT_EQ(window.window()->height(), 640);
        const QList<QQuickItem*> strips = test::visibleItemsNamed(root(window), u"Orders"_s);
        ASSERT_FALSE(strips.isEmpty());
        EXPECT_EQ(strips.first()->height(), 216);
        // The window is closed and destroyed in each round, so the next one is built anew and
        // reads the next stored values.
        windows.closeMarketWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LadderWindowTest, PicksTheFirstColumnsRunnerInTheMarket)
{
    StockMarketPtr market = ladderMarketOf(u"m3"_s, 3);
    LadderWindow& window = open(market);
    // This list is a copy: it keeps the three runners alive and in order while the market's own
    // list is replaced below, and it restores them at the end.
    const QList<StockRunnerPtr> runners = market->runners();
    ASSERT_EQ(window.pick(), (LadderPick{market, runners[0]}));

    // The first column's runner is gone from the market: the next column's.
    market->setRunners({runners[1], runners[2]});
    // Only the market has changed; the columns still hold r0, r1 and r2, so the search passes r0
    // and stops at the second column.
    EXPECT_EQ(window.pick(), (LadderPick{market, runners[1]}));
    // No column's runner is in the market: the market's first runner.
    auto other = std::make_shared<StockRunner>(u"x"_s, u"X"_s);
    market->setRunners({other});
    EXPECT_EQ(window.pick(), (LadderPick{market, other}));
    // No runners: none.
    market->setRunners({});
    EXPECT_EQ(window.pick(), std::nullopt);
    // The manager asks the window.
    market->setRunners(runners);
    EXPECT_EQ(windows.ladderPick(), (LadderPick{market, runners[0]}));
}

TEST_F(LadderWindowTest, ASecondMarketOfTheEventIsATabOfTheSameWindow)
{
    LadderWindow& window = open(ladderMarketOf(u"m1"_s, 2));
    EXPECT_EQ(window.events()->tabs().size(), 1);
    EXPECT_TRUE(test::visibleItemsNamed(root(window), u"TabHeader"_s).size() == 1);
    // The headers are looked up anew on every call, so the count follows tabs added later. Each
    // visible button adds one, as the bool counts as 1.
    const auto closeButtons = [&] {
        int shown = 0;
        for (QQuickItem* header : test::visibleItemsNamed(root(window), u"TabHeader"_s)) {
            for (QQuickItem* child : header->findChildren<QQuickItem*>())
                shown += child->isVisible() && child->inherits("QQuickAbstractButton");
        }
        return shown;
    };
    EXPECT_EQ(closeButtons(), 0); // the only tab cannot close

    // The id differs but the event is the default "e1" again, which is what makes this a tab and
    // not a new window.
    LadderWindow& same = open(ladderMarketOf(u"m2"_s, 3));
    EXPECT_EQ(&same, &window);
    EXPECT_EQ(windows.marketWindowCount(), 1);
    ASSERT_EQ(window.events()->tabs().size(), 2);
    // The tab just opened becomes the selected one, at the end of the list.
    EXPECT_EQ(window.events()->selected(), window.events()->tabs()[1]);
    EXPECT_EQ(closeButtons(), 2);
    // The window follows the new tab's three columns.
    EXPECT_EQ(window.sizing().currentCount(), 3);

    click(window, test::visibleItemsNamed(root(window), u"TabHeader"_s).value(0));
    EXPECT_EQ(window.events()->selected(), window.events()->tabs()[0]);
    // Selecting the first tab brings back its own count of two, so the sizing follows the
    // selection and not the latest market.
    EXPECT_EQ(window.sizing().currentCount(), 2);
}

TEST_F(LadderWindowTest, ClosingSavesOnceAndClosesEveryTab)
{
    LadderWindow& window = open(ladderMarketOf(u"m1"_s, 2));
    open(ladderMarketOf(u"m2"_s, 2));
    // The tab pointers are kept from before the close, to compare the list and ask each tab for
    // its state afterwards.
    const QList<LadderViewModel*> tabs = window.events()->tabs();
    window.window()->resize(1000, 700);
    // Counted after both opens and the resize, so the difference below is the work of close()
    // alone.
    const int saves = settings->saves;
    window.close();
    EXPECT_EQ(settings->saves, saves + 1);
    // The width is remembered per column: 1000 over the two columns shown is 500. The height is
    // stored as it is.
    EXPECT_EQ(settings->record.ladderWidth, 500);
    EXPECT_EQ(settings->record.ladderHeight, 700);
    // Closing leaves the tabs in the list and marks them closed; they are not removed.
    EXPECT_EQ(window.events()->tabs(), tabs);
    for (LadderViewModel* tab : tabs)
        EXPECT_TRUE(tab->isClosed());
    EXPECT_EQ(windows.marketWindowCount(), 0);
}

TEST_F(LadderWindowTest, MinimisedTheCloseRemembersNothing)
{
    LadderWindow& window = open(ladderMarketOf(u"m1"_s, 2));
    window.setState(Qt::WindowMinimized);
    // The baselines are taken after minimising, so they isolate the close itself.
    const int saves = settings->saves;
    const double width = settings->record.ladderWidth;
    window.close();
    EXPECT_EQ(settings->saves, saves);
    EXPECT_EQ(settings->record.ladderWidth, width);
}

TEST_F(LadderWindowTest, WithoutStartTimeOrCountdownTheirTextsHide)
{
    StockMarketPtr market = ladderMarketOf(u"m1"_s, 2);
    LadderWindow& window = open(market);
    LadderViewModel* tab = window.events()->selected();
    QQuickItem* view = root(window);
    EXPECT_FALSE(tab->hasEventTime());
    EXPECT_TRUE(test::visibleItemsNamed(view, u"EventTime"_s).isEmpty());
    // The test does not fix the countdown, so it checks that the text is shown exactly when there
    // is a countdown to show.
    EXPECT_EQ(test::visibleItemsNamed(view, u"Clock"_s).isEmpty(), tab->countdown().isEmpty());
    EXPECT_TRUE(test::visibleItemsNamed(view, u"Score"_s).isEmpty());
    EXPECT_TRUE(test::visibleItemsNamed(view, u"GameMinute"_s).isEmpty());

    // The event id "e5" gives this market its own window, leaving the first one without a start
    // time.
    StockMarketPtr timed = ladderMarketOf(u"m5"_s, 2, u"e5"_s);
    timed->startTime = QDateTime::currentDateTimeUtc().addSecs(3600);
    LadderWindow& later = open(timed);
    EXPECT_EQ(test::visibleItemsNamed(root(later), u"EventTime"_s).size(), 1);
}

TEST_F(LadderWindowTest, TheMarketPickerListsTheEventsMarkets)
{
    StockMarketPtr market = ladderMarketOf(u"m1"_s, 2);
    StockMarketPtr over15 = ladderMarketOf(u"m7"_s, 2);
    StockMarketPtr over25 = ladderMarketOf(u"m8"_s, 2);
    // The sections are keyed by event id and must be in the stock before the window opens and
    // fills its picker. The single-row section gives a plain entry, the two-row one a group.
    stock->sections.insert(
        u"e1"_s, {StockMarketSection{u"Match Odds"_s, {StockMarketRow{u"Match Odds"_s, market, {}}}},
                  StockMarketSection{u"Goals"_s,
                                     {StockMarketRow{u"Over 1.5"_s, over15, {}},
                                      StockMarketRow{u"Over 2.5"_s, over25, {}}}}});
    LadderWindow& window = open(market);
    QQuickItem* view = root(window);
    QQuickItem* picker = test::visibleItemsNamed(view, u"MarketPicker"_s).value(0);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isEnabled());
    QStringList entries;
    // Menu entries are not visible items while the menu is closed, so they are found through the
    // object walk, which also enters sub-menus.
    for (QObject* entry : ladderObjectsNamed(view, u"MarketEntry"_s))
        entries.append(entry->property("text").toString() + u' ' +
                       (entry->property("enabled").toBool() ? u"on"_s : u"off"_s));
    // Sorting makes the comparison independent of the order in which the walk meets top-level and
    // nested entries.
    entries.sort();
    // The market already open as a tab is listed but disabled; the other two can be picked.
    EXPECT_EQ(entries, (QStringList{u"Match Odds off"_s, u"Over 1.5 on"_s, u"Over 2.5 on"_s}));
    QObject* group = ladderObjectsNamed(view, u"MarketGroup"_s).value(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->property("title").toString(), u"Goals"_s);
    EXPECT_TRUE(group->property("enabled").toBool());

    // Another event without markets to pick: its window's picker is disabled.
    LadderWindow& other = open(ladderMarketOf(u"m9"_s, 2, u"e9"_s));
    QQuickItem* otherPicker = test::visibleItemsNamed(root(other), u"MarketPicker"_s).value(0);
    ASSERT_NE(otherPicker, nullptr);
    EXPECT_FALSE(otherPicker->isEnabled());
}

TEST_F(LadderWindowTest, TheBandShowsTheStateAndItsTogglesWriteOnlyTheirOptions)
{
    StockMarketPtr market = ladderMarketOf(u"m1"_s, 2);
    LadderWindow& window = open(market);
    LadderViewModel* tab = window.events()->selected();
    ASSERT_NE(tab, nullptr);
    QQuickItem* view = root(window);
    QQuickItem* band = test::visibleItemsNamed(view, u"Band"_s).value(0);
    ASSERT_NE(band, nullptr);
    // ladderMarketOf makes the market open and in play, which the band shows as Live.
    EXPECT_EQ(band->property("marketState").toInt(), int(TradingStyle::Live));

    // The orders toggle hides every column's strip.
    EXPECT_EQ(test::visibleItemsNamed(view, u"Orders"_s).size(), 2);
    // A real click is used, so the path from the button to the tab's option is tested along with
    // the strips' reaction.
    click(window, test::visibleItemsNamed(view, u"ShowOrders"_s).value(0));
    EXPECT_FALSE(tab->showOrderPanel());
    EXPECT_TRUE(test::visibleItemsNamed(view, u"Orders"_s).isEmpty());
    EXPECT_TRUE(test::visibleItemsNamed(view, u"OrdersSplitter"_s).isEmpty());
    click(window, test::visibleItemsNamed(view, u"ShowOrders"_s).value(0));
    EXPECT_TRUE(tab->showOrderPanel());
    EXPECT_EQ(test::visibleItemsNamed(view, u"Orders"_s).size(), 2);

    // The favourite runs its command once; the toggle shows what the command left.
    const bool favourite = tab->isFavourite();
    QQuickItem* star = test::visibleItemsNamed(view, u"Favourite"_s).value(0);
    click(window, star);
    EXPECT_EQ(tab->isFavourite(), !favourite);
    EXPECT_EQ(star->property("checked").toBool(), tab->isFavourite());

    // Suspended: "shut".
    StockPriceUpdate update;
    update.marketId = market->id;
    update.state = StockMarketState::Suspended;
    // The update carries just the market id and the new state, and comes in through the stock as a
    // venue's would; settle() then lets the change reach the band.
    stock->emitPrice(update);
    settle(window);
    EXPECT_EQ(band->property("marketState").toInt(), int(TradingStyle::Shut));
}

TEST_F(LadderWindowTest, TheRunnerTitleFollowsTheShownColumns)
{
    LadderWindow& window = open(ladderMarketOf(u"m1"_s, 6));
    LadderViewModel* tab = window.events()->selected();
    QQuickItem* view = root(window);
    // Four of six shown: no add button, close buttons on all four.
    EXPECT_TRUE(test::visibleItemsNamed(view, u"AddRunner"_s).isEmpty());
    EXPECT_EQ(test::visibleItemsNamed(view, u"CloseRunner"_s).size(), 4);
    click(window, test::visibleItemsNamed(view, u"CloseRunner"_s).value(0));
    EXPECT_EQ(tab->columns().size(), 3);
    // Every shown column carries its own add button once a runner is left to add, so three columns
    // give three.
    EXPECT_EQ(test::visibleItemsNamed(view, u"AddRunner"_s).size(), 3);
    // Down to one column: no close button.
    tab->closeColumn(tab->columns()[0]);
    // Index 0 again: the first close moves the remaining columns down, so the two calls take three
    // columns to one.
    tab->closeColumn(tab->columns()[0]);
    settle(window);
    EXPECT_TRUE(test::visibleItemsNamed(view, u"CloseRunner"_s).isEmpty());

    // The picker's menu lists every outcome and marks the shown one.
    QObject* menu = ladderObjectsNamed(view, u"RunnerMenu"_s).value(0);
    ASSERT_NE(menu, nullptr);
    QStringList marked;
    // The search starts at this one menu, so entries of another menu cannot add to the marked
    // ones.
    for (QObject* entry : ladderObjectsNamed(menu, u"RunnerEntry"_s)) {
        if (entry->property("marked").toBool())
            marked.append(entry->property("text").toString());
    }
    EXPECT_EQ(marked, QStringList{tab->columns()[0]->title()});
}

TEST_F(LadderWindowTest, AColumnGivenAnotherRunnerCentresItsSpreadOnTheSameRungToo)
{
    // The glides run on this hand-driven clock, so the test jumps to their end without waiting in
    // real time.
    FakeClock glideClock;
    LadderGlide glide{glideClock};
    LadderGlide::install(&glide);
    // Queued work is run first, so a glide has begun before the clock jumps; the last settle()
    // draws the lists where they came to rest.
    const auto glideDone = [&](LadderWindow& w) {
        for (int i = 0; i < 30; ++i)
            FakeClock::settle();
        glideClock.advance(300);
        settle(w);
    };
    // Both runners' spreads in the middle of the 40 rungs, on the same rung.
    StockMarketPtr market = ladderMarketOf(u"m1"_s, 2);
    for (const StockRunnerPtr& runner : market->runners()) {
        // From 1.01 up, 1.19 and 1.20 are the 19th and 20th of the 40 ticks, far enough from both
        // ends for a list to centre them.
        runner->book.set(0, test::dec("1.20"), test::dec("5"));
        runner->book.set(1, test::dec("1.19"), test::dec("5"));
    }
    LadderWindow& window = open(market);
    glideDone(window);
    LadderViewModel* tab = window.events()->selected();
    ASSERT_EQ(tab->columns().size(), 2);
    // Equal anchor rows are a precondition: only then must two lists of the same size have the
    // same offset.
    ASSERT_EQ(tab->columns()[0]->anchorRow(), tab->columns()[1]->anchorRow());
    const QList<QQuickItem*> lists = test::visibleItemsNamed(root(window), u"Rungs"_s);
    ASSERT_EQ(lists.size(), 2);
    // Reads contentY afresh at each call, while `centred` keeps the first reading for comparison.
    const auto offsets = [&] {
        return QList<double>{lists[0]->property("contentY").toDouble(),
                             lists[1]->property("contentY").toDouble()};
    };
    const QList<double> centred = offsets();
    // Above zero means that the list has really scrolled. Two lists still at the top would
    // otherwise pass every equality below.
    ASSERT_GT(centred[0], 0);
    ASSERT_EQ(centred[1], centred[0]);

    // The two columns exchange their runners: each list gets new rows, its anchor keeps its
    // row number.
    OutcomeLadderColumn* first = tab->columns()[0];
    tab->pickRunner(first, tab->columns()[1]);
    // The column object itself has moved to the second place, which shows that an exchange took
    // place and not a mere replacement.
    ASSERT_EQ(tab->columns()[1], first);
    settle(window);
    glideDone(window);
    EXPECT_EQ(offsets(), centred);

    // A new tick ladder with one more tick at the bottom: every rung is new, the anchors
    // keep their row numbers.
    QList<Decimal> prices;
    // From 100 to 140 with a scale of 2, the prices run from 1.00 to 1.40: the same top tick as
    // before and one more below 1.01.
    for (int i = 0; i < 41; ++i)
        prices.append(Decimal(quint32(100 + i), 0, 0, false, 2));
    StockPriceUpdate change;
    change.marketId = u"m1"_s;
    // The change names r0, yet both columns are checked below, for equal anchors and for unchanged
    // offsets.
    change.tickChange = StockTickChange{u"r0"_s, std::make_shared<StockLadder>(u"m1"_s, prices)};
    stock->emitPrice(change);
    settle(window);
    ASSERT_EQ(tab->columns()[0]->anchorRow(), tab->columns()[1]->anchorRow());
    glideDone(window);
    EXPECT_EQ(offsets(), centred);
    LadderGlide::install(nullptr);
}

TEST_F(LadderWindowTest, ALanguageSwitchRewritesTheTooltips)
{
    LadderWindow& window = open(ladderMarketOf(u"m1"_s, 2));
    QQuickItem* view = root(window);
    // Pairs each tooltip's object name with its text key, so both languages are checked from one
    // table.
    const struct {
        const char* name;
        const char16_t* key;
    } tips[] = {{"MarketPickerTip", u"Ladder_AddMarket"}, {"FavouriteTip", u"Ladder_Favourite"},
                {"PinSpreadTip", u"Ladder_PinSpread"},    {"ShowOrdersTip", u"Ladder_ShowOrders"},
                {"PickRunnerTip", u"Ladder_PickRunner"},  {"CloseRunnerTip", u"Ladder_CloseRunner"},
                {"AddRunnerTip", u"Ladder_ShowRunner"},   {"CloseTabTip", u"Ladder_CloseMarket"}};
    QStringList english;
    for (const auto& tip : tips) {
        // Tooltips are hidden until hovered, so they are looked up as objects, not as visible
        // items.
        QObject* found = ladderObjectsNamed(view, QString::fromLatin1(tip.name)).value(0);
        ASSERT_NE(found, nullptr) << tip.name;
        english.append(found->property("text").toString());
        EXPECT_EQ(english.back(), Loc::instance().t(QString::fromUtf16(tip.key)));
    }
    // Nothing is reopened or settled after the switch: the texts of the living window must follow
    // at once.
    Loc::instance().setLanguage(AppLanguage::Spanish);
    for (int i = 0; i < english.size(); ++i) {
        QObject* found = ladderObjectsNamed(view, QString::fromLatin1(tips[i].name)).value(0);
        // Without this check, a key whose Spanish text equals the English one would pass the next
        // comparison even if the tooltip had not been rewritten.
        EXPECT_NE(found->property("text").toString(), english[i]) << tips[i].name;
        EXPECT_EQ(found->property("text").toString(),
                  Loc::instance().t(QString::fromUtf16(tips[i].key)));
    }
}

} // namespace
} // namespace vexlane
