// links: vexlane_app vexlane_appplugin vexlane_qmltest vexlane_venues
// A trader's long session: the loopback Betfair venue, on a thread of its own as a remote
// exchange would be, streams 1,000 price changes a second over the 20 runners of a market
// (the stream of app_journey_latency) for 30 minutes (--minutes=N for another length) into
// the program as it runs after a login (the journeys' set-up: its real container, login
// card, Betfair adapter over TLS, market opener and window manager), with the market open
// in a ladder window and in a depth grid window, both drawn offscreen by the software scene
// graph. Every second the trader places an order with a one-click on a back cell of a rung
// of the first column shown and, half a second later, cancels it with the cross of the
// rung's badge; every tenth order is half matched by the venue just before the cancel, so
// fills come in too. Each minute the venue forgets what it no longer needs (settled bets,
// received requests), so what grows is the program.
//
// Printed at each minute: the process's resident memory (VmRSS) and its live heap (what
// malloc handed out and did not get back), the program's share of one core over the minute
// (process CPU time less the venue thread's, over wall time), the venue thread's share, per
// view the stream → row time of the changes shown in that minute (p50, p99, max, in ms;
// measured as in app_journey_latency: from the venue writing the change's line to the row
// model of the ladder column, or of the grid row, announcing the rung or cell that shows
// it), the frames each window drew a second (ladder, grid, main), and the orders placed,
// cancelled, half matched and missed (a click that found no rung or no badge). Counters
// over the run: rss_growth_mb and heap_growth_mb (from the end of minute 5 to the end; the
// heap is the steadier figure on a busy machine, whose page reclaim moves the resident
// one), cpu_pct_max, ladder_p99_max_ms, grid_p99_max_ms, missed. Goal: rss growth after
// minute 5 < 2 MB, cpu < 25 % each minute, p99 < 220 ms each minute.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <malloc.h>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "OffscreenBench.h"
#include "StreamFlood.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include "app/windows/connection/BetfairViewModel.h"
#include "betfair/stock/BetfairStock.h"
#include "journeys/JourneyFixture.h"

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)

using namespace vexlane;
using namespace Qt::StringLiterals;
using namespace vexlane::bench::flood;
using fakes::BetfairVenue;

namespace {

int minutes = 30; // --minutes=N sets another length
constexpr int kPerSecond = 1000;
constexpr int kGrowthFrom = 5; // the minute after which memory should stay flat
constexpr int kRungs = 10;     // the rungs clicked go round ten neighbouring prices

/// The process's resident memory in MB, as /proc/self/status tells it.
double residentMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

/// The bytes malloc has handed out and not had back, in MB (what of the resident memory is
/// live heap rather than free room the allocator keeps).
double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

/// When the venue wrote each of the latest changes (a ring of kWindow), and how many it
/// has written. Written on the venue's thread, read on the UI thread.
class Written {
public:
    /// Changes kept: 51 s of the stream; a change shown later than that is counted stale.
    static constexpr int kWindow = kCycle * 128;

    Written() : m_at(size_t(kWindow))
    {
        for (auto& at : m_at)
            at.store(0, std::memory_order_relaxed);
    }
    /// The venue is about to write change n.
    void written(int n)
    {
        m_at[size_t(n % kWindow)].store(nowNs(), std::memory_order_relaxed);
        m_count.store(n + 1, std::memory_order_release);
    }
    int count() const { return m_count.load(std::memory_order_acquire); }
    qint64 at(int n) const { return m_at[size_t(n % kWindow)].load(std::memory_order_relaxed); }

private:
    std::vector<std::atomic<qint64>> m_at;
    std::atomic<int> m_count = 0;
};

/// The stream → row times of one view's changes, a minute at a time.
class ShownTimes {
public:
    explicit ShownTimes(const Written& written) : m_written(written), m_cursor(size_t(kCycle), 0)
    {
        // A minute's samples never need more room than this: no allocation while running.
        m_minute.reserve(size_t(kPerSecond) * 60 * 2);
    }

