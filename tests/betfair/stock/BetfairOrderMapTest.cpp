/*
 * Checks how Betfair orders, from the REST summary and from the order stream, become stock orders,
 * and how growing matched totals are split into single fills. The mappings for runner ids, sides,
 * persistence and status are tried alone first, and their results then show up in whole orders.
 * The fills object keeps state per bet and measures each report against the last one it accepted,
 * so the order of reports matters. Each fills test builds its own object and starts with nothing
 * known.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "base/Decimal.h"
#include "betfair/stock/BetfairFills.h"
#include "betfair/stock/BetfairOrderMap.h"

using namespace vexlane;

namespace {

using test::dec;

TEST(BetfairOrderMapTest, RunnerIdsRoundTripAndBadOnesFail)
{
    EXPECT_EQ(BetfairOrderMap::runnerId(u"1.23"_qs, 456), u"1.23/456"_qs);
    EXPECT_EQ(BetfairOrderMap::runnerId(u"1.23"_qs, -7), u"1.23/-7"_qs);

    struct Case {
        const char* text;
        bool ok;
        const char* market;
        qint64 selection;
    };
    // The text is cut at the last slash, so 1.2/3/456 gives market 1.2/3 and selection 456. The
    // selection may have spaces around it or a sign, but it must be a number that fits in 64 bits.
    // An empty market part fails as well.
    const Case cases[] = {
        {"1.23/456", true, "1.23", 456},
        {"1.2/3/456", true, "1.2/3", 456},
        {"1.23/ 456 ", true, "1.23", 456},
        {"1.23/-5", true, "1.23", -5},
        {"1.23/+5", true, "1.23", 5},
        {"/456", false, "", 0},
        {"1.23", false, "", 0},
        {"1.23/x", false, "", 0},
        {"1.23/", false, "", 0},
        {"47972", false, "", 0},
        {"1.23/99999999999999999999", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = BetfairOrderMap::tryParseRunner(QString::fromUtf8(c.text));
        // Has to be an ASSERT: the checks below dereference the result and must not run when
        // parsing failed unexpectedly.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(parsed->marketId, QString::fromUtf8(c.market));
            EXPECT_EQ(parsed->selectionId, c.selection);
        }
    }
}

// Back is the fallback: a missing side and lay in small letters both come out as Back, with no
// sign that the word was not recognised.
TEST(BetfairOrderMapTest, SidesAreExactWords)
{
    EXPECT_EQ(BetfairOrderMap::side(u"LAY"_qs), StockSide::Lay);
    EXPECT_EQ(BetfairOrderMap::side(u"L"_qs), StockSide::Lay);
    EXPECT_EQ(BetfairOrderMap::side(u"BACK"_qs), StockSide::Back);
    EXPECT_EQ(BetfairOrderMap::side(u"B"_qs), StockSide::Back);
    EXPECT_EQ(BetfairOrderMap::side(u"lay"_qs), StockSide::Back);
    EXPECT_EQ(BetfairOrderMap::side(std::nullopt), StockSide::Back);
}

TEST(BetfairOrderMapTest, PersistenceTellsKeepInPlay)
{
    struct Case {
        std::optional<QString> type;
        // Three answers: true keeps the bet when the market turns in-play, false lets it lapse,
        // and none means the type says neither.
        std::optional<bool> keep;
    };
    const Case cases[] = {
        {u"PERSIST"_qs, true},
        {u"P"_qs, true}, // the order stream's word
        {u"LAPSE"_qs, false},
        {u"L"_qs, false},
        // Turns into another kind of bet at the turn: neither kept nor lapsed.
        {u"MARKET_ON_CLOSE"_qs, std::nullopt},
        {u"MOC"_qs, std::nullopt},
        {u"persist"_qs, std::nullopt},
        {u""_qs, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.value_or(u"(none)"_qs).toStdString());
        EXPECT_EQ(BetfairOrderMap::keepInPlay(c.type), c.keep);
    }
}

TEST(BetfairOrderMapTest, StatusTable)
{
    struct Case {
        bool complete;
        const char* size;
        const char* matched;
        const char* voided;
        StockOrderStatus status;
    };
    // A matched amount decides before a voided one: complete with 4 matched and 10 voided is still
    // Matched. With nothing matched, a complete order is Voided only when the voided size reaches
    // the order size, so 3 of 10 gives Cancelled while 10 and 12 give Voided.
    const Case cases[] = {
        {false, "10", "0", "0", StockOrderStatus::Unmatched},
        {false, "10", "4", "0", StockOrderStatus::PartiallyMatched},
        // Still said to be working, but matched to its size: done.
        {false, "10", "10", "0", StockOrderStatus::Matched},
        {true, "10", "4", "10", StockOrderStatus::Matched},
        {true, "10", "0", "0", StockOrderStatus::Cancelled},
        {true, "10", "0", "3", StockOrderStatus::Cancelled},
        {true, "10", "0", "10", StockOrderStatus::Voided},
        {true, "10", "0", "12", StockOrderStatus::Voided},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.complete ? "complete " : "") + c.matched + "/" + c.voided);
        EXPECT_EQ(BetfairOrderMap::status(c.complete, dec(c.size), dec(c.matched), dec(c.voided)),
                  c.status);
    }
}

TEST(BetfairOrderMapTest, OrdersFromRestAndStream)
{
    CurrentOrderSummary s;
    s.betId = u"31"_qs;
    s.marketId = u"1.5"_qs;
    s.selectionId = 47972;
    s.priceSize = PriceSize{dec("3.5"), dec("20")};
    s.side = u"LAY"_qs;
    s.status = u"EXECUTION_COMPLETE"_qs;
    s.placedDate = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    s.averagePriceMatched = dec("3.45");
    s.sizeMatched = dec("15");
    s.sizeRemaining = dec("0");
    // Lapsed 2 and cancelled 3 add up to the closed size of 5, which with the 15 matched accounts
    // for all 20.
    s.sizeLapsed = dec("2");
    s.sizeCancelled = dec("3");
    s.customerOrderRef = u"3-17-5"_qs;
    const StockOrderPtr rest = BetfairOrderMap::toOrder(s);
    EXPECT_EQ(rest->id, u"31"_qs);
    EXPECT_EQ(rest->runnerId, u"1.5/47972"_qs);
    EXPECT_EQ(rest->side, StockSide::Lay);
    // Only 15 of 20 were matched, but execution is complete, so this is Matched and not
    // PartiallyMatched.
    EXPECT_EQ(rest->status, StockOrderStatus::Matched);
    EXPECT_EQ(rest->price, dec("3.5"));
    EXPECT_EQ(rest->size, dec("20"));
    EXPECT_EQ(rest->averagePrice, dec("3.45"));
    EXPECT_EQ(rest->matched, dec("15"));
    EXPECT_EQ(rest->closed, dec("5"));
    EXPECT_EQ(rest->placedAt, s.placedDate);
    EXPECT_EQ(rest->reference, u"3-17-5"_qs);
    EXPECT_FALSE(rest->keepInPlay); // no persistence given: not said
    s.persistenceType = u"PERSIST"_qs;
    EXPECT_EQ(BetfairOrderMap::toOrder(s)->keepInPlay, std::optional<bool>(true));

    CurrentOrderSummary bare; // nothing but a selection
    const StockOrderPtr empty = BetfairOrderMap::toOrder(bare);
    EXPECT_EQ(empty->id, QString());
    // An id is built even without a market. tryParseRunner refuses this form, because nothing
    // stands before the slash.
    EXPECT_EQ(empty->runnerId, u"/0"_qs);
    EXPECT_EQ(empty->status, StockOrderStatus::Unmatched);
    EXPECT_EQ(empty->price, Decimal());
    EXPECT_FALSE(empty->averagePrice);
    EXPECT_EQ(empty->closed, Decimal());
    // Placed without a reference: known to have none, which is not "not told".
    EXPECT_EQ(empty->reference, std::optional<QString>(QString()));

    UnmatchedOrder o;
    o.id = u"77"_qs;
    o.p = dec("2.5");
    o.s = dec("10");
    o.side = u"B"_qs;
    o.status = u"E"_qs;
    o.pd = 1704067200000; // 2024-01-01T00:00:00Z
    o.avp = dec("0");
    o.sm = dec("4");
    o.sr = dec("6");
    o.sc = dec("1");
    // Market and selection are passed in beside the stream order and form its runner id; the REST
    // summary above brings both itself.
    const StockOrderPtr stream = BetfairOrderMap::toOrder(o, u"1.9"_qs, 12);
    EXPECT_EQ(stream->runnerId, u"1.9/12"_qs);
    EXPECT_EQ(stream->side, StockSide::Back);
    EXPECT_EQ(stream->status, StockOrderStatus::PartiallyMatched);
    // pd counts milliseconds since 1970 in UTC: 1704067200000 is exactly 19723 days, hence
    // midnight.
    EXPECT_EQ(stream->placedAt, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(stream->averagePrice); // 0 is no average
    // The cancelled 1 is not taken off here: remaining stays at the 6 sent in sr, not 10 − 4 − 1 =
    // 5.
    EXPECT_EQ(stream->remaining, dec("6"));
    EXPECT_EQ(stream->closed, dec("1"));
    EXPECT_FALSE(stream->keepInPlay);
    o.pt = u"P"_qs;
    EXPECT_EQ(BetfairOrderMap::toOrder(o, u"1.9"_qs, 12)->keepInPlay, std::optional<bool>(true));
    o.pt = u"L"_qs;
    EXPECT_EQ(BetfairOrderMap::toOrder(o, u"1.9"_qs, 12)->keepInPlay, std::optional<bool>(false));

    // EC is the stream's word for complete. With nothing matched and all 10 voided the order is
    // Voided, and the cancelled 1 still set from above does not change that.
    o.status = u"EC"_qs;
    o.sm = dec("0");
    o.sv = dec("10");
    EXPECT_EQ(BetfairOrderMap::toOrder(o, u"1.9"_qs, 12)->status, StockOrderStatus::Voided);
}

// ---- fills ----

struct Report {
    // The running total for the bet, not the growth since the last report.
    const char* matched;
    std::optional<const char*> average;
    std::optional<const char*> fillSize; // none: no fill expected
    const char* fillPrice;
};

TEST(BetfairFillsTest, GrowthOfTheMatchedSizeMakesOneFillEach)
{
    // Expected prices: (average × matched − previous average × previous matched) ÷ growth,
    // worked by hand, rounded half to even.
    const Report reports[] = {
        {"10", "2.0", "10", "2.0"},             // first fill: the average itself
        {"15", "2.2", "5", "2.6"},              // (33 − 20) / 5
        {"15", "2.2", std::nullopt, ""},        // the same report again
        {"12", "2.1", std::nullopt, ""},        // smaller: nothing, state kept
        {"20", std::nullopt, std::nullopt, ""}, // no average yet
        {"20", "0", std::nullopt, ""},          // an average of 0 is none
        {"20", "2.25", "5", "2.4"},             // (45 − 33) / 5: the whole growth since 15
        {"21", "2.1", "1", "2.1"},              // (44.1 − 45) / 1 < 1: the average instead
        {"31", "2.0925", "10", "2.08"},         // (64.8675 − 44.1) / 10 = 2.07675 → 2.08
        {"41", "2.0913", "10", "2.09"},         // (85.7433 − 64.8675) / 10 = 2.08758 → 2.09
    };
    // One object takes all the reports, since each price depends on the state left by the one
    // before. That state holds the reported total and average, not the sum of the fills: after 21
    // at 2.1 the next growth starts from 44.1, even though the fill prices so far add up to 47.1.
    BetfairFills fills;
    const QDateTime at(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    QList<QString> ids;
    for (const Report& r : reports) {
        SCOPED_TRACE(std::string(r.matched) + " @ " + r.average.value_or("none"));
        const std::optional<Decimal> average =
            r.average ? std::optional<Decimal>(dec(*r.average)) : std::nullopt;
        const auto fill = fills.advance(u"b1"_qs, StockSide::Lay, dec(r.matched), average, at);
        ASSERT_EQ(fill.has_value(), r.fillSize.has_value());
        if (!fill)
            continue;
        EXPECT_EQ(fill->size, dec(*r.fillSize));
        EXPECT_EQ(fill->price, dec(r.fillPrice));
        EXPECT_EQ(fill->side, StockSide::Lay);
        EXPECT_EQ(fill->time, at);
        // A report brings only a total and an average, so the fee stays marked as unknown.
        EXPECT_FALSE(fill->feeKnown);
        ids.append(fill->id);
    }
    // An id is the bet id and the new matched total, which ties it to one step of growth. Ten
    // reports give six ids, as four of them bring no fill.
    EXPECT_EQ(ids, (QList<QString>{u"b1:10"_qs, u"b1:15"_qs, u"b1:20"_qs, u"b1:21"_qs, u"b1:31"_qs,
                                   u"b1:41"_qs}));
    EXPECT_EQ(fills.matchedOf(u"b1"_qs), dec("41"));
    EXPECT_EQ(fills.trades(u"b1"_qs).size(), 6);
}

TEST(BetfairFillsTest, PricesRoundHalfToEvenAndIdsKeepTheScale)
{
    BetfairFills fills;
    ASSERT_TRUE(fills.advance(u"b"_qs, StockSide::Back, dec("10"), dec("2.0"), std::nullopt));
    // (2.0025 × 20 − 2.0 × 10) / 10 = 2.005: halves go to the even neighbour.
    const auto fill =
        fills.advance(u"b"_qs, StockSide::Back, dec("20.00"), dec("2.0025"), std::nullopt);
    ASSERT_TRUE(fill);
    // Compared as text because decimals compare by value: 2.0 would equal 2.00 and hide a lost
    // second place.
    EXPECT_EQ(fill->price.toString(), u"2.00"_qs);
    // The total keeps the zeros it was reported with, so 20 and 20.00 would give different ids for
    // the same amount.
    EXPECT_EQ(fill->id, u"b:20.00"_qs);
}

TEST(BetfairFillsTest, UnknownBetsAndMarkets)
{
    BetfairFills fills;
    EXPECT_EQ(fills.matchedOf(u"x"_qs), Decimal());
    EXPECT_TRUE(fills.trades(u"x"_qs).isEmpty());
    EXPECT_FALSE(fills.marketOf(u"x"_qs));
    // A market can be set for a bet that has no fills yet, and a later call replaces the earlier
    // value.
    fills.setMarket(u"x"_qs, u"1.1"_qs);
    fills.setMarket(u"x"_qs, u"1.2"_qs);
    EXPECT_EQ(fills.marketOf(u"x"_qs), u"1.2"_qs);
}

} // namespace
