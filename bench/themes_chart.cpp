// The price chart's drawing: one whole paint of a long series into a 1200 x 600 image, and
// the repaint after one pointer move over the plot (read-out and nearest-event search
// included), as the chart item does them. Budgets: a paint of 10,000 ticks within 8 ms, a
// hover move with its repaint within 1 ms.
// links: vexlane_themes
#include <cmath>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "themes/ThemeRegistry.h"
#include "themes/chart/ChartLayout.h"
#include "themes/chart/ChartPainter.h"
#include "themes/chart/ChartViewport.h"

namespace {

using namespace Qt::StringLiterals;
using namespace vexlane;

constexpr QSize kSize(1200, 600);

/// `count` ticks 5 s apart around 0.5 with a one-tick spread, an event every 200 ticks, a
/// suspension every 2,000 ticks and a secondary series every 6 ticks.
ChartData series(int count)
{
    auto ticks = std::make_shared<std::vector<ChartTick>>();
    auto events = std::make_shared<std::vector<ChartEvent>>();
    auto bands = std::make_shared<std::vector<ChartBand>>();
    auto secondary = std::make_shared<std::vector<ChartPoint>>();
    constexpr qint64 kStart = 1'717'200'000;
    for (int i = 0; i < count; ++i) {
        const qint64 t = kStart + 5 * qint64(i);
        const double back = std::round((0.5 + 0.05 * std::sin(i / 300.0)) * 100) / 100;
        ticks->push_back({t, back, back + 0.01});
        if (i % 200 == 100)
            events->push_back({t, back, ChartEventKind(i / 200 % 4), u"Back 0.50 × 10"_s});
        if (i % 2000 == 1000)
            bands->push_back({t, t + 60});
        if (i % 6 == 0)
            secondary->push_back({t, 0.5 + 0.03 * std::cos(i / 500.0)});
    }
    return ChartData(std::move(ticks), std::move(events), std::move(bands), kStart + 600, nullptr,
                     std::nullopt, std::move(secondary), u"MODEL"_s, 0.5);
}

/// One paint as the item makes it: layout, theme colours, drawing.
void paint(QImage& image, const ChartData& data, const ChartViewport& viewport)
{
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const ChartLayout layout(data, QSizeF(kSize), viewport.viewFrom(), viewport.viewTo());
    const ChartColours colours = ChartColours::fromTheme(ThemeRegistry::instance());
    ChartPainter(painter, layout, colours).paint(viewport.readoutPoint(layout.plot()));
}

void BM_PaintTicks(benchmark::State& state)
{
    const ChartData data = series(int(state.range(0)));
    ChartViewport viewport;
    viewport.fit(data);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paint(image, data, viewport);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaintTicks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A pointer move over the plot and the repaint it asks for, as the item makes it: the chart
// layer kept from the last data change copied in, the read-out drawn over it. The pointer
// walks across the plot so that the nearest-event search finds an event now and then.
void BM_HoverMoveAndRepaint(benchmark::State& state)
{
    const ChartData data = series(int(state.range(0)));
    ChartViewport viewport;
    viewport.fit(data);
    const ChartLayout layout(data, QSizeF(kSize), viewport.viewFrom(), viewport.viewTo());
    const ChartColours colours = ChartColours::fromTheme(ThemeRegistry::instance());
    QImage layer(kSize, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        ChartPainter(painter, layout, colours).paintChart();
    }
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    double x = 100;
    for (auto _ : state) {
        viewport.setHover(QPointF(x, 300));
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.drawImage(QPointF(0, 0), layer);
        if (const std::optional<QPointF> point = viewport.readoutPoint(layout.plot()))
            ChartPainter(painter, layout, ChartColours::fromTheme(ThemeRegistry::instance()))
                .paintReadout(*point);
        x = x >= 1000 ? 100 : x + 7;
    }
}
BENCHMARK(BM_HoverMoveAndRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the labels
    ThemeRegistry::instance();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
