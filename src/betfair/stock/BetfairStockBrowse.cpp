// The adapter's catalogue: the market browser's reads, the exchange-neutral market reads and
// the mapping of Betfair's catalogue and books into the model.

#include "betfair/stock/BetfairStock.h"

#include <algorithm>

#include <QMetaMethod>
#include <QPointer>
#include <QSet>

#include "base/Error.h"
#include "base/Text.h"
#include "betfair/net/BetfairRestRecipes.h"
#include "betfair/stock/BetfairOrderMap.h"
#include "betfair/stock/BetfairStock_p.h"
#include "betfair/stock/BetfairTicks.h"
#include "stock/StockRunner.h"

namespace vexlane {

using namespace betfairstock;

namespace {

// Works on every list whose items carry a `name`. The sort is stable, so names that differ only in
// case keep the order in which Betfair sent them.
void sortByName(auto& items)
{
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return compareIgnoreCase(a.name, b.name) < 0;
    });
}

} // namespace

// ---- catalogue mapping ------------------------------------------------------------------

BetfairMarket BetfairStock::toMarket(const MarketCatalogue& c)
{
    // The browser's row for one catalogue entry. A missing name falls back to the id, and a
    // missing id becomes an empty string, which is why callers test `marketId` before they call
    // this.
    BetfairMarket market;
    market.id = c.marketId.value_or(QString());
    market.name = c.marketName.value_or(market.id);
    if (c.description)
        market.marketType = c.description->marketType;
    market.startAt = c.marketStartTime;
    // The event's fields are copied as they are, absent ones included; without an event in the
    // catalogue entry they keep their defaults.
    if (c.event) {
        market.eventId = c.event->id;
        market.eventName = c.event->name;
        market.venue = c.event->venue;
        market.countryCode = c.event->countryCode;
    }
    market.matched = c.totalMatched;
    return market;
}

// Carries only the time window and the two in-play switches. Sport, country, competition and event
// ids are added by each read, so every browser read starts from the same limits.
MarketFilter BetfairStock::filter(const BetfairBrowse& browse)
{
    return BetfairRecipes::browseFilter(browse.from, browse.to, browse.inPlay, browse.turnInPlay);
}

// Maps by exact text. An absent status equals neither literal, so a book without one reads as
// Closed, as does every status other than OPEN and SUSPENDED.
StockMarketState BetfairStock::toState(const std::optional<QString>& status)
{
    if (status == u"OPEN")
        return StockMarketState::Open;
    if (status == u"SUSPENDED")
        return StockMarketState::Suspended;
    return StockMarketState::Closed;
}

// Builds the neutral market from the catalogue, which supplies names and runners, and from the
// book, which supplies the current state. Lists of markets pass no book; only getMarketAsync reads
// one.
StockMarketPtr BetfairStock::toStockMarket(const MarketCatalogue& c,
                                           const std::optional<MarketBook>& book)
{
    auto market = std::make_shared<StockMarket>();
    market->id = c.marketId.value_or(QString());
    market->name = c.marketName.value_or(QString());
    if (c.event) {
        market->eventId = c.event->id.value_or(QString());
        // The event id doubles as the game id, so both fields hold the same value for a Betfair
        // market.
        market->gameId = market->eventId;
        market->eventName = c.event->name.value_or(QString());
    }
    if (c.eventType) {
        market->sportId = c.eventType->id.value_or(QString());
        market->sportName = c.eventType->name.value_or(QString());
    }
    market->startTime = c.marketStartTime;
    // Without a book the catalogue tells nothing about the state, so the market is taken as Open
    // and not in play, and `delay` keeps its default. Code that needs the real state has to get it
    // from a book or an update.
    if (book) {
        market->state = toState(book->status);
        market->inPlay = book->inplay;
        market->delay = book->betDelay;
    } else {
        market->state = StockMarketState::Open;
        market->inPlay = false;
    }
    QList<RunnerCatalog> catalogRunners = c.runners.value_or(QList<RunnerCatalog>());
    // Runners are shown in the order of Betfair's sort priority; equal priorities keep the
    // catalogue's order because the sort is stable.
    std::stable_sort(catalogRunners.begin(), catalogRunners.end(),
                     [](const RunnerCatalog& a, const RunnerCatalog& b) {
                         return a.sortPriority < b.sortPriority;
                     });
    QList<StockRunnerPtr> runners;
    runners.reserve(catalogRunners.size());
    for (const RunnerCatalog& r : catalogRunners) {
        // The runner id is built from `market->id`, so that must be set by now: market 1.5 and
        // selection 7 give "1.5/7". Price updates, traded levels and orders find the runner by
        // this same id.
        runners.append(
            std::make_shared<StockRunner>(BetfairOrderMap::runnerId(market->id, r.selectionId),
                                          r.runnerName.value_or(QString())));
    }
    market->setRunners(std::move(runners));
    return market;
}

