// The price chart drawn into an image with fixed colours (series, bands and markers where
// the layout puts them), its theme colours, and the QML item under data changes and
// synthetic pointer events.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include "common/QmlHarness.h"
#include "themes/ThemeRegistry.h"
#include "themes/chart/ChartPainter.h"
#include "themes/chart/PriceChartItem.h"

#include "ChartLists.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

constexpr QSize kImageSize(614, 326); // a plot of 550 x 300

using test::listOf;

/// Back 1.9 and lay 2.1 every 10 s from 0 to 550 s, a band from 300 to 350 s, a fill at
/// 100 s and a placement at 200 s, both at 2.0.
ChartData sample()
{
    std::vector<ChartTick> ticks;
    for (qint64 t = 0; t <= 550; t += 10)
        ticks.push_back({t, 1.9, 2.1});
    return ChartData(listOf(std::move(ticks)),
                     listOf<ChartEvent>({{100, 2, ChartEventKind::Filled, u"Back 2.00"_s},
                                         {200, 2, ChartEventKind::Placed, u"Lay 2.00"_s}}),
                     listOf<ChartBand>({{300, 350}}));
}

QImage draw(const ChartData& data, const ChartColours& colours,
            std::optional<QPointF> readout = std::nullopt)
{
    QImage image(kImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const ChartLayout layout(data, QSizeF(kImageSize), 0, 550);
    ChartPainter(painter, layout, colours).paint(readout);
    return image;
}

/// Whether a pixel shows `colour`: opaque, or at least mostly covered with `minAlpha`.
bool near(QRgb pixel, const QColor& colour, int tolerance = 8, int minAlpha = 255)
{
    const QColor c = QColor::fromRgba(qUnpremultiply(pixel)); // drawn premultiplied
    return std::abs(c.red() - colour.red()) <= tolerance &&
           std::abs(c.green() - colour.green()) <= tolerance &&
           std::abs(c.blue() - colour.blue()) <= tolerance && c.alpha() >= minAlpha;
}

ChartColours fixedColours()
{
    ChartColours c;
    c.label = QColor(0x10, 0x20, 0x30);
    c.border = QColor(0x40, 0x40, 0x40);
    c.readout = QColor(0x00, 0x60, 0x00);
    c.suspended = QColor(0xff, 0x00, 0xff);
    return c;
}

TEST(PriceChartPaintTest, SeriesBandsAndMarkersWhereTheLayoutPutsThem)
{
    const ChartColours colours = fixedColours();
    const ChartData data = sample();
    const QImage image = draw(data, colours);
    const ChartLayout layout(data, QSizeF(kImageSize), 0, 550);

    // A 2 px line covers the whole pixel row its centre lies in.
    const int backY = int(layout.y(1.9));
    const int layY = int(layout.y(2.1));
    for (int x : {50, 250, 450}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(near(image.pixel(x, backY), colours.brush(ChartBrush::Back)));
        EXPECT_TRUE(near(image.pixel(x, layY), colours.brush(ChartBrush::Lay)));
    }
    // The band shades the plot's height between 300 and 350 s (x equals time).
    EXPECT_TRUE(near(image.pixel(325, 100), colours.suspended));
    EXPECT_TRUE(near(image.pixel(325, 200), colours.suspended));
    EXPECT_FALSE(near(image.pixel(290, 100), colours.suspended));
    // Markers at y(2.0) = 150: a dot each, and a ring only around the fill.
    const QColor filled = ChartColours::eventColour(ChartEventKind::Filled);
    const QColor placed = ChartColours::eventColour(ChartEventKind::Placed);
    EXPECT_TRUE(near(image.pixel(100, 150), filled));
    EXPECT_TRUE(near(image.pixel(200, 150), placed));
    EXPECT_FALSE(near(image.pixel(106, 150), filled)); // between dot and ring
    // The ring's 1.5 px stroke at radius 7 covers three quarters of rows 142 and 143.
    EXPECT_TRUE(near(image.pixel(100, 143), filled, 8, 128));
    EXPECT_TRUE(near(image.pixel(100, 142), filled, 8, 128));
    for (int dy : {-8, -7})
        EXPECT_FALSE(near(image.pixel(200, 150 + dy), placed, 8, 64));
    // Last value tags in the right strip, lay above back.
    EXPECT_TRUE(near(image.pixel(552, layY - 8), colours.brush(ChartBrush::Lay)));
    EXPECT_TRUE(near(image.pixel(552, backY + 8), colours.brush(ChartBrush::Back)));
    // Nothing of the read-out without a pointer.
    EXPECT_EQ(test::countPixels(image, colours.readout), 0);
}

TEST(PriceChartPaintTest, TranslucentBandsAndVerticalLinesAreEvenDownThePlot)
{
    // Tall fills and vertical lines are drawn a few rows at a time: the pieces must meet
    // without a gap and without a row drawn twice, which a translucent colour would show.
    ChartColours colours = fixedColours();
    colours.suspended = QColor(0xff, 0x00, 0xff, 0x60);
    colours.border = QColor(0x40, 0x40, 0x40, 0x80);
    const ChartData data = sample();
    const QImage image = draw(data, colours);
    const ChartLayout layout(data, QSizeF(kImageSize), 0, 550);
    const QRectF plot = layout.plot();
    // Rows something else crosses: the legend, the series, the markers, the price grid.
    std::vector<std::pair<double, double>> crossings{{plot.top(), plot.top() + 24},
                                                     {layout.y(1.9) - 3, layout.y(1.9) + 3},
                                                     {layout.y(2.1) - 3, layout.y(2.1) + 3},
                                                     {layout.y(2.0) - 10, layout.y(2.0) + 10}};
    for (const ChartGridLine& g : layout.priceGrid())
        crossings.emplace_back(g.position - 2, g.position + 2);
    const auto crossed = [&](int y) {
        return std::any_of(crossings.begin(), crossings.end(),
                           [y](const auto& c) { return y >= c.first && y <= c.second; });
    };
    std::vector<int> columns{325}; // inside the band
    for (const ChartGridLine& g : layout.timeGrid()) {
        if (g.position > plot.left() + 2 && g.position < plot.right() - 2)
            columns.push_back(int(g.position));
    }
    ASSERT_GE(columns.size(), 3u);
    for (const int x : columns) {
        SCOPED_TRACE(x);
        int first = int(plot.top()) + 1;
        while (crossed(first))
            ++first;
        const QRgb even = image.pixel(x, first);
        EXPECT_NE(qAlpha(even), 0);
        for (int y = first; y < int(plot.bottom()) - 1; ++y) {
            if (crossed(y))
                continue;
            EXPECT_EQ(image.pixel(x, y), even) << "row " << y;
        }
    }
}

TEST(PriceChartPaintTest, ReadoutDrawsTimeBoxAndTooltipNearAnEvent)
{
    const ChartColours colours = fixedColours();
    const QImage away = draw(sample(), colours, QPointF(400, 60));
    const QImage onFill = draw(sample(), colours, QPointF(100, 150));
    // The time box below the plot: 24 px high from bottom + 1.
    EXPECT_TRUE(near(away.pixel(400, 320), colours.readout));
    // The price tag in the right strip at the pointer's height.
    EXPECT_TRUE(near(away.pixel(552, 60), colours.readout));
    // The tooltip lies right of and below the pointer, outlined in the fill's colour.
    EXPECT_FALSE(near(away.pixel(130, 180), colours.readout));
    EXPECT_TRUE(near(onFill.pixel(118, 166), colours.readout));
    EXPECT_GT(test::countPixels(onFill, ChartColours::eventColour(ChartEventKind::Filled), 8),
              test::countPixels(draw(sample(), colours),
                                ChartColours::eventColour(ChartEventKind::Filled), 8) +
                  100);
}

TEST(PriceChartPaintTest, TimeTextsAtTheLeftEdgeAreDrawnWhole)
{
    // The plot starts at the control's left edge: a read-out there keeps its whole time box
    // inside the control, as wide as one in the middle.
    const ChartColours colours = fixedColours();
    const auto boxWidth = [&](double x) {
        const QImage image = draw(sample(), colours, QPointF(x, 60));
        int n = 0;
        for (int px = 0; px < image.width(); ++px)
            n += near(image.pixel(px, 323), colours.readout) ? 1 : 0; // below the text
        return n;
    };
    const int middle = boxWidth(300);
    ASSERT_GT(middle, 20);
    // Within a pixel: the box starts on a whole pixel at the edge, between two elsewhere.
    EXPECT_NEAR(boxWidth(1), middle, 1);
    EXPECT_NEAR(boxWidth(4), middle, 1);
}

TEST(PriceChartPaintTest, OnlyTheBackgroundWithoutEnoughData)
{
    const ChartData one(listOf<ChartTick>({{0, 1.9, 2.1}}), nullptr, nullptr);
    EXPECT_TRUE(test::isOneColour(draw(one, fixedColours(), QPointF(100, 100))));
    EXPECT_TRUE(test::isOneColour(draw(ChartData(), fixedColours())));
}

TEST(PriceChartPaintTest, ThemeColoursFollowTheVariantWithFallbacks)
{
    ThemeRegistry& theme = ThemeRegistry::instance();
    theme.setVariant(ThemeVariant::Light);
    const ChartColours light = ChartColours::fromTheme(theme);
    theme.setVariant(ThemeVariant::Dark);
    const ChartColours dark = ChartColours::fromTheme(theme);
    EXPECT_EQ(light.label.rgba(), 0xFF6B707Au);
    EXPECT_EQ(dark.label.rgba(), 0xFF9A9DA6u);
    EXPECT_EQ(dark.border.rgba(), 0xFF3A3A42u);
    EXPECT_EQ(dark.readout.rgba(), 0xFF3D3D46u);
    EXPECT_EQ(dark.suspended.rgba(), 0x1FFFFFFFu);

    // A theme without the keys, or where one is no brush, gives the fallbacks.
    const ThemeRegistry bare(ThemeData::parse(u"dictionary A resources\n"
                                              u"number SemiColorText2 3\n"_s,
                                              [](const QStringList&) { return QString(); }));
    const ChartColours fallback = ChartColours::fromTheme(bare);
    EXPECT_EQ(fallback.label.rgba(), 0xFF808080u);
    EXPECT_EQ(fallback.border.rgba(), 0xFF696969u);
    EXPECT_EQ(fallback.readout.rgba(), 0xFF696969u);
    EXPECT_EQ(fallback.suspended.alpha(), 0);
}

class PriceChartItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject* root = qml_.loadText(R"(
import QtQuick
import Vexlane.Themes
PriceChart {}
)");
        ASSERT_NE(root, nullptr) << qml_.warningText().toStdString();
        chart_ = qobject_cast<PriceChartItem*>(root);
        ASSERT_NE(chart_, nullptr);
        image_ = qml_.grab(kImageSize);
        window_ = qml_.window();
    }
    void TearDown() override
    {
        EXPECT_TRUE(qml_.warnings().isEmpty()) << qml_.warningText().toStdString();
        ThemeRegistry::instance().setVariant(ThemeVariant::Dark);
    }

    void wheel(QPointF at, int delta)
    {
        QWheelEvent e(at, window_->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window_, &e);
    }
    void expectWindow(double from, double to)
    {
        EXPECT_NEAR(chart_->viewport().viewFrom(), from, 1e-9);
        EXPECT_NEAR(chart_->viewport().viewTo(), to, 1e-9);
    }

    test::QmlHarness qml_;
    PriceChartItem* chart_ = nullptr;
    QQuickWindow* window_ = nullptr;
    QImage image_;
};

