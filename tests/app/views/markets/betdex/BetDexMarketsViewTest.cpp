// The BetDex Markets page offscreen over its view model and a fake adapter: which controls
// show and which are usable while the lists load, the search row, the empty text, opening a
// market with a double tap (Alt for the depth grid) and the row menu of market rows.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "FakeBetDexBrowse.h"
#include "app/QmlPaths.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/services/AccountServiceFakes.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/betdex/BetDexMarketsViewModel.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Runs the real QML page against a real view model whose adapter, settings, favourites, opener and
// clock are in-memory fakes. The constructor fills the fake and builds the model, but nothing is
// read until load() hands the model to the page, so a test changes the fake first when the first
// load must see it. After that, tests act through window input, item calls or the model, and check
// both the page's items and what the fakes recorded. Loads end asynchronously, so results are
// awaited with spinUntil, while waits measured in time need the fake clock advanced.
class BetDexMarketsViewTest : public ::testing::Test {
protected:
    // Builds two kinds of top node: e1 belongs to league epl, and e2 has no league, so it stands
    // at the top of the tree itself. Only e2 has sections, so it is the event to expand when a
    // test needs a market row; its one market is m1.
    BetDexMarketsViewTest()
    {
        fake->sports = {{u"FOOTBALL"_s, u"Football"_s}};
        fake->page.leagues = {{u"epl"_s, u"Premier League"_s, u"FOOTBALL"_s}};
        fake->page.events = {
            {u"e1"_s, u"Arsenal v Chelsea"_s, u"epl"_s, std::nullopt, false},
            {u"e2"_s, u"Friendly"_s, std::nullopt, std::nullopt, false},
        };
        auto m = std::make_shared<StockMarket>();
        m->id = u"m1"_s;
        m->state = StockMarketState::Open;
        fake->sections[u"e2"_s] = {{u"Match Result"_s, {{u"Match Result"_s, m, Decimal()}}}};
        vm = std::make_unique<BetDexMarketsViewModel>(
            [this]() -> std::shared_ptr<IStock> { return fake; }, settings, favourites, opener,
            catalog, Logger(u"Test"_s), &toasts, &clock, QTimeZone::utc());
    }
    // The default order of destruction would also drop the page before the model, but the settle
    // has to run between the model's end and the clock's, which needs the explicit resets.
    ~BetDexMarketsViewTest() override
    {
        // The page first, then its model; the model's waits end before the clock goes.
        qml.reset();
        vm.reset();
        FakeClock::settle();
    }

    // Must come before any part(), shown() or usable() call, since those search from the root it
    // stores. A QML warning raised during loading fails the test here; warnings raised later are
    // caught by the check that ends most of the tests.
    QQuickItem* load()
    {
        QObject* root = qml->load(qmlUrl(u"views/markets/BetDexMarketsView"),
                                  {{u"viewModel"_s, QVariant::fromValue<QObject*>(vm.get())}});
        EXPECT_NE(root, nullptr) << qml->warningText().toStdString();
        qml->grab(QSize(420, 600)); // shown, so that the list makes its rows
        FakeClock::settle();
        EXPECT_TRUE(qml->warnings().isEmpty()) << qml->warningText().toStdString();
        m_root = qobject_cast<QQuickItem*>(root);
        return m_root;
    }

    // Finds by objectName at any depth, and gives null before load() or for an unknown name. The
    // two checks below turn that null into false, so expecting false also passes when no item has
    // the name.
    QQuickItem* part(const char* name) const
    {
        return m_root ? m_root->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }

    /// Whether the named part is shown (it and every item above it visible).
    bool shown(const char* name) const
    {
        QQuickItem* item = part(name);
        return item && item->isVisible();
    }
    // isEnabled() takes the parents into account: an item inside a disabled bar counts as unusable
    // even if its own enabled property is true.
    bool usable(const char* name) const
    {
        QQuickItem* item = part(name);
        return item && item->isEnabled();
    }

