/*
 * Drives the Betfair adapter's read calls against a fake HTTP server and checks both directions:
 * the JSON body a call sends and the values it makes of the answer. A test queues answers per path
 * with reply(), awaits a call on stock, then looks up the requests by index, counted from the
 * test's first one, so an added read shifts the indexes after it. Many answers mix complete
 * entries with ones lacking an id or a name, which fixes what is dropped and what is filled in.
 * Book reads also raise price and order signals, so those tests connect their handlers before the
 * call.
 */
#include "BetfairStockFixture.h"

#include "stock/StockLadder.h"
#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

using namespace vexlane;
using namespace vexlane::test;

namespace {

// Builds the adapter in the constructor, so a test body starts with stock ready to use. GoogleTest
// makes a new fixture object for each test, which is why a test may delete stock without harming
// the next one.
class BetfairStockReadTest : public BetfairStockFixture {
protected:
    BetfairStockReadTest() { make(); }

    // A flag left out stays unset, which is not the same as false: the tests check that an unset
    // flag does not appear in the request at all.
    static BetfairBrowse browse(std::optional<bool> inPlay = std::nullopt,
                                std::optional<bool> turnInPlay = std::nullopt)
    {
        // The offset and the 999 ms matter: with a whole second in UTC the sport test would pass
        // even if the adapter neither converted the zone nor dropped the fraction.
        const QDateTime from(QDate(2024, 5, 1), QTime(10, 15, 30, 999), Qt::OffsetFromUTC,
                             2 * 3600);
        const QDateTime to(QDate(2024, 5, 2), QTime(0, 0), Qt::UTC);
        return BetfairBrowse{inPlay, turnInPlay, from, to};
    }

