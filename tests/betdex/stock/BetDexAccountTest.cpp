/*
 * Checks how the exchange's account answers become the application's positions, trades and
 * balances. The first tests feed JSON directly to the conversion functions and pin their rules for
 * missing, odd and duplicate data. A middle part runs mapAtMost on a fake clock to pin its limit,
 * its result order and its behaviour on failure. The last tests use the whole stock object against
 * a fake HTTP service: they log in, prepare answers, call it or route a stream frame to it, and
 * then compare both the results and the requests made.
 */
#include <algorithm>
#include <limits>

#include <QUrlQuery>

#include "base/Error.h"
#include "base/async/Async.h"
#include "base/json/JsonCodec.h"
#include "betdex/net/BetDexJson.h"
#include "betdex/stock/BetDexAccount.h"
#include "betdex/stock/BetDexStockTestSupport.h"

using namespace vexlane;
using namespace vexlane::betdex;
using namespace vexlane::betdex::test;
namespace vt = vexlane::test;

namespace {

// A UTC time on the day that the trades of kTradePage carry.
QDateTime at(int h, int mi)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, mi), Qt::UTC);
}

using Amounts = std::vector<std::pair<QString, Decimal>>;

// Flattens the map in its own iteration order, so one comparison covers keys, values and order.
Amounts amountsOf(const ExposureAmounts& map)
{
    Amounts out;
    for (const auto& [k, v] : map)
        out.emplace_back(k, v);
    return out;
}

TEST(BetDexAccountTest, ExposuresKeepNumbersAndNumberTexts)
{
    const auto position = read<MarketPosition>(R"({"exposures":{
        "a":12.5, "b":" -3e1 ", "c":true, "d":{"x":1}, "e":"1,000", "f":null, "g":"abc",
        "h":1e30, "i":"+7", "j":[1], "k":"\u0031.25", "l":"", "m":"0x10", "n":-0.0}})");
    const Amounts expected{{u"a"_qs, dec("12.5")},
                           {u"b"_qs, dec("-30")},
                           {u"i"_qs, dec("7")},
                           {u"k"_qs, dec("1.25")},
                           {u"n"_qs, dec("0")}};
    EXPECT_EQ(amountsOf(toExposureAmounts(position.exposures)), expected);
    EXPECT_TRUE(toExposureAmounts(std::nullopt).isEmpty());
}

/// A market answer with outcomes ordered 2, none and 1; `status` is the market's, if any.
MarketResponse marketAnswer(const QByteArray& status)
{
    QByteArray statusMember;
    // With an empty status the member is left out altogether, which tests a market without one and
    // not a market with an empty text.
    if (!status.isEmpty())
        statusMember = R"(,"status":")" + status + '"';
    return read<MarketResponse>(
        QByteArray(R"({"markets":[{"id":"mkt-1","name":"Full Time Result")" + statusMember +
                   R"(}],"marketOutcomes":[{"id":"home","title":"Arsenal","ordering":2},)"
                   R"({"id":"away","ordering":null},{"title":"no id","ordering":0},)"
                   R"({"id":"draw","title":"Draw","ordering":1}],)"
                   R"("events":[{"id":"evt-1","name":"Arsenal v Chelsea",)"
                   R"("expectedStartTime":"2024-05-04T14:00:00Z"},{"id":"evt-2","name":"Other"}],)"
                   R"("subcategories":[{"id":"FOOTBALL","name":"Football"}]})"));
}

