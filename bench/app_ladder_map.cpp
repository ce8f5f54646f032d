// links: vexlane_app
// One paint of a ladder's mini-map as the map item does it: 999 rungs on a 10 x 600 strip
// (the background, a band per rung with depth, the thumb) with QPainter on a raster image.
// The book has lay offers above the middle and back offers below it, with a rung without
// depth every seventh rung and one with equal sizes every eleventh. Budget: 0.2 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "app/windows/ladder/LadderMapView.h"
#include "app/windows/ladder/LadderRows.h"
#include "themes/ThemeRegistry.h"

namespace {

using namespace vexlane;

constexpr int kRungs = 999;

void BM_PaintMap(benchmark::State& state)
{
    LadderRows rows;
    QList<LadderPriceRow> list;
    list.reserve(kRungs);
    for (int i = 0; i < kRungs; ++i) {
        LadderPriceRow rung(Decimal(1000 - i), QString::number(1000 - i));
        const Decimal size = Decimal::fromScaled(1000 + (i * 37) % 5000, 2);
        if (i % 7 != 0) {
            if (i < kRungs / 2 || i % 11 == 0)
                rung.setLaySize(size);
            if (i >= kRungs / 2 || i % 11 == 0)
                rung.setBackSize(size);
        }
        list.append(std::move(rung));
    }
    rows.reset(std::move(list));
    const ThemeRegistry& theme = ThemeRegistry::instance();
    QImage image(10, 600, QImage::Format_ARGB32_Premultiplied);
    const QRectF thumb = LadderMapView::thumb(9000, kRungs * 20.0, 500, 10, 600);
    for (auto _ : state) {
        QPainter painter(&image);
        LadderMapView::paintMap(painter, QSizeF(10, 600), &rows, thumb, theme);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintMap)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the theme reads the installed fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