    // A missing filter or key gives an undefined JSON value, whose array is empty, so a filter
    // that was not sent shows up as a failed comparison and not as a crash. An id sent as a number
    // would turn into an empty string and fail as well.
    QStringList idsOf(qsizetype request, const QString& key) const
    {
        QStringList ids;
        for (const auto& v : body(request)[u"filter"_qs][key].toArray())
            ids.append(v.toString());
        return ids;
    }
};

TEST_F(BetfairStockReadTest, SportsSortedByNameWithTheBrowseFilter)
{
    // Five entries go in and four come out. The one without an eventType is dropped, the sport
    // without a name takes its id 99 as name and is sorted by it, and Golf, which has no
    // marketCount, gets 0.
    reply(betting(u"listEventTypes"_qs),
          R"([{"eventType":{"id":"2","name":"tennis"},"marketCount":5},)"
          R"({"eventType":{"id":"1","name":"Soccer"},"marketCount":9},{"marketCount":3},)"
          R"({"eventType":{"id":"99"},"marketCount":1},{"eventType":{"id":"3","name":"Golf"}}])");
    const QList<BetfairSport> sports = await(stock->getSportsAsync(browse(true), {}));
    const QList<BetfairSport> expected{{u"99"_qs, u"99"_qs, 1},
                                       {u"3"_qs, u"Golf"_qs, 0},
                                       {u"1"_qs, u"Soccer"_qs, 9},
                                       {u"2"_qs, u"tennis"_qs, 5}};
    EXPECT_EQ(sports, expected);

    const QJsonObject filter = lastBody()[u"filter"_qs].toObject();
    EXPECT_TRUE(filter.value(u"inPlayOnly"_qs).toBool());
    // Only the in-play flag was given to browse(), so the other one must be absent, not sent as
    // false.
    EXPECT_FALSE(filter.contains(u"turnInPlayEnabled"_qs));
    EXPECT_EQ(filter.value(u"marketBettingTypes"_qs).toArray(), QJsonArray{u"ODDS"_qs});
    // 10:15:30.999 at +02:00 is sent as 08:15:30 UTC.
    const QDateTime sentFrom = QDateTime::fromString(
        filter[u"marketStartTime"_qs][u"from"_qs].toString(), Qt::ISODateWithMs);
    // Equality here is to the millisecond, so the fraction must have been cut off: neither 30.999
    // nor a rounded 31 would pass.
    EXPECT_EQ(sentFrom, QDateTime(QDate(2024, 5, 1), QTime(8, 15, 30), Qt::UTC));

    reply(
        betting(u"listEventTypes"_qs),
        R"({"detail":{"APINGException":{"errorCode":"INVALID_INPUT_DATA","errorDetails":"bad"}}})",
        400);
    // Sport reads pass a service error on as an exception. Its message joins the error code and
    // the details; an answer without details gives the code alone, as the TOO_MUCH_DATA case
    // further down shows.
    EXPECT_EQ(failureOf(stock->getSportsAsync(browse(), {})),
              u"InvalidOperationException: INVALID_INPUT_DATA: bad"_qs);
}

TEST_F(BetfairStockReadTest, GroupsAreCountriesForRacingAndCompetitionsOtherwise)
{
    // The entry with an empty country code is dropped. The rest keep the order of the answer, IE
    // before GB, while the competitions below come back sorted by name. The code fills all three
    // text fields, and the last field is true for a country.
    reply(betting(u"listCountries"_qs),
          R"([{"countryCode":"IE","marketCount":4},{"countryCode":"","marketCount":1},)"
          R"({"countryCode":"GB","marketCount":7}])");
    const QList<BetfairGroup> countries = await(stock->getGroupsAsync(u"7"_qs, browse(), {}));
    const QList<BetfairGroup> expectedCountries{{u"IE"_qs, u"IE"_qs, u"IE"_qs, 4, true},
                                                {u"GB"_qs, u"GB"_qs, u"GB"_qs, 7, true}};
    EXPECT_EQ(countries, expectedCountries);
    EXPECT_EQ(idsOf(0, u"eventTypeIds"_qs), QStringList{u"7"_qs});

    // The entry with no competition is dropped, and id 11 stands in for its missing name and so
    // sorts first. A missing region stays an empty string.
    reply(
        betting(u"listCompetitions"_qs),
        R"([{"competition":{"id":"10","name":"premier league"},"competitionRegion":"GBR","marketCount":3},)"
        R"({"competition":{"id":"11"},"marketCount":1},{"marketCount":2},)"
        R"({"competition":{"id":"12","name":"La Liga"},"competitionRegion":"ESP","marketCount":5}])");
    const QList<BetfairGroup> competitions = await(stock->getGroupsAsync(u"1"_qs, browse(), {}));
    const QList<BetfairGroup> expectedCompetitions{
        {u"11"_qs, u"11"_qs, QString(), 1, false},
        {u"12"_qs, u"La Liga"_qs, u"ESP"_qs, 5, false},
        {u"10"_qs, u"premier league"_qs, u"GBR"_qs, 3, false}};
    EXPECT_EQ(competitions, expectedCompetitions);
    // Sport 7 asked only for countries and sport 1 only for competitions: one request each, with
    // no fallback from one list to the other.
    EXPECT_EQ(paths(),
              (QStringList{betting(u"listCountries"_qs), betting(u"listCompetitions"_qs)}));
}

TEST_F(BetfairStockReadTest, EventsOfASportAndGroup)
{
    // One full event, one with nothing but an id, and one entry with no event. The second takes
    // its id 32 as name and the third is dropped, leaving two.
    const QByteArray answer = R"([{"event":{"id":"31","name":"A v B","countryCode":"GB",)"
                              R"("venue":"Ascot","openDate":"2024-05-01T13:00:00.000Z"}},)"
                              R"({"event":{"id":"32"}},{"marketCount":1}])";
    reply(betting(u"listEvents"_qs), answer);
    // The group's last field decides how it narrows the search: true sends its id as a market
    // country, false, as in the second call, sends it as a competition id. Sending both would be
    // wrong, hence the check that competitionIds is absent.
    const QList<BetfairEvent> events = await(stock->getEventsAsync(
        u"7"_qs, browse(), BetfairGroup{u"GB"_qs, u"GB"_qs, u"GB"_qs, 1, true}, {}));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0], (BetfairEvent{u"31"_qs, u"A v B"_qs, u"GB"_qs, u"Ascot"_qs,
                                       QDateTime(QDate(2024, 5, 1), QTime(13, 0), Qt::UTC)}));
    EXPECT_EQ(events[1].name, u"32"_qs);
    EXPECT_EQ(idsOf(0, u"marketCountries"_qs), QStringList{u"GB"_qs});
    EXPECT_FALSE(body(0)[u"filter"_qs].toObject().contains(u"competitionIds"_qs));

    // The same answer is queued again only to let the second call finish; what counts there is the
    // request at index 1.
    reply(betting(u"listEvents"_qs), answer);
    await(stock->getEventsAsync(u"1"_qs, browse(),
                                BetfairGroup{u"10"_qs, u"EPL"_qs, u"GBR"_qs, 1, false}, {}));
    EXPECT_EQ(idsOf(1, u"competitionIds"_qs), QStringList{u"10"_qs});
    EXPECT_EQ(idsOf(1, u"eventTypeIds"_qs), QStringList{u"1"_qs});
}

