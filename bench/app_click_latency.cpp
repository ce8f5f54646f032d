// links: vexlane_app vexlane_appplugin vexlane_qmltest vexlane_venues
// Click to the wire: how long a trader's click on the ladder takes to reach the exchange.
// Each exchange's loopback venue runs on a thread of its own, as a remote exchange would;
// the program is the journeys' one (its real container, the exchange's adapter, the login
// card, the market opener and the ladder window, drawn offscreen by the software scene
// graph). Betfair's REST and login go over TLS, as the exchange's do (the test certificate,
// whose CA the process trusts); BetDEX's and Polymarket's loopback venues speak plain HTTP.
// With one-click trading on, the back cell of a rung is clicked and the time is
// taken from the mouse release to the venue holding the whole placement request (read on
// the venue's thread as the request's last byte is parsed); then the cross of the order's
// badge is clicked, timed the same way to the whole cancel request. The rungs clicked go
// round ten neighbouring prices, so each click lands on a rung other than the one before.
// Then one order is filled, and the green cell of a rung is clicked to green up at it
// (timed to the hedging placement), the hedge's badge cancelled, again and again.
//
// The floor, in the same run: the placement body of the last click sent again by a bare
// QNetworkAccessManager of the UI thread to the same venue server (its own path, which
// the venue answers 404, so that its book does not change), timed from post() to the
// venue holding it, on a connection kept open as the adapter's is (TLS where the adapter's
// is). Each post waits first for the quiet each click waits for, so that both start from idle
// threads (a thread that slept takes a while to wake, most of all on a busy host); floor_hot:
// the same posts back to back.
//
// Counters per exchange, in ms: first_place_ms (the window's first order, which sets up what
// later ones reuse), place_p50/p99/max, cancel_…, green_…, floor_…; _slow: the
// clicks over 2 ms, _slow_frame: those of them during which the ladder window began a frame
// (the UI thread draws it); reads: the requests other than the order's own that reached the
// venue between a click and its order (a click that waits on a balance or book read shows
// here; the scores a Betfair window polls on a timer of its own are not counted). Goal: p99
// within 1.5 × the floor's p99 plus 1 ms on every exchange, and no reads. VEXLANE_CLICK_EVENTS=1
// prints what the UI thread did while each slow click waited.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "OffscreenBench.h"
#include "VenueThread.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include "app/services/PolymarketRelayerKey.h"
#include "app/windows/connection/BetDexViewModel.h"
#include "app/windows/connection/BetfairViewModel.h"
#include "app/windows/connection/PolymarketViewModel.h"
#include "betdex/stock/BetDexStock.h"
#include "betfair/stock/BetfairStock.h"
#include "fakes/TestTls.h"
#include "fakes/venues/BetDexVenue.h"
#include "fakes/venues/BetfairVenue.h"
#include "fakes/venues/PolymarketVenue.h"
#include "app/windows/ladder/LadderGlide.h"
#include "journeys/JourneyFixture.h"
#include "polymarket/stock/PolymarketStock.h"

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)

using namespace vexlane;
using namespace Qt::StringLiterals;
using fakes::FakeHttpRequest;
using fakes::FakeHttpServer;

namespace {

int clicks = 1000; // per kind of click; --clicks=N sets another
constexpr int kRungs = 10;
constexpr int kFloorWarmUp = 5;

qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

/// The requests the venue's servers held whole, with the time each was, written on the
/// venue's thread. Each arrival wakes the UI thread's event loop.
class Wire {
public:
    struct Arrival {
        qint64 ns = 0;
        QString method;
        QString path;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };

