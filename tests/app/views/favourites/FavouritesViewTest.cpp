// The Favourites view over a model on fake services: each row drawn by the row of its kind,
// a double tap opening the market (Alt: the depth grid) except on the remove star, and the
// empty text.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "FavouriteFakes.h"
#include "app/QmlPaths.h"
#include "app/services/AccountFixture.h"
#include "app/services/FavouriteStore.h"
#include "app/views/favourites/FavouritesViewModel.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Finds visible items only, so a part that exists but is hidden counts as absent in the checks
// below.
QList<QQuickItem*> favouriteItemsNamed(QObject* root, const QString& name)
{
    return test::visibleItemsNamed(root, name);
}

// Gives the first match or null; the tests use null to show that a part is not displayed. It works
// for any item, and some tests pass the view's root.
QQuickItem* insideRow(QQuickItem* row, const QString& name)
{
    const QList<QQuickItem*> found = favouriteItemsNamed(row, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Each row item carries its model object in the property "row". An item without a suitable object
// gives an empty id, which matches no market in these tests.
QString marketIdOf(const QQuickItem* row)
{
    const auto* item =
        qobject_cast<const FavouriteItemViewModel*>(row->property("row").value<QObject*>());
    return item ? item->marketId() : QString();
}

// Clicks in the middle of the target, so the target must already be laid out: its size and its
// place in the scene give the point. Scene coordinates serve as window coordinates here.
void doubleTap(QQuickWindow* window, QQuickItem* target, Qt::KeyboardModifiers modifiers = {})
{
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseDClick(window, Qt::LeftButton, modifiers, centre.toPoint());
}

// The model is built in the constructor but reads nothing until a view attaches to it, so tests
// can still add favourites and markets before calling load().
class FavouritesViewTest : public ::testing::Test {
protected:
    FavouritesViewTest()
    {
        account.connect(StockType::Polymarket);
        opener.markets = {
            {u"plain"_s, test::favouriteMarket(u"plain"_s, u"Plain Event"_s, u"Winner"_s)},
            {u"bd"_s, test::favouriteMarket(u"bd"_s, u"BetDex Event"_s, u"Full Time"_s)}};
        // Rows are made plain and BetDex in turn, so one list shows both kinds.
        vm = std::make_unique<FavouritesViewModel>(
            store, opener, catalog, icons,
            [this]() -> std::optional<StockType> {
                // The kind depends on how often the model has asked: the first answer is
                // Polymarket, the second BetDex, the third Polymarket again. A test that needs a
                // certain kind for a market must therefore mind the order in which it adds
                // favourites.
                return made++ % 2 == 0 ? StockType::Polymarket : StockType::BetDex;
            },
            Logger(u"Test.Favourites"_s), nullptr, QTimeZone::utc());
    }
    // Runs before any member is destroyed, so work still queued finishes while the model and its
    // services exist.
    ~FavouritesViewTest() override { FakeClock::settle(); }

    // A failed load is reported with the QML warnings and null is returned, so the caller has to
    // assert on the result. Grabbing a picture makes the window lay out and draw the view at a
    // fixed size.
    QObject* load()
    {
        QObject* root = qml.load(qmlUrl(u"views/favourites/FavouritesView"),
                                 {{u"viewModel"_s, QVariant::fromValue<QObject*>(vm.get())}});
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        if (root)
            qml.grab(QSize(360, 300));
        return root;
    }

    test::AccountFixture account;
    test::QuietSettings settings;
    FavouriteStore store{settings, account.session};
    test::TableOpener opener;
    test::IconOnlyCatalog catalog;
    test::TableIcons icons;
    int made = 0;
    std::unique_ptr<FavouritesViewModel> vm;
    // Declared last and so destroyed first: the view goes before the model it is bound to, and the
    // model before the services above.
    test::QmlHarness qml;
};

TEST_F(FavouritesViewTest, EachRowIsDrawnByItsKindAndDoubleTapsOpenIt)
{
    // The order matters: "plain" is asked for first and becomes a plain row, "bd" second and
    // becomes a BetDex row.
    store.add(u"plain"_s);
    store.add(u"bd"_s);
    QObject* root = load();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    // load() may have drawn the view before the rows were there. Drawing again gives the rows the
    // positions that the clicks below need.
    qml.grab(QSize(360, 300));

    const QList<QQuickItem*> plain = favouriteItemsNamed(root, u"FavouriteRow"_s);
    const QList<QQuickItem*> betDex = favouriteItemsNamed(root, u"BetDexFavouriteRow"_s);
    ASSERT_EQ(plain.size(), 1);
    ASSERT_EQ(betDex.size(), 1);
    EXPECT_EQ(marketIdOf(plain[0]), u"plain"_s);
    EXPECT_EQ(marketIdOf(betDex[0]), u"bd"_s);
    // Each kind of row is checked for its own picture and for the absence of the other kind's, so
    // a row drawn by the wrong delegate is noticed.
    EXPECT_NE(insideRow(plain[0], u"MarketIcon"_s), nullptr);
    EXPECT_EQ(insideRow(plain[0], u"SportCell"_s), nullptr);
    EXPECT_NE(insideRow(betDex[0], u"SportIcon"_s), nullptr);
    EXPECT_EQ(insideRow(betDex[0], u"MarketIcon"_s), nullptr);
    EXPECT_EQ(insideRow(qobject_cast<QQuickItem*>(root), u"EmptyText"_s), nullptr);

    doubleTap(qml.window(), insideRow(plain[0], u"Title"_s));
    doubleTap(qml.window(), insideRow(betDex[0], u"Title"_s), Qt::AltModifier);
    // The filter keeps every call that contains "open", which includes "openById", so a row opened
    // without its market would fail here too.
    EXPECT_EQ(opener.calls.filter(u"open"_s),
              (QStringList{u"open plain ladder"_s, u"open bd grid"_s}));

    // The star removes the favourite and never opens the row.
    opener.calls.clear();
    // A double click holds two presses, and neither may reach the row's own double tap handler.
    doubleTap(qml.window(), insideRow(betDex[0], u"RemoveButton"_s));
    EXPECT_TRUE(opener.calls.filter(u"open"_s).isEmpty()) << opener.calls.join(u", ").toStdString();
    EXPECT_FALSE(store.contains(u"bd"_s));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(FavouritesViewTest, AMarketTitledByItsOwnNameIsOneLineWithItsDotBeforeTheTitle)
{
    // No event name: the title is the market's name, and no second line stays with only the
    // state dot on it.
    opener.markets.insert(
        u"rain"_s, test::favouriteMarket(u"rain"_s, QString(), u"Will it rain on Saturday?"_s));
    store.add(u"plain"_s);
    store.add(u"rain"_s);
    QObject* root = load();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    qml.grab(QSize(360, 300));

    QQuickItem* rain = nullptr;
    QQuickItem* plain = nullptr;
    // Which of the two becomes a BetDex row depends on the alternating kind, so both delegates are
    // searched and the rows are told apart by market id. The conditional expression picks the
    // variable that is assigned.
    for (QQuickItem* row :
         favouriteItemsNamed(root, u"FavouriteRow"_s) + favouriteItemsNamed(root, u"BetDexFavouriteRow"_s))
        (marketIdOf(row) == u"rain"_s ? rain : plain) = row;
    ASSERT_TRUE(rain && plain);
    QQuickItem* title = insideRow(rain, u"Title"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), u"Will it rain on Saturday?"_s);
    EXPECT_EQ(insideRow(rain, u"MarketName"_s), nullptr);
    const QList<QQuickItem*> dots = favouriteItemsNamed(rain, u"StateDot"_s);
    ASSERT_EQ(dots.size(), 1);
    // The dot stands on the title's line, before it; the title is centred in the row.
    const QPointF dot = dots[0]->mapToItem(rain, QPointF(0, dots[0]->height() / 2));
    const QPointF text = title->mapToItem(rain, QPointF(0, title->height() / 2));
    EXPECT_LT(dot.x(), text.x());
    // Small tolerances of one and two pixels leave room for rounding in the layout.
    EXPECT_NEAR(dot.y(), text.y(), 1.0);
    EXPECT_NEAR(text.y(), rain->height() / 2, 2.0);
    // A market with an event keeps its two lines: the dot before the market's name.
    ASSERT_NE(insideRow(plain, u"MarketName"_s), nullptr);
    EXPECT_EQ(favouriteItemsNamed(plain, u"StateDot"_s).size(), 1);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(FavouritesViewTest, NoFavouritesShowsTheEmptyText)
{
    QObject* root = load();
    ASSERT_NE(root, nullptr);
    // An empty store ends the loading too, and only then is the text looked for.
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    qml.grab(QSize(360, 300));
    QQuickItem* empty = insideRow(qobject_cast<QQuickItem*>(root), u"EmptyText"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->property("text").toString(),
              u"No favourites yet \u2014 star a market in the tree"_s);
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(FavouritesViewTest, AHiddenTabNeitherReadsNorListens)
{
    store.add(u"plain"_s);
    // The stack starts at index 0, the empty Item, so the view is created with its model but is
    // not visible. This tells being shown apart from merely being created.
    QObject* root = qml.loadText("import QtQuick\nimport QtQuick.Layouts\nimport Vexlane.App\n"
                                 "StackLayout {\n"
                                 "    id: stack\n"
                                 "    required property FavouritesViewModel vm\n"
                                 "    width: 360; height: 300\n"
                                 "    Item {}\n"
                                 "    FavouritesView { viewModel: stack.vm }\n"
                                 "}\n",
                                 {{u"vm"_s, QVariant::fromValue<QObject*>(vm.get())}});
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    qml.grab(QSize(360, 300));
    FakeClock::settle();
    EXPECT_TRUE(opener.fetched().isEmpty());

    root->setProperty("currentIndex", 1); // the tab is shown: it reads the favourites
    ASSERT_TRUE(test::spinUntil([&] { return !vm->isLoading(); }));
    // One fetch for the one favourite: showing the tab starts a single reload.
    EXPECT_EQ(opener.fetched(), QStringList{u"plain"_s});

    root->setProperty("currentIndex", 0); // hidden again: changes go unheard
    // Cleared after the tab is hidden, so a fetch found below could only come from the store's
    // change.
    opener.calls.clear();
    store.add(u"bd"_s);
    FakeClock::settle();
    EXPECT_TRUE(opener.fetched().isEmpty());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