TEST(BetDexAccountTest, APositionSpreadsItsExposuresOverTheMarketsOutcomes)
{
    // Two of the four keys, HOME and gone, match no outcome and must vanish from the position.
    ExposureAmounts exposures;
    exposures.insert(u"home"_qs, dec("9.5"));
    exposures.insert(u"HOME"_qs, dec("1"));  // keys compare exactly
    exposures.insert(u"gone"_qs, dec("-4")); // not an outcome of the market
    exposures.insert(u"away"_qs, dec("-6"));
    const std::shared_ptr<BetDexPosition> position = toPosition(marketAnswer("Open"), exposures);
    ASSERT_TRUE(position);
    // One entry per outcome that has an id, sorted by its ordering: draw has 1, home has 2, and
    // away, without one, comes last. Draw has no amount and gets 0, and away has no title and
    // shows its id. The outcome without an id is left out although its ordering of 0 would put it
    // first.
    const QList<BetDexExposure> expected{{u"draw"_qs, u"Draw"_qs, dec("0")},
                                         {u"home"_qs, u"Arsenal"_qs, dec("9.5")},
                                         {u"away"_qs, u"away"_qs, dec("-6")}};
    EXPECT_EQ(position->exposures, expected);
    EXPECT_EQ(position->marketId, u"mkt-1"_qs);
    EXPECT_EQ(position->runnerId, u""_qs);
    EXPECT_EQ(position->marketTitle, u"Full Time Result"_qs);
    // The answer lists two events, and the first supplies the title and the time.
    EXPECT_EQ(position->eventTitle, u"Arsenal v Chelsea"_qs);
    EXPECT_EQ(position->at, QDateTime(QDate(2024, 5, 4), QTime(14, 0), Qt::UTC));
    EXPECT_EQ(position->sportId, u"FOOTBALL"_qs);
    EXPECT_EQ(position->sportName, u"Football"_qs);
    EXPECT_FALSE(position->isSettled);
    // The amounts sit in the exposures, one per outcome, so size and profit of the position itself
    // stay at their defaults.
    EXPECT_EQ(position->size, Decimal());
    EXPECT_EQ(position->pnl, Decimal());

    struct Case {
        QByteArray status;
        bool settled;
    };
    // Of these states only Settled sets the flag; a voided or closed market is not reported as
    // settled.
    const Case cases[] = {{"Settled", true}, {"Voided", false}, {"Closed", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        EXPECT_EQ(toPosition(marketAnswer(c.status), exposures)->isSettled, c.settled);
    }

    // Without a market there is no position at all. A market without outcomes does give one, with
    // no exposures even though amounts were passed in; its missing event title becomes empty text,
    // while the missing sport stays unset.
    EXPECT_FALSE(toPosition(read<MarketResponse>(R"({"markets":[]})"), exposures));
    const auto bare = toPosition(read<MarketResponse>(R"({"markets":[{"id":"m"}]})"), exposures);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->exposures.isEmpty());
    EXPECT_EQ(bare->eventTitle, u""_qs);
    EXPECT_EQ(bare->sportId, std::nullopt);
}

// Records point to each other through "_ids" lists, and a trade's sport is found by following
// them: t-10 leads to mkt-1, evt-1, grp-1 and then FOOTBALL. The other trades break that chain or
// lack members on purpose: t-none names an order the page does not hold and a market whose event
// is absent, t-nomarket has an empty list, and one trade has no id.
constexpr char kTradePage[] = R"({
    "trades":[
      {"id":"t-10","market":{"_ids":["mkt-1"]},"order":{"_ids":["o-1"]},"side":"For",
       "outcomeId":"home","price":2.5,"stake":6,"profitLoss":9,"createdAt":"2024-05-01T10:00:00Z"},
      {"id":"t-none","market":{"_ids":["mkt-2"]},"order":{"_ids":["o-missing"]},
       "side":"Against","outcomeId":"x"},
      {"id":"t-12a","market":{"_ids":["mkt-1"]},"order":{"_ids":["o-2"]},"outcomeId":"draw",
       "price":"3.4","stake":"5","createdAt":"2024-05-01T12:00:00Z"},
      {"id":"t-nomarket","market":{"_ids":[]},"createdAt":"2024-05-01T13:00:00Z"},
      {"market":{"_ids":["mkt-1"]},"createdAt":"2024-05-01T13:00:00Z"},
      {"id":"t-12b","market":{"_ids":["mkt-1"]},"side":"Against","createdAt":"2024-05-01T12:00:00Z"}],
    "orders":[{"id":"o-1","outcomeTitle":"Arsenal"},{"id":"o-2","outcomeTitle":"Draw"},
              {"outcomeTitle":"no id"}],
    "markets":[{"id":"mkt-1","name":"Full Time Result","event":{"_ids":["evt-1"]}},
               {"id":"mkt-2","event":{"_ids":["evt-9"]}}],
    "events":[{"id":"evt-1","name":"Arsenal v Chelsea","eventGroup":{"_ids":["grp-1"]}}],
    "eventGroups":[{"id":"grp-1","subcategory":{"_ids":["FOOTBALL"]}}],
    "subcategories":[{"id":"FOOTBALL","name":"Football"}]})";