    /// Records what `server` receives; call on the server's thread.
    void watch(FakeHttpServer& server)
    {
        QObject::connect(
            &server, &FakeHttpServer::requestReceived, &server,
            [this](const FakeHttpRequest& r) {
                const qint64 at = nowNs();
                {
                    const std::lock_guard lock(m_lock);
                    m_arrivals.push_back({at, r.method, r.path, r.body, r.headers});
                }
                QMetaObject::invokeMethod(
                    qApp, [] {}, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }

    size_t size() const
    {
        const std::lock_guard lock(m_lock);
        return m_arrivals.size();
    }
    /// The first arrival from `from` on that `is`, and how many others came before it.
    std::optional<Arrival> find(size_t from, const std::function<bool(const Arrival&)>& is,
                                int* others = nullptr) const
    {
        const std::lock_guard lock(m_lock);
        int passed = 0;
        for (size_t i = from; i < m_arrivals.size(); ++i) {
            if (is(m_arrivals[i])) {
                if (others)
                    *others = passed;
                return m_arrivals[i];
            }
            ++passed;
        }
        return std::nullopt;
    }

    /// The newest arrival that `is`.
    std::optional<Arrival> last(const std::function<bool(const Arrival&)>& is) const
    {
        const std::lock_guard lock(m_lock);
        for (auto a = m_arrivals.rbegin(); a != m_arrivals.rend(); ++a) {
            if (is(*a))
                return *a;
        }
        return std::nullopt;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Arrival> m_arrivals;
};

/// Runs the UI thread's events, sleeping while there are none, until `done` or `ms` pass.
bool waitUntil(const std::function<bool()>& done, int ms = 10'000)
{
    const QDeadlineTimer deadline(ms);
    QTimer tick; // wakes the loop now and then when nothing else does
    tick.start(50);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

using IsRequest = std::function<bool(const Wire::Arrival&)>;

/// With VEXLANE_CLICK_EVENTS set: every event the UI thread delivers while a click waits for
/// its request, with the wall and thread CPU time; a slow click's list is printed, so that a
/// gap shows whether the UI thread was busy (CPU time ran) or waited for another thread.
class EventTape final : public QObject {
public:
    struct Entry {
        qint64 ns;
        qint64 cpuNs;
        int type;
        const char* receiver;
    };

    void start()
    {
        m_entries.clear();
        m_on = true;
    }
    /// Stops, and prints the list when the click took over 2 ms.
    void stop(qint64 releasedNs, const Wire::Arrival& arrival)
    {
        m_on = false;
        const double ms = double(arrival.ns - releasedNs) / 1e6;
        if (ms <= 2)
            return;
        std::fprintf(stderr, "slow click %.2f ms: %s %s\n", ms, arrival.method.toUtf8().constData(),
                     arrival.path.toUtf8().constData());
        qint64 lastNs = releasedNs;
        qint64 lastCpu = m_entries.empty() ? 0 : m_entries.front().cpuNs;
        for (const Entry& e : m_entries) {
            if (e.ns > arrival.ns)
                break;
            std::fprintf(stderr, "  %+8.3f ms (gap %.3f, UI thread CPU %.3f) event %d to %s\n",
                         double(e.ns - releasedNs) / 1e6, double(e.ns - lastNs) / 1e6,
                         double(e.cpuNs - lastCpu) / 1e6, e.type, e.receiver);
            lastNs = e.ns;
            lastCpu = e.cpuNs;
        }
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (m_on && m_entries.size() < 10'000) {
            timespec cpu{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            m_entries.push_back({nowNs(), qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec,
                                 int(event->type()), receiver->metaObject()->className()});
        }
        return false;
    }

private:
    bool m_on = false;
    std::vector<Entry> m_entries;
};
EventTape* tape = nullptr; // set in main when asked for

bool tracing()
{
    static const bool on = qEnvironmentVariableIsSet("VEXLANE_CLICK_TRACE");
    return on;
}

void trace(const char* what)
{
    if (tracing())
        std::fprintf(stderr, "%s\n", what);
}

/// One kind of click's samples and the requests that came between clicks and their orders.
struct Samples {
    std::vector<double> ms;
    int reads = 0;
    int missed = 0;
    /// Clicks over 2 ms, and those of them whose request waited while the UI thread drew a
    /// frame of the ladder window (the software scene graph draws on it).
    int slow = 0;
    int slowBehindFrame = 0;
};

/// One exchange: its venue on its own thread and the program over it, logged in, with the
/// market open in its ladder window.
class Desk : public test::JourneyFixture {
public:
    void TestBody() override {}

    /// Logs in, opens the ladder, turns one-click trading on; false when any step failed.
    virtual bool start() = 0;
    /// The column clicked, and the price round whose neighbours are clicked.
    virtual OutcomeLadderColumn* column() = 0;
    virtual Decimal centre() const = 0;
    virtual bool isPlacement(const Wire::Arrival& a) const = 0;
    virtual bool isCancel(const Wire::Arrival& a) const = 0;
    /// A request the program makes on a timer of its own, which no click waits on (not
    /// counted as a read).
    virtual bool isPoll(const Wire::Arrival&) const { return false; }
    /// Fills the newest order whole, on the venue's thread.
    virtual void fillNewest() = 0;
    /// The server that takes orders, for the floor.
    virtual FakeHttpServer& orderServer() = 0;
    /// Runs `fn` on the venue's thread.
    virtual void onVenue(const std::function<void()>& fn) = 0;

    void setUpProgram() { SetUp(); }
    void tearDownProgram() { TearDown(); }

    test::JourneyLadder ladder;
    Wire wire;
    int frames = 0; // frames the ladder window began to draw

    /// Whether the column's rungs glide to a new centre: a press and a release on a moving
    /// list fall on different rungs, and such a click trades nowhere.
    bool gliding() const { return m_rungs && LadderGlide::instance().isGliding(m_rungs); }

protected:
    /// `stake` buys at least the venue's minimum on every rung clicked.
    bool openAndArm(const QString& marketId, const QString& key, const QString& stake = u"2"_s)
    {
        ladder = openLadder(marketId, key);
        if (!ladder || !column())
            return false;
        QObject::connect(
            ladder.window()->window(), &QQuickWindow::beforeSynchronizing, ladder.window(),
            [this] { ++frames; }, Qt::DirectConnection);
        if (!waitUntil([&] { return rowOf(centre()) >= 0 && hasBook(); }))
            return false;
        ladder.draw();
        m_rungs = ladder.itemIn(u"Table"_s, column(), u"Rungs"_s);
        return m_rungs && (column()->oneClick() || ladder.oneClickWith(column(), stake));
    }
    bool hasBook()
    {
        const LadderRows& rows = column()->rows();
        for (int i = 0; i < rows.count(); ++i) {
            if (rows.at(i).hasBack() || rows.at(i).hasLay())
                return true;
        }
        return false;
    }

public:
    int rowOf(const Decimal& price) { return test::JourneyLadder::rungOf(*column(), price); }

private:
    QPointer<QQuickItem> m_rungs;
};

/// Presses and releases the left button on `item`; the release's time.
qint64 clickAt(const test::JourneyLadder& ladder, QQuickItem* item)
{
    QQuickWindow* window = ladder.window()->window();
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    const qint64 released = nowNs();
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    return released;
}

/// Waits until the venue has heard nothing for a while: what the last click's answer set off
/// (a refresh of the balance, say) is not counted against the next click. The rungs stand
/// still then: the trader clicks a rung where it is drawn.
void settle(Desk& desk)
{
    constexpr qint64 kQuietNs = 60'000'000;
    size_t seen = desk.wire.size();
    qint64 since = nowNs();
    waitUntil(
        [&] {
            if (desk.wire.size() != seen) {
                seen = desk.wire.size();
                since = nowNs();
            }
            return nowNs() - since >= kQuietNs && !desk.gliding();
        },
        2000);
}

using FindItem = std::function<QQuickItem*()>;

/// Clicks the item `find` gives once all is quiet (where it is drawn then: the rungs may
/// have scrolled while the bench waited) and waits for the request `is` takes; its time from
/// the release in ms.
std::optional<double> timeClick(Desk& desk, const FindItem& find, const IsRequest& is,
                                Samples& samples)
{
    settle(desk);
    QQuickItem* item = find();
    if (!item) {
        ++samples.missed;
        return std::nullopt;
    }
    const size_t from = desk.wire.size();
    const int framesBefore = desk.frames;
    if (tape)
        tape->start();
    const qint64 released = clickAt(desk.ladder, item);
    std::optional<Wire::Arrival> arrival;
    int others = 0;
    waitUntil([&] { return (arrival = desk.wire.find(from, is, &others)).has_value(); }, 3000);
    if (!arrival) {
        ++samples.missed;
        trace("no request after a click");
        return std::nullopt;
    }
    for (size_t i = from; i < from + size_t(others); ++i) {
        const std::optional<Wire::Arrival> a =
            desk.wire.find(i, [](const Wire::Arrival&) { return true; });
        const bool polled = desk.isPoll(*a);
        if (!polled)
            ++samples.reads;
        if (tracing())
            trace(QString(u"  before the order: "_s + a->method + u" "_s + a->path +
                          (polled ? u" (a poll of its own)"_s : QString()))
                      .toUtf8()
                      .constData());
    }
    const double ms = double(arrival->ns - released) / 1e6;
    if (tape)
        tape->stop(released, *arrival);
    samples.ms.push_back(ms);
    if (ms > 2) {
        ++samples.slow;
        // The frame counter is read once the request is there: a frame begun before that
        // held the UI thread while the click waited.
        if (desk.frames != framesBefore)
            ++samples.slowBehindFrame;
    }
    return ms;
}

/// Waits until rung `row` shows its order.
bool showsOrder(Desk& desk, int row)
{
    if (waitUntil([&] { return desk.column()->rows().at(row).hasBet(); }, 5000))
        return true;
    trace("the rung never showed its order");
    return false;
}

/// The cross of the badge on rung `row`, drawn.
QQuickItem* killOf(Desk& desk, int row)
{
    QQuickItem* rung = desk.ladder.rungItem(desk.column(), row);
    return rung ? test::visibleItemsNamed(rung, u"Kill"_s).value(0) : nullptr;
}

/// The cell of rung `row`, drawn.
QQuickItem* cellOf(Desk& desk, int row, test::RungCell cell)
{
    QQuickItem* rung = desk.ladder.rungItem(desk.column(), row);
    return rung ? rung->childItems().value(int(cell)) : nullptr;
}

/// Waits until rung `row` has let go of its order.
void waitCleared(Desk& desk, int row)
{
    waitUntil([&] { return !desk.column()->rows().at(row).hasBet(); }, 5000);
}

/// The rungs clicked: the ten around the centre price, one after another.
int rungOf(Desk& desk, int n)
{
    return desk.rowOf(desk.centre()) - kRungs / 2 + n % kRungs;
}

void placeAndCancel(Desk& desk, Samples& first, Samples& place, Samples& cancel)
{
    const auto isPlace = [&desk](const Wire::Arrival& a) { return desk.isPlacement(a); };
    const auto isCancel = [&desk](const Wire::Arrival& a) { return desk.isCancel(a); };
    // The window's first order, timed on its own: it sets up what later ones reuse (the
    // market's order terms, a connection to the venue).
    {
        Samples unused;
        const int row = rungOf(desk, kRungs - 1);
        if (timeClick(desk, [&] { return cellOf(desk, row, test::RungCell::Back); }, isPlace, first) &&
            showsOrder(desk, row) &&
            timeClick(desk, [&] { return killOf(desk, row); }, isCancel, unused))
            waitCleared(desk, row);
    }
    for (int n = 0; n < clicks; ++n) {
        const int row = rungOf(desk, n);
        if (!timeClick(desk, [&] { return cellOf(desk, row, test::RungCell::Back); }, isPlace, place))
            continue;
        desk.ladder.draw();
        if (showsOrder(desk, row) &&
            timeClick(desk, [&] { return killOf(desk, row); }, isCancel, cancel))
            waitCleared(desk, row);
    }
}

void greenUps(Desk& desk, Samples& green)
{
    const auto isPlace = [&desk](const Wire::Arrival& a) { return desk.isPlacement(a); };
    const auto isCancel = [&desk](const Wire::Arrival& a) { return desk.isCancel(a); };
    // The position greened up: one order filled whole.
    const int first = rungOf(desk, 0);
    Samples unused;
    if (!timeClick(desk, [&] { return cellOf(desk, first, test::RungCell::Back); }, isPlace, unused))
        return;
    waitUntil([&] { return desk.column()->rows().at(first).hasBet(); }, 5000);
    desk.fillNewest();
    waitUntil([&] { return desk.column()->rows().at(first).hasGreen(); }, 5000);
    for (int n = 1; n <= clicks; ++n) {
        const int row = rungOf(desk, n);
        desk.ladder.draw();
        if (!desk.column()->rows().at(row).hasGreen()) {
            ++green.missed;
            trace("the rung shows no green-up");
            continue;
        }
        if (!timeClick(desk, [&] { return cellOf(desk, row, test::RungCell::Green); }, isPlace, green))
            continue;
        desk.ladder.draw();
        Samples cancelled;
        if (showsOrder(desk, row) &&
            timeClick(desk, [&] { return killOf(desk, row); }, isCancel, cancelled))
            waitCleared(desk, row);
    }
}

/// The last placement's body sent by a bare network manager of the UI thread, timed from
/// post() to the venue holding it. `quiet`: each post waits for the quiet a click waits for
/// (the program's threads idle, as they are when a trader clicks); else back to back.
void floor(Desk& desk, Samples& floor, bool quiet)
{
    const std::optional<Wire::Arrival> placed =
        desk.wire.last([&](const Wire::Arrival& a) { return desk.isPlacement(a); });
    if (!placed)
        return;
    const Wire::Arrival& model = *placed;
    QUrl url;
    desk.onVenue([&] { url = desk.orderServer().baseUrl().resolved(QUrl(u"bench/floor"_s)); });
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    for (const auto& [name, value] : model.headers) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "connection")
            continue;
        request.setRawHeader(name, value);
    }
    const auto isFloor = [](const Wire::Arrival& a) { return a.path == u"/bench/floor"; };
    for (int n = 0; n < kFloorWarmUp + clicks; ++n) {
        if (quiet)
            settle(desk);
        const size_t from = desk.wire.size();
        const qint64 sent = nowNs();
        QNetworkReply* reply = manager.post(request, model.body);
        std::optional<Wire::Arrival> arrival;
        waitUntil([&] { return (arrival = desk.wire.find(from, isFloor)).has_value(); });
        waitUntil([&] { return reply->isFinished(); });
        reply->deleteLater();
        if (!arrival) {
            ++floor.missed;
            continue;
        }
        if (n >= kFloorWarmUp)
            floor.ms.push_back(double(arrival->ns - sent) / 1e6);
    }
}

// ---- the exchanges ------------------------------------------------------------------------

class BetfairDesk final : public Desk {
public:
    BetfairDesk()
        : m_venue(
              [this](fakes::BetfairVenue& v) {
                  v.open();
                  wire.watch(v.http());
              },
              fakes::FakeTransport::Tls) // REST and login over TLS, as the exchange's
    {
    }
    bool start() override
    {
        setUpProgram();
        BetfairViewModel& card = logIn<BetfairViewModel>([](BetfairViewModel& c) {
            c.setUsername(QString::fromLatin1(fakes::BetfairVenue::kUser));
            c.setPassword(QString::fromLatin1(fakes::BetfairVenue::kPassword));
        });
        return card.verified() &&
               openAndArm(u"1.201"_s, QString::fromLatin1(fakes::BetfairVenue::kEventId));
    }
    OutcomeLadderColumn* column() override
    {
        return ladder ? ladder.tab()->column(u"1.201/102"_s) : nullptr;
    }
    Decimal centre() const override { return Decimal::parse("3.3"); }
    bool isPlacement(const Wire::Arrival& a) const override
    {
        return a.path == fakes::BetfairVenue::betting(u"placeOrders"_s);
    }
    bool isCancel(const Wire::Arrival& a) const override
    {
        return a.path == fakes::BetfairVenue::betting(u"cancelOrders"_s);
    }
    bool isPoll(const Wire::Arrival& a) const override
    {
        return a.path.startsWith(u"/inplayservice/"); // the scores, every 10 s
    }
    void fillNewest() override
    {
        m_venue.run([this] {
            const fakes::BetfairVenue::Bet bet = m_venue.venue().bets().last();
            m_venue.venue().fill(bet.betId, bet.remaining());
        });
    }
    FakeHttpServer& orderServer() override { return m_venue.venue().http(); }
    void onVenue(const std::function<void()>& fn) override { m_venue.run(fn); }
    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::Betfair)
            return nullptr;
        BetfairStockOptions options;
        m_venue.run([&] { options = m_venue.venue().stockOptions(nullptr); });
        return std::make_shared<StockAdapter<BetfairStock>>(options);
    }

private:
    bench::VenueThread<fakes::BetfairVenue> m_venue;
};

class BetDexDesk final : public Desk {
public:
    BetDexDesk()
        : m_venue([this](fakes::BetDexVenue& v) {
              v.open();
              wire.watch(v.http());
          })
    {
    }
    bool start() override
    {
        setUpProgram();
        BetDexViewModel& card = logIn<BetDexViewModel>([](BetDexViewModel& c) {
            c.setAppId(QString::fromLatin1(fakes::BetDexVenue::kAppId));
            c.setWalletId(QString::fromLatin1(fakes::BetDexVenue::kWalletId));
            c.setApiKey(QString::fromLatin1(fakes::BetDexVenue::kApiKey));
        });
        return card.verified() &&
               openAndArm(u"mkt-1"_s, QString::fromLatin1(fakes::BetDexVenue::kEventId));
    }
    OutcomeLadderColumn* column() override
    {
        return ladder ? ladder.tab()->column(u"out-2"_s) : nullptr;
    }
    Decimal centre() const override { return Decimal::parse("3.6"); }
    bool isPlacement(const Wire::Arrival& a) const override
    {
        return a.method == u"POST" && a.path == u"/orders";
    }
    bool isCancel(const Wire::Arrival& a) const override
    {
        return a.method == u"POST" && a.path.startsWith(u"/orders/") && a.path.endsWith(u"/cancel");
    }
    void fillNewest() override
    {
        m_venue.run([this] {
            const fakes::BetDexVenue::Order order = m_venue.venue().orders().last();
            m_venue.venue().fill(order.id, order.unmatched());
        });
    }
    FakeHttpServer& orderServer() override { return m_venue.venue().http(); }
    void onVenue(const std::function<void()>& fn) override { m_venue.run(fn); }
    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::BetDex)
            return nullptr;
        betdex::BetDexStockOptions options;
        m_venue.run([&] { options = m_venue.venue().stockOptions(nullptr); });
        return std::make_shared<StockAdapter<betdex::BetDexStock>>(options);
    }

private:
    bench::VenueThread<fakes::BetDexVenue> m_venue;
};

class PolymarketDesk final : public Desk {
public:
    PolymarketDesk()
        : m_venue([this](fakes::PolymarketVenue& v) {
              v.open();
              wire.watch(v.clob());
              wire.watch(v.gamma());
              wire.watch(v.data());
              wire.watch(v.relayer());
          })
    {
    }
    bool start() override
    {
        setUpProgram();
        test::await(services().relayerKey().saveAsync(
            QString::fromLatin1(fakes::PolymarketVenue::kRelayerKey)));
        PolymarketViewModel& card = logIn<PolymarketViewModel>([](PolymarketViewModel& c) {
            c.setSignerKey(QString::fromLatin1(fakes::PolymarketVenue::kSignerKey));
            waitUntil([&] { return c.verified() && !c.isLoading(); }, 15'000);
        });
        if (!card.verified() || !mainWindow())
            return false;
        QQmlEngine* engine = qmlEngine(mainWindow());
        if (!engine)
            return false;
        LadderWindow::registerIn(windows(), *engine, services());
        QString marketId;
        m_venue.run([&] {
            marketId = fakes::PolymarketVenue::moneylineId();
            m_token = m_venue.venue().markets()[0].tokens[0].id;
        });
        const StockMarketPtr market =
            test::await(services().session().current()->getMarketAsync(marketId, {}));
        // The venue's minimum is 5 shares: a stake of 2 buys fewer than that at odds under
        // 2.5, and those orders are refused before anything is sent.
        return market && openAndArm(marketId, WindowManager::ladderKey(*market), u"5"_s);
    }
    OutcomeLadderColumn* column() override
    {
        return ladder ? ladder.tab()->column(m_token) : nullptr;
    }
    Decimal centre() const override { return Decimal::parse("2.5"); }
    bool isPlacement(const Wire::Arrival& a) const override
    {
        return a.method == u"POST" && a.path == u"/order";
    }
    bool isCancel(const Wire::Arrival& a) const override
    {
        return a.method == u"DELETE" && a.path == u"/order";
    }
    void fillNewest() override
    {
        m_venue.run([this] {
            const fakes::PolymarketVenue::Order order = m_venue.venue().orders().last();
            m_venue.venue().fill(order.id, order.open());
        });
    }
    FakeHttpServer& orderServer() override { return m_venue.venue().clob(); }
    void onVenue(const std::function<void()>& fn) override { m_venue.run(fn); }
    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::Polymarket)
            return nullptr;
        PolymarketStockOptions options;
        m_venue.run([&] { options = m_venue.venue().stockOptions(nullptr); });
        return std::make_shared<StockAdapter<PolymarketStock>>(options);
    }

private:
    bench::VenueThread<fakes::PolymarketVenue> m_venue;
    QString m_token;
};

void report(benchmark::State& state, const char* name, Samples& s)
{
    using bench::percentile;
    state.counters[std::string(name) + "_p50"] = percentile(s.ms, 0.50);
    state.counters[std::string(name) + "_p99"] = percentile(s.ms, 0.99);
    state.counters[std::string(name) + "_max"] =
        s.ms.empty() ? 0 : *std::max_element(s.ms.begin(), s.ms.end());
    state.counters[std::string(name) + "_n"] = double(s.ms.size());
    if (s.missed)
        state.counters[std::string(name) + "_missed"] = s.missed;
    state.counters[std::string(name) + "_slow"] = s.slow;
    state.counters[std::string(name) + "_slow_frame"] = s.slowBehindFrame;
}

template <typename D> void clickToWire(benchmark::State& state)
{
    for (auto _ : state) {
        D desk;
        if (!desk.start()) {
            state.SkipWithError("the login or the ladder window failed");
            desk.tearDownProgram();
            return;
        }
        Samples first;
        Samples place;
        Samples cancel;
        Samples green;
        Samples bare;
        Samples hot;
        placeAndCancel(desk, first, place, cancel);
        greenUps(desk, green);
        floor(desk, bare, true);
        floor(desk, hot, false);
        state.counters["first_place_ms"] = first.ms.empty() ? -1 : first.ms.front();
        state.counters["first_place_reads"] = first.reads;
        if (first.missed)
            state.counters["first_place_missed"] = first.missed;
        report(state, "place", place);
        report(state, "cancel", cancel);
        report(state, "green", green);
        report(state, "floor", bare);
        report(state, "floor_hot", hot);
        state.counters["reads"] = place.reads + cancel.reads + green.reads;
        const double goal = 1.5 * bench::percentile(bare.ms, 0.99) + 1;
        state.counters["goal_ms"] = goal;
        state.SetLabel("goal: p99 <= 1.5 x floor p99 + 1 ms, no reads");
        desk.tearDownProgram();
    }
}
BENCHMARK_TEMPLATE(clickToWire, BetfairDesk)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_TEMPLATE(clickToWire, BetDexDesk)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_TEMPLATE(clickToWire, PolymarketDesk)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    bench::useOffscreenSoftware(data);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Basic"_s);
    LogManager::setMinimumLevel(LogLevel::Info);
    // Every network manager of the process (the adapters', the floor's) trusts the test CA
    // the TLS venues' certificates come from.
    QSslConfiguration::setDefaultConfiguration(fakes::clientConfigTrustingTestCa());
    if (qEnvironmentVariableIsSet("VEXLANE_CLICK_EVENTS")) {
        tape = new EventTape;
        app.installEventFilter(tape);
    }
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--clicks="))
            clicks = std::max(1, arg.mid(9).toInt());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