    /// The view shows `size` for the offer whose first change is `first`: every change of it
    /// written up to the one that set that size is shown now.
    void seen(int first, const Decimal& size, qint64 now)
    {
        const int k = size.toInt32() - 2; // the (k)-th change of its offer set it (sizeOf)
        int& cursor = m_cursor[size_t(first)];
        const int count = m_written.count();
        if (k < cursor || first + k * kCycle >= count)
            return; // shown before, or a size of the venue's first image
        for (int j = cursor; j <= k; ++j) {
            const int n = first + j * kCycle;
            if (n < count - Written::kWindow + kCycle) {
                ++m_stale;
                continue;
            }
            if (m_minute.size() < m_minute.capacity())
                m_minute.push_back(double(now - m_written.at(n)) / 1e6);
        }
        cursor = k + 1;
    }

    struct Minute {
        double p50 = 0;
        double p99 = 0;
        double max = 0;
        int shown = 0;
    };
    /// This minute's figures; the next minute starts.
    Minute take()
    {
        Minute out;
        out.shown = int(m_minute.size());
        out.max = m_minute.empty() ? 0 : *std::max_element(m_minute.begin(), m_minute.end());
        out.p99 = bench::percentile(m_minute, 0.99);
        out.p50 = bench::percentile(m_minute, 0.50);
        m_minute.clear();
        return out;
    }
    int stale() const { return m_stale; }

private:
    const Written& m_written;
    std::vector<int> m_cursor; // per offer: its first change not shown yet
    std::vector<double> m_minute;
    int m_stale = 0;
};

/// The first change of every offer of runner `r`, by side (true: an offer to back) and price.
std::map<std::pair<bool, Decimal>, int> offersOf(int r)
{
    std::map<std::pair<bool, Decimal>, int> out;
    for (int n = 0; n < kCycle; ++n) {
        const BetfairVenue::OfferChange c = changeOf(n);
        if (c.selectionId == kFirstSelection + r)
            out[{c.toBack, c.price}] = n;
    }
    return out;
}

/// The program over the flooded venue, logged in, with the market in a ladder window and a
/// depth grid window.
class Desk final : public test::JourneyFixture {
public:
    void TestBody() override {}

    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::Betfair)
            return nullptr;
        BetfairStockOptions options;
        venue.run([&] { options = venue.venue().stockOptions(nullptr); });
        return std::make_shared<StockAdapter<BetfairStock>>(options);
    }

    /// Logs in, opens the ladder and the grid, arms one-click trading on the first column
    /// shown; false when any step failed.
    bool start()
    {
        SetUp();
        BetfairViewModel& card = logIn<BetfairViewModel>([](BetfairViewModel& c) {
            c.setUsername(QString::fromLatin1(BetfairVenue::kUser));
            c.setPassword(QString::fromLatin1(BetfairVenue::kPassword));
        });
        if (!card.verified())
            return false;
        grid = openGrid(kMarketId);
        ladder = openLadder(kMarketId, QString::fromLatin1(BetfairVenue::kEventId));
        if (!grid || !ladder)
            return false;
        const auto booked = [&] {
            if (ladder.tab()->allColumns().size() != kRunners || grid->rows().size() != kRunners)
                return false;
            for (const OutcomeLadderColumn* c : ladder.tab()->columns()) {
                if (c->rowOf(BetfairTicks::prices()[centreOf(runnerOf(c))]) < 0)
                    return false;
                bool sized = false;
                for (int i = 0; i < c->rows().count() && !sized; ++i)
                    sized = c->rows().at(i).hasBack();
                if (!sized)
                    return false;
            }
            return true;
        };
        if (!test::spinUntil(booked, 20'000))
            return false;
        for (OutcomeLadderColumn* c : ladder.tab()->columns()) {
            if (c->isShown() && !traded)
                traded = c;
        }
        if (!traded || !ladder.oneClickWith(traded, u"2"_s))
            return false;
        rungs = ladder.itemIn(u"Table"_s, traded, u"Rungs"_s);
        return rungs != nullptr;
    }
    void stop() { TearDown(); }

    /// Drops what the set-up's fakes kept of the last minute (telemetry, the card's toasts).
    void forgetJournal()
    {
        m_journal.clear();
        cardToasts.shown.clear();
    }
    QQuickWindow* shownMainWindow() const { return mainWindow(); }
    QQuickWindow* gridWindow()
    {
        AppWindow* window = windows().marketWindow(WindowManager::MarketKind::Grid, kMarketId);
        return window ? window->window() : nullptr;
    }

    static int runnerOf(const OutcomeLadderColumn* c)
    {
        return int(c->runnerId().section(u'/', 1).toLongLong() - kFirstSelection);
    }

    /// The rung `row` of the traded column as drawn; scrolled into view when it is not.
    QQuickItem* rungItem(int row)
    {
        QQuickItem* item = nullptr;
        if (rungs)
            QMetaObject::invokeMethod(rungs, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, row));
        if (item && item->isVisible()) {
            const QRectF inList = item->mapRectToItem(rungs, item->boundingRect());
            if (inList.top() >= 0 && inList.bottom() <= rungs->height())
                return item;
        }
        return ladder.rungItem(traded, row);
    }

    /// Clicks the middle of `item` with the left button; false without one.
    bool click(QQuickItem* item)
    {
        if (!item)
            return false;
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(ladder.window()->window(), Qt::LeftButton, {}, at);
        return true;
    }

    FloodVenue venue;
    GridViewModel* grid = nullptr;
    test::JourneyLadder ladder;
    OutcomeLadderColumn* traded = nullptr; // the column whose rungs are clicked
    QPointer<QQuickItem> rungs;            // its list of rungs
};

