// links: vexlane_app
// The workspace orders table at 10,000 rows: a rebuild (every order's entry made from its
// snapshot, 1 % of the orders changed, synced into a model that shows the previous
// rebuild), the sync alone, and the first fill of an empty model. Model only, no drawing.
#include <vector>

#include <benchmark/benchmark.h>

#include <QTimeZone>

#include "app/docks/tables/DocksRows.h"
#include "app/docks/tables/TableModel.h"
#include "app/localization/Loc.h"
#include "engine/EngineSnapshot.h"

using namespace vexlane;

namespace {

// Three timings share one generated list of orders, which entries() turns into table rows through
// DocksRows and TableModel::sync() takes in. Before a timed sync of changed rows the model already
// holds the preceding state, so the sync finds 100 differing rows among 10,000. The first fill
// starts from a new model each time instead.
constexpr int kRows = 10'000;
constexpr int kChanged = kRows / 100;

std::vector<OrderSnapshot> orders()
{
    std::vector<OrderSnapshot> out;
    out.reserve(kRows);
    const qint64 start = 1'717'243'200'000; // 2024-06-01 12:00 UTC
    for (int i = 0; i < kRows; ++i) {
        OrderSnapshot o;
        o.key = quint64(i + 1);
        // Four orders to a worker: rows 0 to 3 belong to worker 100, rows 4 to 7 to worker 101.
        o.workerId = 100 + i / 4;
        o.role = EngineExecutorRole::Enter;
        o.side = i % 2 ? StockSide::Lay : StockSide::Back;
        o.placedAt = start - qint64(i) * 1'500;
        o.price = Decimal::fromScaled(150 + i % 300, 2);
        o.size = Decimal::fromScaled(1000 + i % 977, 1);
        // The other two thirds keep no matched size at all, so rows with and without one are both
        // formatted. The largest value, 49.9, stays below the smallest size, 100.0.
        if (i % 3 == 0)
            o.matched = Decimal::fromScaled(i % 500, 1);
        o.status = i % 5 ? EngineOrderStatus::Executable : EngineOrderStatus::Traded;
        if (i % 50 == 0)
            o.error = QStringLiteral("Order below the minimum size");
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<TableEntry> entries(const DocksRows& rows, const std::vector<OrderSnapshot>& all)
{
    std::vector<TableEntry> out;
    out.reserve(all.size());
    for (const OrderSnapshot& o : all)
        out.push_back(rows.order(o));
    return out;
}

/// Changes the matched size of 1 % of the orders, a different 1 % each round.
void changeSome(std::vector<OrderSnapshot>& all, int round)
{
    for (int i = 0; i < kChanged; ++i) {
        // Steps of 97 reach at most 9603, so the 100 indices of a round are distinct: round 1
        // touches 100, 197, 294 and so on up to 9703.
        OrderSnapshot& o = all[size_t((round * kChanged + i * 97) % kRows)];
        // An order with no matched size starts from zero. Adding one makes the value differ from
        // the last round's every time.
        o.matched = o.matched.value_or(Decimal()) + Decimal(1);
    }
}

void BM_Rebuild(benchmark::State& state)
{
    const DocksRows rows(Loc::instance(), QTimeZone(7200));
    std::vector<OrderSnapshot> all = orders();
    TableModel model(rows.orderColumns());
    model.sync(entries(rows, all));
    int round = 0;
    for (auto _ : state) {
        // Only the change of the orders is left out of the timing; making all the entries again is
        // part of the rebuild.
        state.PauseTiming();
        changeSome(all, ++round);
        state.ResumeTiming();
        model.sync(entries(rows, all));
    }
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

void BM_SyncOnly(benchmark::State& state)
{
    const DocksRows rows(Loc::instance(), QTimeZone(7200));
    std::vector<OrderSnapshot> all = orders();
    const std::vector<TableEntry> before = entries(rows, all);
    // Must come after `before` is built, or both lists would be equal and the syncs would find no
    // change.
    changeSome(all, 1);
    const std::vector<TableEntry> after = entries(rows, all);
    TableModel model(rows.orderColumns());
    model.sync(before);
    bool flip = false;
    for (auto _ : state) {
        // The model starts on `before`, so the first pass has to give it `after`; from then on the
        // two alternate and every pass has changes to apply.
        model.sync((flip = !flip) ? after : before);
    }
}
BENCHMARK(BM_SyncOnly)->Unit(benchmark::kMillisecond);

void BM_FirstFill(benchmark::State& state)
{
    const DocksRows rows(Loc::instance(), QTimeZone(7200));
    const std::vector<TableEntry> all = entries(rows, orders());
    for (auto _ : state) {
        // Made inside the loop so that each pass starts empty; the model's construction and
        // destruction are therefore timed too.
        TableModel model(rows.orderColumns());
        model.sync(all);
        benchmark::DoNotOptimize(model.rows().count());
    }
}
BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
