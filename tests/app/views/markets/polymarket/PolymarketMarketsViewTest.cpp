// The Polymarket Markets page over its view model on a fake adapter: a double tap opens a
// row's market (its depth grid with Alt), the favourites menu opens only on market rows, and
// the bars show what the model allows.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include "FakePolymarketBrowse.h"
#include "app/QmlPaths.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/polymarket/PolymarketMarketsViewModel.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Leaving out `market` gives the node a null market pointer. The fixture uses that for its event
// row (kind 1), while the market row (kind 2) carries a real one.
StockNode polymarketNode(const QString& id, const QString& title, qint32 kind,
                         StockMarketPtr market = {})
{
    StockNode n;
    n.id = id;
    n.title = title;
    n.kind = kind;
    n.market = std::move(market);
    return n;
}

// Member order matters here. Members are destroyed from last to first, so the page in `qml` goes
// before the view model it shows, and the view model goes before the clock, fakes and settings it
// was built on. A new dependency of `vm` belongs above it.
class PolymarketMarketsViewTest : public ::testing::Test {
protected:
    // Fills the fake before the view model exists, so the first load already finds its data. The
    // node list is keyed by the category's slug: "t:politics" belongs to the category "politics",
    // and a category with another slug needs a list under its own key.
    PolymarketMarketsViewTest()
    {
        auto m1 = std::make_shared<StockMarket>();
        m1->id = u"m1"_s;
        m1->state = StockMarketState::Open;
        fake->categories = {{u"2"_s, u"politics"_s, u"Politics"_s}};
        fake->nodes[u"t:politics"_s] = {polymarketNode(u"m:m1"_s, u"Fed cuts?"_s, 2, m1),
                                        polymarketNode(u"e:1"_s, u"Fed decision"_s, 1)};
        // The lambda reads `current` each time it is called and captures `this`, so the view model
        // must not outlive the fixture.
        vm = std::make_unique<PolymarketMarketsViewModel>([this] { return current; }, settings,
                                                          favourites, opener, catalog, icons,
                                                          Logger(u"Test"_s), &toasts, &clock);
    }
    // The body runs before any member is destroyed, so work that finishes during settle() still
    // finds the view model, the fakes and the page alive.
    ~PolymarketMarketsViewTest() override { FakeClock::settle(); }

    /// Loads the page, waits for the first load and lays it out.
    QQuickItem* show()
    {
        // The variant carries a plain QObject pointer. Ownership stays with `vm`, which therefore
        // has to live as long as the page.
        QObject* root =
            qml.load(qmlUrl(u"views/markets/PolymarketMarketsView"),
                     {{u"viewModel"_s, QVariant::fromValue(static_cast<QObject*>(vm.get()))}});
        // A fatal ASSERT cannot be used in a function that returns a value. A failed load is
        // recorded here and comes back as null, so each caller asserts on the result before using
        // it.
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        // Both conditions are needed: "not loading" is also true before a load has begun, and a
        // root node proves that an answer has arrived. A test that expects an empty tree cannot
        // use this helper.
        EXPECT_TRUE(test::spinUntil([&] { return !vm->isLoading() && !vm->roots().isEmpty(); }));
        // Gives the page a real size, so that the rows have a geometry which the mouse tests can
        // aim at.
        qml.grab(QSize(420, 600));
        return qobject_cast<QQuickItem*>(root);
    }

    /// The row that shows `name`: a delegate of the tree (a visual child of its content).
    QQuickItem* row(QQuickItem* root, const QString& name) const
    {
        // A missing tree returns null without a message of its own, and the caller's ASSERT
        // reports it. A missing row adds a failure that names the row.
        auto* tree = root->findChild<QQuickItem*>(u"MarketsTree"_s);
        if (!tree)
            return nullptr;
        auto* content = tree->property("contentItem").value<QQuickItem*>();
        // The content item may have children that are not rows. They have no "node" property, so
        // the cast gives null and they are passed over.
        for (QQuickItem* item : content->childItems()) {
            auto* shown = qobject_cast<MarketNode*>(item->property("node").value<QObject*>());
            if (shown && shown->displayName() == name)
                return item;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    // A point right of the middle, in the window coordinates that QTest expects. For a row 400
    // wide and 30 high it is (240, 15) within the row, then shifted by the row's place in the
    // scene.
    static QPoint inside(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() * 0.6, item->height() / 2)).toPoint();
    }

    // A row that has no context menu at all counts as closed, so this can be asked of event rows
    // too.
    static bool menuOpen(QQuickItem* rowItem)
    {
        QObject* menu = rowItem->findChild<QObject*>(u"ContextMenu"_s);
        return menu && menu->property("visible").toBool();
    }