/// Hooks the row models of the ladder's shown columns and of the grid's rows.
void watch(Desk& desk, ShownTimes& ladderTimes, ShownTimes& gridTimes)
{
    for (OutcomeLadderColumn* column : desk.ladder.tab()->columns()) {
        if (!column->isShown())
            continue;
        // Each rung's offer: the first change of it, whose later ones follow every kCycle.
        const std::map<std::pair<bool, Decimal>, int> offers = offersOf(Desk::runnerOf(column));
        std::vector<int> firstOf(size_t(column->rows().count()), -1);
        std::vector<bool> toBack(firstOf.size(), false);
        for (const auto& [key, first] : offers) {
            const int row = column->rowOf(key.second);
            if (row >= 0 && size_t(row) < firstOf.size()) {
                firstOf[size_t(row)] = first;
                toBack[size_t(row)] = key.first;
            }
        }
        QObject::connect(
            column->rowsModel(), &QAbstractItemModel::dataChanged, column,
            [&ladderTimes, column, firstOf, toBack](const QModelIndex& top,
                                                    const QModelIndex& bottom) {
                const qint64 now = nowNs();
                for (int i = std::max(top.row(), 0); i <= bottom.row(); ++i) {
                    if (size_t(i) >= firstOf.size() || firstOf[size_t(i)] < 0)
                        continue;
                    // The offers to back wait on the ladder's lay cells, those to lay on
                    // its back cells.
                    const LadderPriceRow& rung = column->rows().at(i);
                    ladderTimes.seen(firstOf[size_t(i)],
                                     toBack[size_t(i)] ? rung.laySize() : rung.backSize(), now);
                }
            });
    }
    for (GridRowViewModel* row : desk.grid->rows()) {
        const int r = int(row->outcomeId().section(u'/', 1).toLongLong() - kFirstSelection);
        if (r < 0 || r >= kRunners)
            continue;
        QObject::connect(
            row->cellsModel(), &QAbstractItemModel::dataChanged, row,
            [&gridTimes, row, offers = offersOf(r)](const QModelIndex& top,
                                                    const QModelIndex& bottom) {
                const qint64 now = nowNs();
                const QList<PriceCell>& cells = row->cells();
                for (int i = std::max(top.row(), 0); i <= bottom.row() && i < cells.size(); ++i) {
                    const PriceCell& cell = cells[i];
                    if (cell.isGap || !cell.hasSize())
                        continue;
                    // The grid shows the offers to back on its back cells.
                    const auto offer = offers.find({cell.side == StockSide::Back, cell.price});
                    if (offer != offers.end())
                        gridTimes.seen(offer->second, cell.size, now);
                }
            });
    }
}

struct TradeCounts {
    int placed = 0;
    int cancelled = 0;
    int matched = 0;
    int missed = 0;
};

