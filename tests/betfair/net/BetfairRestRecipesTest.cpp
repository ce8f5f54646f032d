/*
 * Checks the BetfairRecipes functions, which turn neutral orders, filters and id lists into
 * Betfair request records. Most tests write the record as JSON and compare the whole text, which
 * fixes member order, left-out values and the digits of numbers at once. The last tests send such
 * records through a real client to a fake server, after a login made by their fixture. There the
 * paging test feeds nextPageFrom back into currentOrdersPage until no next start is given.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "fakes/FakeHttpServer.h"
#include "net/PrintQt.h"
#include "common/TestSupport.h"
#include "base/Error.h"
#include "base/async/Clock.h"
#include "betfair/net/BetfairJson.h"
#include "betfair/net/BetfairRestClient.h"
#include "betfair/net/BetfairRestRecipes.h"

using namespace vexlane;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

using test::dec;

// Writes a request with the Betfair JSON options. The wire test further down expects the same text
// for the same order, which ties these comparisons to what the client really sends.
template <typename T> std::string body(const T& request)
{
    return toJson(request, BetfairJsonContext::options()).toStdString();
}

// Makes distinct ids in a known order: a count of 3 gives 1.1000, 1.1001 and 1.1002. The order
// lets the group tests compare slices of the list.
QStringList numberedIds(int count, const QString& prefix = u"1."_qs)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << prefix + QString::number(1000 + i);
    return ids;
}

// The base order that tests copy and change. Its size of 2.005 lies exactly between two cents, so
// any test that sends it also passes through the rounding.
StockOrderRequest backOrder()
{
    StockOrderRequest order;
    order.marketId = u"1.125897784"_qs;
    order.runnerId = u"1.125897784/9486865"_qs;
    order.reference = u"abc"_qs;
    order.side = StockSide::Back;
    order.price = dec("3.5");
    order.size = dec("2.005");
    return order;
}

// --- orders -----------------------------------------------------------------------------

TEST(BetfairRestRecipes, PlaceOrderBody)
{
    // The selection id is the part of the runner id after the slash, 9486865. The size 2.005 goes
    // out as 2.00, the reference becomes customerOrderRef, and an order not kept in play gets
    // LAPSE.
    EXPECT_EQ(body(BetfairRecipes::placeOrder(backOrder())),
              R"({"marketId":"1.125897784","instructions":[{"orderType":"LIMIT",)"
              R"("selectionId":9486865,"handicap":0,"side":"BACK","limitOrder":{"size":2.00,)"
              R"("price":3.5,"persistenceType":"LAPSE"},"customerOrderRef":"abc"}]})");

    // Changes the optional parts: keepInPlay gives PERSIST, and an empty reference drops
    // customerOrderRef altogether. The numbers keep their form, so 1.010 retains its last zero and
    // 10 does not become 10.00.
    StockOrderRequest lay = backOrder();
    lay.side = StockSide::Lay;
    lay.keepInPlay = true;
    lay.reference.clear();
    lay.price = dec("1.010");
    lay.size = dec("10");
    EXPECT_EQ(body(BetfairRecipes::placeOrder(lay)),
              R"({"marketId":"1.125897784","instructions":[{"orderType":"LIMIT",)"
              R"("selectionId":9486865,"handicap":0,"side":"LAY","limitOrder":{"size":10,)"
              R"("price":1.010,"persistenceType":"PERSIST"}}]})");
}

TEST(BetfairRestRecipes, StakeRoundsHalvesToEvenAndPriceStaysAsGiven)
{
    // Expected: Python decimal quantize(Decimal("0.01"), ROUND_HALF_EVEN), scale never added.
    const std::pair<const char*, const char*> cases[] = {
        {"2.005", "2.00"}, {"2.015", "2.02"},   {"2.025", "2.02"}, {"10", "10"},
        {"0.125", "0.12"}, {"3.14159", "3.14"}, {"5.5", "5.5"},    {"2.0051", "2.01"},
    };
    for (const auto& [size, sent] : cases) {
        SCOPED_TRACE(size);
        StockOrderRequest order = backOrder();
        order.size = dec(size);
        order.price = dec("2.50");
        // Has to be a copy: the request is a temporary that ends with this line, so a reference
        // into its instruction list would dangle.
        const LimitOrder limit = BetfairRecipes::placeOrder(order).instructions[0].limitOrder;
        EXPECT_EQ(limit.size.toString(), QLatin1StringView(sent));
        // The price is not rounded or trimmed, so 2.50 keeps its zero.
        EXPECT_EQ(limit.price.toString(), u"2.50"_qs);
    }
}

TEST(BetfairRestRecipes, OrderReferenceCutWithoutSplittingCharacters)
{
    // The limit is 32 UTF-16 units, so 40 characters are enough to force a cut.
    const QString forty = u"0123456789abcdefghijABCDEFGHIJ0123456789"_qs;
    // Leaves room for one unit. With the two-unit emoji the text reaches 33, and cutting at 32
    // would leave half a character, so the whole emoji is dropped. After 30 characters the emoji
    // ends exactly at 32 and stays.
    const QString thirtyOne = forty.left(31);
    const QString emoji = u"😀"_qs; // two UTF-16 units
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QString(), std::nullopt},
        {u"abc"_qs, u"abc"_qs},
        {forty.left(32), forty.left(32)},
        {forty, forty.left(32)},
        {thirtyOne + emoji + u"x"_qs, thirtyOne},                   // the pair would be cut
        {forty.left(30) + emoji + u"x"_qs, forty.left(30) + emoji}, // the pair fits
    };
    for (const auto& [reference, sent] : cases) {
        // An empty reference gives no value instead of an empty string, which is what leaves the
        // member out of the order body.
        SCOPED_TRACE(reference.toStdString());
        EXPECT_EQ(BetfairRecipes::customerOrderRef(reference), sent);
    }
}

TEST(BetfairRestRecipes, RunnerIdWithoutSelectionIdIsRefused)
{
    // Nothing after the slash, letters, an empty id, and a number of twenty nines, which is beyond
    // 64 bits. The last must be refused, since a wrapped value would name another runner.
    for (const QString& runner :
         {u"1.2/"_qs, u"1.2/abc"_qs, QString(), u"1.2/99999999999999999999"_qs}) {
        SCOPED_TRACE(runner.toStdString());
        StockOrderRequest order = backOrder();
        order.runnerId = runner;
        EXPECT_THROW(BetfairRecipes::placeOrder(order), ArgumentException);
    }
    StockOrderRequest bare = backOrder();
    // An id without a slash is accepted and read whole as the selection id.
    bare.runnerId = u"47999"_qs;
    EXPECT_EQ(BetfairRecipes::placeOrder(bare).instructions[0].selectionId, 47999);
}

TEST(BetfairRestRecipes, CancelSearchAndHistoryBodies)
{
    EXPECT_EQ(body(BetfairRecipes::cancelOrder(u"1.2"_qs, u"71965147269"_qs)),
              R"({"marketId":"1.2","instructions":[{"betId":"71965147269"}]})");
    // A single bet id is asked for, so a page of one record is enough.
    EXPECT_EQ(
        body(BetfairRecipes::findOrder(u"71965147269"_qs)),
        R"({"betIds":["71965147269"],"orderProjection":"ALL","fromRecord":0,"recordCount":1})");
    EXPECT_EQ(body(BetfairRecipes::currentOrdersPage(u"EXECUTABLE"_qs, 0)),
              R"({"orderProjection":"EXECUTABLE","fromRecord":0,"recordCount":1000})");
    EXPECT_EQ(
        body(BetfairRecipes::currentOrdersPage(u"ALL"_qs, 1000, QStringList{u"1.2"_qs})),
        R"({"marketIds":["1.2"],"orderProjection":"ALL","fromRecord":1000,"recordCount":1000})");
    // An empty market list means no restriction and is left out, just like no list at all. It is
    // not sent as [].
    EXPECT_EQ(body(BetfairRecipes::currentOrdersPage(u"ALL"_qs, 0, QStringList{})),
              R"({"orderProjection":"ALL","fromRecord":0,"recordCount":1000})");

    // The count is held between 1 and 1000: 0 and -3 are raised to 1, 5000 is lowered to 1000, and
    // 50 passes as it is.
    const std::pair<qint32, const char*> history[] = {
        {50, "50"}, {0, "1"}, {-3, "1"}, {5000, "1000"}, {1000, "1000"}};
    for (const auto& [count, sent] : history) {
        SCOPED_TRACE(count);
        EXPECT_EQ(body(BetfairRecipes::tradeHistory(count)),
                  std::string(R"({"betStatus":"SETTLED","includeItemDescription":true,)") +
                      R"("fromRecord":0,"recordCount":)" + sent + "}");
    }
}

TEST(BetfairRestRecipes, LongIdListsGoOutInGroups)
{
    // Chosen to need two full groups of 100 and a rest of 50.
    const QStringList ids = numberedIds(250);
    const auto commissions = BetfairRecipes::commissions(ids);
    ASSERT_EQ(commissions.size(), 3);
    const auto states = BetfairRecipes::marketStates(ids);
    ASSERT_EQ(states.size(), 3);
    const auto eventGroups = BetfairRecipes::batches(ids, BetfairRecipes::kIdBatch);
    ASSERT_EQ(eventGroups.size(), 3);
    const qsizetype sizes[] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The expected group is cut from the original list, so a lost, repeated or reordered id
        // fails, not merely a wrong group size.
        const QStringList expected = ids.mid(i * 100, sizes[i]);
        EXPECT_EQ(commissions[i].marketIds, expected);
        EXPECT_EQ(states[i].marketIds, expected);
        EXPECT_EQ(eventGroups[i], expected);
    }
    EXPECT_EQ(body(BetfairRecipes::commissions({u"1.2"_qs, u"1.3"_qs})[0]),
              R"({"betStatus":"SETTLED","marketIds":["1.2","1.3"],"groupBy":"MARKET",)"
              R"("includeItemDescription":false,"fromRecord":0,"recordCount":1000})");
    // A market state request carries no price projection, so it does not ask for price data.
    EXPECT_EQ(body(states[2]).find("priceProjection"), std::string::npos);

    // Profit requests use smaller groups of 50, so 120 ids split into 50, 50 and 20.
    const auto profit = BetfairRecipes::profitAndLoss(numberedIds(120));
    ASSERT_EQ(profit.size(), 3);
    EXPECT_EQ(profit[0].marketIds.size(), 50);
    EXPECT_EQ(profit[1].marketIds.size(), 50);
    EXPECT_EQ(profit[2].marketIds, numberedIds(120).mid(100));
    EXPECT_EQ(body(BetfairRecipes::profitAndLoss({u"1.2"_qs})[0]),
              R"({"marketIds":["1.2"],"includeSettledBets":false,"netOfCommission":true})");

    // No ids give no requests at all. A request with an empty id list would otherwise go out.
    EXPECT_TRUE(BetfairRecipes::commissions({}).isEmpty());
    // A list that fills a group exactly must not be followed by an empty second one.
    EXPECT_EQ(BetfairRecipes::batches(numberedIds(100), 100).size(), 1);
}

// --- books ------------------------------------------------------------------------------

TEST(BetfairRestRecipes, BookBodies)
{
    // Leaves out both projections, while the traded volume request below names the price data and
    // the orders it wants.
    EXPECT_EQ(body(BetfairRecipes::marketBook(u"1.2"_qs)), R"({"marketIds":["1.2"]})");
    EXPECT_EQ(
        body(BetfairRecipes::tradedVolume(u"1.2"_qs)),
        R"({"marketIds":["1.2"],"priceProjection":{"priceData":["EX_ALL_OFFERS","EX_TRADED"]},)"
        R"("orderProjection":"ALL"})");
}

// --- catalogue --------------------------------------------------------------------------

TEST(BetfairRestRecipes, CatalogueBodies)
{
    // Has an offset and milliseconds on purpose: 15:00:00.750+02:00 must be sent as
    // 13:00:00+00:00, converted to UTC with the fraction dropped.
    const QDateTime from =
        QDateTime::fromString(u"2024-05-01T15:00:00.750+02:00"_qs, Qt::ISODateWithMs);
    const QDateTime to = QDateTime::fromString(u"2024-05-02T13:00:00Z"_qs, Qt::ISODate);
    // A flag set to false is written as "inPlayOnly":false, while one without a value is left out.
    // The two mean different searches, so they must not be merged.
    const MarketFilter browse = BetfairRecipes::browseFilter(from, to, false, std::nullopt);
    const std::string window =
        R"("marketStartTime":{"from":"2024-05-01T13:00:00+00:00","to":"2024-05-02T13:00:00+00:00"})";

    EXPECT_EQ(
        body(BetfairRecipes::eventMarkets(browse, {u"a"_qs, u"b"_qs})),
        R"({"filter":{"eventIds":["a","b"],"inPlayOnly":false,"marketBettingTypes":["ODDS"],)" +
            window +
            R"(},"marketProjection":["EVENT","MARKET_START_TIME","MARKET_DESCRIPTION"],)"
            R"("sort":"FIRST_TO_START","maxResults":1000})");
    // Adds the sport, the events and the MATCH_ODDS type to the filter. Here the in-play flag is
    // the one without a value, and no sort is sent.
    EXPECT_EQ(body(BetfairRecipes::mainMarkets(
                  BetfairRecipes::browseFilter(from, to, std::nullopt, true), u"1"_qs, {u"a"_qs})),
              R"({"filter":{"eventTypeIds":["1"],"eventIds":["a"],"turnInPlayEnabled":true,)"
              R"("marketBettingTypes":["ODDS"],"marketTypeCodes":["MATCH_ODDS"],)" +
                  window + R"(},"marketProjection":["EVENT"],"maxResults":1000})");
    // Uses the browse filter again after eventMarkets has built on it. No eventIds appear, so the
    // recipe left the caller's filter unchanged.
    EXPECT_EQ(body(ListEventTypesRequest{browse}),
              R"({"filter":{"inPlayOnly":false,"marketBettingTypes":["ODDS"],)" + window + "}}");

    EXPECT_EQ(body(*BetfairRecipes::market(u"1.23"_qs)),
              R"({"filter":{"marketIds":["1.23"]},"marketProjection":["EVENT","EVENT_TYPE",)"
              R"("MARKET_START_TIME","MARKET_DESCRIPTION","RUNNER_DESCRIPTION"],"maxResults":1})");
    // An id without a dot gives no request, so callers have to check the result before using it,
    // as the line for 1.23 does by dereferencing it.
    EXPECT_FALSE(BetfairRecipes::market(u"123"_qs).has_value());
    EXPECT_EQ(body(BetfairRecipes::sections(u"e1"_qs)),
              R"({"filter":{"eventIds":["e1"]},"marketProjection":["EVENT","MARKET_START_TIME"],)"
              R"("sort":"FIRST_TO_START","maxResults":1000})");
    const auto names = BetfairRecipes::names(numberedIds(100));
    // As many results as there are ids, so none of the 100 markets is cut off.
    EXPECT_EQ(names.maxResults, 100);
    EXPECT_FALSE(names.sort.has_value());
    EXPECT_EQ(names.marketProjection,
              (QStringList{u"EVENT"_qs, u"EVENT_TYPE"_qs, u"MARKET_START_TIME"_qs,
                           u"RUNNER_DESCRIPTION"_qs}));
}

TEST(BetfairRestRecipes, NeutralMarketSearch)
{
    // With no sort chosen the request asks for MAXIMUM_TRADED, and a limit of 100 is within range
    // and passes unchanged.
    StockMarketFilter neutral;
    neutral.eventId = u"e1"_qs;
    neutral.limit = 100;
    const std::string projections =
        R"("marketProjection":["EVENT","EVENT_TYPE","MARKET_START_TIME","MARKET_DESCRIPTION"],)";
    EXPECT_EQ(body(BetfairRecipes::markets(neutral)),
              R"({"filter":{"eventIds":["e1"],"marketBettingTypes":["ODDS"]},)" + projections +
                  R"("sort":"MAXIMUM_TRADED","maxResults":100})");

    // Fills in the rest on the same filter. The limit of 5000 is lowered to 1000, sort 1 means
    // FIRST_TO_START, and a start time without an end gives a window with just "from".
    neutral.text = u"x"_qs;
    neutral.sportId = u"1"_qs;
    neutral.inPlayOnly = true;
    neutral.sort = 1;
    neutral.limit = 5000;
    neutral.from = QDateTime::fromString(u"2024-05-01T15:00:00.750+02:00"_qs, Qt::ISODateWithMs);
    EXPECT_EQ(
        body(BetfairRecipes::markets(neutral)),
        R"({"filter":{"textQuery":"x","eventTypeIds":["1"],"eventIds":["e1"],"inPlayOnly":true,)"
        R"("marketBettingTypes":["ODDS"],"marketStartTime":{"from":"2024-05-01T13:00:00+00:00"}},)" +
            projections + R"("sort":"FIRST_TO_START","maxResults":1000})");

    // Checks both ends of the limit: 0 and -5 become 1, 1001 becomes 1000, and the bounds
    // themselves stay.
    for (const auto& [limit, sent] :
         {std::pair{0, 1}, {-5, 1}, {1, 1}, {1000, 1000}, {1001, 1000}}) {
        SCOPED_TRACE(limit);
        StockMarketFilter f;
        f.limit = limit;
        // A sort number with no meaning of its own falls back to MAXIMUM_TRADED instead of
        // failing.
        f.sort = 7;
        const auto request = BetfairRecipes::markets(f);
        EXPECT_EQ(request.maxResults, sent);
        EXPECT_EQ(request.sort, u"MAXIMUM_TRADED"_qs);
        EXPECT_FALSE(request.filter.inPlayOnly.has_value());
        EXPECT_FALSE(request.filter.marketStartTime.has_value());
    }
}

// --- through the client -----------------------------------------------------------------

class BetfairRestRecipesWire : public ::testing::Test {
protected:
    // Signs in before each test body runs; the members, the client among them, are already built
    // at this point. EXPECT is used because ASSERT returns from the function, which a constructor
    // does not allow.
    BetfairRestRecipesWire()
    {
        server.enqueue(u"POST"_qs, u"/api/login"_qs,
                       FakeHttpResponse::json(R"({"token":"tok","status":"SUCCESS"})"));
        EXPECT_TRUE(test::await(client.loginAsync(u"u"_qs, u"p"_qs, BetfairJurisdiction::Global))
                        .isSuccess);
    }

    ScopedLogCapture logs{LogLevel::Info};
    FakeHttpServer server;
    QNetworkAccessManager http;
    FakeClock clock;
    ApiMeter meter{clock};
    // Must come after the members it uses. Its host lookup reads the server through this object at
    // login time and gives the same address for any jurisdiction.
    BetfairRestClient client{
        &http,
        server.baseUrl().toString() + u"exchange/"_qs,
        Logger(u"Vexlane.Betfair.Net.BetfairRestClient"_qs),
        u"key"_qs,
        std::chrono::milliseconds{},
        [this](BetfairJurisdiction) -> QString { return server.baseUrl().toString() + u"api/"_qs; },
        clock,
        meter};
};

TEST_F(BetfairRestRecipesWire, PlaceOrderBytesOnTheWire)
{
    server.enqueue(u"POST"_qs, u"/exchange/betting/rest/v1.0/placeOrders/"_qs,
                   FakeHttpResponse::json(
                       R"({"status":"SUCCESS","marketId":"1.125897784","instructionReports":)"
                       R"([{"status":"SUCCESS","betId":"71962975289","sizeMatched":0.0}]})"));
    // The order goes from recipe to client without any change in between, so the recorded body
    // below is the recipe's own output.
    const auto placed =
        test::await(client.placeOrdersAsync(BetfairRecipes::placeOrder(backOrder())));
    ASSERT_TRUE(placed.isSuccess) << placed.toString().toStdString();
    EXPECT_EQ(placed.data->instructionReports->at(0).betId, u"71962975289"_qs);
    EXPECT_EQ(server.requests().constLast().body,
              R"({"marketId":"1.125897784","instructions":[{"orderType":"LIMIT",)"
              R"("selectionId":9486865,"handicap":0,"side":"BACK","limitOrder":{"size":2.00,)"
              R"("price":3.5,"persistenceType":"LAPSE"},"customerOrderRef":"abc"}]})");
}

// Builds a current orders answer with the given number of bets. Without a value for more, the
// moreAvailable member is missing, which is not the same as false. Bet ids start at 0 on each
// page, so rows from several pages can be counted but not told apart by id.
QByteArray page(int bets, std::optional<bool> more)
{
    QByteArray json = R"({"currentOrders":[)";
    for (int i = 0; i < bets; ++i)
        json += (i ? "," : "") + QByteArray(R"({"betId":")") + QByteArray::number(i) +
                R"(","marketId":"1.2","selectionId":1})";
    json += "]";
    if (more)
        json += *more ? R"(,"moreAvailable":true)" : R"(,"moreAvailable":false)";
    return json + "}";
}

TEST_F(BetfairRestRecipesWire, CurrentOrdersArePagedByThousand)
{
    // The pages to serve, the start record expected in each request, and the total number of bets
    // to be collected.
    struct PagingCase {
        const char* name;
        QList<QByteArray> pages;
        QList<qint32> froms;
        qsizetype bets;
    };
    // An empty page ends the reading even if it says that more is available; otherwise the loop
    // would ask for record 1000 forever. A missing moreAvailable counts as no more.
    const PagingCase cases[] = {
        {"ThreePages",
         {page(1000, true), page(1000, true), page(500, false)},
         {0, 1000, 2000},
         2500},
        {"EmptyPageSayingMore", {page(1000, true), page(0, true)}, {0, 1000}, 1000},
        {"NoMoreAvailableMember", {page(3, std::nullopt)}, {0}, 3},
    };
    const QString path = u"/exchange/betting/rest/v1.0/listCurrentOrders/"_qs;
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requests().size();
        // All pages are queued before the loop starts, since each pass takes the next one.
        for (const QByteArray& answer : c.pages)
            server.enqueue(u"POST"_qs, path, FakeHttpResponse::json(answer));

        QList<CurrentOrderSummary> all;
        // Holds the next start record and ends the loop when it has no value.
        std::optional<qint32> from = 0;
        while (from) {
            const auto answer = test::await(client.listCurrentOrdersAsync(
                BetfairRecipes::currentOrdersPage(u"EXECUTABLE"_qs, *from)));
            ASSERT_TRUE(answer.isSuccess);
            all += answer.data->currentOrders.value_or(QList<CurrentOrderSummary>{});
            // The next start is the number of bets read so far, not a page number: after two full
            // pages it is 2000, and the third page, saying false, gives no value.
            from = BetfairRecipes::nextPageFrom(*answer.data, qint32(all.size()));
        }
        EXPECT_EQ(all.size(), c.bets);
        // Proves that no extra page was asked for, and stops the test before the loop below could
        // index past the recorded requests.
        ASSERT_EQ(server.requests().size() - before, c.froms.size());
        for (qsizetype i = 0; i < c.froms.size(); ++i) {
            EXPECT_EQ(server.requests()[before + i].body,
                      R"({"orderProjection":"EXECUTABLE","fromRecord":)" +
                          QByteArray::number(c.froms[i]) + R"(,"recordCount":1000})");
        }
    }
}

} // namespace