// Turns a whole book into one update marked as a snapshot, in which each runner of the book is
// named at least once. A runner with two back offers and one lay offer adds three levels; one
// without offers adds a single clearing level.
StockPriceUpdate BetfairStock::snapshot(const QString& marketId, const MarketBook& book)
{
    StockPriceUpdate update;
    update.marketId = marketId;
    update.isSnapshot = true;
    update.state = toState(book.status);
    update.inPlay = book.inplay;
    update.delay = book.betDelay;
    for (const Runner& runner : book.runners.value_or(QList<Runner>())) {
        const QString runnerId = BetfairOrderMap::runnerId(marketId, runner.selectionId);
        // The count before this runner's offers shows afterwards whether any were added. That
        // covers a runner without `ex` and one whose two lists are absent or empty with the same
        // test.
        const qsizetype before = update.levels.size();
        if (runner.ex) {
            for (const PriceSize& level : runner.ex->availableToBack.value_or(QList<PriceSize>()))
                update.levels.append({runnerId, 1, level.price, level.size});
            for (const PriceSize& level : runner.ex->availableToLay.value_or(QList<PriceSize>()))
                update.levels.append({runnerId, 0, level.price, level.size});
        }
        // A runner without offers still has to be named, or its old offers would stay.
        if (update.levels.size() == before)
            update.levels.append(clearing(runnerId));
    }
    return update;
}
// ---- browser reads ----------------------------------------------------------------------

QCoro::Task<QList<BetfairSport>> BetfairStock::getSportsAsync(BetfairBrowse browse,
                                                              CancellationToken cancel)
{
    const auto answer = co_await rest().listEventTypesAsync(filter(browse), cancel);
    // Throws when the read failed. It has to come before `listOf`, or a failed read could pass for
    // a sport list with nothing in it.
    requireBrowse(answer);
    QList<BetfairSport> sports;
    for (const EventTypeResult& r : listOf(answer)) {
        // The id is what the later group and event reads filter by, so an entry without one is of
        // no use and is left out. A missing name is replaced by the id.
        if (!r.eventType || !r.eventType->id)
            continue;
        const QString& id = *r.eventType->id;
        sports.append({id, r.eventType->name.value_or(id), r.marketCount});
    }
    sortByName(sports);
    co_return sports;
}

