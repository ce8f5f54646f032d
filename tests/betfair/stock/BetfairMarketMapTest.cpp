/*
 * Checks how Betfair catalogue entries and market books turn into the stock layer's markets and
 * price updates. The status text goes through one mapping, and its result shows up again as the
 * state of a market built with a book and of a snapshot. A market is built from a catalogue entry
 * with an optional book, while a snapshot needs only a market id and a book. The cases share no
 * data and can run in any order.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "betfair/stock/BetfairMarketMap.h"
#include "stock/StockRunner.h"

using namespace vexlane;

namespace {

using test::dec;

TEST(BetfairMarketMapTest, OnlyOpenAndSuspendedAsWrittenAreNotClosed)
{
    const struct {
        std::optional<QString> status;
        StockMarketState state;
    } cases[] = {
        {u"OPEN"_qs, StockMarketState::Open},   {u"SUSPENDED"_qs, StockMarketState::Suspended},
        {u"open"_qs, StockMarketState::Closed}, {u"CLOSED"_qs, StockMarketState::Closed},
        {u""_qs, StockMarketState::Closed},     {std::nullopt, StockMarketState::Closed},
    };
    for (const auto& c : cases) {
        // A missing status is traced as (none), so its failure can be told from that of the empty
        // string.
        SCOPED_TRACE(c.status.value_or(u"(none)"_qs).toStdString());
        EXPECT_EQ(BetfairMarketMap::toState(c.status), c.state);
    }
}

TEST(BetfairMarketMapTest, ACatalogueEntryListsItsRunnersBySortPriorityWithTheBooksState)
{
    MarketCatalogue c;
    c.marketId = u"1.5"_qs;
    c.marketName = u"Match Odds"_qs;
    c.event = Event{u"31"_qs, u"A v B"_qs, {}, {}, {}, {}};
    c.eventType = EventType{u"1"_qs, u"Soccer"_qs};
    // Priorities are 3, 1 and 1 in catalogue order: sorting must move 9 behind the others, and the
    // tie between 7 and 8 shows whether the sort is stable. Runner 8 has no name and gets an empty
    // title.
    c.runners = QList<RunnerCatalog>{
        {9, u"Draw"_qs, Decimal(), 3}, {7, u"A"_qs, Decimal(), 1}, {8, std::nullopt, Decimal(), 1}};

    const StockMarketPtr alone = BetfairMarketMap::toStockMarket(c, std::nullopt);
    EXPECT_EQ(alone->id, u"1.5"_qs);
    EXPECT_EQ(alone->name, u"Match Odds"_qs);
    EXPECT_EQ(alone->eventId, u"31"_qs);
    EXPECT_EQ(alone->gameId, u"31"_qs);
    EXPECT_EQ(alone->eventName, u"A v B"_qs);
    EXPECT_EQ(alone->sportId, u"1"_qs);
    EXPECT_EQ(alone->sportName, u"Soccer"_qs);
    // With no book at all the market counts as open, although toState turns a missing status into
    // Closed.
    EXPECT_EQ(alone->state, StockMarketState::Open);
    EXPECT_FALSE(alone->inPlay);
    EXPECT_FALSE(alone->delay);
    QStringList runners;
    for (const StockRunnerPtr& r : alone->runners())
        runners << r->id + u'=' + r->title;
    // Equal priorities keep the catalogue's order.
    EXPECT_EQ(runners, (QStringList{u"1.5/7=A"_qs, u"1.5/8="_qs, u"1.5/9=Draw"_qs}));

    MarketBook book;
    book.status = u"SUSPENDED"_qs;
    book.inplay = true;
    book.betDelay = 5;
    const StockMarketPtr booked = BetfairMarketMap::toStockMarket(c, book);
    EXPECT_EQ(booked->state, StockMarketState::Suspended);
    EXPECT_TRUE(booked->inPlay);
    EXPECT_EQ(booked->delay, 5);
}

TEST(BetfairMarketMapTest, ABookIsASnapshotThatNamesEveryRunner)
{
    MarketBook book;
    book.status = u"OPEN"_qs;
    book.betDelay = 0;
    Runner offered;
    offered.selectionId = 7;
    offered.ex = ExchangePrices{QList<PriceSize>{{dec("2.5"), dec("10")}},
                                QList<PriceSize>{{dec("2.6"), dec("4.50")}}, std::nullopt};
    Runner bare;
    bare.selectionId = 8;
    Runner emptyLists;
    emptyLists.selectionId = 9;
    // A back list that is present but empty must end like a runner without any prices: one level
    // with price and size 0.
    emptyLists.ex = ExchangePrices{QList<PriceSize>{}, std::nullopt, std::nullopt};
    book.runners = QList<Runner>{offered, bare, emptyLists};

    const StockPriceUpdate u = BetfairMarketMap::snapshot(u"1.5"_qs, book);
    EXPECT_EQ(u.marketId, u"1.5"_qs);
    EXPECT_TRUE(u.isSnapshot);
    EXPECT_EQ(u.state, StockMarketState::Open);
    EXPECT_EQ(u.inPlay, false);
    EXPECT_EQ(u.delay, 0);
    QStringList levels;
    for (const StockPriceLevel& l : u.levels)
        levels << l.runnerId + u' ' + QString::number(l.side) + u' ' + l.price.toString() + u' ' +
                      l.size.toString();
    // Backs are side 1, lays side 0; a runner without offers is named by an empty level.
    EXPECT_EQ(levels, (QStringList{u"1.5/7 1 2.5 10"_qs, u"1.5/7 0 2.6 4.50"_qs, u"1.5/8 0 0 0"_qs,
                                   u"1.5/9 0 0 0"_qs}));
}

} // namespace