TEST_F(BetfairStockReadTest, EventMarketsInChunksOfAHundredAndMainMarketsByEvent)
{
    QStringList eventIds;
    // 250 ids make three requests, of 100, 100 and 50 ids, so both full chunks and a short last
    // one are covered.
    for (int i = 0; i < 250; ++i)
        eventIds.append(QString::number(1000 + i));
    const QString catalogue = betting(u"listMarketCatalogue"_qs);
    // The three answers are used in the order they are queued, one per chunk. The entry without a
    // marketId is dropped, market 1.2 takes its id as name, and the empty third answer adds
    // nothing, so two markets remain.
    reply(catalogue,
          R"([{"marketId":"1.1","marketName":"Match Odds","totalMatched":12.5,)"
          R"("description":{"marketType":"MATCH_ODDS"},"event":{"id":"1000","name":"A v B",)"
          R"("venue":"V","countryCode":"GB"}},{"marketName":"no id"}])");
    reply(catalogue, R"([{"marketId":"1.2"}])");
    reply(catalogue, R"([])");
    const QList<BetfairMarket> markets = await(stock->getEventMarketsAsync(eventIds, browse(), {}));
    ASSERT_EQ(markets.size(), 2);
    EXPECT_EQ(markets[0],
              (BetfairMarket{u"1.1"_qs, u"Match Odds"_qs, u"MATCH_ODDS"_qs, std::nullopt,
                             u"1000"_qs, u"A v B"_qs, u"V"_qs, u"GB"_qs, dec("12.5")}));
    EXPECT_EQ(markets[1].name, u"1.2"_qs);
    ASSERT_EQ(http.requests().size(), 3);
    for (int i = 0; i < 3; ++i) {
        // For i = 2, mid(200, 100) stops at the end of the list and gives the last 50 ids, which
        // is what the short chunk must hold.
        EXPECT_EQ(idsOf(i, u"eventIds"_qs), eventIds.mid(i * 100, 100));
        EXPECT_EQ(body(i).value(u"sort"_qs).toString(), u"FIRST_TO_START"_qs);
        EXPECT_EQ(body(i).value(u"maxResults"_qs).toInt(), 1000);
    }

    // Two markets belong to event 7 and the later one in the answer, 1.6, is kept. Market 1.7
    // names no event, so there is no key to put it under and it is left out.
    reply(catalogue,
          R"([{"marketId":"1.5","event":{"id":"7"}},{"marketId":"1.6","event":{"id":"7"}},)"
          R"({"marketId":"1.7"},{"marketId":"1.8","event":{"id":"8"}}])");
    const auto main = await(stock->getMainMarketsAsync(u"1"_qs, {u"7"_qs, u"8"_qs}, browse(), {}));
    ASSERT_EQ(main.size(), 2);
    EXPECT_EQ(main.find(u"7"_qs)->id, u"1.6"_qs);
    EXPECT_EQ(main.find(u"8"_qs)->id, u"1.8"_qs);
    // Index 3, because the three chunks above took 0 to 2.
    EXPECT_EQ(idsOf(3, u"marketTypeCodes"_qs), QStringList{u"MATCH_ODDS"_qs});
    EXPECT_FALSE(body(3).contains(u"sort"_qs));

    // One failing answer is enough: the same 250 ids would need three requests, but the read
    // throws on the first. That makes 3 + 1 + 1 = 5 requests in all.
    reply(catalogue, R"({"detail":{"APINGException":{"errorCode":"TOO_MUCH_DATA"}}})", 400);
    EXPECT_EQ(failureOf(stock->getEventMarketsAsync(eventIds, browse(), {})),
              u"InvalidOperationException: TOO_MUCH_DATA"_qs);
    EXPECT_EQ(http.requests().size(), 5) << "a failed chunk ends the read";
}

