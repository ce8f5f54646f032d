// links: vexlane_app vexlane_fakes
// One own-order update of a ladder tab late in a long trading day: a 3-runner market on the
// Betfair ladder whose window made 50, then 5,000 orders on one runner that have ended
// (cancelled) and has two still working. Each update is the stream's report of a working
// order (as a venue repeats it), raised by the FakeStock: the window's book applies it, the
// market refiles it, the outcome's own amounts and figures are recounted and the other
// windows' follow-up runs. The cost should not grow with the ended cards. Every update's time
// is recorded; p50 and p99 are reported in microseconds. Model only, no view attached;
// logging at its program level.
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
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

constexpr int kRunners = 3;
constexpr int kDepth = 10;

/// A ladder tab over the fakes of the market window tests, attached, with `ended` ended
/// orders and two working ones on its first runner.
struct Rig : test::MarketWindowFixture {
    std::shared_ptr<const StockLadder> ladder = BetfairTicks::ladder(QStringLiteral("wide-1"));
    StockMarketPtr market;
    std::unique_ptr<LadderViewModel> model;
    QString runner;
    Decimal price;

    explicit Rig(int ended)
    {
        LogManager::setMinimumLevel(LogLevel::Info);
        market = fakes::DesignSeed::fillWide(*stock, kRunners, ladder);
        model = std::make_unique<LadderViewModel>(context(), market, nullptr);
        test::await(model->onAttachedAsync());
        stock->emitPrice(fakes::DesignSeed::wideSnapshot(*market, *ladder, kDepth));
        model->redrawStale();
        runner = market->runners().first()->id;
        price = ladder->prices()[size_t(fakes::DesignSeed::wideCentre(*ladder, 0, kDepth) + 3)];
        for (int i = 0; i < ended; ++i) {
            const QString id = QStringLiteral("ended-") + QString::number(i);
            stock->emitOrder(report(id, StockOrderStatus::Unmatched, Decimal(5)));
            stock->emitOrder(report(id, StockOrderStatus::Cancelled, Decimal()));
        }
        stock->emitOrder(report(QStringLiteral("working-1"), StockOrderStatus::Unmatched,
                                Decimal(5)));
        stock->emitOrder(report(QStringLiteral("working-2"), StockOrderStatus::PartiallyMatched,
                                Decimal(3)));
        QCoreApplication::sendPostedEvents();
    }
    ~Rig()
    {
        model->close();
        model.reset();
        clock.settle();
    }

    StockOrderUpdate report(const QString& id, StockOrderStatus status,
                            const Decimal& remaining) const
    {
        StockOrderUpdate out;
        out.id = id;
        out.marketId = market->id;
        out.runnerId = runner;
        out.side = StockSide::Back;
        out.status = status;
        out.price = price;
        out.size = Decimal(5);
        out.remaining = remaining;
        return out;
    }
};

std::map<int, std::unique_ptr<Rig>> g_rigs;

Rig& rig(int ended)
{
    std::unique_ptr<Rig>& r = g_rigs[ended];
    if (!r)
        r = std::make_unique<Rig>(ended);
    return *r;
}

using bench::percentile;

void BM_OwnOrderUpdate(benchmark::State& state)
{
    Rig& r = rig(int(state.range(0)));
    const StockOrderUpdate update =
        r.report(QStringLiteral("working-2"), StockOrderStatus::PartiallyMatched, Decimal(3));
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        r.stock->emitOrder(update);
        QCoreApplication::sendPostedEvents();
        const auto end = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(elapsed);
        if (micros.size() < micros.capacity())
            micros.push_back(elapsed * 1e6);
    }
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["cards"] = double(r.model->cards().size());
    state.counters["working"] = double(r.model->workingCards().size());
}
BENCHMARK(BM_OwnOrderUpdate)->Arg(50)->Arg(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rigs.clear();
    return 0;
}