/// Places an order each second and cancels it half a second later; every tenth is half
/// matched by the venue before its cancel.
class Trader {
public:
    explicit Trader(Desk& desk) : m_desk(desk)
    {
        m_centre = desk.traded->rowOf(BetfairTicks::prices()[centreOf(Desk::runnerOf(desk.traded))]);
    }

    void step()
    {
        if (m_placing)
            place();
        else
            cancel();
        m_placing = !m_placing;
    }

    int placed = 0;
    int cancelled = 0;
    int matched = 0;
    int missed = 0;

private:
    void place()
    {
        m_row = m_centre - kRungs / 2 + m_orders % kRungs;
        ++m_orders;
        QQuickItem* rung = m_desk.rungItem(m_row);
        QQuickItem* cell = rung ? rung->childItems().value(int(test::RungCell::Back)) : nullptr;
        if (m_desk.click(cell))
            ++placed;
        else
            ++missed;
    }

    void cancel()
    {
        if (!m_desk.traded->rows().at(m_row).hasBet()) {
            ++missed;
            return;
        }
        if (m_orders % 10 == 0) {
            bool filled = false;
            m_desk.venue.run([&] {
                BetfairVenue& venue = m_desk.venue.venue();
                if (!venue.bets().isEmpty() && !venue.bets().last().complete()) {
                    venue.fill(venue.bets().last().betId, Decimal(1));
                    filled = true;
                }
            });
            matched += filled ? 1 : 0;
        }
        QQuickItem* rung = m_desk.rungItem(m_row);
        QQuickItem* kill = rung ? test::visibleItemsNamed(rung, u"Kill"_s).value(0) : nullptr;
        if (!kill) {
            m_desk.ladder.draw(); // the badge of an order just in is drawn at the next frame
            rung = m_desk.rungItem(m_row);
            kill = rung ? test::visibleItemsNamed(rung, u"Kill"_s).value(0) : nullptr;
        }
        if (m_desk.click(kill))
            ++cancelled;
        else
            ++missed;
    }

    Desk& m_desk;
    int m_centre = 0;
    int m_row = 0;
    int m_orders = 0;
    bool m_placing = true;
};