    /// The top node of the tree named `name`; null when there is none.
    MarketNode* rootNamed(const QString& name) const
    {
        for (MarketNode* node : vm->roots()) {
            if (node->displayName() == name)
                return node;
        }
        return nullptr;
    }

    /// The tree row of the node named `name`, once the list has made it. Rows belong to
    /// the list only as items, so the search walks the item tree.
    QQuickItem* rowOf(const QString& name) const
    {
        // Walks breadth first, and a null start (no tree on the page) simply ends the search. An
        // item counts as a row only if it carries both the node and a depth property, so an inner
        // item that merely shares the node is passed over.
        QList<QQuickItem*> pending{part("MarketsTree")};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (!item)
                continue;
            auto* node = qvariant_cast<MarketNode*>(item->property("node"));
            if (node && node->displayName() == name && item->property("depth").isValid())
                return item;
            pending.append(item->childItems());
        }
        return nullptr;
    }

    // The model is declared after everything it is built from, so these members outlive it.
    std::shared_ptr<test::FakeBetDexBrowse> fake =
        std::make_shared<StockAdapter<test::FakeBetDexBrowse>>();
    test::MemorySettings settings;
    test::MemoryFavourites favourites;
    test::RecordingOpener opener;
    test::LearningCatalog catalog;
    test::RecordingToasts toasts;
    FakeClock clock;
    std::unique_ptr<BetDexMarketsViewModel> vm;
    std::unique_ptr<test::QmlHarness> qml = std::make_unique<test::QmlHarness>();
    QQuickItem* m_root = nullptr;
};

TEST_F(BetDexMarketsViewTest, MenusShowWithTheirListsAndTheDateMenuAlways)
{
    // Cleared before load(), because the page triggers the first read as soon as it gets its
    // model.
    fake->sports.clear();
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(fake->sportReads, 1); // the page attached its model
    // No sport list: no sport menu; no league menu before a root load; dates always.
    EXPECT_FALSE(shown("SportMenuButton"));
    EXPECT_FALSE(shown("LeagueMenuButton"));
    EXPECT_TRUE(shown("DateMenuButton"));
    EXPECT_TRUE(usable("DateMenuButton"));
    EXPECT_TRUE(shown("EmptyText"));
    EXPECT_FALSE(shown("SearchRow"));
    EXPECT_FALSE(shown("BusyBar"));
    EXPECT_EQ(part("DateName")->property("text").toString(), u"All Dates"_s);

    fake->sports = {{u"FOOTBALL"_s, u"Football"_s}};
    vm->refreshCommand()->execute();
    ASSERT_TRUE(test::spinUntil([&] { return shown("SportMenuButton"); }));
    EXPECT_TRUE(shown("LeagueMenuButton"));
    EXPECT_TRUE(shown("DateMenuButton"));
    EXPECT_FALSE(shown("EmptyText"));
    // The date menu fills the left half of its bar; the right half stays empty.
    QQuickItem* date = part("DateMenuButton");
    // For example, a bar 408 wide gives (408 - 8) / 2 = 200, with one unit of tolerance for
    // rounding.
    EXPECT_NEAR(date->width(), (part("SecondBar")->width() - 8) / 2, 1.0);
    EXPECT_TRUE(qml->warnings().isEmpty()) << qml->warningText().toStdString();
}

