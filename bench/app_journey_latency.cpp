// links: vexlane_app vexlane_appplugin vexlane_fakes vexlane_venues
// Stream to ladder on the real decoding path: the loopback Betfair venue, on a thread of its
// own as a remote exchange would be, streams 1,000 price changes a second for 10 s over the
// 20 runners of a market into an open ladder window of the program (its real container,
// Betfair adapter over TLS, market opener and window manager), drawn offscreen by the
// software scene graph; the window shows four of the runners (the others' columns are
// filled when shown). Each change sets one offer of one runner to a size that offer has
// not had; a change of a shown runner counts as shown when the row model of its column
// announces a dataChanged with the rung holding that size (a change overwritten before it
// showed counts as shown with the one that overwrote it). Reported per change shown: the
// time from the venue writing its line to that dataChanged (p50, p99, max, in ms); and the
// program's share of one core over the 10 s (process CPU time less the venue thread's,
// over wall time). Goal: p99 <= 220 ms (the 200 ms redraw tick plus a frame), p50 < 110 ms,
// cpu < 25 %. Counters: changes written, written to shown runners and shown, the rate
// reached, p50_ms, p99_ms, max_ms, cpu_pct, venue_cpu_pct (the venue thread, left out of
// cpu_pct) and fps (frames the window drew).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "OffscreenBench.h"
#include "StreamFlood.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QtQml/QQmlExtensionPlugin>

#include "app/diagnostics/MemorySettings.h"
#include "app/services/AppServices.h"
#include "app/services/IAutomationService.h"
#include "app/services/IMarketOpener.h"
#include "app/services/ITermsService.h"
#include "app/services/StockSession.h"
#include "app/windows/WindowManager.h"
#include "app/windows/ladder/EventLadderViewModel.h"
#include "app/windows/ladder/LadderViewModel.h"
#include "app/windows/ladder/LadderWindow.h"
#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "base/Logger.h"
#include "themes/toast/INotificationShow.h"
#include "betfair/stock/BetfairStock.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/venues/BetfairVenue.h"

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)

using namespace vexlane;
using namespace Qt::StringLiterals;
using fakes::BetfairVenue;

namespace {

constexpr int kPerSecond = 1000;
constexpr int kSeconds = 10;
constexpr int kChanges = kPerSecond * kSeconds;
using bench::flood::changeOf;
using bench::flood::kCycle;
using bench::flood::kMarketId;
using bench::flood::kRunners;
using bench::flood::nowNs;
using bench::flood::processCpuSeconds;
using bench::flood::sizeOf;
using bench::flood::threadCpuSeconds;
using VenueThread = bench::flood::FloodVenue;

/// Says why a market did not open.
struct PrintedToasts final : INotificationShow {
    void show(NotificationType, const QString& title, const QString& message) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(message));
    }
};

/// Runs the event loop, sleeping while there is nothing to do, for `ms` or until `done`.
void runEvents(int ms, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    end.start(ms);
    QTimer poll; // checks `done` between events
    if (done) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(5);
    }
    if (!done || !done())
        loop.exec();
}

/// The program's container over the venue's adapter, with the ladder window registered.
struct Program {
    explicit Program(VenueThread& venue)
    {
        AppServices::Factories f;
        f.settings = [](AppServices&) { return std::make_unique<test::MemorySettings>(); };
        f.secretStore = [](AppServices&) { return std::make_unique<fakes::FakeSecretStore>(); };
        f.automation = [](AppServices&) { return std::make_unique<NullAutomationService>(); };
        f.terms = [](AppServices&) { return std::unique_ptr<ITermsService>(); };
        f.marketWindows = [this](AppServices&) -> IMarketWindows& { return *windows; };
        BetfairStockOptions options;
        venue.run([&] { options = venue.venue().stockOptions(nullptr); });
        f.stocks = [options](StockType kind) -> std::shared_ptr<BetStock> {
            if (kind != StockType::Betfair)
                return nullptr;
            return std::make_shared<StockAdapter<BetfairStock>>(options);
        };
        services = std::make_unique<AppServices>(std::move(f));
        AppServices::install(services.get());
        engine.addImportPath(u"qrc:/"_s);
        windows = std::make_unique<WindowManager>(WindowManager::servicesOf(*services));
        WindowManager::install(windows.get());
        LadderWindow::registerIn(*windows, engine, *services);
    }
    ~Program()
    {
        windows->closeMarketWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        services->session().close();
        runEvents(200); // the adapter's disposal
        windows.reset();
        WindowManager::install(nullptr);
        AppServices::install(nullptr);
        services.reset();
    }

