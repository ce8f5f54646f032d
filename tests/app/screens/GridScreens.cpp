/*
 * Brings a depth grid into a full trading state by sending updates through a fake Betfair stock,
 * much as a live feed would. The market, its ladder and the stock's capabilities are set up first;
 * then the model is created and attached, and only after that come the book, the orders, the game
 * and the drafts. The market id, the runner ids and the game id are repeated in the updates, and
 * they have to match the market for the data to belong to this grid.
 */
#include "GridScreens.h"

#include "GameScreens.h"

#include <memory>

#include "ScreenServices.h"
#include "app/windows/grid/GridViewModel.h"
#include "betfair/stock/BetfairTicks.h"
#include "common/TestSupport.h"
#include "fakes/FakeStock.h"
#include "app/windows/market/MarketWindowOrderFiling.h"

namespace vexlane::screens {

using namespace Qt::StringLiterals;
using test::dec;

namespace {

/// Three back and three lay levels around `back` (the best back) and `lay` (the best lay).
void addBook(StockPriceUpdate& update, const QString& runner, const QList<const char*>& back,
             const QList<const char*>& lay)
{
    // One counter runs through both lists and wraps after five sizes. With three prices a side the
    // backs get 412.5, 96 and 1250 and the lays 37.2, 8 and again 412.5; with two backs, as for
    // The Draw, the lays start at 1250.
    const char* sizes[] = {"412.5", "96", "1250", "37.2", "8"};
    int n = 0;
    for (const char* price : back)
        update.levels.append({runner, 1, dec(price), dec(sizes[n++ % 5])});
    for (const char* price : lay)
        update.levels.append({runner, 0, dec(price), dec(sizes[n++ % 5])});
}

StockOrderUpdate order(const QString& id, const QString& runner, StockSide side,
                       const char* price, const char* size, const char* remaining,
                       StockOrderStatus status)
{
    StockOrderUpdate update;
    update.id = id;
    // Has to equal the id of the market in depthGrid, since the order finds its market by it.
    update.marketId = u"1.2345"_s;
    update.runnerId = runner;
    update.side = side;
    update.price = dec(price);
    update.size = dec(size);
    update.remaining = dec(remaining);
    update.status = status;
    return update;
}

} // namespace

ScreenSetup depthGrid(ScreenContext& context)
{
    fakes::FakeStock& stock = context.stock(StockType::Betfair);
    auto market = std::make_shared<StockMarket>();
    market->id = u"1.2345"_s;
    market->name = u"Match Odds"_s;
    market->eventName = u"Arsenal v Chelsea"_s;
    market->state = StockMarketState::Open;
    market->inPlay = true;
    market->setRunners({std::make_shared<StockRunner>(u"47972"_s, u"Arsenal"_s),
                        std::make_shared<StockRunner>(u"47973"_s, u"Chelsea"_s),
                        std::make_shared<StockRunner>(u"58805"_s, u"The Draw"_s)});
    market->gameId = u"g-football"_s;
    // The ladder and the capabilities are in place before the model is created, so it finds them
    // however early it asks.
    stock.ladders.insert(market->id, BetfairTicks::ladder(market->id));
    stock.capabilities = {StockCapability::LiveScores, StockCapability::ScoreBoard};

    AppServices& services = ScreenServices::instance().services();
    std::unique_ptr<GridViewModel> model = services.create<GridViewModel>(market, nullptr);
    model->setDepth(10);
    // Awaited before the first emit, so that the updates below meet a model that has finished
    // attaching.
    test::await(model->onAttachedAsync());

    StockPriceUpdate book;
    book.marketId = market->id;
    book.isSnapshot = true;
    addBook(book, u"47972"_s, {"2.46", "2.48", "2.5"}, {"2.52", "2.54", "2.56"});
    addBook(book, u"47973"_s, {"3.1", "3.15", "3.2"}, {"3.3", "3.35", "3.4"});
    addBook(book, u"58805"_s, {"3.45", "3.5"}, {"3.6", "3.65", "3.7"});
    stock.emitPrice(book);
    model->redrawStale();

    stock.emitOrder(order(u"228301"_s, u"47972"_s, StockSide::Back, "2.52", "25", "12.5",
                          StockOrderStatus::PartiallyMatched));
    stock.emitOrder(order(u"228302"_s, u"47973"_s, StockSide::Lay, "3.2", "40", "40",
                          StockOrderStatus::Unmatched));
    // Put straight into the model and not sent through the stock like the other orders: still
    // Pending, with the full 10 remaining.
    test::upsert(*model, u"228303"_s, u"58805"_s, u"The Draw"_s, StockSide::Back, dec("3.65"),
                 dec("10"), dec("10"), StockOrderStatus::Pending);
    StockOrderUpdate filled =
        order(u"228304"_s, u"47972"_s, StockSide::Back, "2.5", "20", "0", StockOrderStatus::Matched);
    // The two fills, 12 at 2.5 and 8 at 2.48, add up to the order's size of 20, in keeping with a
    // remaining of 0 and the status Matched.
    filled.fills = {{u"f-1"_s, true, false, StockSide::Back, dec("2.5"), dec("12"), Decimal(),
                     context.clock.utcNow().addSecs(-95)},
                    {u"f-2"_s, true, true, StockSide::Back, dec("2.48"), dec("8"), Decimal(),
                     context.clock.utcNow().addSecs(-40)}};
    stock.emitOrder(filled);

    // The board names the teams of this market's match.
    StockGameUpdate game = footballAt67();
    // Taken from the market, because footballAt67 leaves it unset and the update needs it to be
    // matched to this market.
    game.gameId = market->gameId;
    game.homeName = u"Arsenal"_s;
    game.awayName = u"Chelsea"_s;
    stock.emitGame(game);

    // The drafts sit at the inner edge of the book: 3.3 is the lowest lay level of Chelsea and 2.5
    // the highest back level of Arsenal.
    model->addDraft(u"47973"_s, StockSide::Lay, dec("3.3"));
    model->addDraft(u"47972"_s, StockSide::Back, dec("2.5"));

    ScreenSetup setup;
    // Stored before the move hands the model over to the setup, which then keeps it alive for the
    // page.
    setup.properties.insert(u"viewModel"_s, QVariant::fromValue(model.get()));
    setup.owned.push_back(std::move(model));
    return setup;
}

} // namespace vexlane::screens
