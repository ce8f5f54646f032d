/*
 * Checks how the adapter turns Betfair's bet listings into market positions and settled bets into
 * trade history. Each test first queues JSON answers by path, then awaits one adapter call and
 * compares the result, its amounts written as text. Requests are numbered in the order they are
 * sent, so for positions body(0) is the bet listing, body(1) the names and body(2) the first
 * profit read. For history, the settled bets come first and the market commissions second. Several
 * calls within one test keep counting on the same request list.
 */
#include "BetfairStockFixture.h"

#include "betfair/stock/BetfairPositionRecords.h"

using namespace vexlane;
using namespace vexlane::test;

namespace {

// The constructor makes the adapter, so each test starts with default credentials and no sign-in.
// The scripted answers therefore cover the betting calls alone.
class BetfairStockAccountTest : public BetfairStockFixture {
protected:
    BetfairStockAccountTest() { make(); }

    // Builds one row of listCurrentOrders. The matched size, average price and handicap are pasted
    // in without quotes, so they must be valid JSON numbers. The requested price 2 and size 50 are
    // the same in every row, which makes a mix-up with the matched figures visible in the totals.
    static QByteArray bet(const char* betId, const char* marketId, int selection, const char* side,
                          const char* matched, const char* average, const char* handicap = "0")
    {
        // Wrapping the first literal in QByteArray makes the chain of + join bytes; two plain char
        // pointers could not be added.
        return QByteArray(R"({"betId":")") + betId + R"(","marketId":")" + marketId +
               R"(","selectionId":)" + QByteArray::number(selection) + R"(,"handicap":)" +
               handicap + R"(,"side":")" + side +
               R"(","status":"EXECUTION_COMPLETE","priceSize":{"price":2,"size":50},)"
               R"("sizeMatched":)" +
               matched + R"(,"averagePriceMatched":)" + average + "}";
    }

    // Amounts by value: "4" stands for 4, 4.0 and 4.00 alike.
    static QString exposureText(const BetfairExposure& e)
    {
        const auto v = [](const Decimal& d) { return d.normalized().toString(); };
        // An unknown amount prints as "?", which keeps it apart from a known amount of 0.
        return e.runnerId + u' ' + e.title + u' ' + (e.amountKnown ? v(e.amount) : u"?"_qs) +
               u" back " + v(e.backStake) + u'@' + v(e.backPrice) + u" lay " + v(e.layStake) +
               u'@' + v(e.layPrice);
    }
};