    bool logIn()
    {
        const auto made = QCoro::waitFor(services->session().loginAsync(
            StockType::Betfair, QString::fromLatin1(BetfairVenue::kUser),
            QString::fromLatin1(BetfairVenue::kPassword), u"0"_s));
        return made && QCoro::waitFor(services->session().activateAsync(StockType::Betfair));
    }

    /// Opens the market in its ladder window as a browser's double click does; the tab once
    /// every runner has its column and every shown column its book.
    LadderViewModel* openLadder()
    {
        PrintedToasts toasts;
        if (!QCoro::waitFor(services->marketOpener().openByIdAsync(kMarketId, true, &toasts)))
            return nullptr;
        auto* window = qobject_cast<LadderWindow*>(windows->marketWindow(
            WindowManager::MarketKind::Ladder, QString::fromLatin1(BetfairVenue::kEventId)));
        if (!window)
            return nullptr;
        ladder = window;
        const auto ready = [&]() -> LadderViewModel* {
            LadderViewModel* tab = window->events()->selected();
            if (!tab || tab->allColumns().size() != kRunners)
                return nullptr;
            for (const OutcomeLadderColumn* c : tab->columns()) {
                const LadderRows& rows = c->rows();
                bool sized = false;
                for (int i = 0; i < rows.count() && !sized; ++i)
                    sized = rows.at(i).hasBack();
                if (!sized)
                    return nullptr;
            }
            return tab;
        };
        runEvents(20'000, [&] { return ready() != nullptr; });
        return ready();
    }

    QQmlEngine engine;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<WindowManager> windows;
    LadderWindow* ladder = nullptr;
};

/// Matches what the ladder's row models announce to the changes the venue wrote.
class Matcher {
public:
    Matcher() : m_written(size_t(kChanges)), m_latencyMs(size_t(kChanges), -1)
    {
        for (auto& w : m_written)
            w.store(0, std::memory_order_relaxed);
        m_cursor.assign(size_t(kCycle), 0);
        for (int n = 0; n < kCycle; ++n) {
            m_back.push_back(changeOf(n).toBack);
            m_sizes.push_back(sizeOf(n));
        }
        for (int n = kCycle; n < kChanges; ++n)
            m_sizes.push_back(sizeOf(n));
    }

    /// Hooks every shown column of `tab`: the changes of the runners shown are the ones the
    /// window shows.
    void watch(LadderViewModel& tab)
    {
        for (int r = 0; r < kRunners; ++r) {
            OutcomeLadderColumn* column = tab.column(kMarketId + u'/' + QString::number(501 + r));
            if (!column || !column->isShown())
                continue;
            for (int n = 0; n < kChanges; ++n)
                m_toShown += changeOf(n).selectionId == 501 + r;
            // Each rung's offer: the first change of it, whose later ones follow every kCycle.
            std::vector<int> firstOf(size_t(column->rows().count()), -1);
            for (int n = 0; n < kCycle; ++n) {
                const BetfairVenue::OfferChange c = changeOf(n);
                if (c.selectionId != 501 + r)
                    continue;
                for (int i = 0; i < column->rows().count(); ++i) {
                    if (column->rows().at(i).price() == c.price)
                        firstOf[size_t(i)] = n;
                }
            }
            QObject::connect(
                column->rowsModel(), &QAbstractItemModel::dataChanged, column,
                [this, column, firstOf](const QModelIndex& top, const QModelIndex& bottom) {
                    const qint64 now = nowNs();
                    for (int i = top.row(); i <= bottom.row(); ++i) {
                        if (i >= 0 && size_t(i) < firstOf.size() && firstOf[size_t(i)] >= 0)
                            seen(firstOf[size_t(i)], column->rows().at(i), now);
                    }
                });
        }
    }

    /// The changes written to runners whose columns are shown.
    int toShown() const { return m_toShown; }

    /// The venue is about to write change n.
    void written(int n) { m_written[size_t(n)].store(nowNs(), std::memory_order_release); }

