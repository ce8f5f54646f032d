// The ladder's mini-map: the thumb's size and place and the offset a thumb position stands
// for (worked examples), dragging the thumb from where it was taken or centring it on a
// press beside it, pinned at both ends; and the bands as drawn, read back from the image in
// both theme variants.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/windows/ladder/LadderMapView.h"
#include "app/windows/ladder/LadderRows.h"
#include "common/QmlHarness.h"
#include "themes/ThemeRegistry.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

TEST(LadderMapGeometry, ThumbFollowsTheScroll)
{
    const struct {
        const char* name;
        double offset, extent, viewport, height;
        double top, size;
    } cases[] = {
        {"a quarter in view", 0, 2000, 500, 500, 0, 125},
        {"half way: 750 / 1500 x 375", 750, 2000, 500, 500, 187.5, 125},
        {"at the end", 1500, 2000, 500, 500, 375, 125},
        {"0.4 high is raised to 12", 0, 100000, 100, 400, 0, 12},
        {"the shortest thumb at the end", 99900, 100000, 100, 400, 388, 12},
        {"everything fits: none", 0, 400, 500, 500, 0, 0},
        {"as high as the content: none", 0, 500, 500, 500, 0, 0},
        {"no viewport: none", 0, 2000, 0, 500, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF t = LadderMapView::thumb(c.offset, c.extent, c.viewport, 10, c.height);
        EXPECT_DOUBLE_EQ(t.top(), c.top);
        EXPECT_DOUBLE_EQ(t.height(), c.size);
        EXPECT_DOUBLE_EQ(t.width(), c.size > 0 ? 10 : 0);
    }
}

TEST(LadderMapGeometry, ThumbPositionsStandForOffsetsPinnedAtTheEnds)
{
    const struct {
        const char* name;
        double y;
        double offset;
    } cases[] = {
        {"the top", 0, 0},
        {"half way", 187.5, 750},
        {"the end of the travel", 375, 1500},
        {"above the map", -40, 0},
        {"below the map", 900, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(LadderMapView::offsetFor(c.y, 2000, 500, 500), c.offset);
    }
    EXPECT_EQ(LadderMapView::offsetFor(100, 400, 500, 500), 0); // nothing to scroll
}

class LadderMapViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        ThemeRegistry::instance().setVariant(ThemeVariant::Dark);
    }

    test::QmlHarness qml;
};

TEST_F(LadderMapViewTest, PressesDragTheThumbFromWhereItWasTaken)
{
    QObject* root = qml.loadText("import QtQuick\n"
                                 "import Vexlane.App\n"
                                 "Item {\n"
                                 "  width: 110; height: 500\n"
                                 "  Flickable { id: list; objectName: 'list'; width: 100;\n"
                                 "              height: 500; contentHeight: 2000 }\n"
                                 "  LadderMapView { x: 100; width: 10; height: 500;\n"
                                 "                  view: list }\n"
                                 "}\n");
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    qml.grab(QSize(110, 500));
    QQuickWindow* window = qml.window();
    auto* list = root->findChild<QQuickItem*>(u"list"_s);
    ASSERT_NE(list, nullptr);
    const auto offset = [list] { return list->property("contentY").toDouble(); };

    // 10 below the thumb's top: the thumb keeps 10 above the pointer.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(105, 10));
    EXPECT_EQ(offset(), 0);
    QTest::mouseMove(window, QPoint(105, 110)); // top at 100: 1500 x 100 / 375
    EXPECT_DOUBLE_EQ(offset(), 400);
    QTest::mouseMove(window, QPoint(105, 490)); // the thumb's top at 480: pinned at the end
    EXPECT_DOUBLE_EQ(offset(), 1500);
    QTest::mouseMove(window, QPoint(105, 0)); // its top at -10: pinned at the top
    EXPECT_DOUBLE_EQ(offset(), 0);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(105, 0));

    // Beside the thumb (0..125): the thumb's middle jumps to the pointer, 337.5 - 62.5.
    QTest::mousePress(window, Qt::RightButton, {}, QPoint(105, 400));
    EXPECT_DOUBLE_EQ(offset(), 1500 * 337.5 / 375);
    QTest::mouseRelease(window, Qt::RightButton, {}, QPoint(105, 400));
    // Moves after the release scroll nothing.
    QTest::mouseMove(window, QPoint(105, 100));
    EXPECT_DOUBLE_EQ(offset(), 1500 * 337.5 / 375);
}