TEST_F(BetfairStockReadTest, AnAdapterEndedWhileAChunkOfEventMarketsIsReadAsksNoMoreChunks)
{
    QStringList eventIds;
    for (int i = 0; i < 250; ++i)
        eventIds.append(QString::number(1000 + i));
    const QString catalogue = betting(u"listMarketCatalogue"_qs);
    // This answer serves the first chunk and the handler below the second, so the adapter goes
    // away when one chunk has already been read and a third is still due.
    reply(catalogue, R"([{"marketId":"1.1"}])");
    http.on(u"POST"_qs, catalogue, [this](const fakes::FakeHttpRequest&) {
        stock.reset();
        return fakes::FakeHttpResponse::json(R"([{"marketId":"1.2"}])");
    });
    // The test holds the task, so the coroutine can still end after the adapter is gone. It must
    // end with an exception, not with a short list holding only market 1.1 that would look
    // complete.
    QCoro::Task<QList<BetfairMarket>> reading = stock->getEventMarketsAsync(eventIds, browse(), {});
    EXPECT_THROW(await(std::move(reading)), ObjectDisposedException);
    EXPECT_EQ(stock, nullptr);
    // The second chunk was the last asked.
    ASSERT_EQ(http.requests().size(), 2);
    EXPECT_EQ(idsOf(1, u"eventIds"_qs), eventIds.mid(100, 100));
}

TEST_F(BetfairStockReadTest, MarketStatesAHundredAtATime)
{
    QStringList ids;
    // Ids 1.0 to 1.149 split into 100 and 50, so the second request starts at 1.100, the market
    // its answer names.
    for (int i = 0; i < 150; ++i)
        ids.append(u"1."_qs + QString::number(i));
    // The entry without a marketId is dropped although it has a state. In the second answer inplay
    // is missing and reads as false.
    reply(betting(u"listMarketBook"_qs),
          R"([{"marketId":"1.0","inplay":true,"totalMatched":5},{"inplay":true}])");
    reply(betting(u"listMarketBook"_qs), R"([{"marketId":"1.100","totalMatched":0.5}])");
    const QList<BetfairMarketState> states = await(stock->getMarketStatesAsync(ids, {}));
    const QList<BetfairMarketState> expected{{u"1.0"_qs, true, dec("5")},
                                             {u"1.100"_qs, false, dec("0.5")}};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(body(1).value(u"marketIds"_qs).toArray().size(), 50);
    // This read is for state and volume only, so it asks for no prices; getTradedAsync uses the
    // same path and does ask for them.
    EXPECT_FALSE(body(0).contains(u"priceProjection"_qs));
}

TEST_F(BetfairStockReadTest, NeutralMarketSearch)
{
    const QString catalogue = betting(u"listMarketCatalogue"_qs);
    StockMarketFilter filter;
    filter.eventId = u"31"_qs;
    // Sort 1 is sent as FIRST_TO_START and sort 0, further down, as MAXIMUM_TRADED. The limit is
    // held within 1 to 1000: 0 is sent as 1 and 5000 as 1000.
    filter.sort = 1;
    filter.limit = 0;
    reply(
        catalogue,
        R"([{"marketId":"1.1","marketName":"Match Odds","event":{"id":"31","name":"A v B"},)"
        R"("eventType":{"id":"1","name":"Soccer"},"marketStartTime":"2024-05-01T13:00:00.000Z"}])");
    const StockMarketPage page = await(stock->getMarketsAsync(filter, {}));
    ASSERT_EQ(page.markets.size(), 1);
    const StockMarket& m = *page.markets[0];
    EXPECT_EQ(m.id, u"1.1"_qs);
    EXPECT_EQ(m.eventId, u"31"_qs);
    // The event id fills both eventId and gameId.
    EXPECT_EQ(m.gameId, u"31"_qs);
    EXPECT_EQ(m.sportName, u"Soccer"_qs);
    // The search reads the catalogue alone, which carries no status, delay or runners here, so the
    // market comes out open, without delay and without runners.
    EXPECT_EQ(m.state, StockMarketState::Open);
    EXPECT_FALSE(m.delay);
    EXPECT_TRUE(m.runners().isEmpty());
    EXPECT_EQ(body(0).value(u"maxResults"_qs).toInt(), 1);
    EXPECT_EQ(body(0).value(u"sort"_qs).toString(), u"FIRST_TO_START"_qs);
    // What the caller leaves unset is not sent, so the search is limited neither to in-play
    // markets nor to a range of start times.
    EXPECT_FALSE(body(0)[u"filter"_qs].toObject().contains(u"inPlayOnly"_qs));
    EXPECT_FALSE(body(0)[u"filter"_qs].toObject().contains(u"marketStartTime"_qs));

    filter.limit = 5000;
    filter.sort = 0;
    filter.inPlayOnly = true;
    reply(catalogue, R"({"detail":{"APINGException":{"errorCode":"TOO_MUCH_DATA"}}})", 400);
    // Unlike getEventMarketsAsync, which throws on the same error, this search answers a failure
    // with an empty page.
    EXPECT_TRUE(await(stock->getMarketsAsync(filter, {})).markets.isEmpty());
    EXPECT_EQ(body(1).value(u"maxResults"_qs).toInt(), 1000);
    EXPECT_EQ(body(1).value(u"sort"_qs).toString(), u"MAXIMUM_TRADED"_qs);
    EXPECT_TRUE(body(1)[u"filter"_qs][u"inPlayOnly"_qs].toBool());
}