QStringList tradeIds(const QList<StockTradePtr>& trades)
{
    QStringList out;
    for (const StockTradePtr& t : trades)
        out << t->id;
    return out;
}

TEST(BetDexAccountTest, TradesComeNewestFirstWithTheirTitlesAndSport)
{
    const QList<StockTradePtr> trades = toTrades(read<PagedTradeResponse>(kTradePage));
    // The two trades of 12:00 keep the page's order, and the one without a time goes last. The
    // trade without an id and the one without a market are dropped, though their 13:00 would make
    // them the newest.
    EXPECT_EQ(tradeIds(trades), QStringList({u"t-12a"_qs, u"t-12b"_qs, u"t-10"_qs, u"t-none"_qs}));

    // The page's first trade, t-10, which is third once sorted. It is the one with every link in
    // place.
    const auto* first = dynamic_cast<const BetDexTrade*>(trades[2].get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->orderId, u"o-1"_qs);
    EXPECT_EQ(first->marketId, u"mkt-1"_qs);
    EXPECT_EQ(first->runnerId, u"home"_qs);
    EXPECT_EQ(first->marketTitle, u"Full Time Result"_qs);
    EXPECT_EQ(first->eventTitle, u"Arsenal v Chelsea"_qs);
    EXPECT_EQ(first->runnerTitle, u"Arsenal"_qs);
    EXPECT_EQ(first->side, StockSide::Back);
    EXPECT_EQ(first->price, dec("2.5"));
    EXPECT_EQ(first->size, dec("6"));
    EXPECT_EQ(first->time, at(10, 0));
    EXPECT_EQ(first->sportId, u"FOOTBALL"_qs);
    EXPECT_EQ(first->sportName, u"Football"_qs);
    EXPECT_EQ(first->profitLoss, dec("9"));

    const auto* draw = dynamic_cast<const BetDexTrade*>(trades[0].get());
    EXPECT_EQ(draw->side, StockSide::Back); // no side given
    EXPECT_EQ(draw->runnerTitle, u"Draw"_qs);
    // A missing profit stays unset, unlike a missing price, which reads as zero further down.
    EXPECT_EQ(draw->profitLoss, std::nullopt);

    const auto* noOrder = dynamic_cast<const BetDexTrade*>(trades[1].get());
    EXPECT_EQ(noOrder->side, StockSide::Lay);
    EXPECT_EQ(noOrder->orderId, u""_qs);
    EXPECT_EQ(noOrder->runnerTitle, u""_qs);
    EXPECT_EQ(noOrder->price, Decimal());

    // The page names neither the order nor the market's event or sport.
    const auto* unnamed = dynamic_cast<const BetDexTrade*>(trades[3].get());
    EXPECT_EQ(unnamed->runnerTitle, u""_qs);
    EXPECT_EQ(unnamed->marketTitle, u""_qs);
    EXPECT_EQ(unnamed->eventTitle, u""_qs);
    EXPECT_EQ(unnamed->sportId, std::nullopt);
    EXPECT_EQ(unnamed->time, std::nullopt);

    // Two orders with one id make the lookup ambiguous, so the whole page is refused, even with no
    // trade using them. Orders without an id, as in kTradePage, do no harm.
    EXPECT_THROW(toTrades(read<PagedTradeResponse>(
                     R"({"orders":[{"id":"o-1"},{"id":"o-1","outcomeTitle":"x"}]})")),
                 ArgumentException);
    EXPECT_TRUE(toTrades(read<PagedTradeResponse>("{}")).isEmpty());
}

