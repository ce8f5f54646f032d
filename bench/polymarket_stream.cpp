// links: vexlane_polymarket vexlane_stock vexlane_net vexlane_fakes
// The market channel's hot path: one frame read into its message and applied to the
// adapter's book, which raises the price update a market window receives.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include "base/async/Clock.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolymarketStreamClient.h"
#include "polymarket/stock/PolymarketStock.h"

using namespace vexlane;

namespace {

const QByteArray kMarket =
    R"({"condition_id":"0xc1","question":"Q","minimum_tick_size":0.01,"tokens":[)"
    R"({"token_id":"101","outcome":"Yes"},{"token_id":"102","outcome":"No"}]})";

/// A book of the YES token with 20 levels a side, prices as the venue writes them.
QByteArray bookFrame()
{
    QByteArray bids;
    QByteArray asks;
    for (int i = 0; i < 20; ++i) {
        const QByteArray sep = i ? "," : "";
        bids += sep + R"({"price":"0.)" + QByteArray::number(30 + i) + R"(","size":")" +
                QByteArray::number(100 + 7 * i) + R"(.5"})";
        asks += sep + R"({"price":"0.)" + QByteArray::number(51 + i) + R"(","size":")" +
                QByteArray::number(90 + 3 * i) + R"("})";
    }
    return R"({"event_type":"book","asset_id":"101","market":"0xc1","timestamp":"1700000000123",)"
           R"("hash":"0xabc","bids":[)" +
           bids + R"(],"asks":[)" + asks + "]}";
}

const QByteArray kChange =
    R"({"event_type":"price_change","market":"0xc1","timestamp":"1700000000124","price_changes":[)"
    R"({"asset_id":"101","price":"0.45","size":"120.5","side":"BUY","hash":"0x1"},)"
    R"({"asset_id":"101","price":"0.55","size":"0","side":"SELL","hash":"0x2"}]})";

QCoro::Task<void> subscribe(PolymarketStock* stock, bool* done)
{
    QStringList ids{QStringLiteral("0xc1")};
    CancellationToken none;
    co_await stock->subscribeMarketsAsync(std::move(ids), std::move(none));
    *done = true;
}

/// An adapter with the YES/NO market 0xc1 registered (read from a loopback fake) and a
/// market client whose frames go straight to its handlers.
struct Rig {
    FakeClock clock;
    fakes::FakeHttpServer http;
    std::unique_ptr<PolymarketStock> stock;
    std::unique_ptr<PolymarketStreamClient> client;
    qint64 raised = 0;

    Rig()
    {
        http.on(
            QStringLiteral("GET"), QStringLiteral("/markets/0xc1"),
            [](const fakes::FakeHttpRequest&) { return fakes::FakeHttpResponse::json(kMarket); });
        http.on(QStringLiteral("GET"), QStringLiteral("/markets"),
                [](const fakes::FakeHttpRequest&) { return fakes::FakeHttpResponse::json("[]"); });
        PolymarketStockOptions o;
        const QString base = http.baseUrl().toString();
        o.clobBase = base;
        o.gammaBase = base;
        o.dataBase = base;
        o.relayerBase = base;
        // Nothing listens there: the adapter's own channel stays down, waiting on the clock.
        o.marketStreamUri = QStringLiteral("ws://127.0.0.1:9/ws/market");
        o.clock = &clock;
        stock = std::make_unique<StockAdapter<PolymarketStock>>(o);
        stock->setCredentials({}, {}, {});
        bool done = false;
        auto task = subscribe(stock.get(), &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::connect(stock.get(), &PolymarketStock::priceUpdated,
                         [this](const StockPriceUpdate& u) { raised += u.levels.size(); });
        FastWebOptions options;
        options.uri = QStringLiteral("ws://127.0.0.1:9/ws/market");
        options.clock = &clock;
        client = std::make_unique<PolymarketStreamClient>(options);
        QObject::connect(client.get(), &PolymarketStreamClient::bookReceived, stock.get(),
                         &PolymarketStock::onBook);
        QObject::connect(client.get(), &PolymarketStreamClient::priceChangeReceived, stock.get(),
                         &PolymarketStock::onPriceChange);
    }
    ~Rig()
    {
        client.reset();
        stock.reset();
        clock.settle();
    }
};

// Made on first use, released before the application object goes.
std::unique_ptr<Rig> g_rig;

Rig& rig()
{
    if (!g_rig)
        g_rig = std::make_unique<Rig>();
    return *g_rig;
}

void BM_BookFrameToSnapshot(benchmark::State& state)
{
    Rig& r = rig();
    const QByteArray frame = bookFrame();
    const qint64 before = r.raised;
    for (auto _ : state)
        r.client->route(frame);
    // 40 levels per snapshot when the book reached the adapter.
    state.counters["levels"] = double(r.raised - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_BookFrameToSnapshot);

void BM_PriceChangeFrameToLevels(benchmark::State& state)
{
    Rig& r = rig();
    r.client->route(bookFrame());
    const qint64 before = r.raised;
    for (auto _ : state)
        r.client->route(kChange);
    state.counters["levels"] = double(r.raised - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * kChange.size());
}
BENCHMARK(BM_PriceChangeFrameToLevels);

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