QCoro::Task<QList<BetfairGroup>> BetfairStock::getGroupsAsync(QString sportId, BetfairBrowse browse,
                                                              CancellationToken cancel)
{
    MarketFilter request = filter(browse);
    request.eventTypeIds = QStringList{sportId};
    QList<BetfairGroup> groups;
    // Racing is grouped by country, other sports by competition. The last field of each group
    // records which kind it is, and getEventsAsync relies on it to put the group's id into the
    // right filter field.
    if (BetfairSportIds::isRacing(sportId)) {
        const auto answer = co_await rest().listCountriesAsync(request, cancel);
        requireBrowse(answer);
        for (const CountryCodeResult& r : listOf(answer)) {
            if (!hasText(r.countryCode))
                continue;
            const QString& code = *r.countryCode;
            // A country has only its code, which serves as id, name and region alike: "GB" gives
            // GB three times, then the market count.
            groups.append({code, code, code, r.marketCount, true});
        }
        // Returned unsorted, so countries stay in Betfair's order, unlike the competitions below.
        co_return groups;
    }
    const auto answer = co_await rest().listCompetitionsAsync(request, cancel);
    requireBrowse(answer);
    for (const CompetitionResult& r : listOf(answer)) {
        if (!r.competition || !r.competition->id)
            continue;
        const QString& id = *r.competition->id;
        groups.append({id, r.competition->name.value_or(id),
                       r.competitionRegion.value_or(QString()), r.marketCount, false});
    }
    sortByName(groups);
    co_return groups;
}

QCoro::Task<QList<BetfairEvent>> BetfairStock::getEventsAsync(QString sportId, BetfairBrowse browse,
                                                              std::optional<BetfairGroup> group,
                                                              CancellationToken cancel)
{
    MarketFilter request = filter(browse);
    request.eventTypeIds = QStringList{sportId};
    // Without a group the filter stays at the whole sport. With one, its id is either a country
    // code or a competition id, as `isCountry` tells.
    if (group) {
        if (group->isCountry)
            request.marketCountries = QStringList{group->id};
        else
            request.competitionIds = QStringList{group->id};
    }
    const auto answer = co_await rest().listEventsAsync(request, cancel);
    requireBrowse(answer);
    QList<BetfairEvent> events;
    for (const EventResult& r : listOf(answer)) {
        if (!r.event || !r.event->id)
            continue;
        const Event& e = *r.event;
        events.append({*e.id, e.name.value_or(*e.id), e.countryCode, e.venue, e.openDate});
    }
    co_return events;
}

QCoro::Task<QList<BetfairMarket>> BetfairStock::getEventMarketsAsync(QStringList eventIds,
                                                                     BetfairBrowse browse,
                                                                     CancellationToken cancel)
{
    QList<BetfairMarket> markets;
    const MarketFilter base = filter(browse);
    // Betfair is asked in batches, one after the other: 250 events make three requests, of 100,
    // 100 and 50 ids. A failure in any of them throws, and the markets gathered so far are lost
    // with it.
    const QList<QStringList> chunks = BetfairRecipes::batches(eventIds, BetfairRecipes::kIdBatch);
    for (const QStringList& chunk : chunks) {
        const ListMarketCatalogueRequest request = BetfairRecipes::eventMarkets(base, chunk);
        const auto answer = co_await rest().listMarketCatalogueAsync(
            request.filter, request.marketProjection, request.sort, request.maxResults, cancel);
        requireBrowse(answer);
        for (const MarketCatalogue& c : listOf(answer)) {
            if (c.marketId)
                markets.append(toMarket(c));
        }
    }
    co_return markets;
}

QCoro::Task<OrderedMap<QString, BetfairMarket>>
BetfairStock::getMainMarketsAsync(QString sportId, QStringList eventIds, BetfairBrowse browse,
                                  CancellationToken cancel)
{
    // Keyed by event id, so a caller looks an event up instead of matching by position. An event
    // for which Betfair lists no such market has no entry.
    OrderedMap<QString, BetfairMarket> markets;
    const MarketFilter base = filter(browse);
    const QList<QStringList> chunks = BetfairRecipes::batches(eventIds, BetfairRecipes::kIdBatch);
    for (const QStringList& chunk : chunks) {
        const ListMarketCatalogueRequest request =
            BetfairRecipes::mainMarkets(base, sportId, chunk);
        const auto answer = co_await rest().listMarketCatalogueAsync(
            request.filter, request.marketProjection, request.sort, request.maxResults, cancel);
        requireBrowse(answer);
        for (const MarketCatalogue& c : listOf(answer)) {
            // The event id is needed as the key, so a market that names no event is skipped even
            // when it has its own id.
            if (c.marketId && c.event && c.event->id)
                markets.insert(*c.event->id, toMarket(c));
        }
    }
    co_return markets;
}

