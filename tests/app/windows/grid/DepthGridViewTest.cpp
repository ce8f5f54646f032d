// The depth grid's view over its model and a FakeStock: it loads without a warning, a tap on
// a cell stages a draft of the cell's side at its price, the headers count what they list,
// and parts without data hide.
#include <gtest/gtest.h>

#include <algorithm>

#include <QQuickItem>
#include <QSet>
#include <QQuickWindow>
#include <QTest>

#include "app/QmlPaths.h"
#include "app/localization/Loc.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/windows/grid/GridViewModel.h"
#include "app/windows/market/MarketWindowFixture.h"
#include "common/QmlHarness.h"
#include "app/windows/market/MarketWindowOrderFiling.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;
using test::dec;
using test::ticks;

// Walks the tree of visual children breadth first and collects the text of each visible item. The
// children of an invisible item are never queued, so a hidden part drops out with everything in
// it. Equal texts stay in the list as often as they are shown. The root is dereferenced at once,
// so callers assert that it is not null first.
QStringList texts(QQuickItem* root)
{
    QStringList out;
    QList<QQuickItem*> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem* item = todo.takeFirst();
        if (item->isVisible()) {
            // An item without a text property gives an invalid variant, and some types may hold
            // something other than a string under that name. The type check passes over both.
            const QVariant text = item->property("text");
            if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
                out.append(text.toString());
            todo.append(item->childItems());
        }
    }
    return out;
}

class DepthGridViewTest : public ::testing::Test, public test::MarketWindowFixture {
protected:
    // Loads the view over the model at a fixed 960 by 520, the size the tap positions are computed
    // from. Its own checks are EXPECTs, which do not stop the test, and the cast gives null for a
    // failed load or a root that is no item. Each caller therefore asserts the result before using
    // it.
    QQuickItem* show(GridViewModel& model)
    {
        QObject* root = qml.load(
            qmlUrl(u"views/grid/DepthGridView"_s),
            {{u"viewModel"_s, QVariant::fromValue(&model)}, {u"width"_s, 960}, {u"height"_s, 520}});
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        // The grab comes before the warnings are read, so that warnings raised while the view is
        // drawn count as well as those from loading.
        qml.grab(QSize(960, 520));
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        return qobject_cast<QQuickItem*>(root);
    }

    // GoogleTest builds a new fixture for each test, so the warnings and the window of one test do
    // not carry over into the next.
    test::QmlHarness qml;
};

TEST_F(DepthGridViewTest, TapsStageDraftsAndHeadersCountTheirLists)
{
    auto market = test::threeWayMarket();
    // Cleared before the model is built: the check below that no Subtitle item is visible depends
    // on the market having no event name.
    market->eventName.clear();
    GridViewModel model(context(), market, &toasts);
    model.setPreloadedLadder(ticks(u"m1"_s, 350));
    await(model.onAttachedAsync());
    StockPriceUpdate update;
    update.marketId = u"m1"_s;
    update.levels = {{u"r0"_s, 0, dec("2.51"), dec("0.3")}};
    stock->emitPrice(update);
    model.redrawStale();
    await(model.sendOrderAsync(u"r0"_s, u"Alpha"_s, StockSide::Back, dec("2"), dec("5")));

    QQuickItem* view = show(model);
    ASSERT_NE(view, nullptr);
    // The checks on this list compare whole strings, so the "1" expected for the size is not
    // satisfied by the 1 inside "Current (1)".
    const QStringList shown = texts(view);
    EXPECT_TRUE(shown.contains(u"Current (1)"_s));
    EXPECT_TRUE(shown.contains(u"Unaccepted (0)"_s));
    EXPECT_TRUE(shown.contains(u"1"_s)); // a size of 0.3 shows 1
    EXPECT_FALSE(shown.contains(u"in-play"_s));
    EXPECT_TRUE(test::visibleItemsNamed(view, u"Subtitle"_s).isEmpty());
    EXPECT_TRUE(test::visibleItemsNamed(view, u"Board"_s).isEmpty());

    // A tap on the first row's best lay cell (2.51) and on a back cell of the second row.
    QQuickItem* rows = test::visibleItemsNamed(view, u"Rows"_s).value(0);
    ASSERT_NE(rows, nullptr);
    // Clicks the centre of a cell. After 112 pixels on the left, 11 equal cells share the other
    // 848, about 77.09 each, and rows are 41 high. Cell 6 of row 0 is hit at x = 112 + 6.5 *
    // 77.09, about 613, and 20 below the top of Rows; cell 5 of row 1 at x = 536 and 61 below. The
    // y of Rows is relative to its parent but used as a window position, so the parent must start
    // at the window's top.
    const auto tapCell = [&](int row, int cell) {
        const qreal cellWidth = (960 - 112) / 11.0;
        const QPointF at(112 + (cell + 0.5) * cellWidth, rows->y() + row * 41 + 20);
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, at.toPoint());
    };
    tapCell(0, 6);
    tapCell(1, 5);
    qml.grab(QSize(960, 520));
    // Asserted, because the lines below index the list. The newest draft comes first: the second
    // tap, on r1, is at 0 and the first, at 2.51, is at 1.
    ASSERT_EQ(model.lists().drafts().size(), 2);
    EXPECT_TRUE(model.lists().drafts()[0]->isBack());
    EXPECT_EQ(model.lists().drafts()[0]->outcomeId(), u"r1"_s);
    EXPECT_EQ(model.lists().drafts()[1]->side(), StockSide::Lay);
    EXPECT_EQ(model.lists().drafts()[1]->price(), dec("2.51"));
    // The drafts are listed above the working orders but not counted with them.
    EXPECT_TRUE(texts(view).contains(u"Current (1)"_s));
    model.close();
}