TEST_F(BetfairStockReadTest, OneMarketWithRunnersAndState)
{
    // An id without a dot is answered with null before anything is sent; no reply is queued for
    // it.
    EXPECT_EQ(await(stock->getMarketAsync(u"12345"_qs, {})), nullptr);
    EXPECT_TRUE(http.requests().isEmpty());

    const QString catalogue = betting(u"listMarketCatalogue"_qs);
    const QString book = betting(u"listMarketBook"_qs);
    // An empty catalogue also means null, and the book is then not read. The indexes below rely on
    // that: request 0 is this one, 1 is the catalogue read for 1.5 and 2 is its book.
    reply(catalogue, "[]");
    EXPECT_EQ(await(stock->getMarketAsync(u"1.9"_qs, {})), nullptr);

    // The runners are listed 3, 1, 2 and must come out by sortPriority. Their ids join market and
    // selection, as in 1.5/1. Selection 2 has no name and its title stays empty; it does not take
    // the id, as markets and events do.
    const QByteArray market = R"([{"marketId":"1.5","marketName":"Match Odds","runners":[)"
                              R"({"selectionId":3,"runnerName":"The Draw","sortPriority":3},)"
                              R"({"selectionId":1,"runnerName":"Home","sortPriority":1},)"
                              R"({"selectionId":2,"sortPriority":2}]}])";
    reply(catalogue, market);
    // State, in-play flag and delay come from this second read, laid over what the catalogue gave.
    reply(book, R"([{"marketId":"1.5","status":"SUSPENDED","inplay":true,"betDelay":5}])");
    const StockMarketPtr m = await(stock->getMarketAsync(u"1.5"_qs, {}));
    ASSERT_NE(m, nullptr);
    QStringList runners;
    for (const StockRunnerPtr& r : m->runners())
        runners.append(r->id + u'=' + r->title);
    EXPECT_EQ(runners, (QStringList{u"1.5/1=Home"_qs, u"1.5/2="_qs, u"1.5/3=The Draw"_qs}));
    EXPECT_EQ(m->runners()[0]->market(), m.get());
    EXPECT_EQ(m->state, StockMarketState::Suspended);
    EXPECT_TRUE(m->inPlay);
    EXPECT_EQ(m->delay, 5);
    EXPECT_TRUE(m->eventId.isEmpty());
    const QJsonArray projections = body(1).value(u"marketProjection"_qs).toArray();
    EXPECT_TRUE(projections.contains(u"RUNNER_DESCRIPTION"_qs));
    EXPECT_EQ(body(1).value(u"maxResults"_qs).toInt(), 1);

    // The book read failed: the market from the catalogue alone.
    reply(catalogue, market);
    reply(book, R"({"faultstring":"DSC-0008"})", 500);
    const StockMarketPtr alone = await(stock->getMarketAsync(u"1.5"_qs, {}));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->state, StockMarketState::Open);
    EXPECT_FALSE(alone->inPlay);
    EXPECT_FALSE(alone->delay);

    // One selection under two handicaps cannot be told apart by runner id.
    reply(catalogue, R"([{"marketId":"1.6","runners":[{"selectionId":7,"handicap":-1.5},)"
                     R"({"selectionId":8,"handicap":1.5},{"selectionId":7,"handicap":-0.5}]}])");
    // Counted afresh because several reads came before. Just one more request means the market is
    // refused on the catalogue alone, before its book is asked for.
    const qsizetype before = http.requests().size();
    EXPECT_EQ(failureOf(stock->getMarketAsync(u"1.6"_qs, {})),
              u"InvalidOperationException: Betfair: market 1.6 lists selection 7 under several "
              u"handicaps; such markets cannot be opened here."_qs);
    EXPECT_EQ(http.requests().size(), before + 1);

    // No answer is queued for this read. 350 is the length of the whole Betfair price table, so
    // the ladder does not depend on which prices the market has on offer.
    const auto ladder = await(stock->getLadderAsync(u"1.5"_qs, {}));
    EXPECT_EQ(ladder->count(), 350);
    EXPECT_EQ(ladder->marketId(), u"1.5"_qs);
}