QCoro::Task<QList<BetfairMarketState>> BetfairStock::getMarketStatesAsync(QStringList marketIds,
                                                                          CancellationToken cancel)
{
    QList<BetfairMarketState> states;
    // The ids are split over several requests, and the rows are gathered in the order of the
    // answers. A market Betfair leaves out has no row, so match rows by market id and not by their
    // place in `marketIds`.
    const auto requests = BetfairRecipes::marketStates(marketIds);
    for (const ListMarketBookRequest& request : requests) {
        const auto answer = co_await rest().listMarketBookAsync(
            request.marketIds, request.priceProjection, request.orderProjection, cancel);
        requireBrowse(answer);
        for (const MarketBook& book : listOf(answer)) {
            if (book.marketId)
                states.append({*book.marketId, book.inplay, book.totalMatched});
        }
    }
    co_return states;
}

// ---- neutral reads ----------------------------------------------------------------------

QCoro::Task<StockMarketPage> BetfairStock::getMarketsAsync(StockMarketFilter neutral,
                                                           CancellationToken cancel)
{
    const ListMarketCatalogueRequest request = BetfairRecipes::markets(neutral);
    const auto answer = co_await rest().listMarketCatalogueAsync(
        request.filter, request.marketProjection, request.sort, request.maxResults, cancel);
    StockMarketPage page;
    // A failed read ends as an empty page here, where the browser reads above throw. The caller
    // cannot tell it from a filter that matches nothing.
    if (!answer.isSuccess)
        co_return page;
    for (const MarketCatalogue& c : listOf(answer)) {
        if (c.marketId)
            page.markets.append(toStockMarket(c, std::nullopt));
    }
    co_return page;
}

QCoro::Task<StockMarketPtr> BetfairStock::getMarketAsync(QString marketId, CancellationToken cancel)
{
    // No request is built for an id without ".", so such an id answers null without asking
    // Betfair.
    const std::optional<ListMarketCatalogueRequest> request = BetfairRecipes::market(marketId);
    if (!request)
        co_return {};
    const auto answer = co_await rest().listMarketCatalogueAsync(
        request->filter, request->marketProjection, request->sort, request->maxResults, cancel);
    // A failed catalogue read gives null as well, just like a market Betfair does not list.
    if (!answer.isSuccess || !answer.data || answer.data->isEmpty() ||
        !answer.data->constFirst().marketId)
        co_return {};
    const MarketCatalogue& catalogue = answer.data->constFirst();
    // Line and Asian handicap markets list one selection once per handicap; a runner id
    // without the handicap would put their books, orders and fills on one runner.
    QSet<qint64> selections;
    const QList<RunnerCatalog> catalogRunners = catalogue.runners.value_or(QList<RunnerCatalog>());
    for (const RunnerCatalog& r : catalogRunners) {
        // If selection 47 is listed at -0.5 and again at +0.5, both would become the runner id
        // marketId + "/47". The second one found throws here, before the book is requested.
        if (selections.contains(r.selectionId))
            throw InvalidOperationException(
                QStringLiteral("Betfair: market ") + marketId +
                QStringLiteral(" lists selection ") + QString::number(r.selectionId) +
                QStringLiteral(" under several handicaps; such markets cannot be opened here."));
        selections.insert(r.selectionId);
    }
    const ListMarketBookRequest bookRequest = BetfairRecipes::marketBook(marketId);
    const auto books = co_await rest().listMarketBookAsync(
        bookRequest.marketIds, bookRequest.priceProjection, bookRequest.orderProjection, cancel);
    std::optional<MarketBook> book;
    // The book is optional: when its read fails or comes back empty, the market is still returned
    // from the catalogue alone, with the state toStockMarket assumes.
    if (books.isSuccess && books.data && !books.data->isEmpty())
        book = books.data->constFirst();
    co_return toStockMarket(catalogue, book);
}

