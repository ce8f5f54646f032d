/*
 * Checks how stream messages become the updates that listeners get, first through the static
 * `BetfairLive::toUpdate` and then through an adapter whose handlers the tests call directly. JSON
 * fragments are wrapped into full messages and read by the real parser, and results are compared
 * as short texts or field by field. The market side covers conversion, reuse of an update object,
 * runner ids, images and last trades. The order side covers how fills grow from matched totals and
 * which changes are skipped. No server or clock is involved: the handlers raise their updates
 * before they return.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimeZone>

#include "common/TestSupport.h"
#include "base/Logger.h"
#include "betfair/net/BetfairStreamJson.h"
#include "betfair/stock/BetfairLive.h"
#include "betfair/stock/BetfairStock.h"
#include "stock/StockMarket.h"
#include "stock/StockRunner.h"

using namespace vexlane;

namespace {

using test::dec;

// Reads one market's JSON as the single entry of a stream message and returns a copy of it, as the
// message itself ends here. The JSON must parse, since neither the message nor its list is
// checked.
MarketChange changeOf(const QByteArray& mc)
{
    const auto message =
        BetfairStreamJsonContext::readMessage(QByteArray(R"({"op":"mcm","mc":[)" + mc + "]}"));
    return message->mc->constFirst();
}

/// "runner side price size" per level, texts as the decimals print.
QStringList texts(const QList<StockPriceLevel>& levels)
{
    // Comparing texts also pins the order of the levels and the decimals' scale: "11.50" and
    // "11.5" are equal as numbers but not here.
    QStringList out;
    for (const StockPriceLevel& l : levels)
        out.append(l.runnerId + u' ' + QString::number(l.side) + u' ' + l.price.toString() + u' ' +
                   l.size.toString());
    return out;
}

QStringList texts(const QList<StockTradedLevel>& traded)
{
    QStringList out;
    for (const StockTradedLevel& t : traded)
        out.append(t.runnerId + u' ' + t.price.toString() + u' ' + t.size.toString());
    return out;
}

// One row of the conversion table: a change and a rate go in, the remaining fields are the
// expected update. An empty list or optional means that the update must not carry that part.
struct UpdateCase {
    const char* name;
    QByteArray change;
    // Text, so that the scale reaches the decimal: "1.00" has to count as a rate of one just like
    // "1".
    const char* rate;
    QStringList levels;
    QStringList traded;
    QString lastTrade; // "runner price", empty for none
    // Absent differs from a value: a definition without "inPlay" gives nullopt, one with false
    // gives false.
    std::optional<StockMarketState> state;
    std::optional<bool> inPlay;
    std::optional<qint32> delay;
};

const UpdateCase kUpdateCases[] = {
    {"BackOffersOnSideOneLayOffersOnSideZero",
     R"({"id":"1.1","rc":[{"id":7,"atb":[[2.5,10],[2.52,3]],"atl":[[2.6,5]]}]})",
     "1",
     {u"1.1/7 1 2.5 10"_qs, u"1.1/7 1 2.52 3"_qs, u"1.1/7 0 2.6 5"_qs},
     {},
     {},
     {},
     {},
     {}},
    {"ShortArraysSkippedLongOnesUseTheFirstTwo",
     R"({"id":"1.1","rc":[{"id":7,"atb":[[2.5],[2.4,1,9]],"atl":[[]],"trd":[[3.0],[3.5,20]]}]})",
     "1",
     {u"1.1/7 1 2.4 1"_qs},
     {u"1.1/7 3.5 20"_qs},
     {},
     {},
     {},
     {}},
    {"ZeroSizeKeptToRemoveTheLevel",
     R"({"id":"1.1","rc":[{"id":7,"atl":[[3,0]]}]})",
     "1",
     {u"1.1/7 0 3 0"_qs},
     {},
     {},
     {},
     {},
     {}},
    {"LastTradeOfTheFirstRunnerThatHasOne",
     R"({"id":"1.1","rc":[{"id":7,"ltp":3.5},{"id":8,"ltp":4.0}]})",
     "1",
     {},
     {},
     u"1.1/7 3.5"_qs,
     {},
     {},
     {}},
    {"RateConvertsAndRoundsSizes",
     R"({"id":"1.1","rc":[{"id":7,"atb":[[2,10]],"trd":[[2,3.333]],"ltp":2}]})",
     "1.15",
     {u"1.1/7 1 2 11.50"_qs},
     {u"1.1/7 2 3.83"_qs},
     u"1.1/7 2"_qs,
     {},
     {},
     {}},
    {"RateOneLeavesSizesAsSent",
     R"({"id":"1.1","rc":[{"id":7,"atb":[[2,10.005]]}]})",
     "1.00",
     {u"1.1/7 1 2 10.005"_qs},
     {},
     {},
     {},
     {},
     {}},
    {"HalvesRoundToEven",
     R"({"id":"1.1","rc":[{"id":7,"atb":[[2,0.05],[3,0.15]]}]})",
     "0.5",
     {u"1.1/7 1 2 0.02"_qs, u"1.1/7 1 3 0.08"_qs},
     {},
     {},
     {},
     {},
     {}},
    {"DefinitionWithoutInPlayKeepsItAbsent",
     R"({"id":"1.1","marketDefinition":{"status":"SUSPENDED","betDelay":5}})",
     "1",
     {},
     {},
     {},
     StockMarketState::Suspended,
     std::nullopt,
     5},
    {"DefinitionWithEverything",
     R"({"id":"1.1","marketDefinition":{"status":"CLOSED","inPlay":true,"betDelay":0}})",
     "1",
     {},
     {},
     {},
     StockMarketState::Closed,
     true,
     0},
    {"DefinitionWithoutStatusLeavesTheStateAbsent",
     R"({"id":"1.1","marketDefinition":{"inPlay":false}})",
     "1",
     {},
     {},
     {},
     std::nullopt,
     false,
     std::nullopt},
    {"NoRunnerChanges", R"({"id":"1.1","tv":12.5})", "1", {}, {}, {}, {}, {}, {}},
};

TEST(BetfairLiveUpdateTest, ToUpdateTable)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1471370160471, QTimeZone::utc());
    // Each case also into one update kept from case to case, which first held an image of
    // another market with everything set.
    StockPriceUpdate kept;
    ASSERT_TRUE(BetfairLive::toUpdate(
        changeOf(R"({"id":"9.9","img":true,"marketDefinition":{"status":"OPEN","inPlay":true,)"
                 R"("betDelay":3,"runners":[{"id":1},{"id":2}]},"rc":[{"id":1,"atb":[[2,1]],)"
                 R"("trd":[[2,5]],"ltp":2}]})"),
        std::nullopt, Decimal(1), kept));
    // Set by hand to give the reused update a tick change as well; the check at the end of the
    // loop then proves that the conversion clears it.
    kept.tickChange = StockTickChange{u"9.9/1"_qs, nullptr};
    for (const UpdateCase& c : kUpdateCases) {
        SCOPED_TRACE(c.name);
        const auto fresh = BetfairLive::toUpdate(changeOf(c.change), at, dec(c.rate));
        ASSERT_TRUE(fresh);
        // The overload that fills an existing update has to reset whatever the change does not
        // mention. After the first row, for example, the snapshot flag, state, delay and last
        // trade of market 9.9 must all be gone.
        ASSERT_TRUE(BetfairLive::toUpdate(changeOf(c.change), at, dec(c.rate), kept));
        const StockPriceUpdate* const updates[] = {&*fresh, &kept};
        for (const StockPriceUpdate* update : updates) {
            EXPECT_EQ(update->marketId, u"1.1"_qs);
            EXPECT_EQ(update->publishedAt, at);
            EXPECT_FALSE(update->isSnapshot);
            EXPECT_EQ(texts(update->levels), c.levels);
            EXPECT_EQ(texts(update->traded), c.traded);
            EXPECT_EQ(update->lastTrade
                          ? update->lastTrade->runnerId + u' ' + update->lastTrade->price.toString()
                          : QString(),
                      c.lastTrade);
            if (update->lastTrade) {
                // The stream sends just a price as last trade, so the side is set to Back and the
                // size stays zero.
                EXPECT_EQ(update->lastTrade->side, StockSide::Back);
                EXPECT_EQ(update->lastTrade->size, Decimal());
            }
            EXPECT_EQ(update->state, c.state);
            EXPECT_EQ(update->inPlay, c.inPlay);
            EXPECT_EQ(update->delay, c.delay);
            EXPECT_FALSE(update->tickChange);
        }
    }
}

TEST(BetfairLiveUpdateTest, RunnerIdsFollowTheirMarketWhenChangesAlternate)
{
    // Markets of one event share selection ids (the draw of every football market), and
    // market ids of one length may end alike: each change still names its own market.
    const char* markets[] = {"1.10", "1.20", "1.10", "2.10", "1.20", "", "1.10"};
    for (const char* market : markets) {
        SCOPED_TRACE(market);
        const QByteArray change = R"({"id":")" + QByteArray(market) +
                                  R"(","rc":[{"id":58805,"atb":[[3.5,2]],"ltp":3.4},)"
                                  R"({"id":7,"trd":[[3.4,1]]}]})";
        const auto update = BetfairLive::toUpdate(changeOf(change), std::nullopt, Decimal(1));
        ASSERT_TRUE(update);
        const QString id = QString::fromLatin1(market);
        // A runner id is the market id, a slash and the selection id, so selection 58805 in market
        // 1.10 is "1.10/58805".
        EXPECT_EQ(texts(update->levels), QStringList{id + u"/58805 1 3.5 2"_qs});
        EXPECT_EQ(texts(update->traded), QStringList{id + u"/7 3.4 1"_qs});
        ASSERT_TRUE(update->lastTrade);
        EXPECT_EQ(update->lastTrade->runnerId, id + u"/58805"_qs);
    }
}

TEST(BetfairLiveUpdateTest, NoMarketIdNoUpdate)
{
    // Without a market id no runner id can be formed, so the result is empty even though the
    // runner has a last trade.
    EXPECT_FALSE(
        BetfairLive::toUpdate(changeOf(R"({"rc":[{"id":7,"ltp":2}]})"), std::nullopt, Decimal(1)));

    StockPriceUpdate kept;
    kept.marketId = u"1.1"_qs;
    kept.levels = {StockPriceLevel{u"1.1/7"_qs, 1, dec("2"), dec("3")}};
    // On refusal the update passed in stays as it was: both the market id and the level set above
    // are still there.
    EXPECT_FALSE(BetfairLive::toUpdate(changeOf(R"({"rc":[{"id":7,"ltp":2}]})"), std::nullopt,
                                        Decimal(1), kept));
    EXPECT_EQ(kept.marketId, u"1.1"_qs);
    EXPECT_EQ(texts(kept.levels), QStringList{u"1.1/7 1 2 3"_qs});
}

TEST(BetfairLiveUpdateTest, AnImageClearsRunnersItLeavesOut)
{
    StockMarket market;
    market.id = u"1.1"_qs;
    market.setRunners({std::make_shared<StockRunner>(u"1.1/7"_qs, u"A"_qs),
                       std::make_shared<StockRunner>(u"1.1/8"_qs, u"B"_qs),
                       std::make_shared<StockRunner>(u"1.1/9"_qs, u"C"_qs)});
    // Gives all three runners an offer, so that an empty book further down can be put down to the
    // image.
    const auto delta = BetfairLive::toUpdate(
        changeOf(R"({"id":"1.1","rc":[{"id":7,"atb":[[2,5]]},{"id":8,"atb":[[3,5]]},)"
                 R"({"id":9,"atl":[[4,5]]}]})"),
        std::nullopt, Decimal(1));
    market.apply(*delta);
    ASSERT_FALSE(market.runner(u"1.1/9"_qs)->book.isEmpty());

    // Runner 8 only traded and runner 9 is missing: both lose their old offers.
    const auto image = BetfairLive::toUpdate(
        changeOf(R"({"id":"1.1","img":true,"marketDefinition":{"status":"OPEN","runners":[)"
                 R"({"id":7},{"id":8},{"id":9}]},"rc":[{"id":7,"atb":[[2.1,6]]},)"
                 R"({"id":8,"ltp":3}]})"),
        std::nullopt, Decimal(1));
    ASSERT_TRUE(image);
    // The flag marks the update as a full state, in contrast to the delta above.
    EXPECT_TRUE(image->isSnapshot);
    market.apply(*image);
    const StockBook& first = market.runner(u"1.1/7"_qs)->book;
    // One level is left: the old offer at 2 is gone and 2.1 with size 6 has taken its place.
    ASSERT_EQ(first.count(1), 1);
    EXPECT_EQ(first.bestLay(), dec("2.1"));
    EXPECT_EQ(first.size(1, dec("2.1")), Decimal(6));
    EXPECT_TRUE(market.runner(u"1.1/8"_qs)->book.isEmpty());
    EXPECT_TRUE(market.runner(u"1.1/9"_qs)->book.isEmpty());
    EXPECT_EQ(market.state, StockMarketState::Open);
}

// --- order changes -------------------------------------------------------------------------

/// The adapter with its stream handlers reachable from the test.
class LiveStock : public BetfairStock {
public:
    using BetfairStock::onMarketChange;
    using BetfairStock::onOrderChange;
};

// An update holds a single last trade, so a change in which several runners traded is split into
// several updates, raised in the order of the runners.
TEST(BetfairLiveUpdateTest, EveryRunnersLastTradeReachesListeners)
{
    StockAdapter<LiveStock> stock;
    QList<StockPriceUpdate> updates;
    QObject::connect(&stock, &IStock::priceUpdated,
                     [&](const StockPriceUpdate& u) { updates.append(u); });
    // Runner 8 did not trade; 7, 9 and 10 did. A change of one runner only is one update.
    stock.onMarketChange(
        changeOf(R"({"id":"1.1","rc":[{"id":7,"ltp":3.5,"atb":[[3.5,2]]},{"id":8,"atl":[[6,1]]},)"
                 R"({"id":9,"ltp":4.0},{"id":10,"ltp":1.01,"trd":[[1.01,5]]}]})"),
        QDateTime::fromMSecsSinceEpoch(1000, QTimeZone::utc()));
    // A change of its own for runner 8, without a publish time. It adds the fourth update.
    stock.onMarketChange(changeOf(R"({"id":"1.1","rc":[{"id":8,"ltp":6}]})"), std::nullopt);

    QStringList lastTrades;
    for (const StockPriceUpdate& u : updates) {
        EXPECT_EQ(u.marketId, u"1.1"_qs);
        ASSERT_TRUE(u.lastTrade);
        EXPECT_EQ(u.lastTrade->side, StockSide::Back);
        EXPECT_EQ(u.lastTrade->size, Decimal());
        lastTrades.append(u.lastTrade->runnerId + u' ' + u.lastTrade->price.toString());
    }
    EXPECT_EQ(lastTrades,
              (QStringList{u"1.1/7 3.5"_qs, u"1.1/9 4.0"_qs, u"1.1/10 1.01"_qs, u"1.1/8 6"_qs}));
    // Three from the first change, for runners 7, 9 and 10, and one from the second.
    ASSERT_EQ(updates.size(), 4);
    // The change itself travels once, with the first last trade; the others carry nothing else.
    EXPECT_EQ(texts(updates[0].levels), (QStringList{u"1.1/7 1 3.5 2"_qs, u"1.1/8 0 6 1"_qs}));
    EXPECT_EQ(texts(updates[0].traded), QStringList{u"1.1/10 1.01 5"_qs});
    // These two exist just to carry the last trades of runners 9 and 10. If they repeated the
    // levels or the traded volume, a listener would handle the same change more than once.
    for (const StockPriceUpdate& u : {updates[1], updates[2]}) {
        EXPECT_TRUE(u.levels.isEmpty());
        EXPECT_TRUE(u.traded.isEmpty());
        EXPECT_FALSE(u.isSnapshot);
        EXPECT_FALSE(u.publishedAt);
        EXPECT_FALSE(u.state);
        EXPECT_FALSE(u.inPlay);
        EXPECT_FALSE(u.delay);
    }
}

// The order counterpart of `changeOf`, with the same need for JSON that parses.
OrderMarketChange orderChangeOf(const QByteArray& oc)
{
    const auto message =
        BetfairStreamJsonContext::readMessage(QByteArray(R"({"op":"ocm","oc":[)" + oc + "]}"));
    return message->oc->constFirst();
}

// One lay bet B1 of 10 at 3.2 on runner 7 of market 1.1. `members` is raw JSON for the fields that
// vary, without a comma at either end.
QByteArray order(const char* members)
{
    return QByteArray(R"({"id":"1.1","orc":[{"id":7,"uo":[{"id":"B1","p":3.2,"s":10,"side":"L",)") +
           members + "}]}]}";
}

TEST(BetfairLiveUpdateTest, AnAdapterEndedByAListenerRaisesNoFurtherLastTrades)
{
    // Made with new because the listener deletes it; an adapter on the stack would be destroyed a
    // second time at the end of the scope.
    auto* stock = new StockAdapter<LiveStock>;
    int seen = 0;
    QObject::connect(stock, &IStock::priceUpdated, [&](const StockPriceUpdate&) {
        ++seen;
        // Runs inside the adapter's own handler. On return the handler may not touch its members
        // or go on to runner 9, so `seen` stays at 1.
        delete stock;
    });
    stock->onMarketChange(changeOf(R"({"id":"1.1","rc":[{"id":7,"ltp":3.5},{"id":9,"ltp":4}]})"),
                          std::nullopt);
    EXPECT_EQ(seen, 1);
}

// The stream sends a bet's matched total, not its single fills. A fill is therefore the growth
// since the last total: the totals 0, 5, 5, 10 give no fill, 5, none and 5.
TEST(BetfairLiveOrderTest, FillsGrowOnceAndCarryTheirTime)
{
    ScopedLogCapture logs{LogLevel::Info};
    StockAdapter<LiveStock> stock;
    QList<StockOrderUpdate> updates;
    QObject::connect(&stock, &IStock::orderUpdated,
                     [&](const StockOrderUpdate& u) { updates.append(u); });
    const QDateTime published = QDateTime::fromMSecsSinceEpoch(1000, QTimeZone::utc());

    // Nothing is matched yet, so an executable bet counts as Unmatched. The same "E" with 5
    // matched and 5 remaining becomes PartiallyMatched.
    stock.onOrderChange(orderChangeOf(order(R"("status":"E","sm":0,"sr":10)")), published);
    stock.onOrderChange(orderChangeOf(order(R"("status":"E","sm":5,"sr":5,"avp":3.0)")), published);
    stock.onOrderChange(orderChangeOf(order(R"("status":"E","sm":5,"sr":5,"avp":3.0)")), published);
    // No publish time is given, so the fill can take its time from the bet's own "md" alone.
    stock.onOrderChange(
        orderChangeOf(order(R"("status":"EC","sm":10,"sr":0,"avp":3.1,"md":1566480793000)")),
        std::nullopt);

    ASSERT_EQ(updates.size(), 4);
    for (const StockOrderUpdate& u : updates) {
        EXPECT_EQ(u.id, u"B1"_qs);
        EXPECT_EQ(u.marketId, u"1.1"_qs);
        EXPECT_EQ(u.runnerId, u"1.1/7"_qs);
        EXPECT_EQ(u.side, StockSide::Lay);
        EXPECT_EQ(u.price, dec("3.2"));
        EXPECT_EQ(u.size, Decimal(10));
    }
    EXPECT_EQ(updates[0].status, StockOrderStatus::Unmatched);
    EXPECT_TRUE(updates[0].fills.isEmpty());
    EXPECT_EQ(updates[0].remaining, Decimal(10));

    EXPECT_EQ(updates[1].status, StockOrderStatus::PartiallyMatched);
    ASSERT_EQ(updates[1].fills.size(), 1);
    const StockOrderTrade& first = updates[1].fills[0];
    EXPECT_EQ(first.id, u"B1:5"_qs);
    EXPECT_EQ(first.size, Decimal(5));
    EXPECT_EQ(first.price, dec("3.0"));
    EXPECT_EQ(first.side, StockSide::Lay);
    // The bet has no matched time in this change, so the time at which the change was published
    // stands in.
    EXPECT_EQ(first.time, published);
    // The change says nothing about a fee, and the fill states that instead of passing off zero as
    // known.
    EXPECT_FALSE(first.feeKnown);

    EXPECT_TRUE(updates[2].fills.isEmpty()); // the same state again

    // The second part: (3.1 × 10 − 3.0 × 5) ÷ 5 = 3.2, at the order's matched time.
    EXPECT_EQ(updates[3].status, StockOrderStatus::Matched);
    ASSERT_EQ(updates[3].fills.size(), 1);
    EXPECT_EQ(updates[3].fills[0].size, Decimal(5));
    EXPECT_EQ(updates[3].fills[0].price, dec("3.2"));
    EXPECT_EQ(updates[3].fills[0].time,
              QDateTime::fromMSecsSinceEpoch(1566480793000, QTimeZone::utc()));
    // The fills kept for the bet hold both parts, though four changes came in.
    EXPECT_EQ(stock.fills().trades(u"B1"_qs).size(), 2);
    EXPECT_EQ(stock.fills().marketOf(u"B1"_qs), u"1.1"_qs);

    EXPECT_TRUE(logs->messages().contains(
        u"ORDER Betfair stream B1 PartiallyMatched matched 5 remaining 5"_qs));
}

// Four ways for a change to have nothing to report. None may raise an update or leave a trace in
// the fills.
TEST(BetfairLiveOrderTest, ChangesWithoutMarketOrBetIdAreSkipped)
{
    StockAdapter<LiveStock> stock;
    QList<StockOrderUpdate> updates;
    QObject::connect(&stock, &IStock::orderUpdated,
                     [&](const StockOrderUpdate& u) { updates.append(u); });
    // B1 has 1 matched here, but the market id is absent. The check of the fills at the end shows
    // that the skip comes before anything is recorded.
    stock.onOrderChange(orderChangeOf(R"({"orc":[{"id":7,"uo":[{"id":"B1","sm":1,"avp":2}]}]})"),
                        std::nullopt);
    stock.onOrderChange(orderChangeOf(R"({"id":"","orc":[{"id":7,"uo":[{"id":"B1"}]}]})"),
                        std::nullopt);
    // The market is known this time, while the first bet has an empty id and the second has none
    // at all.
    stock.onOrderChange(
        orderChangeOf(R"({"id":"1.1","orc":[{"id":7,"uo":[{"id":"","sm":1,"avp":2},{"p":2}]}]})"),
        std::nullopt);
    // A closed market without any orders is accepted as well, and simply raises nothing.
    stock.onOrderChange(orderChangeOf(R"({"id":"1.1","closed":true})"), std::nullopt);
    EXPECT_TRUE(updates.isEmpty());
    // A bet that was never recorded has a matched total of zero.
    EXPECT_EQ(stock.fills().matchedOf(u"B1"_qs), Decimal());
}

TEST(BetfairLiveOrderTest, MarketChangesReachOnlyListeners)
{
    StockAdapter<LiveStock> stock;
    const MarketChange change = changeOf(R"({"id":"1.1","rc":[{"id":7,"atb":[[2,10]]}]})");
    // The change is dropped, not held back: the listener connected below gets one update for it,
    // from the second call.
    stock.onMarketChange(change, std::nullopt); // nobody listens: nothing to do
    QList<StockPriceUpdate> updates;
    QObject::connect(&stock, &IStock::priceUpdated,
                     [&](const StockPriceUpdate& u) { updates.append(u); });
    stock.onMarketChange(change, std::nullopt);
    // Has a listener but no market id, so it is no update either and the count stays at one.
    stock.onMarketChange(changeOf(R"({"rc":[]})"), std::nullopt);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(texts(updates[0].levels), QStringList{u"1.1/7 1 2 10"_qs});
}

} // namespace