TEST_F(BetfairStockReadTest, TradedVolumeWithSnapshotAndOwnOrders)
{
    // As with getMarketAsync, an id without a dot sends nothing; here the result is an empty list.
    EXPECT_TRUE(await(stock->getTradedAsync(u"nodot"_qs, {})).isEmpty());
    EXPECT_TRUE(http.requests().isEmpty());

    QList<StockPriceUpdate> prices;
    QList<StockOrderUpdate> orders;
    // Connected before the first read, because both signals are raised while the read runs and the
    // lists must hold them once await returns.
    QObject::connect(stock.get(), &IStock::priceUpdated,
                     [&](const StockPriceUpdate& u) { prices.append(u); });
    QObject::connect(stock.get(), &IStock::orderUpdated,
                     [&](const StockOrderUpdate& u) { orders.append(u); });
    // Only the matched amount and its average price vary, so any difference between two order
    // updates comes from those two. The second order has an empty betId and must be skipped in
    // each read.
    const auto bookWith = [](const char* matched, const char* average) -> QByteArray {
        return QByteArray(
                   R"([{"marketId":"1.5","status":"OPEN","inplay":false,"betDelay":0,)"
                   R"("runners":[{"selectionId":1,"ex":{"availableToBack":[{"price":2.0,"size":10},)"
                   R"({"price":1.98,"size":5}],"availableToLay":[{"price":2.02,"size":7}],)"
                   R"("tradedVolume":[{"price":2.0,"size":100},{"price":2.02,"size":0}]},)"
                   R"("orders":[{"betId":"B1","side":"L","status":"EXECUTABLE","price":2.02,)"
                   R"("size":10,"sizeMatched":)") +
               matched + R"(,"avgPriceMatched":)" + average +
               R"(,"sizeRemaining":4,"matchedDate":"2024-05-01T10:00:00.000Z"},{"betId":""}]},)"
               R"({"selectionId":2,"ex":{"tradedVolume":[{"price":5.5,"size":3}]}}]}])";
    };
    reply(betting(u"listMarketBook"_qs), bookWith("6", "2.02"));
    const QList<StockTradedLevel> traded = await(stock->getTradedAsync(u"1.5"_qs, {}));
    // The answer holds three traded entries; the one at 2.02 has size 0 and is left out.
    ASSERT_EQ(traded.size(), 2);
    EXPECT_EQ(traded[0].runnerId, u"1.5/1"_qs);
    EXPECT_EQ(traded[0].size, dec("100"));
    EXPECT_EQ(traded[1].runnerId, u"1.5/2"_qs);
    EXPECT_EQ(traded[1].price, dec("5.5"));
    const QJsonObject request = body(0);
    // One request feeds three results: the offers become the price snapshot, the traded volume
    // becomes the return value, and the order projection brings the user's own orders.
    EXPECT_EQ(request[u"priceProjection"_qs][u"priceData"_qs].toArray(),
              (QJsonArray{u"EX_ALL_OFFERS"_qs, u"EX_TRADED"_qs}));
    EXPECT_EQ(request.value(u"orderProjection"_qs).toString(), u"ALL"_qs);

    ASSERT_EQ(prices.size(), 1);
    const StockPriceUpdate& snap = prices[0];
    EXPECT_TRUE(snap.isSnapshot);
    EXPECT_EQ(snap.state, StockMarketState::Open);
    EXPECT_EQ(snap.delay, 0);
    // Two back offers on side 1, one lay offer on side 0, and one entry of size zero for runner 2,
    // which has traded volume but no offers.
    ASSERT_EQ(snap.levels.size(), 4);
    EXPECT_EQ(snap.levels[0].side, 1);
    EXPECT_EQ(snap.levels[0].price, dec("2.0"));
    EXPECT_EQ(snap.levels[1].price, dec("1.98"));
    EXPECT_EQ(snap.levels[2].side, 0);
    EXPECT_EQ(snap.levels[2].size, dec("7"));
    EXPECT_EQ(snap.levels[3].runnerId, u"1.5/2"_qs); // no offers: named to be cleared
    EXPECT_EQ(snap.levels[3].size, Decimal());

    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].id, u"B1"_qs);
    EXPECT_EQ(orders[0].runnerId, u"1.5/1"_qs);
    EXPECT_EQ(orders[0].side, StockSide::Lay);
    // The service says EXECUTABLE both for untouched and for partly matched orders; 6 matched with
    // 4 remaining makes this one partially matched.
    EXPECT_EQ(orders[0].status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(orders[0].remaining, dec("4"));
    ASSERT_EQ(orders[0].fills.size(), 1);
    // The fill id is the bet id and the total matched so far, so reading the same total again
    // gives the same id and the fill is not counted twice.
    EXPECT_EQ(orders[0].fills[0].id, u"B1:6"_qs);
    EXPECT_EQ(orders[0].fills[0].size, dec("6"));
    // Reading the order also records which market the bet belongs to.
    EXPECT_EQ(stock->fills().marketOf(u"B1"_qs), u"1.5"_qs);

    // No growth: the update carries the fills known so far; growth: only the new one.
    reply(betting(u"listMarketBook"_qs), bookWith("6", "2.02"));
    await(stock->getTradedAsync(u"1.5"_qs, {}));
    reply(betting(u"listMarketBook"_qs), bookWith("8", "2.03"));
    await(stock->getTradedAsync(u"1.5"_qs, {}));
    // Each of the three reads raised one order update, the second one too, although nothing had
    // changed.
    ASSERT_EQ(orders.size(), 3);
    ASSERT_EQ(orders[1].fills.size(), 1);
    EXPECT_EQ(orders[1].fills[0].id, u"B1:6"_qs);
    // The total grew from 6 to 8, so the new fill covers 2. Its cost is 16.24 − 12.12 = 4.12,
    // hence a price of 2.06 and not the new average of 2.03.
    ASSERT_EQ(orders[2].fills.size(), 1);
    EXPECT_EQ(orders[2].fills[0].id, u"B1:8"_qs);
    EXPECT_EQ(orders[2].fills[0].price, dec("2.06")); // (2.03 × 8 − 2.02 × 6) / 2

    reply(betting(u"listMarketBook"_qs), R"({"faultstring":"DSC-0008"})", 500);
    // A failed read gives an empty list, not an exception.
    EXPECT_TRUE(await(stock->getTradedAsync(u"1.5"_qs, {})).isEmpty());
}