/// The objects named `name` under `root`, each once: items, their own children (tool
/// tips) and the items repeaters made, which have no object parent.
QList<QObject*> gridObjectsNamed(QQuickItem* root, const QString& name)
{
    QList<QObject*> found;
    // An object can be queued twice, once as an object child and once as a visual child, so it is
    // checked when taken from the queue. Visibility is not looked at here, unlike in texts, so a
    // tip that is not open is found too.
    QSet<QObject*> seen;
    QList<QObject*> todo{root};
    while (!todo.isEmpty()) {
        QObject* o = todo.takeFirst();
        if (seen.contains(o))
            continue;
        seen.insert(o);
        if (o->objectName() == name)
            found.append(o);
        todo.append(o->children());
        if (auto* item = qobject_cast<QQuickItem*>(o)) {
            for (QQuickItem* child : item->childItems())
                todo.append(child);
        }
    }
    return found;
}

TEST_F(DepthGridViewTest, StripsShowTheirFiguresAsTheyStandAndTheButtonsTheirTips)
{
    auto market = test::threeWayMarket();
    GridViewModel model(context(), market, &toasts);
    model.setPreloadedLadder(ticks(u"m1"_s, 350));
    await(model.onAttachedAsync());
    StockOrderUpdate resting;
    resting.id = u"o1"_s;
    resting.marketId = u"m1"_s;
    resting.runnerId = u"r0"_s;
    resting.side = StockSide::Back;
    resting.status = StockOrderStatus::PartiallyMatched;
    resting.price = dec("2.50");
    resting.size = dec("200");
    // The figures are independent of each other: 200 less 150.4 is 49.6, not the fill's 12.345.
    // The strips are expected to show what the update carries rather than a stake worked out from
    // the rest.
    resting.remaining = dec("150.4");
    resting.fills = {
        {u"f1"_s, true, false, StockSide::Back, dec("2.50"), dec("12.345"), Decimal(), {}}};
    stock->emitOrder(resting);
    model.addDraft(u"r1"_s, StockSide::Lay, dec("3"));

    QQuickItem* view = show(model);
    ASSERT_NE(view, nullptr);
    const auto textOf = [&](const char* name) {
        const QList<QQuickItem*> found = test::visibleItemsNamed(view, QString::fromLatin1(name));
        return found.isEmpty() ? u"<none>"_s : found.first()->property("text").toString();
    };
    // The price as the order holds it, the stake left with up to two decimals (not whole
    // from 100), the fill's stake as a plain figure.
    EXPECT_EQ(textOf("StripPrice"), u"@ 2.50"_s);
    EXPECT_EQ(textOf("StripRemaining"), u"u 150.4"_s);
    EXPECT_EQ(textOf("FillPrice"), u"@ 2.50"_s);
    // 12.345 lies halfway between two figures and must go up to 12.35; rounding half to even would
    // give 12.34.
    EXPECT_EQ(textOf("FillSize"), u"12.35"_s);

    const struct {
        const char* tip;
        QString text;
    } tips[] = {
        {"DiscardTip", Loc::instance().t(u"Grid_Discard"_s)},
        {"KeepInPlayTip", Loc::instance().t(u"Grid_KeepInPlay"_s)},
        {"SendTip", Loc::instance().t(u"Grid_Send"_s)},
        {"TitleTip", model.title()},
        {"SubtitleTip", model.subtitle()},
    };
    for (const auto& t : tips) {
        SCOPED_TRACE(t.tip);
        const QList<QObject*> found = gridObjectsNamed(view, QString::fromLatin1(t.tip));
        ASSERT_EQ(found.size(), 1);
        // Without this, an empty expected text would match a tip that is empty too.
        EXPECT_FALSE(t.text.isEmpty());
        EXPECT_EQ(found.first()->property("text").toString(), t.text);
    }
    model.close();
}

