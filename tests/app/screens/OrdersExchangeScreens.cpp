#include "OrdersExchangeScreens.h"

#include <memory>
#include <utility>

#include <QQuickItem>

#include "app/services/AccountServiceFakes.h"
#include "app/services/AppServices.h"
#include "app/services/MarketCatalog.h"
#include "app/services/PortfolioService.h"
#include "app/views/favourites/FavouriteFakes.h"
#include "app/views/orders/ExchangeRecords.h"
#include "app/views/orders/HistoryViewModel.h"
#include "app/views/orders/OpenOrdersViewModel.h"
#include "app/views/orders/OrdersRecords.h"
#include "app/views/orders/PositionsViewModel.h"
#include "base/async/Clock.h"
#include "OrdersScreens.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;
using test::at;
using test::exposure;

/// One exchange's session of its own (a FakeStock, logged in and current) with the
/// sections' services and models, the models going first.
class ExchangeScreen final : public QObject {
public:
    ExchangeScreen(ScreenContext& context, StockType kind)
        : stock(fake.activate(kind)),
          portfolio(fake.session, settings, Logger(u"Screens.Portfolio"_s), context.clock,
                    QTimeZone::utc()),
          catalog([this] { return fake.session.current(); }, Logger(u"Screens.Catalog"_s)),
          m_clock(context.clock)
    {
    }
    ~ExchangeScreen() override
    {
        history.reset();
        openOrders.reset();
        positions.reset();
    }

    /// Reads the portfolio and builds the sections' rows at once, so that the set-up can
    /// unfold them.
    void makeSections()
    {
        history = std::make_unique<HistoryViewModel>(portfolio, opener, catalog, icons,
                                                     Logger(u"Screens.History"_s), nullptr,
                                                     m_clock, QTimeZone::utc());
        test::await(history->onAttachedAsync());
        AppServices& services = AppServices::instance();
        positions = std::make_unique<PositionsViewModel>(
            fake.session, portfolio, opener, catalog, icons, services.balance(),
            Logger(u"Screens.Positions"_s), nullptr, QTimeZone::utc());
        test::await(positions->onAttachedAsync());
        openOrders = std::make_unique<OpenOrdersViewModel>(
            fake.session, portfolio, opener, catalog, icons, Logger(u"Screens.OpenOrders"_s),
            nullptr, QTimeZone::utc());
        test::await(openOrders->onAttachedAsync());
    }

    ScreenSetup setup(std::unique_ptr<ExchangeScreen> self)
    {
        ScreenSetup out;
        out.properties = {{u"positions"_s, QVariant::fromValue<QObject*>(positions.get())}};
        out.properties.insert(u"history"_s, QVariant::fromValue<QObject*>(history.get()));
        out.properties.insert(u"openOrders"_s, QVariant::fromValue<QObject*>(openOrders.get()));
        out.owned.push_back(std::move(self));
        return out;
    }

    test::FakeSession fake;
    fakes::FakeStock& stock;
    test::MemorySettings settings;
    PortfolioService portfolio;
    MarketCatalog catalog;
    test::TableOpener opener;
    test::TableIcons icons;
    std::unique_ptr<PositionsViewModel> positions;
    std::unique_ptr<OpenOrdersViewModel> openOrders;
    std::unique_ptr<HistoryViewModel> history;

private:
    FakeClock& m_clock;
};

/// A fill of today (1 June 2024 on the screens' clock) at `hour`:`minute`.
template <typename Trade>
std::shared_ptr<Trade> fillOf(const QString& id, const QString& marketId, const QString& market,
                              const QString& event, const QString& runner, StockSide side,
                              const char* price, const char* size, int hour, int minute)
{
    auto t = std::make_shared<Trade>();
    t->id = id;
    t->marketId = marketId;
    t->marketTitle = market;
    t->eventTitle = event;
    t->runnerId = marketId + u'/' + runner;
    t->runnerTitle = runner;
    t->side = side;
    t->price = test::dec(price);
    t->size = test::dec(size);
    t->time = at(1, hour, minute);
    return t;
}

