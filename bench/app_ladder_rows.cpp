// links: vexlane_app
// One redraw of a ladder column on the 350-tick Betfair ladder: the four book values (back
// and lay size, back and lay bar) of every rung written inside one batch, whose end signals
// the changes. Each round flips between two books that differ in 5 rungs or in all of them.
// Model only, no view attached.
#include <vector>

#include <benchmark/benchmark.h>

#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "base/async/Clock.h"
#include "betfair/stock/BetfairTicks.h"

using namespace vexlane;

namespace {

struct Level {
    Decimal back;
    Decimal lay;
    double backBar = 0;
    double layBar = 0;
};

/// A book over `rungs` rungs; `variant` changes every `every`-th rung.
std::vector<Level> book(int rungs, int variant, int every)
{
    std::vector<Level> out(size_t(rungs), Level{});
    for (int i = 0; i < rungs; ++i) {
        const bool changed = variant != 0 && i % every == 0;
        const qint64 base = 1000 + (i * 37) % 5000 + (changed ? 250 : 0);
        Level& level = out[size_t(i)];
        level.back = i < rungs / 2 ? Decimal() : Decimal::fromScaled(base, 2);
        level.lay = i < rungs / 2 ? Decimal::fromScaled(base, 2) : Decimal();
        level.backBar = level.back.toDouble() / 100;
        level.layBar = level.lay.toDouble() / 100;
    }
    return out;
}

void redraw(benchmark::State& state, int every)
{
    FakeClock clock;
    OutcomeLadderColumn column(nullptr, QStringLiteral("r0"), QStringLiteral("Alpha"),
                               BetfairTicks::ladder(QStringLiteral("m1")), Decimal(5), {},
                               {clock, nullptr, Logger(QStringLiteral("Bench"))});
    LadderRows& rows = column.rows();
    const int count = rows.count();
    const std::vector<Level> books[2] = {book(count, 0, every), book(count, 1, every)};
    int flip = 0;
    for (auto _ : state) {
        const std::vector<Level>& next = books[flip];
        flip ^= 1;
        const ObjectListModelBase::Batch batch(rows, ObjectListModelBase::Batch::ExactRoles);
        for (int i = 0; i < count; ++i) {
            const Level& level = next[size_t(i)];
            rows.setBackSize(i, level.back);
            rows.setLaySize(i, level.lay);
            rows.setBackBar(i, level.backBar);
            rows.setLayBar(i, level.layBar);
        }
    }
}

// 350 rungs, every 70th changed: 5 rungs.
void BM_FiveRungsChanged(benchmark::State& state)
{
    redraw(state, 70);
}
BENCHMARK(BM_FiveRungsChanged)->Unit(benchmark::kMicrosecond);

void BM_AllRungsChanged(benchmark::State& state)
{
    redraw(state, 1);
}
BENCHMARK(BM_AllRungsChanged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