TEST(BetDexAccountTest, TradePageSizeIsOneToTwoHundred)
{
    // Values outside 1 to 200 move to the nearer end, so -5 gives 1 and 201 gives 200. The two
    // limits of the type show that this holds without overflow.
    const std::pair<qint32, qint32> cases[] = {{0, 1},
                                               {-5, 1},
                                               {1, 1},
                                               {100, 100},
                                               {200, 200},
                                               {201, 200},
                                               {500, 200},
                                               {std::numeric_limits<qint32>::min(), 1},
                                               {std::numeric_limits<qint32>::max(), 200}};
    for (const auto& [count, size] : cases)
        EXPECT_EQ(tradePageSize(count), size) << count;
}

// Shared by all items of one run: running goes up and down, most keeps its peak, and started only
// grows.
struct Load {
    int running = 0;
    int most = 0;
    int started = 0;
};

QCoro::Task<int> slowSquare(int item, Load* load, FakeClock* clock)
{
    ++load->running;
    ++load->started;
    load->most = std::max(load->most, load->running);
    // Takes 10, 20 or 30 by the item's remainder, so neighbours end out of order: items 10, 11 and
    // 12 take 20, 30 and 10. Results collected in order of completion would fail the order check.
    co_await delay(10 * (item % 3 + 1), {}, *clock);
    // Counted down before the throw, so a failing item does not stay on the books as running.
    --load->running;
    if (item == 9)
        throw InvalidOperationException(u"item 9"_qs);
    co_return item* item;
}

// Ends normally in either case and leaves the result or the exception in the caller's variables,
// with done set last. The references must outlive the coroutine.
QCoro::Task<void> collect(QCoro::Task<QList<int>> task, std::optional<QList<int>>& out,
                          std::exception_ptr& error, bool& done)
{
    try {
        out = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

struct Mapped {
    Load load;
    std::optional<QList<int>> out;
    std::exception_ptr error;
};

/// Squares `items` through mapAtMost with 8 at a time, each item taking 10 to 30 ms of a
/// fake clock; item 9 fails.
Mapped mapSquares(const QList<int>& items)
{
    FakeClock clock;
    Mapped m;
    bool done = false;
    const std::function<QCoro::Task<int>(const int&)> work = [&](const int& item) {
        return slowSquare(item, &m.load, &clock);
    };
    auto runner = collect(mapAtMost(8, items, work), m.out, m.error, done);
    // The bound turns a hang into a failed check instead of an endless loop. 200 steps of 10 make
    // 2000, while 26 items of 30 need at most 780 even one after another.
    for (int step = 0; step < 200 && !done; ++step)
        clock.advance(10);
    EXPECT_TRUE(done);
    return m;
}

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i < to; ++i)
        out << i;
    return out;
}

TEST(BetDexAccountTest, MapAtMostRunsEightAtATimeAndKeepsItemOrder)
{
    // 26 items exceed the limit, three stay below it and none must end at once, so the peaks
    // expected below are 8, 3 and 0. The ranges start above 9 to keep clear of the failing item.
    for (const QList<int>& items : {range(10, 36), range(20, 23), QList<int>()}) {
        SCOPED_TRACE(items.size());
        const Mapped m = mapSquares(items);
        ASSERT_FALSE(m.error);
        EXPECT_EQ(m.load.most, std::min<int>(8, int(items.size())));
        EXPECT_EQ(m.load.started, items.size());
        QList<int> squares;
        for (int i : items)
            squares << i * i;
        EXPECT_EQ(*m.out, squares);
    }

    // After a failure nothing new is started; the running ones end and the failure is kept.
    const Mapped failed = mapSquares(range(0, 20));
    // Item 9 is not among the first eight, so it starts only after a place has come free, when the
    // peak of 8 has been reached.
    EXPECT_EQ(failed.load.most, 8);
    EXPECT_LT(failed.load.started, 20);
    // The task ended only after the items already started had finished, so none is left writing to
    // the counters.
    EXPECT_EQ(failed.load.running, 0);
    ASSERT_TRUE(failed.error);
    EXPECT_THROW(std::rethrow_exception(failed.error), InvalidOperationException);
}

