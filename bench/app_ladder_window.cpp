// links: vexlane_app vexlane_appplugin vexlane_fakes
// The ladder window of a 20-runner market on the 350-tick Betfair ladder, four columns,
// drawn offscreen by the software scene graph without vsync, so the figures measure drawing:
// the first frame of a new window from the open call (its QML read beforehand), and the
// frames while 1,000 price updates a second arrive for 10 s: the p99 interval between frames
// and the process's share of one core. The window draws at the ticks of a 60 Hz cadence, as
// a display's refresh paces it (what it asks to draw between two ticks waits for the next),
// and the updates start once the market's image is drawn and the columns have centred.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "OffscreenBench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QtQml/QQmlExtensionPlugin>

#include "app/HeapTuning.h"
#include "app/services/AppServices.h"
#include "app/services/IAutomationService.h"
#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/QmlPreload.h"
#include "app/windows/ladder/EventLadderViewModel.h"
#include "app/windows/ladder/LadderViewModel.h"
#include "app/windows/ladder/LadderWindow.h"
#include "app/windows/main/MainViewModel.h"
#include "app/windows/main/MainWindow.h"
#include "base/async/Async.h"
#include "betfair/stock/BetfairTicks.h"
#include "fakes/DesignSeed.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)

using namespace vexlane;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRunners = 20;
constexpr int kUpdatesPerSecond = 1000;
constexpr int kSeconds = 10;
constexpr int kFrameMs = 16;
// Longer than the centring wait and the glide that follows a market's image.
constexpr int kSettleMs = 1000;
// Four columns at their default width: the window as a wide screen opens it (the offscreen
// screen is narrower than that).
constexpr QSize kWindow(4 * 460, 640);

/// Settings kept in memory: the benchmark writes no file.
class MemorySettings final : public ISettingManager {
public:
    AppSettings& settings() override { return m_record; }
    void save() override {}

private:
    AppSettings m_record;
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

/// The program's services over one logged-in FakeStock holding a wide market.
struct Bench {
    Bench()
    {
        AppServices::Factories f;
        f.settings = [](AppServices&) { return std::make_unique<MemorySettings>(); };
        f.secretStore = [](AppServices&) { return std::make_unique<fakes::FakeSecretStore>(); };
        f.automation = [](AppServices&) { return std::make_unique<NullAutomationService>(); };
        f.stocks = [this](StockType) { return stock; };
        services = std::make_unique<AppServices>(std::move(f));
        AppServices::install(services.get());
        engine.addImportPath(u"qrc:/"_s);
        wait(services->session().loginAsync(StockType::Betfair, u"a"_s, u"b"_s, u"c"_s));
        wait(services->session().activateAsync(StockType::Betfair));
        ladder = BetfairTicks::ladder(u"1.9001"_s);
        market = fakes::DesignSeed::fillWide(*stock, kRunners, ladder, u"1.9001"_s);
        market->eventId = u"e-bench"_s;
    }
    ~Bench()
    {
        services->session().close();
        AppServices::install(nullptr);
    }

    template <typename T> static void wait(QCoro::Task<T> task) { QCoro::waitFor(std::move(task)); }