// Two markets with bets on both sides: one has names and full profit figures, the other has no
// names and an entry without ifWin.
TEST_F(BetfairStockAccountTest, PositionsGroupedByMarketWithProfitAndNames)
{
    // Market 1.1 gets back bets of 10 and 30 on 11, a lay of 5 on 12 and a wholly unmatched bet on
    // 13. Market 1.2 gets a lay of 4 on 21 and a back of 2 on 22. The rows of the two markets are
    // interleaved, so grouping cannot rely on neighbours.
    reply(betting(u"listCurrentOrders"_qs),
          "{\"currentOrders\":[" + bet("1", "1.1", 11, "BACK", "10", "2.00") + "," +
              bet("2", "1.2", 21, "LAY", "4", "3.5") + "," +
              bet("3", "1.1", 11, "BACK", "30", "3.00") + "," +
              bet("4", "1.1", 12, "LAY", "5", "4.0") + "," + bet("5", "1.1", 13, "BACK", "0", "0") +
              "," + bet("6", "1.2", 22, "BACK", "2", "6") + "]}");
    // The runners come in the order 13, 11, 12 with sortPriority 3, 1, 2, and the exposures are
    // expected as 11, 12, 13. Market 1.2 is left out of the answer.
    reply(
        betting(u"listMarketCatalogue"_qs),
        R"([{"marketId":"1.1","marketName":"Match Odds","marketStartTime":"2024-05-01T13:00:00.000Z",)"
        R"("event":{"id":"31","name":"A v B"},"eventType":{"id":"1","name":"Soccer"},"runners":[)"
        R"({"selectionId":13,"runnerName":"The Draw","sortPriority":3},)"
        R"({"selectionId":11,"runnerName":"A","sortPriority":1},)"
        R"({"selectionId":12,"runnerName":"B","sortPriority":2}]}])");
    // Selection 12 appears twice, with -40 and then -42.25, and one exposure with -42.25 is
    // expected rather than a sum. In a market that was answered, a runner without a figure counts
    // as a known 0: 13 and 22 have no entry, and 21 has an entry without ifWin.
    reply(betting(u"listMarketProfitAndLoss"_qs),
          R"([{"marketId":"1.1","profitAndLosses":[{"selectionId":11,"ifWin":54.5},)"
          R"({"selectionId":12,"ifWin":-40},{"selectionId":12,"ifWin":-42.25}]},)"
          R"({"marketId":"1.2","profitAndLosses":[{"selectionId":21}]}])");

    const QList<StockPositionPtr> positions = await(stock->getPositionsAsync({}));
    ASSERT_EQ(positions.size(), 2);
    const auto* first = dynamic_cast<const BetfairPosition*>(positions[0].get());
    // The assertion ends the test here if the position has another type, before the pointer is
    // used below.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->marketId, u"1.1"_qs);
    // The position stands for the whole market, so it names no runner; the runner ids are found in
    // its exposures.
    EXPECT_TRUE(first->runnerId.isEmpty());
    EXPECT_EQ(first->marketTitle, u"Match Odds"_qs);
    EXPECT_EQ(first->eventTitle, u"A v B"_qs);
    EXPECT_EQ(first->at, QDateTime(QDate(2024, 5, 1), QTime(13, 0), Qt::UTC));
    EXPECT_EQ(first->sportId, u"1"_qs);
    EXPECT_EQ(first->sportName, u"Soccer"_qs);
    // Matched stakes of both sides are added: 10 + 30 backed and 5 laid give 45. The requested
    // size of 50 per bet plays no part.
    EXPECT_EQ(first->size, dec("45"));
    EXPECT_EQ(first->cost, dec("45"));
    // The ifWin figures depend on the outcome and go to the exposures; the position itself claims
    // neither a value nor a profit.
    EXPECT_FALSE(first->valueKnown);
    EXPECT_FALSE(first->pnlKnown);
    QStringList exposures;
    for (const BetfairExposure& e : first->exposures)
        exposures.append(exposureText(e));
    // Back 10 at 2.00 and 30 at 3.00: (20 + 90) / 40 = 2.75.
    EXPECT_EQ(exposures, (QStringList{u"1.1/11 A 54.5 back 40@2.75 lay 0@0"_qs,
                                      u"1.1/12 B -42.25 back 0@0 lay 5@4"_qs,
                                      u"1.1/13 The Draw 0 back 0@0 lay 0@0"_qs}));

    // No names for 1.2: only the runners with bets, titled by their selection ids.
    const auto* second = dynamic_cast<const BetfairPosition*>(positions[1].get());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->marketTitle.isEmpty());
    EXPECT_FALSE(second->sportId);
    exposures.clear();
    for (const BetfairExposure& e : second->exposures)
        exposures.append(exposureText(e));
    // The ids 21 and 22 stand in for the missing runner names, and the amounts are 0 rather than
    // "?" because the market itself was in the profit answer.
    EXPECT_EQ(exposures, (QStringList{u"1.2/21 21 0 back 0@0 lay 4@3.5"_qs,
                                      u"1.2/22 22 0 back 2@6 lay 0@0"_qs}));

    const QJsonObject names = body(1);
    EXPECT_EQ(names[u"filter"_qs][u"marketIds"_qs].toArray(), (QJsonArray{u"1.1"_qs, u"1.2"_qs}));
    // The result limit equals the number of markets asked for, here two.
    EXPECT_EQ(names.value(u"maxResults"_qs).toInt(), 2);
    const QJsonObject profit = body(2);
    EXPECT_EQ(profit.value(u"marketIds"_qs).toArray(), (QJsonArray{u"1.1"_qs, u"1.2"_qs}));
    // toBool() gives false for an absent key as well, so this check accepts a request that leaves
    // the field out.
    EXPECT_FALSE(profit.value(u"includeSettledBets"_qs).toBool());
    EXPECT_TRUE(profit.value(u"netOfCommission"_qs).toBool());
    EXPECT_EQ(body(0).value(u"orderProjection"_qs).toString(), u"ALL"_qs);
}

