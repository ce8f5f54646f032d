/*
 * Sends raw stream lines to the adapter and checks what a market model makes of the updates that
 * come out. `openMarket` connects the model, `push` sends lines and waits until the expected
 * number of updates was raised, and `book` gives a runner's offers for checking. The JSON
 * constants form a sequence for market 1.1: an image sets the books, a delta changes them, and a
 * new image replaces them. Other tests cover a traded read that arrives late and fills from the
 * order stream.
 */
#include "BetfairStockFixture.h"

#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

using namespace vexlane;
using namespace vexlane::test;

namespace {

class BetfairLiveStreamTest : public BetfairStockFixture {
protected:
    /// A market window's model of market 1.1 fed by the adapter's price updates.
    void openMarket()
    {
        market = std::make_shared<StockMarket>();
        market->id = u"1.1"_qs;
        market->setRunners({std::make_shared<StockRunner>(u"1.1/7"_qs, u"Home"_qs),
                            std::make_shared<StockRunner>(u"1.1/8"_qs, u"Away"_qs)});
        StockMarket* m = market.get();
        // The model is the connection's context object, so Qt drops the connection when the model
        // is destroyed. The counter goes up before the market id is compared: updates for other
        // markets count too, though the model does not apply them.
        QObject::connect(stock.get(), &IStock::priceUpdated, m, [m](const StockPriceUpdate& u) {
            ++updates;
            if (u.marketId == m->id)
                m->apply(u);
        });
    }

    /// Sends stream lines and waits until the model saw `count` more updates.
    void push(const QList<QByteArray>& lines, int count)
    {
        // The target is relative because `updates` is static and keeps its value from one test to
        // the next.
        const int target = updates + count;
        for (const QByteArray& line : lines)
            stream.sendLine(0, line);
        ASSERT_TRUE(spinUntil([&] { return updates >= target; }));
    }

    // Takes a selection id set up by `openMarket`, "7" or "8"; the runner found is dereferenced
    // without a check.
    const StockBook& book(const char* selection) const
    {
        return market->runner(u"1.1/"_qs + QString::fromLatin1(selection))->book;
    }