void BM_LongRun(benchmark::State& state)
{
    for (auto _ : state) {
        Desk desk;
        if (!desk.start()) {
            state.SkipWithError("the login, the ladder or the grid failed");
            desk.stop();
            return;
        }
        // The windows have drawn and centred before the stream starts.
        test::spinUntil([] { return false; }, 1000);

        Written written;
        ShownTimes ladderTimes(written);
        ShownTimes gridTimes(written);
        watch(desk, ladderTimes, gridTimes);
        Trader trader(desk);
        // Frames drawn by the ladder, grid and main windows.
        std::array<int, 3> frames{};
        std::array<int, 3> framesBefore{};
        const std::array<QQuickWindow*, 3> drawn{desk.ladder.window()->window(), desk.gridWindow(),
                                                 desk.shownMainWindow()};
        for (size_t i = 0; i < drawn.size(); ++i) {
            if (drawn[i])
                QObject::connect(drawn[i], &QQuickWindow::frameSwapped, drawn[i],
                                 [&frames, i] { ++frames[i]; });
        }

        QEventLoop loop;
        const QMetaObject::Connection endHook = QObject::connect(
            &desk.venue.venue(), &BetfairVenue::streamEnded, &loop, &QEventLoop::quit);
        QTimer trading;
        QObject::connect(&trading, &QTimer::timeout, &loop, [&] { trader.step(); });
        trading.start(500);

        std::printf("%6s %8s %8s %7s %9s %9s %9s %9s %9s %9s %7s %6s %6s %6s %7s %7s %6s %6s\n", "minute",
                    "rss_mb", "heap_mb", "cpu_%", "venue_%", "ladder50", "ladder99", "laddermax", "grid99",
                    "gridmax", "shown", "fps_l", "fps_g", "fps_m", "placed", "cancel", "filled", "missed");
        std::fflush(stdout);
        double venueCpu = 0;
        double cpu = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        qint64 lastWall = 0;
        double rssAtGrowthStart = 0;
        double heapAtGrowthStart = 0;
        double rss = 0;
        double heap = 0;
        double cpuMax = 0;
        double ladderP99Max = 0;
        double gridP99Max = 0;
        int minute = 0;
        TradeCounts before;
        const auto report = [&] {
            ++minute;
            double venueNow = 0;
            desk.venue.run([&] {
                venueNow = threadCpuSeconds();
                desk.venue.venue().forgetHistory();
            });
            desk.forgetJournal();
            const double cpuNow = processCpuSeconds();
            const qint64 wallNow = wall.nsecsElapsed();
            const double seconds = double(wallNow - lastWall) / 1e9;
            const double programPct = 100 * (cpuNow - cpu - (venueNow - venueCpu)) / seconds;
            const double venuePct = 100 * (venueNow - venueCpu) / seconds;
            cpu = cpuNow;
            venueCpu = venueNow;
            lastWall = wallNow;
            rss = residentMb();
            heap = heapInUseMb();
            const ShownTimes::Minute l = ladderTimes.take();
            const ShownTimes::Minute g = gridTimes.take();
            std::printf("%6d %8.1f %8.1f %7.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %7d %6.1f %6.1f %6.1f %7d %7d "
                        "%6d %6d\n",
                        minute, rss, heap, programPct, venuePct, l.p50, l.p99, l.max, g.p99, g.max,
                        l.shown + g.shown, (frames[0] - framesBefore[0]) / seconds,
                        (frames[1] - framesBefore[1]) / seconds,
                        (frames[2] - framesBefore[2]) / seconds,
                        trader.placed - before.placed, trader.cancelled - before.cancelled,
                        trader.matched - before.matched, trader.missed - before.missed);
            std::fflush(stdout);
            framesBefore = frames;
            before = {trader.placed, trader.cancelled, trader.matched, trader.missed};
            if (minute == kGrowthFrom) {
                rssAtGrowthStart = rss;
                heapAtGrowthStart = heap;
            }
            if (minute > 1) { // the first minute warms up
                cpuMax = std::max(cpuMax, programPct);
                ladderP99Max = std::max(ladderP99Max, l.p99);
                gridP99Max = std::max(gridP99Max, g.p99);
            }
        };
        QTimer minutely;
        minutely.setTimerType(Qt::PreciseTimer);
        QObject::connect(&minutely, &QTimer::timeout, &loop, report);
        minutely.start(60'000);

        desk.venue.run([&] {
            venueCpu = threadCpuSeconds();
            desk.venue.venue().streamAt(kPerSecond, minutes * 60 * kPerSecond, changeOf,
                                        [&](int n) { written.written(n); });
        });
        loop.exec();
        minutely.stop();
        trading.stop();
        QObject::disconnect(endHook);
        if (minute < minutes)
            report();

        int open = 0;
        desk.venue.run([&] {
            for (const BetfairVenue::Bet& b : desk.venue.venue().bets())
                open += b.complete() ? 0 : 1;
        });
        state.counters["minutes"] = minute;
        state.counters["rss_mb"] = rss;
        state.counters["rss_growth_mb"] = minute >= kGrowthFrom ? rss - rssAtGrowthStart : 0;
        state.counters["heap_growth_mb"] = minute >= kGrowthFrom ? heap - heapAtGrowthStart : 0;
        state.counters["cpu_pct_max"] = cpuMax;
        state.counters["ladder_p99_max_ms"] = ladderP99Max;
        state.counters["grid_p99_max_ms"] = gridP99Max;
        state.counters["placed"] = trader.placed;
        state.counters["missed"] = trader.missed;
        state.counters["stale"] = ladderTimes.stale() + gridTimes.stale();
        state.counters["open_at_end"] = open;
        state.SetLabel("goal: rss_growth_mb < 2, cpu_pct_max < 25, p99 < 220 ms");
        desk.stop();
    }
}
BENCHMARK(BM_LongRun)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    bench::useOffscreenSoftware(data);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Basic"_s);
    // The program's own level when no debug logging is asked for.
    LogManager::setMinimumLevel(LogLevel::Info);
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--minutes="))
            minutes = std::max(1, arg.mid(10).toInt());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