TEST_F(BetfairStockReadTest, ABookSnapshotClearsRunnersWhoseOffersAreGone)
{
    StockMarket market;
    market.id = u"1.5"_qs;
    market.setRunners({std::make_shared<StockRunner>(u"1.5/1"_qs, u"A"_qs),
                       std::make_shared<StockRunner>(u"1.5/2"_qs, u"B"_qs),
                       std::make_shared<StockRunner>(u"1.5/3"_qs, u"C"_qs),
                       std::make_shared<StockRunner>(u"1.5/4"_qs, u"D"_qs)});
    // Every runner starts with one price on each side, so one that the snapshot passes over would
    // keep them and fail the checks below.
    for (const StockRunnerPtr& runner : market.runners()) {
        runner->book.set(1, dec("3"), dec("10"));
        runner->book.set(0, dec("3.1"), dec("20"));
    }
    // Applies updates to a market as they arrive. The read's return value is ignored below, since
    // the clearing happens through this signal.
    QObject::connect(stock.get(), &IStock::priceUpdated,
                     [&](const StockPriceUpdate& u) { market.apply(u); });
    // Runner 1 still has offers; 2 has empty lists, 3 traded volume only, 4 no prices at all.
    reply(betting(u"listMarketBook"_qs),
          R"([{"marketId":"1.5","status":"OPEN","runners":[)"
          R"({"selectionId":1,"ex":{"availableToBack":[{"price":2.5,"size":4}]}},)"
          R"({"selectionId":2,"ex":{"availableToBack":[],"availableToLay":[]}},)"
          R"({"selectionId":3,"ex":{"tradedVolume":[{"price":3,"size":50}]}},)"
          R"({"selectionId":4}]}])");
    await(stock->getTradedAsync(u"1.5"_qs, {}));

    const StockBook& first = market.runner(u"1.5/1"_qs)->book;
    // The snapshot replaces a runner's offers and does not add to them: the old back price 3 is
    // gone and only 2.5 is left. The lay side, missing from the answer, is emptied too.
    EXPECT_EQ(first.count(1), 1);
    EXPECT_EQ(first.count(0), 0);
    EXPECT_EQ(first.size(1, dec("2.5")), dec("4"));
    for (const char* id : {"1.5/2", "1.5/3", "1.5/4"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(market.runner(QString::fromLatin1(id))->book.isEmpty());
    }
}

TEST_F(BetfairStockReadTest, AnAdapterGoneWhileItsOwnOrdersAreRaisedRaisesNoMore)
{
    // The first order's handler deletes the adapter: the second order must not be booked on
    // the deleted adapter; the traded volume read is still answered.
    QList<StockOrderUpdate> orders;
    QObject::connect(stock.get(), &IStock::orderUpdated, [&](const StockOrderUpdate& u) {
        orders.append(u);
        // Deletes the sender in the middle of its own signal. Once the emit returns, the adapter's
        // code must find out that it is gone before touching a member or going on to B2.
        stock.reset();
    });
    reply(betting(u"listMarketBook"_qs),
          R"([{"marketId":"1.5","status":"OPEN","runners":[{"selectionId":1,)"
          R"("ex":{"tradedVolume":[{"price":2.0,"size":100}]},)"
          R"("orders":[{"betId":"B1","side":"B","status":"EXECUTABLE","price":2.0,"size":10,)"
          R"("sizeMatched":0,"sizeRemaining":10},{"betId":"B2","side":"B","status":"EXECUTABLE",)"
          R"("price":2.0,"size":5,"sizeMatched":0,"sizeRemaining":5}]}]}])");
    const QList<StockTradedLevel> traded = await(stock->getTradedAsync(u"1.5"_qs, {}));
    // Shows that the handler really ran; otherwise the checks below would prove nothing about a
    // deleted adapter.
    EXPECT_FALSE(stock);
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].id, u"B1"_qs);
    ASSERT_EQ(traded.size(), 1);
    EXPECT_EQ(traded[0].runnerId, u"1.5/1"_qs);
}