TEST_F(BetDexMarketsViewTest, WhileAListLoadsRefreshSportLeagueAndTheDateBarAreDisabled)
{
    ASSERT_NE(load(), nullptr);
    ASSERT_TRUE(shown("LeagueMenuButton"));
    const char* const disabledWhileLoading[] = {"RefreshButton", "SportMenuButton",
                                                "LeagueMenuButton", "SecondBar", "DateMenuButton"};
    for (const char* name : disabledWhileLoading)
        EXPECT_TRUE(usable(name)) << name;

    // Set only after load(), so that the first load completes and the lists are there to be
    // disabled. The refresh then stops at its events read until releaseEvents().
    fake->holdEvents = true;
    vm->refreshCommand()->execute();
    // Waiting for the held read proves that the load is under way when the controls are checked.
    ASSERT_TRUE(test::spinUntil([&] { return fake->heldEvents() == 1; }));
    for (const char* name : disabledWhileLoading)
        EXPECT_FALSE(usable(name)) << name;
    EXPECT_TRUE(usable("SearchToggle"));
    EXPECT_TRUE(shown("BusyBar"));
    EXPECT_FALSE(shown("EmptyText")); // empty, but loading

    fake->releaseEvents();
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    for (const char* name : disabledWhileLoading)
        EXPECT_TRUE(usable(name)) << name;
    EXPECT_FALSE(shown("BusyBar"));
    EXPECT_TRUE(qml->warnings().isEmpty()) << qml->warningText().toStdString();
}

TEST_F(BetDexMarketsViewTest, TheSearchToggleAndTheSearchRowFollowTheModelBothWays)
{
    ASSERT_NE(load(), nullptr);
    QQuickItem* toggle = part("SearchToggle");
    ASSERT_NE(toggle, nullptr);
    // The click needs window coordinates, hence the mapping of the toggle's centre to the scene.
    QTest::mouseClick(qml->window(), Qt::LeftButton, {},
                      toggle->mapToScene({toggle->width() / 2, toggle->height() / 2}).toPoint());
    EXPECT_TRUE(vm->showSearch());
    EXPECT_TRUE(settings.record.betDexSearch);
    EXPECT_TRUE(shown("SearchRow"));
    EXPECT_EQ(part("SearchBox")->property("placeholderText").toString(), u"Search"_s);

    vm->setSearchText(u"ars"_s);
    EXPECT_EQ(part("SearchBox")->property("text").toString(), u"ars"_s);
    // Hiding the search row also empties the text, which the last check sees in the box.
    vm->setShowSearch(false);
    EXPECT_FALSE(shown("SearchRow"));
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_EQ(part("SearchBox")->property("text").toString(), QString());
}

TEST_F(BetDexMarketsViewTest, TypingAndTheClearButtonBothReachTheModel)
{
    ASSERT_NE(load(), nullptr);
    vm->setShowSearch(true);
    QQuickItem* box = part("SearchBox");
    ASSERT_NE(box, nullptr);
    // Key events sent to the window go to the item with active focus, so without this the letters
    // would not reach the box.
    box->forceActiveFocus();
    for (const char key : {'a', 'r', 's'})
        QTest::keyClick(qml->window(), key);
    EXPECT_EQ(vm->searchText(), u"ars"_s);
    // A changed text waits 200 ms before it is read. Letting that pass and the model go idle first
    // keeps the typed search out of the count taken below.
    clock.advance(200);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    const int reads = fake->eventReads;

    // What the clear button does.
    ASSERT_TRUE(QMetaObject::invokeMethod(box, "clear"));
    EXPECT_EQ(vm->searchText(), QString());
    // Checks both sides of the limit: at 199 ms there is no new read, and 1 ms later there is
    // exactly one. The last advance of 1000 ms shows that no second read follows.
    clock.advance(199);
    FakeClock::settle();
    EXPECT_EQ(fake->eventReads, reads);
    clock.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return fake->eventReads == reads + 1; }));
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    // An emptied box must reach the adapter as no search at all, not as an empty string.
    EXPECT_EQ(fake->browses.back().search, std::nullopt);
    clock.advance(1000);
    FakeClock::settle();
    EXPECT_EQ(fake->eventReads, reads + 1);
}