    static inline int updates = 0;
    StockMarketPtr market;
};

// Full state: runner 7 has two back offers, one lay offer and a traded level, runner 8 a single
// back offer.
const QByteArray kImage =
    R"({"op":"mcm","id":2,"pt":1471370159007,"ct":"SUB_IMAGE","mc":[{"id":"1.1","img":true,)"
    R"("marketDefinition":{"status":"OPEN","inPlay":false,"betDelay":0,"runners":[{"id":7},)"
    R"({"id":8}]},"rc":[{"id":7,"atb":[[2.5,100],[2.48,50]],"atl":[[2.6,80]],"ltp":2.52,)"
    R"("trd":[[2.52,1000]]},{"id":8,"atb":[[1.9,40]]}]}]})";
// A size of 0 takes the 2.5 level away, while 2.52 is new. Runner 8 and the 2.48 level are not
// named and keep their offers.
const QByteArray kDelta =
    R"({"op":"mcm","id":2,"pt":1471370160471,"mc":[{"id":"1.1","marketDefinition":)"
    R"({"status":"SUSPENDED","inPlay":true,"betDelay":5},"rc":[{"id":7,)"
    R"("atb":[[2.5,0],[2.52,10]]}]}]})";
const QByteArray kHeartbeat =
    R"({"op":"mcm","id":2,"clk":"A","pt":1471370165625,"ct":"HEARTBEAT"})";
const QByteArray kOtherMarket =
    R"({"op":"mcm","id":2,"mc":[{"id":"1.2","rc":[{"id":7,"atb":[[3,1]]}]}]})";
// Runner 8 is in the definition but has no entry under "rc", and runner 7 comes back with a lay
// offer only.
const QByteArray kReImage =
    R"({"op":"mcm","id":2,"ct":"RESUB_DELTA","mc":[{"id":"1.1","img":true,)"
    R"("marketDefinition":{"status":"OPEN","inPlay":true,"betDelay":5,"runners":[{"id":7},)"
    R"({"id":8}]},"rc":[{"id":7,"atl":[[2.7,20]]}]}]})";

TEST_F(BetfairLiveStreamTest, ASubscribedMarketShowsLiveBooksInTheAccountCurrency)
{
    make();
    // The rate has to be queued before the login for an account in EUR.
    reply(account(u"listCurrencyRates"_qs), R"([{"currencyCode":"EUR","rate":1.15}])");
    login("EUR");
    openMarket();
    await(stock->subscribeMarketsAsync({u"1.1"_qs}, {}));
    EXPECT_EQ(streamOps(), (QStringList{u"authentication"_qs, u"marketSubscription"_qs,
                                        u"orderSubscription"_qs}));

    push({kImage}, 1);
    EXPECT_EQ(market->state, StockMarketState::Open);
    EXPECT_FALSE(market->inPlay);
    EXPECT_EQ(market->delay, 0);
    // Back offers are the side one can back at (side 1), sizes from GBP at 1.15.
    EXPECT_EQ(book("7").bestLay(), dec("2.5"));
    // 100 × 1.15 = 115.00, and 50 × 1.15 = 57.50 on the next level.
    EXPECT_EQ(book("7").size(1, dec("2.5")), dec("115.00"));
    EXPECT_EQ(book("7").size(1, dec("2.48")), dec("57.50"));
    EXPECT_EQ(book("7").bestBack(), dec("2.6"));
    EXPECT_EQ(book("7").size(0, dec("2.6")), dec("92.00"));
    EXPECT_EQ(book("8").size(1, dec("1.9")), dec("46.00"));

    // A heartbeat makes no update; another market's change reaches the adapter's listeners
    // but not this model.
    push({kHeartbeat, kOtherMarket, kDelta}, 2);
    EXPECT_EQ(market->state, StockMarketState::Suspended);
    EXPECT_TRUE(market->inPlay);
    EXPECT_EQ(market->delay, 5);
    EXPECT_EQ(book("7").bestLay(), dec("2.52"));
    EXPECT_EQ(book("7").size(1, dec("2.52")), dec("11.50"));
    EXPECT_EQ(book("7").size(1, dec("2.5")), Decimal());
    // The levels left are 2.52 from the delta and 2.48 from the image.
    EXPECT_EQ(book("7").count(1), 2);

    // A new image replaces everything: runner 8, left out, has no offers any more.
    push({kReImage}, 1);
    EXPECT_EQ(market->state, StockMarketState::Open);
    EXPECT_EQ(book("7").count(1), 0);
    EXPECT_EQ(book("7").size(0, dec("2.7")), dec("23.00"));
    EXPECT_TRUE(book("8").isEmpty());
    stock->dispose();
}

TEST_F(BetfairLiveStreamTest, ATradedReadLeavesTheBookOfAStreamedMarketToTheStream)
{
    make();
    // No currency is given, and sizes stay as sent: the 10 at 2.52 is still 10 below.
    login();
    openMarket();
    await(stock->subscribeMarketsAsync({u"1.1"_qs}, {}));
    push({kImage, kDelta}, 2);
    ASSERT_EQ(book("7").size(1, dec("2.5")), Decimal());
    // The read was answered before the delta took 2.5 away, and arrives after it: its traded
    // volume counts, its book is older than the stream's and is left out.
    const QByteArray before =
        R"([{"marketId":"1.1","status":"OPEN","runners":[{"selectionId":7,"ex":{)"
        R"("availableToBack":[{"price":2.5,"size":100}],"tradedVolume":[{"price":2.52,"size":9}]}}]}])";
    reply(betting(u"listMarketBook"_qs), before);
    // Compared after the read: an unchanged count shows that no price update was raised for the
    // streamed market.
    const int seen = updates;
    const QList<StockTradedLevel> traded = await(stock->getTradedAsync(u"1.1"_qs, {}));
    ASSERT_EQ(traded.size(), 1);
    EXPECT_EQ(traded[0].size, dec("9"));
    EXPECT_EQ(updates, seen);
    EXPECT_EQ(book("7").size(1, dec("2.5")), Decimal());
    EXPECT_EQ(book("7").size(1, dec("2.52")), dec("10"));

    // A market the stream does not carry still takes the read's book.
    reply(betting(u"listMarketBook"_qs),
          R"([{"marketId":"1.9","status":"OPEN","runners":[{"selectionId":7,"ex":{)"
          R"("availableToBack":[{"price":3,"size":5}]}}]}])");
    await(stock->getTradedAsync(u"1.9"_qs, {}));
    EXPECT_EQ(updates, seen + 1);
    stock->dispose();
}

// The rate of 1.15 applies to market sizes, not to the account's own bets: the 4 matched stays 4
// and does not become 4.60.
TEST_F(BetfairLiveStreamTest, OrderStreamFillsKeepTheirOwnSizes)
{
    make();
    reply(account(u"listCurrencyRates"_qs), R"([{"currencyCode":"EUR","rate":1.15}])");
    login("EUR");
    QList<StockOrderUpdate> orders;
    QObject::connect(stock.get(), &IStock::orderUpdated,
                     [&](const StockOrderUpdate& u) { orders.append(u); });
    await(stock->subscribeMarketsAsync({u"1.1"_qs}, {}));
    const QByteArray line =
        R"({"op":"ocm","id":3,"pt":1566480793554,"oc":[{"id":"1.1","orc":[{"id":7,"uo":[)"
        R"({"id":"175706685825","p":2,"s":10,"side":"B","status":"E","pd":1566480793000,)"
        R"("md":1566480793000,"avp":2,"sm":4,"sr":6,"sl":0,"sc":0,"sv":0}]}]}]})";
    // Sent twice on purpose. The matched total is 4 both times, so the second update still arrives
    // but has no fill.
    stream.sendLine(0, line);
    stream.sendLine(0, line);
    ASSERT_TRUE(spinUntil([&] { return orders.size() == 2; }));
    ASSERT_EQ(orders[0].fills.size(), 1);
    EXPECT_EQ(orders[0].fills[0].size, Decimal(4));
    EXPECT_EQ(orders[0].fills[0].price, Decimal(2));
    EXPECT_EQ(orders[0].remaining, Decimal(6));
    EXPECT_EQ(orders[0].status, StockOrderStatus::PartiallyMatched);
    EXPECT_TRUE(orders[1].fills.isEmpty());
    EXPECT_TRUE(logs->contains(
        u"ORDER Betfair stream 175706685825 PartiallyMatched matched 4 remaining 6"_qs));
    stock->dispose();
}

} // namespace