TEST_F(PriceChartItemTest, NewDataFitsThenFollowsAndARepaintShowsIt)
{
    EXPECT_TRUE(test::isOneColour(image_));
    const ChartData first(listOf<ChartTick>({{1000, 1.9, 2.1}, {1100, 1.9, 2.1}}), nullptr,
                          nullptr);
    chart_->setProperty("data", QVariant::fromValue(first));
    expectWindow(1000, 1102);
    EXPECT_FALSE(test::isOneColour(qml_.grab(kImageSize)));

    // The same series 10 s longer moves the window along; the same record changes nothing.
    const ChartData longer(listOf<ChartTick>({{1000, 1.9, 2.1}, {1110, 1.9, 2.1}}), nullptr,
                           nullptr);
    chart_->setChartData(longer);
    expectWindow(1010, 1112);
    chart_->setChartData(longer);
    expectWindow(1010, 1112);
}

TEST_F(PriceChartItemTest, PointerPansZoomsAndRefits)
{
    std::vector<ChartTick> ticks;
    for (qint64 t = 0; t <= 600; t += 10)
        ticks.push_back({t, 1.9, 2.1});
    chart_->setChartData(ChartData(listOf(std::move(ticks)), nullptr, nullptr));
    expectWindow(0, 612);

    wheel(QPointF(275, 100), 120); // zoom in around the middle of the plot
    expectWindow(61.2, 61.2 + 489.6);
    wheel(QPointF(275, 100), -120);
    expectWindow(0, 612);

    // Dragging right by half the plot width shows half a span earlier, without a read-out.
    QTest::mousePress(window_, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(window_, QPoint(375, 100));
    expectWindow(-306, 306);
    EXPECT_TRUE(chart_->viewport().isDragging());
    EXPECT_FALSE(chart_->viewport().readoutPoint(QRectF(0, 0, 550, 300)));
    QTest::mouseRelease(window_, Qt::LeftButton, {}, QPoint(375, 100));
    EXPECT_FALSE(chart_->viewport().isDragging());
    EXPECT_EQ(chart_->viewport().readoutPoint(QRectF(0, 0, 550, 300)), QPointF(375, 100));

    // A right press does nothing; a double click of any button refits.
    QTest::mousePress(window_, Qt::RightButton, {}, QPoint(200, 100));
    QTest::mouseMove(window_, QPoint(300, 100));
    QTest::mouseRelease(window_, Qt::RightButton, {}, QPoint(300, 100));
    expectWindow(-306, 306);
    QTest::mouseDClick(window_, Qt::RightButton, {}, QPoint(300, 100));
    expectWindow(0, 612);
    EXPECT_FALSE(chart_->viewport().isDragging());
}

TEST_F(PriceChartItemTest, ReadoutRedrawsInTheNewVariant)
{
    chart_->setChartData(sample());
    ThemeRegistry& theme = ThemeRegistry::instance();
    theme.setVariant(ThemeVariant::Dark);
    const QColor dark = theme.color(u"SemiColorBackground4", ThemeVariant::Dark);
    const QColor light = theme.color(u"SemiColorBackground4", ThemeVariant::Light);
    QTest::mouseMove(window_, QPoint(400, 60)); // the read-out's time box and price tag
    EXPECT_GT(test::countPixels(qml_.grab(kImageSize), dark), 500);
    theme.setVariant(ThemeVariant::Light);
    const QImage image = qml_.grab(kImageSize);
    EXPECT_GT(test::countPixels(image, light), 500);
    EXPECT_EQ(test::countPixels(image, dark), 0);
}

TEST_F(PriceChartItemTest, APointerMoveDrawsOnlyTheReadoutOverTheKeptChart)
{
    chart_->setChartData(sample());
    qml_.grab(kImageSize);
    const int layers = chart_->layerPaints();
    const ChartColours colours = ChartColours::fromTheme(ThemeRegistry::instance());
    // Away from events, on the fill's marker (its tooltip) and off the plot.
    for (const QPoint at : {QPoint(400, 60), QPoint(100, 150), QPoint(590, 20)}) {
        SCOPED_TRACE(at.x());
        QTest::mouseMove(window_, at);
        QImage kept(kImageSize, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::transparent);
        {
            QPainter painter(&kept);
            chart_->paint(&painter);
        }
        // The same moment drawn whole, as without a kept layer.
        QImage whole(kImageSize, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter painter(&whole);
            const ChartLayout layout(sample(), QSizeF(kImageSize), chart_->viewport().viewFrom(),
                                     chart_->viewport().viewTo());
            ChartPainter(painter, layout, colours)
                .paint(chart_->viewport().readoutPoint(layout.plot()));
        }
        EXPECT_TRUE(kept == whole);
        EXPECT_EQ(chart_->layerPaints(), layers);
    }
    EXPECT_TRUE(chart_->viewport().readoutPoint(QRectF(0, 0, 550, 300)) == std::nullopt);

    // A new window, size, data or variant draws the layer again, once.
    wheel(QPointF(275, 100), 120);
    qml_.grab(kImageSize);
    EXPECT_EQ(chart_->layerPaints(), layers + 1);
    qml_.grab(kImageSize + QSize(10, 0));
    EXPECT_EQ(chart_->layerPaints(), layers + 2);
    ThemeRegistry::instance().setVariant(ThemeVariant::Light);
    qml_.grab(kImageSize + QSize(10, 0));
    EXPECT_EQ(chart_->layerPaints(), layers + 3);
    QTest::mouseMove(window_, QPoint(300, 80));
    qml_.grab(kImageSize + QSize(10, 0));
    EXPECT_EQ(chart_->layerPaints(), layers + 3);
}

TEST_F(PriceChartItemTest, ItemsDeclaredInsideTheChartBelongToIt)
{
    QObject* root = qml_.loadText(R"(
import QtQuick
import Vexlane.Themes
PriceChart {
    Rectangle { objectName: "overlay"; anchors.fill: parent; color: "transparent" }
    Timer { objectName: "timer"; interval: 1000 }
}
)");
    ASSERT_NE(root, nullptr) << qml_.warningText().toStdString();
    auto* chart = qobject_cast<PriceChartItem*>(root);
    ASSERT_NE(chart, nullptr);
    auto* overlay = root->findChild<QQuickItem*>(u"overlay"_s);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentItem(), chart);
    EXPECT_EQ(chart->childItems(), QList<QQuickItem*>{overlay});
    EXPECT_NE(root->findChild<QObject*>(u"timer"_s), nullptr);
    qml_.grab(kImageSize);
    EXPECT_EQ(overlay->width(), chart->width());
}

TEST_F(PriceChartItemTest, BindsToDataFromQml)
{
    QObject* root = qml_.loadText(R"(
import QtQuick
import Vexlane.Themes
Item {
    property var chartData
    PriceChart { objectName: "chart"; anchors.fill: parent; data: parent.chartData }
}
)",
                                  {{u"chartData"_s, QVariant::fromValue(sample())}});
    ASSERT_NE(root, nullptr) << qml_.warningText().toStdString();
    auto* chart = root->findChild<PriceChartItem*>(u"chart"_s);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->chartData() == root->property("chartData").value<ChartData>());
    EXPECT_NEAR(chart->viewport().viewTo(), 550 * 1.02, 1e-9);
}

} // namespace
} // namespace vexlane