QCoro::Task<std::shared_ptr<const StockLadder>>
BetfairStock::getLadderAsync(QString marketId, CancellationToken cancel)
{
    // The ladder comes from a local table and nothing is awaited, so there is no call that
    // `cancel` could stop.
    Q_UNUSED(cancel);
    co_return BetfairTicks::ladder(marketId);
}

QCoro::Task<QList<StockTradedLevel>> BetfairStock::getTradedAsync(QString marketId,
                                                                  CancellationToken cancel)
{
    QList<StockTradedLevel> traded;
    if (!marketId.contains(u'.'))
        co_return traded;
    const ListMarketBookRequest request = BetfairRecipes::tradedVolume(marketId);
    // The adapter may be destroyed while the request is under way. After the wait, `self` must be
    // tested before any member is touched.
    QPointer<BetfairStock> self(this);
    const auto answer = co_await rest().listMarketBookAsync(
        request.marketIds, request.priceProjection, request.orderProjection, cancel);
    if (!self || !answer.isSuccess || !answer.data || answer.data->isEmpty())
        co_return traded;
    const MarketBook& book = answer.data->constFirst();
    // While the stream carries the market, its changes are newer than this answer: a change
    // streamed while the answer was on its way must not be undone by its snapshot.
    const bool streamed = m_stream && m_stream->carries(marketId);
    // The snapshot is built only when something listens to the signal, which spares the mapping of
    // the whole book otherwise.
    if (!streamed && isSignalConnected(QMetaMethod::fromSignal(&IStock::priceUpdated)))
        Q_EMIT priceUpdated(snapshot(marketId, book));
    // A handler of priceUpdated may have destroyed the adapter, so `self` is tested again before
    // publishOrders uses its members.
    if (!self)
        co_return traded;
    // Done even while the stream carries the market; only the price snapshot is held back then.
    // Its handlers may end the adapter too, so the code below keeps to local values and must not
    // use members.
    publishOrders(marketId, book);
    const QList<Runner> runners = book.runners.value_or(QList<Runner>());
    for (const Runner& runner : runners) {
        if (!runner.ex || !runner.ex->tradedVolume)
            continue;
        const QString runnerId = BetfairOrderMap::runnerId(marketId, runner.selectionId);
        for (const PriceSize& level : *runner.ex->tradedVolume) {
            // Prices with no volume are dropped: of sizes 0 and 12.5 only the second becomes a
            // level.
            if (level.size > Decimal())
                traded.append({runnerId, level.price, level.size});
        }
    }
    co_return traded;
}

QCoro::Task<QList<StockMarketSection>> BetfairStock::getSectionsAsync(QString eventId,
                                                                      CancellationToken cancel)
{
    const ListMarketCatalogueRequest request = BetfairRecipes::sections(eventId);
    const auto answer = co_await rest().listMarketCatalogueAsync(
        request.filter, request.marketProjection, request.sort, request.maxResults, cancel);
    QList<StockMarketSection> sections;
    if (!answer.isSuccess)
        co_return sections;
    for (const MarketCatalogue& c : listOf(answer)) {
        if (!c.marketId)
            continue;
        // The title falls back to the market id when the name is missing, so a section always has
        // something to show.
        const QString title = c.marketName.value_or(*c.marketId);
        // Each section holds exactly one row, and both carry the same title. The market inside is
        // built without a book, so its state is the assumed Open.
        sections.append(
            {title, {StockMarketRow{title, toStockMarket(c, std::nullopt), c.totalMatched}}});
    }
    co_return sections;
}

} // namespace vexlane