class BetDexAccountStockTest : public BetDexStockFixture {};

// The smallest market answer with one outcome, so exposures under other keys do not show up in the
// position.
FakeHttpResponse marketOf(const char* id, const char* outcome)
{
    return FakeHttpResponse::json(
        R"({"markets":[{"id":")" + QByteArray(id) + R"(","name":"Market )" + QByteArray(id) +
        R"("}],"marketOutcomes":[{"id":")" + QByteArray(outcome) + R"("}]})");
}

TEST_F(BetDexAccountStockTest, PositionsWithExposureEachReadTheirMarket)
{
    login();
    // Only four entries lead to a market read: both of m-A, m-C and m-D. The exposures of m-B are
    // all zero, "0.00" included; the others have no market id, no market or are null. In m-D the
    // unreadable "junk" is dropped and the 3 beside it is enough.
    http.enqueue(kGet, u"/wallets/wal-1/positions-all"_qs, FakeHttpResponse::json(R"({"positions":[
        {"market":{"_ids":["m-A"]},"exposures":{"a1":"5.5","a2":-2}},
        {"market":{"_ids":["m-B"]},"exposures":{"b1":0,"b2":"0.00"}},
        {"market":{"_ids":[]},"exposures":{"x":1}},
        {"exposures":{"x":1}},
        null,
        {"market":{"_ids":["m-C"]},"exposures":{"c1":1}},
        {"market":{"_ids":["m-D"]},"exposures":{"d1":"junk","d2":3}},
        {"market":{"_ids":["m-A"]},"exposures":{"a1":1}}],
        "markets":[{"id":"m-A","name":"ignored"}]})"));
    // A standing handler, since this market is read twice; the others get a single queued answer.
    http.on(kGet, u"/markets/m-A"_qs, [](const FakeHttpRequest&) { return marketOf("m-A", "a1"); });
    // A market that cannot be read costs only its own position, not the whole list.
    http.enqueue(kGet, u"/markets/m-C"_qs,
                 FakeHttpResponse::json(R"({"title":"Market not found"})", 404));
    http.enqueue(kGet, u"/markets/m-D"_qs, marketOf("m-D", "d2"));

    const QList<StockPositionPtr> positions = vt::await(stock->getPositionsAsync({}));
    ASSERT_EQ(positions.size(), 3);
    QStringList markets;
    QList<Decimal> firstAmounts;
    for (const StockPositionPtr& p : positions) {
        const auto* position = dynamic_cast<const BetDexPosition*>(p.get());
        ASSERT_TRUE(position);
        markets << position->marketId;
        firstAmounts << position->exposures.value(0).amount;
    }
    // The wallet's order is kept, and two entries for one market stay two positions.
    EXPECT_EQ(markets, QStringList({u"m-A"_qs, u"m-D"_qs, u"m-A"_qs}));
    // For m-A the -2 under a2 is gone, as the market answer knows only the outcome a1.
    EXPECT_EQ(firstAmounts, QList<Decimal>({dec("5.5"), dec("3"), dec("1")}));
    EXPECT_EQ(count(kGet, u"/markets/m-A"_qs), 2);
    // Zero exposures are sorted out before any market is asked for, which saves the request.
    EXPECT_EQ(count(kGet, u"/markets/m-B"_qs), 0);
    EXPECT_EQ(count(kGet, u"/markets/m-C"_qs), 1);

    // When the list itself cannot be read there is nothing to fall back on: the call fails and
    // passes on the title from the answer.
    http.enqueue(kGet, u"/wallets/wal-1/positions-all"_qs,
                 FakeHttpResponse::json(R"({"title":"Positions unavailable"})", 503));
    try {
        vt::await(stock->getPositionsAsync({}));
        ADD_FAILURE() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Positions unavailable"_qs);
    }
}

