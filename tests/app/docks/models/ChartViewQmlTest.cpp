// The chart panel offscreen: it loads without a warning and shows its title as plain text
// over a chart that draws the given data.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QQuickItem>

#include "app/QmlPaths.h"
#include "common/QmlHarness.h"
#include "themes/chart/ChartData.h"
#include "themes/chart/PriceChartItem.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

// Two ticks a minute apart and a time halfway between them, with null for the two lists in the
// middle: the panel has to cope with lists that are absent, not only empty.
ChartData sample()
{
    auto ticks = std::make_shared<const std::vector<ChartTick>>(
        std::vector<ChartTick>{{1'700'000'000, 2.5, 2.6}, {1'700'000'060, 2.4, 2.5}});
    return ChartData(ticks, nullptr, nullptr, 1'700'000'030);
}

TEST(ChartViewQml, ShowsThePlainTitleOverTheChart)
{
    test::QmlHarness qml;
    const ChartData data = sample();
    // The title holds markup on purpose: as rich text the tags would vanish and Leeds would turn
    // bold.
    QObject* root = qml.load(qmlUrl(u"views/docks/ChartView"),
                             {{u"chartTitle"_s, u"<b>Leeds</b> v Fulham — Leeds"_s},
                              {u"chartData"_s, QVariant::fromValue(data)}});
    ASSERT_NE(root, nullptr) << qml.warningText().toStdString();
    // Rendering at 600 by 300 gives the items their final geometry; the 300 returns in the height
    // check below.
    qml.grab(QSize(600, 300));

    auto* title = root->findChild<QQuickItem*>(u"Title"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), u"<b>Leeds</b> v Fulham — Leeds"_s);
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
    auto* chart = root->findChild<PriceChartItem*>(u"Chart"_s);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->chartData() == data);
    auto* titleLine = root->findChild<QQuickItem*>(u"TitleLine"_s);
    ASSERT_NE(titleLine, nullptr);
    // The chart begins where the title line ends and takes the rest of the height.
    EXPECT_EQ(chart->y(), titleLine->height());
    EXPECT_EQ(chart->height(), 300 - titleLine->height());

    // A new chart reaches the chart item.
    const ChartData next = sample();
    root->setProperty("chartData", QVariant::fromValue(next));
    EXPECT_TRUE(chart->chartData() == next);
    // Checked last, so that warnings from loading, drawing and the property change all count.
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
