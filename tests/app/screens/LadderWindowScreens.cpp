/*
 * Builds two finished pictures of the ladder window from a fake exchange. Markets are seeded and
 * named first, then opened as tabs of one event model, and after that prices, a score and orders
 * are sent through the fake stock, so that they reach tabs that already exist. A holder object
 * keeps the models alive, and the set-up returned to the caller takes the holder over together
 * with plain pointers to the models. The shared application settings are used directly, so a
 * change made for a picture is undone when the holder dies.
 */
#include "LadderWindowScreens.h"

#include <memory>

#include "FixedLink.h"
#include "GameScreens.h"
#include "ScreenServices.h"
#include "app/services/AppServices.h"
#include "app/settings/ISettingManager.h"
#include "app/windows/ladder/EventLadderViewModel.h"
#include "base/async/Clock.h"
#include "app/windows/ladder/LadderViewModel.h"
#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "betfair/stock/BetfairTicks.h"
#include "common/TestSupport.h"
#include "fakes/DesignSeed.h"
#include "fakes/FakeStock.h"
#include "themes/toast/ToastQueue.h"
#include "themes/toast/ToastRegistry.h"

namespace vexlane::screens {

using namespace Qt::StringLiterals;
using fakes::DesignSeed;
using test::dec;

namespace {

constexpr int kDepth = 10;

/// The window's tabs, its toasts and what the screen changed in the shared settings, put
/// back when the screen is done.
struct LadderScreen : QObject {
    // The tabs were given a raw pointer to the toast queue, so they are closed and destroyed here
    // while the queue still lives. The settings are written back after that, once no tab is left.
    ~LadderScreen() override
    {
        if (events)
            events->closeAll();
        events.reset();
        // This tests whether a value was saved, not the value itself: a saved false is written
        // back too, and an empty optional leaves the settings alone.
        if (restoreOrders) {
            AppSettings& record = ScreenServices::instance().services().settings().settings();
            record.showOrderPanel = *restoreOrders;
        }
    }