    std::shared_ptr<fakes::FakeStock> stock =
        std::make_shared<StockAdapter<fakes::FakeStock>>(StockType::Betfair);
    std::unique_ptr<AppServices> services;
    // The program's kind of engine.
    QQmlApplicationEngine engine;
    std::shared_ptr<const StockLadder> ladder;
    StockMarketPtr market;
};

Bench* g_bench = nullptr;

Bench& bench()
{
    return *g_bench;
}

/// A 60 Hz tick for the GUI thread, as a display's refresh would give it: a thread of its own
/// sleeps until each due time on a fixed grid and posts `tick` to `receiver`'s thread. A QTimer
/// cannot stand in: its waits are rounded to whole milliseconds, so its ticks wander by up to
/// a millisecond, which is all of the margin the frame interval is measured against.
class Cadence {
public:
    Cadence(QObject* receiver, std::function<void()> tick)
        : m_thread([this, receiver, tick = std::move(tick)] {
              timespec due{};
              clock_gettime(CLOCK_MONOTONIC, &due);
              while (!m_stop.load(std::memory_order_relaxed)) {
                  due.tv_nsec += long(kFrameMs) * 1000000L;
                  if (due.tv_nsec >= 1000000000L) {
                      due.tv_nsec -= 1000000000L;
                      ++due.tv_sec;
                  }
                  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
                  }
                  QMetaObject::invokeMethod(receiver, tick, Qt::QueuedConnection);
              }
          })
    {
    }
    ~Cadence()
    {
        m_stop = true;
        m_thread.join();
    }
    Cadence(const Cadence&) = delete;
    Cadence& operator=(const Cadence&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

/// Draws `window` only when asked by `drawNow`, as a display's refresh paces it: a request for
/// a frame between two refreshes waits for the next one. Without it the offscreen platform
/// draws each request 5 ms after it is made, so a request of the window's own just before a
/// tick takes the tick's frame with it and the next frame comes a tick late.
class RefreshPacing final : public QObject {
public:
    // The window drops the filter when this goes; this may outlive the window.
    explicit RefreshPacing(QQuickWindow& window) : m_window(window)
    {
        window.installEventFilter(this);
    }

    /// Draws the window now, with whatever changed since its last frame.
    void drawNow()
    {
        m_window.update();
        m_drawing = true;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&m_window, &request);
        m_drawing = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return watched == &m_window && event->type() == QEvent::UpdateRequest && !m_drawing;
    }

private:
    QQuickWindow& m_window;
    bool m_drawing = false;
};

/// Runs the event loop until `window` has shown a frame. The loop sleeps while nothing is
/// due, so the wait costs no processor time of its own.
void firstFrame(QQuickWindow& window)
{
    QEventLoop loop;
    const QMetaObject::Connection hook =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(hook);
}

void BM_FirstFrame(benchmark::State& state)
{
    Bench& b = bench();
    // The program reads the window's QML while it starts; the figure starts at the open call
    // with that read done.
    QmlPreload preload(b.engine);
    preload.add(LadderWindow::qmlFile());
    QQmlComponent read(&b.engine, LadderWindow::qmlFile(), QQmlComponent::Asynchronous);
    while (read.isLoading()) {
        preload.answerLoader();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // By the time a trader opens a ladder the program has drawn its main window, paying once
    // for what any first window pays (the scene graph, the kit's types, the fonts and glyph
    // caches, icons). The program's main window is drawn here first and stays open, as it
    // does while ladders open; the figures below are the ladder's own.
    auto main = std::make_unique<MainWindow>(
        b.engine, b.services->create<MainViewModel>(MainViewModel::Actions{}), StockType::Betfair,
        0, MainWindow::Hooks{});
    main->show();
    firstFrame(*main->window());
    // What the program does once its first window is shown.
    HeapTuning::preferLargePages();
    double worst = 0;
    double first = -1;
    double firstCpu = 0;
    long firstFaults = 0;
    double later = 0;
    int laterCount = 0;
    bool software = false;
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<LadderWindow>(b.engine, *b.services, b.market, b.ladder);
        window->window()->resize(kWindow);
        window->show();
        firstFrame(*window->window());
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        const QSGRendererInterface* renderer = window->window()->rendererInterface();
        software = renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds * 1000);
        if (first < 0) {
            first = seconds * 1000;
            const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
            firstCpu = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) -
                       ms(before.ru_stime);
            firstFaults = after.ru_minflt - before.ru_minflt;
        } else {
            later += seconds * 1000;
            ++laterCount;
        }
        window->closeWithoutAsking();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    main->closeWithoutAsking();
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // first_ms: the first ladder window of the process; later_mean_ms: the ones after it.
    // first_cpu_ms and first_faults: the UI thread's CPU time (user and kernel) and minor page
    // faults in the first: a first_ms well above first_cpu_ms waited on something else.
    state.counters["first_ms"] = first;
    state.counters["first_cpu_ms"] = firstCpu;
    state.counters["first_faults"] = double(firstFaults);
    state.counters["later_mean_ms"] = laterCount > 0 ? later / laterCount : 0;
    state.counters["worst_ms"] = worst;
    state.SetLabel(std::string(software ? "software" : "hardware") +
                   " scene graph; goal: first frame < 150 ms from the open call");
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SustainedUpdates(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        auto window = std::make_unique<LadderWindow>(b.engine, *b.services, b.market, b.ladder);
        window->window()->resize(kWindow);
        window->show();
        firstFrame(*window->window());
        b.stock->emitPrice(fakes::DesignSeed::wideSnapshot(*b.market, *b.ladder));
        // The market's image is drawn and the columns glide to their spreads before the
        // updates start: the figures are of the stream, not of the opening.
        {
            QEventLoop settle;
            QTimer::singleShot(kSettleMs, Qt::PreciseTimer, &settle, &QEventLoop::quit);
            settle.exec();
        }

        // Each tick of the update timer sends its share of the second's updates: three levels
        // of one runner each, moving around the runner's centre.
        std::vector<qint64> frames;
        frames.reserve(size_t(kSeconds * 100));
        QElapsedTimer wall;
        const QMetaObject::Connection hook =
            QObject::connect(window->window(), &QQuickWindow::frameSwapped,
                             [&] { frames.push_back(wall.nsecsElapsed()); });
        int sent = 0;
        RefreshPacing pacing(*window->window());
        const auto tick = [&] {
            const qint64 due = wall.elapsed() * kUpdatesPerSecond / 1000;
            for (; sent < due; ++sent) {
                const int runner = sent % kRunners;
                const qsizetype centre = fakes::DesignSeed::wideCentre(*b.ladder, runner, 10);
                StockPriceUpdate update;
                update.marketId = b.market->id;
                const QString& id = b.market->runners()[runner]->id;
                for (int level = 0; level < 3; ++level)
                    update.levels.append({id, 1, *b.ladder->at(centre - 1 - level),
                                          Decimal(quint32(50 + (sent * 7 + level * 13) % 400))});
                b.stock->emitPrice(update);
            }
            pacing.drawNow();
        };
        // The loop sleeps between timer ticks and frames: the processor time is the
        // window's and the updates', not a busy wait's.
        QEventLoop loop;
        QTimer::singleShot(kSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        const double cpuStart = cpuSeconds();
        wall.start();
        {
            // Ticks still queued when the loop ends go with their receiver.
            QObject ticks;
            const Cadence cadence(&ticks, tick);
            loop.exec();
        }
        const double cpu = cpuSeconds() - cpuStart;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        QObject::disconnect(hook);

        std::vector<double> intervals;
        for (size_t i = 1; i < frames.size(); ++i)
            intervals.push_back(double(frames[i] - frames[i - 1]) / 1e6);
        std::sort(intervals.begin(), intervals.end());
        const auto at = [&](double q) {
            return intervals.empty() ? 0 : intervals[size_t(double(intervals.size() - 1) * q)];
        };
        const double p99 = at(0.99);
        state.counters["p50_ms"] = at(0.5);
        state.counters["max_ms"] = at(1);
        state.counters["fps"] = double(frames.size()) / seconds;
        state.counters["p99_ms"] = p99;
        state.counters["cpu_pct"] = 100 * cpu / seconds;
        // The processor time a frame costs, updates included.
        state.counters["cpu_ms_per_frame"] =
            frames.empty() ? 0 : 1000 * cpu / double(frames.size());
        state.counters["updates"] = sent;
        state.SetLabel("goal: p99 interval <= 17 ms at 60 fps, cpu < 25 % of one core");
        window->closeWithoutAsking();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_SustainedUpdates)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    HeapTuning::atStart();
    QTemporaryDir data;
    bench::useOffscreenSoftware(data);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Basic"_s);
    benchmark::Initialize(&argc, argv);
    {
        auto made = std::make_unique<Bench>();
        g_bench = made.get();
        std::printf("render loop %s, platform %s\n", qgetenv("QSG_RENDER_LOOP").constData(),
                    qPrintable(QGuiApplication::platformName()));
        benchmark::RunSpecifiedBenchmarks();
        g_bench = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