    static QQuickItem* named(QQuickItem* root, const QString& name)
    {
        return root->findChild<QQuickItem*>(name);
    }

    ScopedLogCapture logs;
    // One object under two types: the tests steer it through `fake`, and the view model reaches
    // the same object as an IStock through `current`.
    std::shared_ptr<test::FakePolymarketBrowse> fake =
        std::make_shared<StockAdapter<test::FakePolymarketBrowse>>();
    std::shared_ptr<IStock> current = fake;
    test::MemorySettings settings;
    test::MemoryFavourites favourites;
    test::RecordingOpener opener;
    test::LearningCatalog catalog;
    test::MapIcons icons;
    test::RecordingToasts toasts;
    FakeClock clock;
    std::unique_ptr<PolymarketMarketsViewModel> vm;
    test::QmlHarness qml;
};

TEST_F(PolymarketMarketsViewTest, ADoubleTapOpensTheMarketAndAltOpensItsGrid)
{
    QQuickItem* root = show();
    ASSERT_NE(root, nullptr);
    QQuickWindow* window = qml.window();
    QQuickItem* market = row(root, u"Fed cuts?"_s);
    QQuickItem* event = row(root, u"Fed decision"_s);
    ASSERT_TRUE(market && event);

    // The Alt double tap comes first, so it accounts for the first entry of each recorded list:
    // `ladders` holds false for Alt and true for the plain double tap. The double tap on the event
    // must add no third entry.
    QTest::mouseDClick(window, Qt::LeftButton, Qt::AltModifier, inside(market));
    QTest::mouseDClick(window, Qt::LeftButton, {}, inside(market));
    QTest::mouseDClick(window, Qt::LeftButton, {}, inside(event)); // carries no market
    FakeClock::settle();
    EXPECT_EQ(opener.opened, (QStringList{u"m1"_s, u"m1"_s}));
    EXPECT_EQ(opener.ladders, (QList<bool>{false, true}));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(PolymarketMarketsViewTest, TheFavouritesMenuOpensOnlyOnMarketRows)
{
    QQuickItem* root = show();
    ASSERT_NE(root, nullptr);
    QQuickWindow* window = qml.window();
    QQuickItem* market = row(root, u"Fed cuts?"_s);
    QQuickItem* event = row(root, u"Fed decision"_s);
    ASSERT_TRUE(market && event);

    // The event row is clicked first, while no menu is open, so no popup from the other row can
    // take the click.
    QTest::mouseClick(window, Qt::RightButton, {}, inside(event));
    EXPECT_FALSE(menuOpen(event));
    QTest::mouseClick(window, Qt::RightButton, {}, inside(market));
    EXPECT_TRUE(menuOpen(market));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(PolymarketMarketsViewTest, WithoutCategoriesTheFirstBarKeepsNoEmptyBoxes)
{
    // The constructor has already put a category in, so it is removed here, before the page is
    // loaded.
    fake->categories.clear();
    QObject* loaded =
        qml.load(qmlUrl(u"views/markets/PolymarketMarketsView"),
                 {{u"viewModel"_s, QVariant::fromValue(static_cast<QObject*>(vm.get()))}});
    auto* root = qobject_cast<QQuickItem*>(loaded);
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    // The wait is written out instead of calling show(), which would also insist on at least one
    // root node.
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    qml.grab(QSize(420, 600));
    EXPECT_FALSE(named(root, u"CategoryMenuButton"_s)->isVisible());
    EXPECT_FALSE(named(root, u"SubMenuButton"_s)->isVisible());
    // No divider is left around the missing menus: only the two buttons stand in the bar.
    for (const QString& divider : {u"CategoryDivider"_s, u"SubDivider"_s, u"SearchDivider"_s})
        EXPECT_FALSE(named(root, divider)->isVisible()) << divider.toStdString();
    EXPECT_TRUE(named(root, u"RefreshButton"_s)->isVisible());
    EXPECT_TRUE(named(root, u"SearchToggle"_s)->isVisible());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

// In the main window at its narrowest, every menu's label stays inside its own button: a
// label too long is cut, it never runs onto the next button.
TEST_F(PolymarketMarketsViewTest, AtTheNarrowestWindowNoMenuLabelRunsOntoItsNeighbour)
{
    QQuickItem* root = show();
    ASSERT_NE(root, nullptr);
    // The same page is resized from wide to narrow, so the labels have to adapt to a width that
    // shrinks after they were first laid out.
    for (const int width : {420, 288}) {
        SCOPED_TRACE(width);
        qml.grab(QSize(width, 600));
        const QStringList buttons = {u"CategoryMenuButton"_s, u"SubMenuButton"_s,
                                     u"SortMenuButton"_s, u"PageMenuButton"_s};
        double lastRight = 0;
        for (const QString& name : buttons) {
            SCOPED_TRACE(name.toStdString());
            QQuickItem* button = named(root, name);
            ASSERT_TRUE(button && button->isVisible());
            QQuickItem* label = button->findChild<QQuickItem*>(u"CurrentName"_s);
            ASSERT_NE(label, nullptr);
            const double left = button->mapToScene(QPointF(0, 0)).x();
            const double right = button->mapToScene(QPointF(button->width(), 0)).x();
            const double labelRight = label->mapToScene(QPointF(label->width(), 0)).x();
            // Half a pixel is allowed for fractional layout positions. With a button ending at
            // 100, a label ending at 100.4 passes and one ending at 100.6 fails.
            EXPECT_LE(labelRight, right + 0.5);
            // A label squeezed to nothing would pass the check above, so some of it must remain.
            EXPECT_GT(label->width(), 0);
            // The buttons of one bar follow each other; the second bar starts again.
            if (name == u"SortMenuButton"_s)
                lastRight = 0;
            // The same half pixel applies between neighbours: after a button that ends at 140, the
            // next may start at 139.5 but not at 139.4. The first button of a bar is compared with
            // 0, the window's left edge.
            EXPECT_GE(left + 0.5, lastRight);
            lastRight = right;
        }
    }
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(PolymarketMarketsViewTest, TheBarsFollowTheModel)
{
    QQuickItem* root = show();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(named(root, u"CategoryMenuButton"_s)->isVisible());
    EXPECT_TRUE(named(root, u"SubMenuButton"_s)->isVisible());
    for (const QString& divider : {u"CategoryDivider"_s, u"SubDivider"_s, u"SearchDivider"_s})
        EXPECT_TRUE(named(root, divider)->isVisible()) << divider.toStdString();
    EXPECT_FALSE(named(root, u"ScopeMenuButton"_s)->isVisible()); // not the sports category
    EXPECT_FALSE(named(root, u"DateMenuButton"_s)->isVisible());
    EXPECT_TRUE(named(root, u"SortMenuButton"_s)->isVisible());
    EXPECT_TRUE(named(root, u"PageMenuButton"_s)->isVisible());
    EXPECT_FALSE(named(root, u"SearchRow"_s)->isVisible());
    EXPECT_FALSE(named(root, u"EmptyText"_s)->isVisible());
    EXPECT_FALSE(named(root, u"BusyBar"_s)->isVisible());

    // The toggle and the search row follow showSearch both ways.
    vm->setShowSearch(true);
    EXPECT_TRUE(named(root, u"SearchRow"_s)->isVisible());
    EXPECT_TRUE(named(root, u"SearchToggle"_s)->property("checked").toBool());
    // The search row is open at this point, so one click has to close it. This covers the way from
    // the page back to the model, after the lines above covered the way from the model to the
    // page.
    QQuickItem* toggle = named(root, u"SearchToggle"_s);
    QTest::mouseClick(
        qml.window(), Qt::LeftButton, {},
        toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
    EXPECT_FALSE(vm->showSearch());

    // While a list loads, the second bar is disabled and the busy bar runs.
    fake->hold(test::PolyCall::Nodes);
    // The node call is held, so the refresh cannot finish and the loading state lasts through all
    // the checks below without any waiting.
    vm->refreshCommand()->execute();
    EXPECT_TRUE(vm->isLoading());
    EXPECT_FALSE(named(root, u"SecondBar"_s)->isEnabled());
    EXPECT_FALSE(named(root, u"RefreshButton"_s)->isEnabled());
    // Only the refresh button of the first bar is blocked during a load; the search can still be
    // opened or closed.
    EXPECT_TRUE(named(root, u"SearchToggle"_s)->isEnabled());
    EXPECT_TRUE(named(root, u"BusyBar"_s)->isVisible());
    // Until the answer is in, nobody knows whether the list is empty, so the text must stay
    // hidden.
    EXPECT_FALSE(named(root, u"EmptyText"_s)->isVisible());
    // Emptied while the call is still held, so the released call answers with no nodes and the
    // empty text gets its turn.
    fake->nodes[u"t:politics"_s].clear();
    fake->release(test::PolyCall::Nodes);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    EXPECT_TRUE(named(root, u"SecondBar"_s)->isEnabled());
    EXPECT_TRUE(named(root, u"EmptyText"_s)->isVisible());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