    std::vector<double> latencies() const
    {
        std::vector<double> out;
        for (double ms : m_latencyMs) {
            if (ms >= 0)
                out.push_back(ms);
        }
        return out;
    }

private:
    /// The rung of the offer whose first change is `first` shows `rung`: every change of that
    /// offer written up to the one it shows is shown now.
    void seen(int first, const LadderPriceRow& rung, qint64 now)
    {
        // The venue's offers to back ("atb") wait on the ladder's lay cells, its offers to lay
        // on the back cells.
        const Decimal& size = m_back[size_t(first)] ? rung.laySize() : rung.backSize();
        int& cursor = m_cursor[size_t(first)];
        int match = -1;
        for (int n = first + cursor * kCycle; n < kChanges; n += kCycle) {
            if (m_written[size_t(n)].load(std::memory_order_acquire) == 0)
                break;
            if (m_sizes[size_t(n)] == size)
                match = (n - first) / kCycle;
        }
        for (int k = cursor; k <= match; ++k) {
            const int n = first + k * kCycle;
            m_latencyMs[size_t(n)] =
                double(now - m_written[size_t(n)].load(std::memory_order_acquire)) / 1e6;
        }
        if (match >= 0)
            cursor = match + 1;
    }

    std::vector<std::atomic<qint64>> m_written;
    std::vector<double> m_latencyMs;
    std::vector<int> m_cursor;
    std::vector<bool> m_back;     // each offer is an offer to back (else to lay)
    std::vector<Decimal> m_sizes; // of every change
    int m_toShown = 0;
};

using bench::percentile;

void BM_StreamToLadder(benchmark::State& state)
{
    for (auto _ : state) {
        VenueThread venue;
        Program program(venue);
        if (!program.logIn()) {
            state.SkipWithError("the login to the venue failed");
            return;
        }
        LadderViewModel* tab = program.openLadder();
        if (!tab) {
            state.SkipWithError("the ladder window did not open with the venue's book");
            return;
        }
        // The window has drawn and centred its columns before the stream starts.
        runEvents(1000);

        Matcher matcher;
        matcher.watch(*tab);
        int frames = 0;
        QObject::connect(program.ladder->window(), &QQuickWindow::frameSwapped, program.ladder,
                         [&] { ++frames; });
        std::atomic<bool> ended = false;
        double venueCpu = 0;
        const QMetaObject::Connection endHook = QObject::connect(
            &venue.venue(), &BetfairVenue::streamEnded, &venue.venue(), [&] { ended = true; },
            Qt::DirectConnection);
        const double cpuStart = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        venue.run([&] {
            venueCpu = -threadCpuSeconds();
            venue.venue().streamAt(kPerSecond, kChanges, changeOf,
                                   [&](int n) { matcher.written(n); });
        });
        runEvents(3 * kSeconds * 1000, [&] { return ended.load(); });
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpuStart;
        venue.run([&] { venueCpu += threadCpuSeconds(); });
        QObject::disconnect(endHook);
        // The last changes reach the ladder at its next redraws.
        runEvents(1000);

        std::vector<double> ms = matcher.latencies();
        state.counters["changes"] = kChanges;
        state.counters["to_shown"] = matcher.toShown();
        state.counters["shown"] = double(ms.size());
        state.counters["rate_per_s"] = kChanges / seconds;
        state.counters["p50_ms"] = percentile(ms, 0.50);
        state.counters["p99_ms"] = percentile(ms, 0.99);
        state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
        state.counters["cpu_pct"] = 100 * (cpu - venueCpu) / seconds;
        state.counters["venue_cpu_pct"] = 100 * venueCpu / seconds;
        state.counters["fps"] = frames / seconds;
        state.SetLabel("goal: p99_ms <= 220, p50_ms < 110, cpu_pct < 25");
    }
}
BENCHMARK(BM_StreamToLadder)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    bench::useOffscreenSoftware(data);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Basic"_s);
    // The program's own level when no debug logging is asked for.
    LogManager::setMinimumLevel(LogLevel::Info);
    benchmark::Initialize(&argc, argv);
    std::printf("backend: %s, platform %s\n", "software scene graph",
                qPrintable(QGuiApplication::platformName()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