TEST_F(BetDexAccountStockTest, TradeHistoryAsksOnePageOfTheWallet)
{
    login();
    QList<QByteArray> queries;
    http.on(kGet, u"/trades"_qs, [&](const FakeHttpRequest& r) {
        queries << r.rawQuery;
        return FakeHttpResponse::json(kTradePage);
    });
    // The count goes through the page size rule, so 0 and -5 ask for 1 and 500 asks for 200. The
    // server ignores the size here, and all four trades come back even for size 1: the answer is
    // not cut to the count afterwards.
    for (const qint32 count : {0, -5, 500, 100}) {
        const QList<StockTradePtr> trades = vt::await(stock->getTradeHistoryAsync(count, {}));
        EXPECT_EQ(tradeIds(trades),
                  QStringList({u"t-12a"_qs, u"t-12b"_qs, u"t-10"_qs, u"t-none"_qs}));
    }
    EXPECT_EQ(queries, QList<QByteArray>({"walletIds=wal-1&size=1", "walletIds=wal-1&size=1",
                                          "walletIds=wal-1&size=200", "walletIds=wal-1&size=100"}));

    // The queued answer is served ahead of the handler registered above for the same path.
    http.enqueue(kGet, u"/trades"_qs,
                 FakeHttpResponse::json(R"({"title":"Trades unavailable"})", 503));
    try {
        vt::await(stock->getTradeHistoryAsync(10, {}));
        ADD_FAILURE() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Trades unavailable"_qs);
    }
}

TEST_F(BetDexAccountStockTest, AnOlderBalanceReadingThatEndsLastIsNotPushed)
{
    int reads = 0;
    http.on(kGet, u"/wallets/wal-1"_qs, [&](const FakeHttpRequest&) {
        ++reads;
        FakeHttpResponse answer = FakeHttpResponse::json(
            reads == 1
                ? R"({"wallets":[{"balances":[{"currencyId":"USDT","balance":100,"balanceAvailable":100}]}]})"
                : R"({"wallets":[{"balances":[{"currencyId":"USDT","balance":90,"balanceAvailable":80}]}]})");
        // Only the first reading is slow, so the second one, started later, ends before it.
        if (reads == 1)
            answer.delayMs = 300;
        return answer;
    });
    QList<QList<StockBalance>> pushed;
    QObject::connect(stock.get(), &IStock::balancesUpdated,
                     [&](const QList<StockBalance>& b) { pushed << b; });
    login();

    // The frame only sets off a reading over HTTP: the available amount of 80 expected below
    // appears in no stream frame.
    stock->streamClient()->route(R"({"walletId":"wal-1","currencyId":"USDT","balance":100})");
    // The first reading must be under way before the second update arrives, otherwise the two
    // would not overlap.
    ASSERT_TRUE(http.waitForRequests(http.requests().size() + 1));
    stock->streamClient()->route(R"({"walletId":"wal-1","currencyId":"USDT","balance":90})");
    // The line is written when the late answer is discarded. Waiting for it matters: a check made
    // earlier would pass simply because the old reading had not ended yet.
    EXPECT_TRUE(vt::spinUntil([&] {
        return lines(LogLevel::Debug)
            .contains(u"BALANCE BetDex read after wallet update overtaken by a later read"_qs);
    }));
    // The available amount comes first, then the total: 80 and 90 from the second answer.
    const QList<StockBalance> newest{{u"USDT"_qs, dec("80"), dec("90")}};
    EXPECT_EQ(pushed, QList<QList<StockBalance>>({newest}));
}

} // namespace
