// The depth grid's view over its model and a FakeStock: it loads without a warning, a tap on
// a cell stages a draft of the cell's side at its price, the headers count what they list,
// and parts without data hide.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/QmlPaths.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/windows/grid/GridViewModel.h"
#include "app/windows/market/MarketWindowFixture.h"
#include "common/QmlHarness.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;
using test::dec;
using test::ticks;

QStringList texts(QQuickItem* root)
{
    QStringList out;
    QList<QQuickItem*> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem* item = todo.takeFirst();
        if (item->isVisible()) {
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
    QQuickItem* show(GridViewModel& model)
    {
        QObject* root = qml.load(qmlUrl(u"views/grid/DepthGridView"_s),
                                 {{u"viewModel"_s, QVariant::fromValue(&model)},
                                  {u"width"_s, 960},
                                  {u"height"_s, 520}});
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        qml.grab(QSize(960, 520));
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        return qobject_cast<QQuickItem*>(root);
    }

    test::QmlHarness qml;
};

TEST_F(DepthGridViewTest, TapsStageDraftsAndHeadersCountTheirLists)
{
    auto market = test::threeWayMarket();
    market->eventName.clear();
    GridViewModel model(context(), market, &toasts);
    model.setPreloadedLadder(ticks(u"m1"_s, 350));
    await(model.onAttachedAsync());
    StockPriceUpdate update;
    update.marketId = u"m1"_s;
    update.levels = {{u"r0"_s, 0, dec("2.51"), dec("0.3")}};
    stock->emitPrice(update);
    model.redrawStale();
    await(model.sendOrderAsync(u"r0"_s, u"Alpha"_s, StockSide::Back, dec("2"), dec("5"), false));

    QQuickItem* view = show(model);
    ASSERT_NE(view, nullptr);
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
    const auto tapCell = [&](int row, int cell) {
        const qreal cellWidth = (960 - 112) / 11.0;
        const QPointF at(112 + (cell + 0.5) * cellWidth, rows->y() + row * 41 + 20);
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, at.toPoint());
    };
    tapCell(0, 6);
    tapCell(1, 5);
    qml.grab(QSize(960, 520));
    ASSERT_EQ(model.drafts().size(), 2);
    EXPECT_TRUE(model.drafts()[0]->isBack());
    EXPECT_EQ(model.drafts()[0]->outcomeId(), u"r1"_s);
    EXPECT_EQ(model.drafts()[1]->side(), StockSide::Lay);
    EXPECT_EQ(model.drafts()[1]->price(), dec("2.51"));
    // The drafts are listed above the working orders but not counted with them.
    EXPECT_TRUE(texts(view).contains(u"Current (1)"_s));
    model.close();
}

} // namespace
} // namespace vexlane