/// The runner lines of one market, each runner's result if it wins worked out from the
/// market's bets: a back wins its stake times (price - 1) when its runner wins and loses its
/// stake otherwise; a lay loses its stake times (price - 1) when its runner wins and wins its
/// stake otherwise.
QList<BetfairExposure> resultsOfTheBets(QList<BetfairExposure> lines)
{
    const Decimal one(1);
    for (BetfairExposure& line : lines) {
        Decimal amount;
        for (const BetfairExposure& bet : std::as_const(lines)) {
            const bool wins = bet.runnerId == line.runnerId;
            amount += wins ? bet.backStake * (bet.backPrice - one) : -bet.backStake;
            amount += wins ? -(bet.layStake * (bet.layPrice - one)) : bet.layStake;
        }
        line.amountKnown = true;
        line.amount = amount;
    }
    return lines;
}

} // namespace

ScreenSetup ordersBetfair(ScreenContext& context)
{
    auto screen = std::make_unique<ExchangeScreen>(context, StockType::Betfair);
    // Arsenal +23.61, Chelsea -31.75, the draw +7.00.
    auto match = test::betfairPosition(
        u"1.2301"_s, u"Match Odds"_s, u"Arsenal v Chelsea"_s,
        resultsOfTheBets({exposure(u"Arsenal"_s, "0", "10", "2.84", "4.5", "2.62"),
                          exposure(u"Chelsea"_s, "0", "0", "0", "12.5", "3.1"),
                          exposure(u"The Draw"_s, "0")}));
    match->sportId = u"1"_s;
    match->sportName = u"Soccer"_s;
    match->at = at(15, 19, 45);
    // The back of the open fill below, levelled by a lay: -1.00 whoever wins, one figure.
    auto set = test::betfairPosition(
        u"1.2302"_s, u"Set 1 Winner"_s, u"Alcaraz v Sinner"_s,
        resultsOfTheBets({exposure(u"Carlos Alcaraz"_s, "0", "20", "1.9", "19", "2"),
                          exposure(u"Jannik Sinner"_s, "0")}));
    set->sportId = u"2"_s;
    set->sportName = u"Tennis"_s;
    set->at = at(16, 13);
    auto stage = test::betfairPosition(u"1.2303"_s, u"Stage 12 Winner"_s, u"Tour de France"_s,
                                       {exposure(u"Pogacar"_s, nullptr, "5", "3.4"),
                                        exposure(u"Vingegaard"_s, nullptr)});
    stage->sportId = u"9999"_s; // no picture for this id or name: the line icon
    stage->sportName = u"Cycling"_s;
    stage->at = at(17, 0); // midnight: the date alone
    screen->stock.positions = {match, set, stage};

    // A settled market (net of its commission) and one still open.
    auto won = fillOf<BetfairTrade>(u"b1"_s, u"1.2290"_s, u"Match Odds"_s, u"Leeds v Burnley"_s,
                                    u"Leeds"_s, StockSide::Back, "2.4", "20", 11, 5);
    won->profit = test::dec("28");
    won->commission = test::dec("1.4");
    won->sportId = u"1"_s;
    auto lost = fillOf<BetfairTrade>(u"b2"_s, u"1.2290"_s, u"Match Odds"_s, u"Leeds v Burnley"_s,
                                     u"Burnley"_s, StockSide::Lay, "3.1", "10", 10, 40);
    lost->profit = test::dec("10");
    lost->commission = test::dec("1.4");
    auto open = fillOf<BetfairTrade>(u"b3"_s, u"1.2302"_s, u"Set 1 Winner"_s,
                                     u"Alcaraz v Sinner"_s, u"Carlos Alcaraz"_s, StockSide::Back,
                                     "1.9", "20", 9, 30);
    open->sportId = u"2"_s;
    open->sportName = u"Tennis"_s;
    screen->stock.trades = {won, lost, open};
    screen->makeSections();
    screen->positions->allRows().at(0)->setIsExpanded(true);
    ExchangeScreen& held = *screen;
    return held.setup(std::move(screen));
}