TEST_F(BetDexMarketsViewTest, TheStarsFollowTheFavouritesOnlyWhileThePageIsShown)
{
    ASSERT_NE(load(), nullptr);
    MarketNode* friendly = rootNamed(u"Friendly"_s);
    ASSERT_NE(friendly, nullptr);
    friendly->setIsExpanded(true);
    ASSERT_TRUE(test::spinUntil([&] { return !friendly->items().isEmpty(); }));
    MarketNode* match = friendly->items().front();
    ASSERT_TRUE(match->isMarket());
    ASSERT_FALSE(match->isFavourite());
    EXPECT_EQ(favourites.listeners(), 1);

    // Hiding the page drops its listener, so the favourite added meanwhile leaves the star
    // unchanged. Showing it again has to bring the stars up to date as well as listen again,
    // because that change was missed.
    m_root->setVisible(false); // another tab chosen
    EXPECT_EQ(favourites.listeners(), 0);
    favourites.add(u"m1"_s);
    EXPECT_FALSE(match->isFavourite());

    m_root->setVisible(true);
    ASSERT_TRUE(test::spinUntil([&] { return match->isFavourite(); }));
    EXPECT_EQ(favourites.listeners(), 1);
    favourites.remove(u"m1"_s);
    EXPECT_FALSE(match->isFavourite());
    EXPECT_EQ(fake->sportReads, 1); // shown again: nothing reloads
    EXPECT_TRUE(qml->warnings().isEmpty()) << qml->warningText().toStdString();
}

TEST_F(BetDexMarketsViewTest, ADoubleTapOpensTheMarketOfItsRowAndOnlyMarketRowsHaveAMenu)
{
    ASSERT_NE(load(), nullptr);
    MarketNode* friendly = rootNamed(u"Friendly"_s);
    ASSERT_NE(friendly, nullptr);
    friendly->setIsExpanded(true);
    // The grab is repeated inside the wait because the list makes its rows when the window is
    // rendered; waiting alone might never produce the new row.
    ASSERT_TRUE(test::spinUntil([&] {
        qml->grab(QSize(420, 600));
        return rowOf(u"Match Result"_s) != nullptr;
    }));

    // The row is looked up anew for each tap, so no pointer is kept to a row the list may have
    // replaced. An ASSERT inside the lambda leaves only the lambda, not the test.
    const auto doubleTap = [&](const QString& name, Qt::KeyboardModifiers modifiers) {
        QQuickItem* row = rowOf(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        const QPoint at = row->mapToScene({row->width() / 2, row->height() / 2}).toPoint();
        QTest::mouseDClick(qml->window(), Qt::LeftButton, modifiers, at);
        FakeClock::settle();
    };
    doubleTap(u"Match Result"_s, {});
    doubleTap(u"Match Result"_s, Qt::AltModifier);
    doubleTap(u"Friendly"_s, {}); // an event: nothing to open
    EXPECT_EQ(opener.opened, (QStringList{u"m1"_s, u"m1"_s}));
    // One entry per opened market: a plain double tap asks for the ladder (true), Alt does not
    // (false). The tap on the event adds nothing to either list.
    EXPECT_EQ(opener.ladders, (QList<bool>{true, false}));

    const auto menuOpens = [&](const QString& name) {
        QQuickItem* row = rowOf(name);
        bool opened = false;
        // The argument and return types must match the QML function's signature, or the call
        // fails. In that case opened stays false, and the EXPECT_TRUE tells a failed call from a
        // row without a menu.
        EXPECT_TRUE(QMetaObject::invokeMethod(row, "openContextMenu", Q_RETURN_ARG(bool, opened),
                                              Q_ARG(double, 10.0), Q_ARG(double, 10.0)));
        return opened;
    };
    EXPECT_TRUE(menuOpens(u"Match Result"_s));
    EXPECT_FALSE(menuOpens(u"Friendly"_s));
    EXPECT_FALSE(menuOpens(u"Premier League"_s));
    EXPECT_TRUE(qml->warnings().isEmpty()) << qml->warningText().toStdString();
}

} // namespace
} // namespace vexlane
