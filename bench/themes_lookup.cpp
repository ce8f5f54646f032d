// Theme colour lookups as the ladder makes them, per row and per column: the time of one
// lookup by key and that it allocates nothing once the theme is built.
// links: vexlane_themes
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QString>

#include "themes/ThemeRegistry.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counts every allocation of the process; the benchmarks compare the count around their
// timed loops.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace Qt::StringLiterals;

// Keys of one ladder row: brushes, translucent ones and aliases.
constexpr QStringView kRowKeys[] = {
    u"Ladder.RowBg",           u"Ladder.BackCol", u"Ladder.LayCol",
    u"Ladder.PriceText",       u"Ladder.BackBar", u"Ladder.CellHover",
    u"TableViewGridLineBrush", u"Cell.BackBest",  u"Icon.On",
    u"SemiColorText2",         u"Bet.Frame",      u"Ladder.TradedText",
};

void reportAllocations(benchmark::State& state, long before)
{
    const long allocations = g_allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("a lookup allocated");
}

void BM_ColourByKey(benchmark::State& state)
{
    const vexlane::ThemeRegistry& theme = vexlane::ThemeRegistry::instance();
    size_t i = 0;
    for (QStringView key : kRowKeys) // warm-up
        benchmark::DoNotOptimize(theme.color(key));
    const long before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(theme.color(kRowKeys[i]));
        i = (i + 1) % std::size(kRowKeys);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_ColourByKey);

void BM_ColourByQStringKey(benchmark::State& state)
{
    const vexlane::ThemeRegistry& theme = vexlane::ThemeRegistry::instance();
    const QString key = u"Ladder.LayMatchedText"_s;
    benchmark::DoNotOptimize(theme.color(key));
    const long before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(theme.color(key));
    reportAllocations(state, before);
}
BENCHMARK(BM_ColourByQStringKey);

void BM_UnknownKey(benchmark::State& state)
{
    const vexlane::ThemeRegistry& theme = vexlane::ThemeRegistry::instance();
    const long before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(theme.color(u"Ladder.NoSuchBrush", Qt::magenta));
    reportAllocations(state, before);
}
BENCHMARK(BM_UnknownKey);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the theme reads the installed fonts
    vexlane::ThemeRegistry::instance();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