ScreenSetup ordersBetDex(ScreenContext& context)
{
    auto screen = std::make_unique<ExchangeScreen>(context, StockType::BetDex);
    auto match = test::betDexPosition(u"bd-1"_s, u"Full Time Result"_s, u"Inter v Milan"_s,
                                      {{u"Inter"_s, "24.5"}, {u"Draw"_s, "-10"}, {u"Milan"_s, "-10"}});
    match->sportId = u"FOOTBALL"_s;
    match->sportName = u"Football"_s;
    match->at = at(15, 18, 30);
    auto fight = test::betDexPosition(u"bd-2"_s, u"Winner"_s, u"Adesanya v Pereira"_s,
                                      {{u"Adesanya"_s, "-0.004"}, {u"Pereira"_s, "6.15"}});
    fight->sportId = u"MMA"_s;
    fight->sportName = u"MMA"_s;
    fight->at = at(16, 2);
    screen->stock.positions = {match, fight};

    auto inter = test::betDexOrder(u"o1"_s, u"bd-1"_s, at(14, 9, 12), StockSide::Back, "2.1", "25");
    inter->marketTitle = u"Full Time Result"_s;
    inter->eventTitle = u"Inter v Milan"_s;
    inter->runnerTitle = u"Inter"_s;
    inter->sportId = u"FOOTBALL"_s;
    auto draw = test::betDexOrder(u"o3"_s, u"bd-1"_s, at(14, 11, 40), StockSide::Lay, "3.4", "12.5");
    draw->runnerTitle = u"Draw"_s;
    auto late = test::betDexOrder(u"o4"_s, u"bd-1"_s, std::nullopt, StockSide::Back, "5.2", "5");
    late->runnerTitle = u"Milan"_s;
    auto pereira = test::betDexOrder(u"o5"_s, u"bd-2"_s, at(14, 8), StockSide::Lay, "1.75", "60");
    pereira->marketTitle = u"Winner"_s;
    pereira->eventTitle = u"Adesanya v Pereira"_s;
    pereira->runnerTitle = u"Pereira"_s;
    pereira->sportId = u"MMA"_s;
    pereira->sportName = u"MMA"_s;
    // A BetDex account's orders only: a prediction market's order has no place on this
    // exchange's screen.
    screen->stock.openOrders = {inter, draw, late, pereira};

    // An open market with its result if each traded outcome wins, and a settled one.
    using betdex::BetDexTrade;
    auto home = fillOf<BetDexTrade>(u"t1"_s, u"bd-1"_s, u"Full Time Result"_s,
                                    u"Inter v Milan"_s, u"Inter"_s, StockSide::Back, "2.1", "25",
                                    12, 10);
    home->sportId = u"FOOTBALL"_s;
    auto away = fillOf<BetDexTrade>(u"t2"_s, u"bd-1"_s, u"Full Time Result"_s,
                                    u"Inter v Milan"_s, u"Milan"_s, StockSide::Back, "3.6", "10",
                                    12, 25);
    auto settled = fillOf<BetDexTrade>(u"t3"_s, u"bd-9"_s, u"Winner"_s, u"Lakers v Celtics"_s,
                                       u"Lakers"_s, StockSide::Lay, "1.8", "30", 3, 0);
    settled->profitLoss = test::dec("-24");
    settled->sportId = u"BASKETBALL"_s;
    settled->sportName = u"Basketball"_s;
    screen->stock.trades = {home, away, settled};
    screen->makeSections();
    ExchangeScreen& held = *screen;
    return held.setup(std::move(screen));
}

void unfoldFirstHistoryMarket(QQuickWindow& window)
{
    letOrdersSettle(window);
    // The sections rebuild their nodes as they attach: the history's first market is
    // unfolded on the nodes they show.
    for (QQuickItem* item : window.contentItem()->childItems()) {
        auto* history =
            qobject_cast<HistoryViewModel*>(item->property("history").value<QObject*>());
        if (history && !history->groups().isEmpty())
            history->groups().at(0)->setIsExpanded(true);
    }
    letOrdersSettle(window);
}

} // namespace vexlane::screens