TEST_F(LadderMapViewTest, BandsTakeTheSideWithMoreDepth)
{
    // 200 rungs on 400 pixels: three kinds of rung in turn.
    LadderRows rows;
    QList<LadderPriceRow> list;
    for (int i = 0; i < 200; ++i) {
        LadderPriceRow rung(Decimal(200 - i), QString::number(200 - i));
        if (i % 3 == 0) { // equal sizes: the back colour
            rung.setBackSize(Decimal(30));
            rung.setLaySize(Decimal(30));
        } else if (i % 3 == 1) { // only a lay offer
            rung.setLaySize(Decimal(5));
        } // else no depth: the background
        list.append(std::move(rung));
    }
    rows.reset(std::move(list));

    ASSERT_NE(qml.loadText("import QtQuick\n"
                           "import Vexlane.App\n"
                           "LadderMapView { width: 10; height: 400 }\n",
                           {{u"rows"_s, QVariant::fromValue<QAbstractItemModel*>(&rows)}}),
              nullptr)
        << qml.warningText().toStdString();
    for (const ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        SCOPED_TRACE(variant == ThemeVariant::Light ? "Light" : "Dark");
        ThemeRegistry& theme = ThemeRegistry::instance();
        theme.setVariant(variant);
        const QImage image = qml.grab(QSize(10, 400)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(10, 400));
        const QRgb kinds[] = {theme.color(u"Ladder.BackBar").rgba(),
                              theme.color(u"Ladder.LayBar").rgba(),
                              theme.color(u"Ladder.RowBg").rgba()};
        int wrong = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 10; ++x)
                wrong += image.pixel(x, y) != kinds[(y / 2) % 3];
        EXPECT_EQ(wrong, 0);
    }
}

/// A map that counts its paints.
class CountingMap final : public LadderMapView {
public:
    void paint(QPainter* painter) override
    {
        ++paints;
        LadderMapView::paint(painter);
    }
    int paints = 0;
};

TEST_F(LadderMapViewTest, ANewRevisionDrawsOnlyWhenABandChanged)
{
    // Two rungs: a back offer over a lay offer.
    LadderRows rows;
    QList<LadderPriceRow> list;
    list.append(LadderPriceRow(Decimal(3), u"3"_s));
    list.append(LadderPriceRow(Decimal(2), u"2"_s));
    rows.reset(std::move(list));
    rows.setBackSize(0, Decimal(10));
    rows.setLaySize(1, Decimal(10));

    auto* root =
        qobject_cast<QQuickItem*>(qml.loadText("import QtQuick\nItem { width: 10; height: 40 }\n"));
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    CountingMap map;
    map.setSize(QSizeF(10, 40));
    map.setRows(&rows);
    map.setParentItem(root);
    const ThemeRegistry& theme = ThemeRegistry::instance();
    const auto colourAt = [&](int y) {
        return qml.grab(QSize(10, 40)).convertToFormat(QImage::Format_ARGB32).pixel(5, y);
    };
    EXPECT_EQ(colourAt(30), theme.color(u"Ladder.LayBar").rgba());
    const int drawn = map.paints;
    ASSERT_GT(drawn, 0);

    // More depth on the same sides: nothing to draw again.
    rows.setBackSize(0, Decimal(25));
    rows.setLaySize(1, Decimal(4));
    map.setRevision(1);
    EXPECT_EQ(colourAt(30), theme.color(u"Ladder.LayBar").rgba());
    EXPECT_EQ(map.paints, drawn);

    // The lower rung's back side now has more: drawn in the back colour.
    rows.setBackSize(1, Decimal(5));
    map.setRevision(2);
    EXPECT_EQ(colourAt(30), theme.color(u"Ladder.BackBar").rgba());
    EXPECT_EQ(map.paints, drawn + 1);
    map.setParentItem(nullptr);
}

} // namespace
} // namespace vexlane