// A runner here is a selection together with its handicap, so the same selection id may fill
// several rows, each with its own stakes and amount.
TEST_F(BetfairStockAccountTest, PositionsOfASelectionUnderSeveralHandicapsHaveOneRowPerLine)
{
    // One back bet of 10 on Home -1.5 and one lay of 4 on Away +1.5; the market lists both
    // teams under two lines. Market 1.4 has no names and a profit entry without its line.
    reply(betting(u"listCurrentOrders"_qs),
          "{\"currentOrders\":[" + bet("1", "1.3", 11, "BACK", "10", "2.0", "-1.5") + "," +
              bet("2", "1.3", 12, "LAY", "4", "3", "1.5") + "," +
              bet("3", "1.4", 5, "BACK", "2", "2", "0.5") + "," +
              bet("4", "1.4", 5, "BACK", "3", "4", "-0.50") + "]}");
    // Selections 11 and 12 are each listed twice, and sortPriority 1 to 4 keeps the four lines in
    // this order.
    reply(betting(u"listMarketCatalogue"_qs),
          R"([{"marketId":"1.3","marketName":"Asian Handicap","runners":[)"
          R"({"selectionId":11,"handicap":-1.5,"runnerName":"Home","sortPriority":1},)"
          R"({"selectionId":12,"handicap":1.5,"runnerName":"Away","sortPriority":2},)"
          R"({"selectionId":11,"handicap":-1.0,"runnerName":"Home","sortPriority":3},)"
          R"({"selectionId":12,"handicap":1.0,"runnerName":"Away","sortPriority":4}]}])");
    // Away +1.0 has no entry and is expected at 0, since the other entries name their lines. The
    // entry for market 1.4 gives no handicap, so it matches neither +0.5 nor -0.5 and both amounts
    // stay unknown.
    reply(betting(u"listMarketProfitAndLoss"_qs),
          R"([{"marketId":"1.3","profitAndLosses":[{"selectionId":11,"handicap":-1.5,"ifWin":10},)"
          R"({"selectionId":12,"handicap":1.5,"ifWin":-6},)"
          R"({"selectionId":11,"handicap":-1.0,"ifWin":-4.5}]},)"
          R"({"marketId":"1.4","profitAndLosses":[{"selectionId":5,"ifWin":7}]}])");

    const QList<StockPositionPtr> positions = await(stock->getPositionsAsync({}));
    ASSERT_EQ(positions.size(), 2);
    const auto& lines = static_cast<const BetfairPosition&>(*positions[0]);
    // The stakes of 10 backed and 4 laid make 14, however many lines the market lists.
    EXPECT_EQ(lines.size, dec("14"));
    QStringList exposures;
    Decimal backTotal;
    for (const BetfairExposure& e : lines.exposures) {
        exposures.append(exposureText(e));
        backTotal += e.backStake;
    }
    // The title is the runner's name and the signed handicap without trailing zeros, so -1.0
    // becomes "Home -1" and 1.5 becomes "Away +1.5".
    EXPECT_EQ(exposures, (QStringList{u"1.3/11 Home -1.5 10 back 10@2 lay 0@0"_qs,
                                      u"1.3/12 Away +1.5 -6 back 0@0 lay 4@3"_qs,
                                      u"1.3/11 Home -1 -4.5 back 0@0 lay 0@0"_qs,
                                      u"1.3/12 Away +1 0 back 0@0 lay 0@0"_qs}));
    EXPECT_EQ(backTotal, dec("10")) << "the one back bet counts once";
    EXPECT_EQ(lines.exposures[0].handicap, dec("-1.5"));

    // Without names the lines come from the bets; a profit that names no line fits neither.
    exposures.clear();
    for (const BetfairExposure& e : static_cast<const BetfairPosition&>(*positions[1]).exposures)
        exposures.append(exposureText(e));
    EXPECT_EQ(exposures, (QStringList{u"1.4/5 5 +0.5 ? back 2@2 lay 0@0"_qs,
                                      u"1.4/5 5 -0.5 ? back 3@4 lay 0@0"_qs}));
}

