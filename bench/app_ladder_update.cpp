// links: vexlane_app vexlane_fakes
// One price update of a ladder tab: a 20-runner market on the 350-tick Betfair ladder, four
// columns shown (the others are filled when shown). Each update changes three levels of a
// shown runner and is raised by the FakeStock as a venue's stream raises it; the model's
// handler filters it, applies it to the market and marks the runner stale; then the redraw
// that the 200 ms timer runs (called directly, so no timer wait is measured) rebuilds that
// runner's column, whose row model signals its changes. Every update's time is recorded;
// p50 and p99 are reported in microseconds. Model only, no view attached; logging at its
// program level.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "OffscreenBench.h"

#include <QCoreApplication>

#include "app/windows/ladder/LadderViewModel.h"
#include "app/windows/market/MarketWindowFixture.h"
#include "betfair/stock/BetfairTicks.h"
#include "common/TestSupport.h"
#include "fakes/DesignSeed.h"

using namespace vexlane;

namespace {

constexpr int kRunners = 20;
constexpr int kDepth = 10;

/// A ladder tab over the FakeStock, fake services and fake clock of the market window tests,
/// attached, with the wide sample market's book drawn once.
struct Rig : test::MarketWindowFixture {
    std::shared_ptr<const StockLadder> ladder = BetfairTicks::ladder(QStringLiteral("wide-1"));
    StockMarketPtr market;
    std::unique_ptr<LadderViewModel> model;
    qint64 signalled = 0;

    Rig()
    {
        // The tests' log capture hears debug lines; the program runs at Info.
        LogManager::setMinimumLevel(LogLevel::Info);
        market = fakes::DesignSeed::fillWide(*stock, kRunners, ladder);
        model = std::make_unique<LadderViewModel>(context(), market, nullptr);
        test::await(model->onAttachedAsync());
        stock->emitPrice(fakes::DesignSeed::wideSnapshot(*market, *ladder, kDepth));
        model->redrawStale();
        QObject::connect(model->column(market->runners().first()->id)->rowsModel(),
                         &QAbstractItemModel::dataChanged, [this] { ++signalled; });
    }
    ~Rig()
    {
        model->close();
        model.reset();
        clock.settle();
    }

    /// Three levels of the first runner near its spread, their sizes varying with `n`.
    StockPriceUpdate update(int n) const
    {
        const QString& runner = market->runners().first()->id;
        const qsizetype centre = fakes::DesignSeed::wideCentre(*ladder, 0, kDepth);
        StockPriceUpdate out;
        out.marketId = market->id;
        for (int i = 0; i < 3; ++i) {
            const qsizetype tick = centre + (i == 0 ? 0 : i); // best lay, best and second back
            out.levels.append(StockPriceLevel{runner, i == 0 ? 1 : 0,
                                              ladder->prices()[size_t(tick)],
                                              Decimal::fromScaled(1000 + 37 * ((n + i) % 50), 2)});
        }
        return out;
    }
};

std::unique_ptr<Rig> g_rig;

Rig& rig()
{
    if (!g_rig)
        g_rig = std::make_unique<Rig>();
    return *g_rig;
}

using bench::percentile;

void BM_LadderPriceUpdate(benchmark::State& state)
{
    Rig& r = rig();
    // The updates are made beforehand: the venue's parse is not measured here.
    std::vector<StockPriceUpdate> updates;
    for (int n = 0; n < 100; ++n)
        updates.push_back(r.update(n));
    std::vector<double> micros;
    micros.reserve(1 << 20);
    const qint64 signalledBefore = r.signalled;
    size_t n = 0;
    for (auto _ : state) {
        const StockPriceUpdate& next = updates[n++ % updates.size()];
        const auto start = std::chrono::steady_clock::now();
        r.stock->emitPrice(next);
        r.model->redrawStale();
        const auto end = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(elapsed);
        if (micros.size() < micros.capacity())
            micros.push_back(elapsed * 1e6);
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["signals"] = double(r.signalled - signalledBefore) /
                                double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_LadderPriceUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig.reset();
    return 0;
}