TEST_F(DepthGridViewTest, OrderNamesShowWholeWhereTheCardsHaveRoom)
{
    auto market = test::threeWayMarket();
    // Replaced before the model is built. The ids stay r0 and r1, which the draft and the orders
    // below refer to.
    market->setRunners({std::make_shared<StockRunner>(u"r0"_s, u"The Draw"_s),
                        std::make_shared<StockRunner>(u"r1"_s, u"Northbridge United"_s)});
    GridViewModel model(context(), market, &toasts);
    model.setPreloadedLadder(ticks(u"m1"_s, 350));
    await(model.onAttachedAsync());
    model.addDraft(u"r1"_s, StockSide::Lay, dec("3"));
    test::upsert(model, u"o1"_s, u"r0"_s, u"The Draw"_s, StockSide::Back, dec("3.65"), dec("10"),
                 dec("10"), StockOrderStatus::Pending);
    test::upsert(model, u"o2"_s, u"r1"_s, u"Northbridge United"_s, StockSide::Lay, dec("3.2"),
                 dec("40"), dec("40"), StockOrderStatus::Unmatched);
    // The Pending order is the one counted here; the Unmatched one must not be among the
    // unaccepted.
    ASSERT_EQ(model.lists().unacceptedOrders().size(), 1);

    QQuickItem* view = show(model);
    ASSERT_NE(view, nullptr);
    // Below the width the cards need, every column gives up room and the names are cut.
    const struct {
        int width;
        bool cut;
    } widths[] = {{960, false}, {1400, false}, {560, true}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.width);
        // The same view is resized rather than loaded again, and the grab at the new width comes
        // before the titles are read, so that truncated reflects that width.
        view->setWidth(w.width);
        qml.grab(QSize(w.width, 520));
        const QList<QQuickItem*> titles = test::visibleItemsNamed(view, u"StripTitle"_s);
        // Two titles are expected although the lists hold a draft as well as the two orders.
        ASSERT_EQ(titles.size(), 2);
        for (QQuickItem* title : titles) {
            EXPECT_EQ(title->property("truncated").toBool(), w.cut)
                << title->property("text").toString().toStdString();
        }
    }
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    model.close();
}