// Sixty markets need two profit requests of at most 50 ids. Refusing the first must neither fail
// the whole call nor drop a position; it just leaves amounts unknown.
TEST_F(BetfairStockAccountTest, FailedProfitReadLeavesTheAmountsUnknown)
{
    QByteArray orders = R"({"currentOrders":[)";
    for (int i = 0; i < 60; ++i) {
        // The ids run from 1.100 to 1.159 with equal width, so positions[i] is market 100 + i
        // whether they are ordered by text or by arrival.
        const QByteArray market = "1." + QByteArray::number(100 + i);
        orders += (i ? "," : "") +
                  bet(QByteArray::number(i).constData(), market.constData(), 5, "BACK", "1", "2");
    }
    reply(betting(u"listCurrentOrders"_qs), orders + "]}");
    reply(betting(u"listMarketCatalogue"_qs), "[]");
    // Answers for one path are handed out in the order queued: the batch of 50 gets the refusal,
    // the batch of 10 the good answer.
    reply(betting(u"listMarketProfitAndLoss"_qs),
          R"({"detail":{"APINGException":{"errorCode":"TOO_MANY_REQUESTS"}}})", 400);
    reply(betting(u"listMarketProfitAndLoss"_qs),
          R"([{"marketId":"1.159","profitAndLosses":[{"selectionId":5,"ifWin":1}]}])");

    const QList<StockPositionPtr> positions = await(stock->getPositionsAsync({}));
    ASSERT_EQ(positions.size(), 60);
    EXPECT_EQ(body(2).value(u"marketIds"_qs).toArray().size(), 50);
    EXPECT_EQ(body(3).value(u"marketIds"_qs).toArray().size(), 10);
    const auto exposure = [&](int i) {
        return static_cast<const BetfairPosition&>(*positions[i]).exposures.at(0);
    };
    // Indexes 0 and 49 are the two ends of the refused batch. Index 50 opens the answered batch,
    // but its market is not in the answer, which leaves it unknown; a missing runner within a
    // listed market would count as 0.
    EXPECT_FALSE(exposure(0).amountKnown);
    EXPECT_FALSE(exposure(49).amountKnown);
    EXPECT_FALSE(exposure(50).amountKnown) << "absent from a successful answer";
    EXPECT_TRUE(exposure(59).amountKnown);
    EXPECT_EQ(exposure(59).amount, dec("1"));
}

// A bet with nothing matched is no position, and with no market left the names and profits are not
// asked for: the listing is the sole request.
TEST_F(BetfairStockAccountTest, OnlyUnmatchedBetsMakeNoPositions)
{
    reply(betting(u"listCurrentOrders"_qs),
          "{\"currentOrders\":[" + bet("1", "1.1", 11, "BACK", "0", "0") + "]}");
    EXPECT_TRUE(await(stock->getPositionsAsync({})).isEmpty());
    EXPECT_EQ(paths(), QStringList{betting(u"listCurrentOrders"_qs)});

    // A refused bet listing fails the call, so it cannot be mistaken for an account without
    // positions.
    reply(betting(u"listCurrentOrders"_qs),
          R"({"detail":{"APINGException":{"errorCode":"NO_SESSION"}}})", 400);
    EXPECT_EQ(failureOf(stock->getPositionsAsync({})),
              u"InvalidOperationException: Betfair: NO_SESSION"_qs);
}