    std::unique_ptr<ToastQueue> toasts;
    std::unique_ptr<EventLadderViewModel> events;
    std::unique_ptr<FixedLink> link;
    // Empty unless the set-up changed the order panel setting; then it holds the value from before
    // the change.
    std::optional<bool> restoreOrders;
};

/// A market of the runners `titles` under `marketId` in the event "Arsenal v Chelsea". As
/// an adapter names them, the runners' ids hold their market's ("1.2001-1", ...), so that no
/// two markets share one.
StockMarketPtr eventMarket(fakes::FakeStock& stock, const QStringList& titles,
                           const QString& marketId, const QString& name,
                           const std::shared_ptr<const StockLadder>& ladder)
{
    // The seed makes as many runners as there are titles; they are then replaced by runners with
    // the ids and titles wanted here. Everything set below overrides the seed, and a caller may
    // override it again before opening the market.
    StockMarketPtr market = DesignSeed::fillWide(stock, int(titles.size()), ladder, marketId);
    QList<StockRunnerPtr> runners;
    for (qsizetype i = 0; i < titles.size(); ++i)
        runners.append(std::make_shared<StockRunner>(marketId + u'-' + QString::number(i + 1),
                                                     titles[i]));
    market->setRunners(std::move(runners));
    market->name = name;
    market->eventId = u"30158321"_s;
    market->eventName = u"Arsenal v Chelsea"_s;
    market->gameId = u"g-football"_s;
    market->inPlay = true;
    market->state = StockMarketState::Open;
    // The window's clock is the system's: kicked off 67 minutes ago.
    market->startTime = Clock::system().utcNow().addSecs(-67 * 60);
    return market;
}

/// The ladder indexes of the best lays at `prices`, one per runner: each runner's best back
/// stands one tick above, and the books of a market add up to about 100 %.
QList<qsizetype> bestLaysAt(const StockLadder& ladder, std::initializer_list<const char*> prices)
{
    // The lookup result is dereferenced unchecked, so each price must be one that the ladder
    // holds. The output keeps the order of the prices, which has to be the order of the runners.
    QList<qsizetype> out;
    for (const char* price : prices)
        out.append(*ladder.indexOf(dec(price)));
    return out;
}

// Sizes come as text and the price as a Decimal, because callers take prices from the ladder. The
// matched part is implied: size "40" with remaining "15" means 25 matched. Fills are left empty
// for the caller to add.
StockOrderUpdate order(const StockMarket& market, const QString& id, const QString& runner,
                       StockSide side, const Decimal& price, const char* size,
                       const char* remaining, StockOrderStatus status)
{
    StockOrderUpdate update;
    update.id = id;
    update.marketId = market.id;
    update.runnerId = runner;
    update.side = side;
    update.price = price;
    update.size = dec(size);
    update.remaining = dec(remaining);
    update.status = status;
    return update;
}

/// The screen's window model: one tab per market, opened and attached in order, the first
/// selected.
std::unique_ptr<LadderScreen> open(ScreenContext& context, const QList<StockMarketPtr>& markets,
                                   const std::shared_ptr<const StockLadder>& ladder)
{
    // The list must not be empty, since its first market and the first tab are both taken
    // unchecked. The queue is made before the event model because the tab factory captures its
    // address; that address stays good when the holder is moved, as the queue lives on the heap.
    auto screen = std::make_unique<LadderScreen>();
    screen->toasts = std::make_unique<ToastQueue>(context.clock, ToastRegistry::instance());
    AppServices& services = ScreenServices::instance().services();
    ToastQueue* toasts = screen->toasts.get();
    screen->events = std::make_unique<EventLadderViewModel>(
        markets.first(), [&services, toasts](StockMarketPtr market) {
            INotificationShow* host = toasts;
            return services.create<LadderViewModel>(std::move(market), host);
        });
    // Each opening is awaited before the next begins, which keeps the tabs in the order of the
    // list.
    for (const StockMarketPtr& market : markets) {
        QCoro::Task<void> opening = screen->events->openAsync(market, ladder);
        test::await(std::move(opening));
    }
    screen->events->setSelected(screen->events->tabs().first());
    return screen;
}

// The properties hold raw pointers, so they are read from the holder before it is moved into the
// set-up, which then keeps them valid.
ScreenSetup setupOf(std::unique_ptr<LadderScreen> screen)
{
    ScreenSetup setup;
    setup.properties = {
        {u"viewModel"_s, QVariant::fromValue<QObject*>(screen->events.get())},
        {u"toasts"_s, QVariant::fromValue<QObject*>(screen->toasts.get())},
        {u"settings"_s,
         QVariant::fromValue<QObject*>(&ScreenServices::instance().services().settings())}};
    // Present only for a set-up that made its own link, so the link must be assigned before this
    // call.
    if (screen->link)
        setup.properties.insert(u"linkService"_s, QVariant::fromValue<QObject*>(screen->link.get()));
    setup.owned.push_back(std::move(screen));
    return setup;
}

} // namespace

ScreenSetup ladderWindow(ScreenContext& context)
{
    fakes::FakeStock& stock = context.stock(StockType::Betfair);
    stock.capabilities = {StockCapability::KeepInPlay, StockCapability::CancelUnmatched,
                          StockCapability::LiveScores, StockCapability::ScoreBoard};
    // Both markets share this ladder, so an index means the same price in either.
    const std::shared_ptr<const StockLadder> ladder = BetfairTicks::ladder(u"1.2001"_s);
    // The match at 2-1 after 67 minutes: the home side far ahead in Match Odds, three goals
    // so far, so the goals market is the one on 3.5.
    StockMarketPtr odds = eventMarket(stock, {u"Arsenal"_s, u"Chelsea"_s, u"The Draw"_s},
                                      u"1.2001"_s, u"Match Odds"_s, ladder);
    StockMarketPtr goals = eventMarket(stock, {u"Under 3.5 Goals"_s, u"Over 3.5 Goals"_s},
                                       u"1.2002"_s, u"Over/Under 3.5 Goals"_s, ladder);
    std::unique_ptr<LadderScreen> screen = open(context, {odds, goals}, ladder);
    LadderViewModel* tab = screen->events->tabs().first();

    // The chances add up to 1/1.49 + 1/9 + 1/4.4, about 0.671 + 0.111 + 0.227, or 101 %. The
    // indexes are kept because the orders and drafts below are placed relative to them.
    const QList<qsizetype> oddsLays = bestLaysAt(*ladder, {"1.49", "9", "4.4"});
    stock.emitPrice(DesignSeed::wideSnapshot(*odds, *ladder, kDepth, oddsLays));
    stock.emitPrice(
        DesignSeed::wideSnapshot(*goals, *ladder, kDepth, bestLaysAt(*ladder, {"1.85", "2.16"})));
    StockGameUpdate game = footballAt67();
    // The update carries the market's own game id, which ties the score to this event, and the
    // team names are replaced to agree with the event's name.
    game.gameId = odds->gameId;
    game.homeName = u"Arsenal"_s;
    game.awayName = u"Chelsea"_s;
    stock.emitGame(game);

    // A working back and lay order, a part-matched one and two fills on the first runners.
    const QList<StockRunnerPtr>& runners = odds->runners();
    // Orders are placed by steps from these indexes rather than by written prices, so they stay on
    // valid ladder prices and follow the book if the best lays change.
    const qsizetype first = oddsLays[0];
    const qsizetype second = oddsLays[1];
    stock.emitOrder(order(*odds, u"238001"_s, runners[0]->id, StockSide::Back,
                          *ladder->at(first + 2), "25", "25", StockOrderStatus::Unmatched));
    stock.emitOrder(order(*odds, u"238002"_s, runners[1]->id, StockSide::Lay,
                          *ladder->at(second - 3), "40", "15",
                          StockOrderStatus::PartiallyMatched));
    StockOrderUpdate filled = order(*odds, u"238003"_s, runners[0]->id, StockSide::Back,
                                    *ladder->at(first), "20", "0", StockOrderStatus::Matched);
    // The two fills, 12 and 8, add up to the order's size of 20, which agrees with nothing
    // remaining. They are one ladder step apart, and their times come from the screens' clock, not
    // from the system clock used for the kick-off.
    filled.fills = {{u"f-1"_s, true, false, StockSide::Back, *ladder->at(first), dec("12"),
                     Decimal(), context.clock.utcNow().addSecs(-95)},
                    {u"f-2"_s, true, true, StockSide::Back, *ladder->at(first - 1), dec("8"),
                     Decimal(), context.clock.utcNow().addSecs(-40)}};
    stock.emitOrder(filled);
    tab->redrawStale();

    // Drafts staged on the second and third columns.
    const QList<OutcomeLadderColumn*> columns = tab->columns();
    // Columns 1 and 2 are used, so at least three are needed; with fewer, no draft is staged. The
    // prices come from the second and third runners' indexes, so the columns are taken to be in
    // runner order.
    if (columns.size() > 2) {
        columns[1]->stage(StockSide::Back, *ladder->at(second + 1), dec("10"), Decimal());
        columns[2]->stage(StockSide::Lay, *ladder->at(oddsLays[2]), dec("5"), Decimal());
    }
    return setupOf(std::move(screen));
}

ScreenSetup ladderWindowTwo(ScreenContext& context)
{
    fakes::FakeStock& stock = context.stock(StockType::Betfair);
    const std::shared_ptr<const StockLadder> ladder = BetfairTicks::ladder(u"1.3001"_s);
    StockMarketPtr market =
        eventMarket(stock, {u"Sinner"_s, u"Alcaraz"_s}, u"1.3001"_s, u"Match Odds"_s, ladder);
    // The helper filled in a football match in play. These lines turn it into a tennis match that
    // starts in 85 minutes and has no game id, and they run before the market is opened.
    market->eventId = u"30158399"_s;
    market->eventName = u"Sinner v Alcaraz"_s;
    market->gameId.clear();
    market->inPlay = false;
    market->startTime = Clock::system().utcNow().addSecs(85 * 60);
    std::unique_ptr<LadderScreen> screen = open(context, {market}, ladder);
    LadderViewModel* tab = screen->events->tabs().first();
    // The old value must be read before the setter runs; read afterwards, it would be false and
    // the holder would put back the wrong setting.
    screen->restoreOrders = tab->showOrderPanel();
    tab->setShowOrderPanel(false);
    screen->link = std::make_unique<FixedLink>(StockLink::Down);
    stock.emitPrice(
        DesignSeed::wideSnapshot(*market, *ladder, kDepth, bestLaysAt(*ladder, {"1.8", "2.22"})));
    tab->redrawStale();
    return setupOf(std::move(screen));
}

} // namespace vexlane::screens