TEST_F(BetfairStockReadTest, SectionsOneMarketEach)
{
    // Each market becomes a section of its own with a single row, and both carry the market's
    // name. Market 1.2 has no name, so its id is the title.
    reply(betting(u"listMarketCatalogue"_qs),
          R"([{"marketId":"1.1","marketName":"Match Odds","totalMatched":10},{"marketId":"1.2"}])");
    const QList<StockMarketSection> sections = await(stock->getSectionsAsync(u"31"_qs, {}));
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].title, u"Match Odds"_qs);
    ASSERT_EQ(sections[0].rows.size(), 1);
    EXPECT_EQ(sections[0].rows[0].title, u"Match Odds"_qs);
    EXPECT_EQ(sections[0].rows[0].volume, dec("10"));
    EXPECT_EQ(sections[0].rows[0].market->id, u"1.1"_qs);
    EXPECT_EQ(sections[1].title, u"1.2"_qs);
    EXPECT_EQ(idsOf(0, u"eventIds"_qs), QStringList{u"31"_qs});

    reply(betting(u"listMarketCatalogue"_qs), R"({"faultstring":"DSC-0008"})", 500);
    // A failure leaves the list empty, as in the market search.
    EXPECT_TRUE(await(stock->getSectionsAsync(u"31"_qs, {})).isEmpty());
}

} // namespace
