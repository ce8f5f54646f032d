// links: vexlane_app
// The trade history's rebuild, which runs on every keystroke of its search: 500 fills in 100
// markets (runners known to the catalogue, names already learned) turned into group and
// fill nodes, settled, totalled and handed to the tree model in one reset; the old nodes'
// deletion is timed too. The views' delegates are not part of it: they are made again
// after the reset, in the scene graph's own time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QImage>

#include "app/services/IIconCache.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IMarketOpener.h"
#include "app/services/IPortfolioService.h"
#include "app/views/orders/HistoryViewModel.h"
#include "base/async/Clock.h"
#include "stock/StockRunner.h"

using namespace vexlane;
using namespace Qt::StringLiterals;

namespace {

/// A portfolio that holds a fixed list of fills and reads nothing.
class HeldPortfolio final : public IPortfolioService {
public:
    void start() override {}
    void stop() override {}
    QCoro::Task<void> readAsync(PortfolioPart, CancellationToken, bool) override { co_return; }
    QCoro::Task<StockRedeem> redeemAsync(QString) override { co_return StockRedeem(); }
    int count(PortfolioPart) const override { return 0; }
    int tradesToday() const override { return 0; }
    int tradeDepth() const override { return 500; }
    void setTradeDepth(int) override {}
    const QList<StockPositionPtr>& positions() const override { return m_positions; }
    const QList<StockOrderPtr>& openOrders() const override { return m_orders; }
    const QList<StockTradePtr>& trades() const override { return held; }
    const QHash<QString, SettlementPnl>& settlement() const override { return m_settlement; }
    bool loading(PortfolioPart) const override { return false; }

    QList<StockTradePtr> held;

private:
    QList<StockPositionPtr> m_positions;
    QList<StockOrderPtr> m_orders;
    QHash<QString, SettlementPnl> m_settlement;
};

/// A catalogue that knows every market at once and has no icons.
class KnownCatalog final : public IMarketCatalog {
public:
    StockMarketPtr peek(const QString& marketId) const override { return markets.value(marketId); }
    QCoro::Task<StockMarketPtr> getAsync(QString marketId) override
    {
        co_return markets.value(marketId);
    }
    void learn(const StockMarketPtr&) override {}
    void learn(const QList<StockMarketPtr>&) override {}
    void learnIcon(const QString&, const QString&) override {}
    QString iconOf(const QString&) const override { return {}; }
    QCoro::Task<QString> iconAsync(QString) override { co_return QString(); }
    void clear() override {}

    QHash<QString, StockMarketPtr> markets;
};

class NoOpener final : public IMarketOpener {
public:
    QCoro::Task<bool> openAsync(StockMarketPtr, bool, INotificationShow*) override
    {
        co_return false;
    }
    QCoro::Task<bool> openByIdAsync(QString, bool, INotificationShow*) override { co_return false; }
    QCoro::Task<StockMarketPtr> fetchAsync(QString) override { co_return StockMarketPtr(); }
    bool opening() const override { return false; }
};

class NoIcons final : public IIconCache {
public:
    QCoro::Task<QImage> getAsync(QString) override { co_return QImage(); }
};

// 100 markets of three runners; five fills each, backs and lays over the runners, all on
// the last hours.
void fillMarkets(HeldPortfolio& portfolio, KnownCatalog& catalog, const QDateTime& now)
{
    static const char* const kPrices[] = {"1.91", "2.5", "3.4", "4.2", "6"};
    for (int m = 0; m < 100; ++m) {
        const QString marketId = u"1.%1"_s.arg(200000 + m);
        auto market = std::make_shared<StockMarket>();
        market->id = marketId;
        market->name = u"Match Odds"_s;
        market->eventName = u"Home %1 v Away %1"_s.arg(m);
        market->setRunners({std::make_shared<StockRunner>(u"1"_s, u"Home"_s),
                            std::make_shared<StockRunner>(u"2"_s, u"Away"_s),
                            std::make_shared<StockRunner>(u"3"_s, u"Draw"_s)});
        catalog.markets.insert(marketId, market);
        for (int f = 0; f < 5; ++f) {
            auto t = std::make_shared<StockTrade>();
            t->id = u"%1-%2"_s.arg(m).arg(f);
            t->marketId = marketId;
            t->marketTitle = market->name;
            t->eventTitle = market->eventName;
            t->runnerId = QString::number(f % 3 + 1);
            t->runnerTitle = u"Runner"_s;
            t->side = f % 2 == 0 ? StockSide::Back : StockSide::Lay;
            t->price = Decimal::parse(QString::fromLatin1(kPrices[f]));
            t->size = Decimal(10 + f);
            t->fee = Decimal::parse(u"0.05"_s);
            t->time = now.addSecs(-60 * (m * 5 + f));
            portfolio.held.append(t);
        }
    }
}

} // namespace

// One rebuild as a keystroke of the search causes it (a text of blanks filters nothing, so
// every rebuild shows all 100 markets).
static void BM_RebuildOf500FillsIn100Markets(benchmark::State& state)
{
    HeldPortfolio portfolio;
    KnownCatalog catalog;
    NoOpener opener;
    NoIcons icons;
    Clock& clock = Clock::system();
    fillMarkets(portfolio, catalog, clock.utcNow());
    HistoryViewModel history(portfolio, opener, catalog, icons, Logger(u"Bench.History"_s), nullptr,
                             clock, QTimeZone::utc());
    history.setDay(QDate()); // every day: the figure does not hang on the hour it runs at
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString texts[] = {u" "_s, QString()};
    int pass = 0;
    for (auto _ : state) {
        history.setSearch(texts[pass++ % 2]);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["groups"] = double(history.groups().size());
    state.counters["rows"] = double(history.items()->rowCount());
}
BENCHMARK(BM_RebuildOf500FillsIn100Markets)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
