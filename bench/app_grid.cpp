// links: vexlane_app vexlane_betfair_stock
// The depth grid's rows at depth 20 on the 350-tick Betfair ladder: one row built from its
// book and shown (a level moved since the last build, as a busy market gives), and all rows
// of a 20-runner market. Model only, no drawing.
#include <vector>

#include <benchmark/benchmark.h>

#include "app/windows/grid/GridViewModel.h"
#include "betfair/stock/BetfairTicks.h"

using namespace vexlane;

namespace {

constexpr int kDepth = 20;

/// A book of ten levels a side around `best` (a ladder index): back below, lay above.
StockBook bookAround(const StockLadder& ladder, qsizetype best, int salt)
{
    StockBook book;
    for (int i = 0; i < 10; ++i) {
        book.set(1, *ladder.at(best - i), Decimal(100 + 7 * i + salt));
        book.set(0, *ladder.at(best + 1 + i), Decimal(90 + 5 * i + salt));
    }
    return book;
}

void BM_OneRow(benchmark::State& state)
{
    const auto ladder = BetfairTicks::ladder(QStringLiteral("1.1"));
    GridRowViewModel row(QStringLiteral("r"), QStringLiteral("Runner"));
    const qsizetype best = *ladder->indexOf(Decimal(3));
    std::vector<StockBook> books{bookAround(*ladder, best, 0), bookAround(*ladder, best, 1)};
    int n = 0;
    for (auto _ : state) {
        const StockBook& book = books[size_t(n++ & 1)];
        row.setCells(GridViewModel::buildLaddered(book, *ladder, kDepth, 99));
        benchmark::DoNotOptimize(row.cells().size());
    }
}
BENCHMARK(BM_OneRow)->Unit(benchmark::kMicrosecond);

void BM_TwentyRows(benchmark::State& state)
{
    const auto ladder = BetfairTicks::ladder(QStringLiteral("1.1"));
    std::vector<std::unique_ptr<GridRowViewModel>> rows;
    std::vector<StockBook> books;
    for (int r = 0; r < 20; ++r) {
        rows.push_back(std::make_unique<GridRowViewModel>(QString::number(r), QStringLiteral("R")));
        const qsizetype best = *ladder->indexOf(Decimal(2)) + 4 * r;
        books.push_back(bookAround(*ladder, best, 0));
        books.push_back(bookAround(*ladder, best, 1));
    }
    int n = 0;
    for (auto _ : state) {
        const int flip = n++ & 1;
        for (int r = 0; r < 20; ++r)
            rows[size_t(r)]->setCells(
                GridViewModel::buildLaddered(books[size_t(2 * r + flip)], *ladder, kDepth, 99));
        benchmark::DoNotOptimize(rows.front()->cells().size());
    }
}
BENCHMARK(BM_TwentyRows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