// A long session's fills, a list never shortened: the heading counts them all, the column
// makes strips only for those in sight, the newest on top.
TEST_F(DepthGridViewTest, FillStripsStandTheirPricesAndStakesInColumns)
{
    auto market = test::threeWayMarket();
    GridViewModel model(context(), market, &toasts);
    model.setPreloadedLadder(ticks(u"m1"_s, 350));
    await(model.onAttachedAsync());
    // Fills whose prices and stakes have different numbers of digits.
    const struct {
        const char* id;
        const char* price;
        const char* size;
    } fills[] = {{"f1", "2.5", "12"}, {"f2", "2.48", "8"}, {"f3", "12.5", "112.35"}};
    StockOrderUpdate filled;
    filled.marketId = u"m1"_s;
    filled.runnerId = u"r0"_s;
    filled.side = StockSide::Back;
    filled.status = StockOrderStatus::Matched;
    filled.remaining = Decimal();
    for (const auto& f : fills) {
        // Each pass gives the order a new id, so this makes three fully matched orders with one
        // fill each, not one order with three.
        filled.id = u"o-"_s + QString::fromLatin1(f.id);
        filled.price = dec(f.price);
        filled.size = dec(f.size);
        filled.fills = {{QString::fromLatin1(f.id),
                         true,
                         false,
                         StockSide::Back,
                         dec(f.price),
                         dec(f.size),
                         Decimal(),
                         {}}};
        stock->emitOrder(filled);
    }
    // Waits until the model lists all three fills, so the view is loaded over the complete list.
    ASSERT_TRUE(test::spinUntil([&] { return model.trades().size() == 3; }));

    QQuickItem* view = show(model);
    ASSERT_NE(view, nullptr);
    // Gathers the left or right edges of the visible items of a name as whole scene pixels.
    // Aligned items fall together into one entry, so a size of 1 means one column; no items would
    // give 0 and fail as well. Scene positions are needed because each item's own x is relative to
    // its strip.
    const auto edges = [view](const QString& name, bool right) {
        QSet<int> out;
        for (QQuickItem* item : test::visibleItemsNamed(view, name)) {
            const double x = item->mapToScene(QPointF(right ? item->width() : 0, 0)).x();
            out.insert(qRound(x));
        }
        return out;
    };
    EXPECT_EQ(test::visibleItemsNamed(view, u"FillSize"_s).size(), 3);
    EXPECT_EQ(edges(u"FillPrice"_s, false).size(), 1) << "prices start in one column";
    EXPECT_EQ(edges(u"FillSize"_s, false).size(), 1) << "stakes start in one column";
    EXPECT_EQ(edges(u"FillSize"_s, true).size(), 1) << "stakes end in one column";
    for (QQuickItem* size : test::visibleItemsNamed(view, u"FillSize"_s)) {
        EXPECT_EQ(size->property("horizontalAlignment").toInt(), int(Qt::AlignRight));
        // The painted text must fit its item, even for the longest stake, 112.35; otherwise the
        // edges could line up while the figures ran over. Half a pixel is allowed for fractional
        // widths.
        EXPECT_LE(size->property("contentWidth").toDouble(), size->width() + 0.5);
    }
}

TEST_F(DepthGridViewTest, ManyFillsAreCountedAndOnlyThoseInSightGetStrips)
{
    auto market = test::threeWayMarket();
    GridViewModel model(context(), market, &toasts);
    model.setPreloadedLadder(ticks(u"m1"_s, 350));
    await(model.onAttachedAsync());
    constexpr int kFills = 120;
    StockOrderUpdate filled;
    filled.id = u"o1"_s;
    filled.marketId = u"m1"_s;
    filled.runnerId = u"r0"_s;
    filled.side = StockSide::Back;
    filled.status = StockOrderStatus::PartiallyMatched;
    filled.price = dec("2.50");
    filled.size = dec("1000");
    filled.remaining = dec("1000");
    for (int n = 1; n <= kFills; ++n) {
        // Every update has the same order id and carries only its own fill, so the model has to
        // add it to those it holds. The rest falls from 999 to 880 and never reaches zero, in
        // keeping with the partially matched status. Fill n has a stake of n, which lets the stake
        // shown tell which fill a strip is for.
        filled.remaining -= Decimal(1);
        filled.fills = {{u"f"_s + QString::number(n),
                         true,
                         false,
                         StockSide::Back,
                         dec("2.50"),
                         Decimal(quint32(n)),
                         Decimal(),
                         {}}};
        stock->emitOrder(filled);
    }
    ASSERT_TRUE(test::spinUntil([&] { return model.lists().trades().size() == kFills; }));

    QQuickItem* view = show(model);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(texts(view).contains(u"Trades (120)"_s));
    QList<QQuickItem*> sizes = test::visibleItemsNamed(view, u"FillSize"_s);
    ASSERT_FALSE(sizes.isEmpty());
    // A loose upper bound, since the exact number of strips depends on the layout. It only has to
    // be far below 120.
    EXPECT_LT(sizes.size(), 30) << "a strip for every fill";
    // Sorts by height in the scene, so the first entry is the topmost strip whatever order the
    // search returned. Its stake must be 120, that of the last fill sent.
    std::sort(sizes.begin(), sizes.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    EXPECT_EQ(sizes.first()->property("text").toString(), QString::number(kFills));
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