// Covers the fallbacks for missing fields, the sort by time, the commission per market and the
// limits on the number of records.
TEST_F(BetfairStockAccountTest, HistoryWithCommissionsNewestFirst)
{
    const QString cleared = betting(u"listClearedOrders"_qs);
    // B has no matched price or match time, so its requested price 3.5 and settled date are used.
    // The third row has no betId and is dropped. C lacks size and profit, and D has no date at
    // all, which puts it last.
    reply(
        cleared,
        R"({"clearedOrders":[)"
        R"({"eventTypeId":"1","marketId":"1.1","selectionId":11,"betId":"A","side":"BACK",)"
        R"("priceRequested":2.1,"priceMatched":2.0,"sizeSettled":10,"profit":10,)"
        R"("settledDate":"2024-05-01T15:00:00.000Z","lastMatchedDate":"2024-05-01T12:00:00.000Z",)"
        R"("itemDescription":{"eventTypeDesc":"Soccer","eventDesc":"A v B","marketDesc":"Match Odds","runnerDesc":"A"}},)"
        R"({"marketId":"1.2","selectionId":21,"betId":"B","side":"LAY","priceRequested":3.5,)"
        R"("sizeSettled":4,"profit":-10,"settledDate":"2024-05-02T09:00:00.000Z"},)"
        R"({"marketId":"1.1","selectionId":12,"side":"BACK"},)"
        R"({"marketId":"1.1","selectionId":12,"betId":"C","side":"BACK","priceMatched":5,)"
        R"("lastMatchedDate":"2024-05-01T13:00:00.000Z"},)"
        R"({"marketId":"1.3","selectionId":9,"betId":"D","side":"BACK"}]})");
    // Market 1.1 occurs twice, and 0.55 is expected rather than the sum 1.05. Market 1.2 has no
    // commission field and ends at 0.
    reply(cleared, R"({"clearedOrders":[{"marketId":"1.1","commission":0.5},{"marketId":"1.2"},)"
                   R"({"marketId":"1.1","commission":0.55}]})");

    const QList<StockTradePtr> trades = await(stock->getTradeHistoryAsync(0, {}));
    QStringList rows;
    for (const StockTradePtr& t : trades) {
        const auto& b = static_cast<const BetfairTrade&>(*t);
        // Prices are not normalized here, so the scale of the JSON number shows: 2.0 prints as
        // "2.0", not "2".
        rows.append(b.id + u' ' + b.runnerId + u' ' + enumName(b.side) + u' ' + b.price.toString() +
                    u'x' + b.size.toString() + u" profit " +
                    (b.profit ? b.profit->toString() : u"-"_qs) + u" commission " +
                    b.commission.toString());
    }
    // A was matched at 12:00 and settled at 15:00, and it stands after C, matched at 13:00. The
    // match time therefore decides the order where there is one. A and C share market 1.1, and
    // each carries its whole commission of 0.55.
    EXPECT_EQ(rows, (QStringList{u"B 1.2/21 Lay 3.5x4 profit -10 commission 0"_qs,
                                 u"C 1.1/12 Back 5x0 profit - commission 0.55"_qs,
                                 u"A 1.1/11 Back 2.0x10 profit 10 commission 0.55"_qs,
                                 u"D 1.3/9 Back 0x0 profit - commission 0"_qs}));
    const auto& a = static_cast<const BetfairTrade&>(*trades[2]);
    EXPECT_EQ(a.orderId, u"A"_qs);
    EXPECT_EQ(a.marketTitle, u"Match Odds"_qs);
    EXPECT_EQ(a.eventTitle, u"A v B"_qs);
    EXPECT_EQ(a.runnerTitle, u"A"_qs);
    EXPECT_EQ(a.sportId, u"1"_qs);
    EXPECT_EQ(a.sportName, u"Soccer"_qs);
    // The commission belongs to the market and is repeated on each of its trades, so the single
    // trade's fee stays marked as unknown.
    EXPECT_FALSE(a.feeKnown);
    EXPECT_EQ(a.time, QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(trades[0]->time, QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC));

    const QJsonObject history = body(0);
    EXPECT_EQ(history.value(u"betStatus"_qs).toString(), u"SETTLED"_qs);
    EXPECT_TRUE(history.value(u"includeItemDescription"_qs).toBool());
    // The requested count of 0 is raised to 1; further down, 2000 is cut to 1000.
    EXPECT_EQ(history.value(u"recordCount"_qs).toInt(), 1);
    const QJsonObject commissions = body(1);
    // Each market is asked for once, although 1.1 occurs in several rows.
    EXPECT_EQ(commissions.value(u"marketIds"_qs).toArray(),
              (QJsonArray{u"1.1"_qs, u"1.2"_qs, u"1.3"_qs}));
    EXPECT_EQ(commissions.value(u"groupBy"_qs).toString(), u"MARKET"_qs);

    // A failed commission read is logged and leaves commission 0.
    reply(cleared, R"({"clearedOrders":[{"marketId":"1.1","betId":"A","selectionId":1}]})");
    reply(cleared, R"({"detail":{"APINGException":{"errorCode":"TOO_MANY_REQUESTS"}}})", 400);
    const QList<StockTradePtr> again = await(stock->getTradeHistoryAsync(2000, {}));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(static_cast<const BetfairTrade&>(*again[0]).commission, Decimal());
    // Requests 0 and 1 belong to the first history call, so the second call's settled bets are
    // request 2.
    EXPECT_EQ(body(2).value(u"recordCount"_qs).toInt(), 1000);
    EXPECT_TRUE(logs->contains(u"Betfair market commissions not read: TOO_MANY_REQUESTS"_qs));

    // Here the settled bets themselves are refused, and unlike a failed commission read this fails
    // the call.
    reply(cleared, R"({"detail":{"APINGException":{"errorCode":"INVALID_INPUT_DATA"}}})", 400);
    EXPECT_EQ(failureOf(stock->getTradeHistoryAsync(10, {})),
              u"InvalidOperationException: Betfair: INVALID_INPUT_DATA"_qs);
}

} // namespace
