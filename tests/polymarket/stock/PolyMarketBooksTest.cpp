/*
 * Feeds market messages into the order books and checks the price updates that come out through
 * the hooks. The books are keyed by condition, each with its followed tokens; messages about
 * others are dropped. Full books raise a snapshot of the whole condition, price changes raise just
 * the touched levels, and trades, ticks and resolutions raise updates of their own. Share prices
 * are turned into odds and share counts into money on the way out. The rig keeps what each hook
 * hears, can switch listening off, and can end the adapter's life from inside a price handler.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "polymarket/stock/PolyMarketBooks.h"

using namespace vexlane;
using test::dec;

namespace {

// The books with what each hook hears kept; nobody listens until `listening` says so.
struct PolyBooksRig {
    bool listening = true;
    bool endsAdapter = false; ///< a price handler that ends the adapter's life
    QList<StockPriceUpdate> updates;
    QList<std::pair<QString, std::optional<Decimal>>> ticks;
    QStringList resolved;
    Logger logger{u"Stock"_qs};
    StockLife life{u"PolymarketStock"_qs};
    // Built after the members it relies on: the logger, the life whose mark it holds, and the
    // lists its hooks append to.
    PolyMarketBooks books{
        logger, life.mark(),
        PolyMarketBooks::Hooks{
            .listened = [this] { return listening; },
            .priceUpdated =
                [this](const StockPriceUpdate& update) {
                    updates.append(update);
                    // Ending the life inside the hook puts the end in the middle of the books' own
                    // call, which must notice it before raising anything further.
                    if (endsAdapter)
                        life.end();
                },
            .tickChanged =
                [this](const QString& conditionId, const std::optional<Decimal>& tick) {
                    ticks.append({conditionId, tick});
                },
            .resolved = [this](const QString& conditionId) { resolved.append(conditionId); },
        }};

    // Each test starts with one condition of two tokens already followed, "yes" before "no"; that
    // order shows again in the snapshots.
    PolyBooksRig() { books.follow(u"0xc1"_qs, {u"yes"_qs, u"no"_qs}); }
};

using Levels = QList<std::tuple<QString, qint32, Decimal, Decimal>>;

// A timestamp of 0, the default, stands for no publishing time, and the update then carries none.
PolyBookMessage bookOf(const QString& asset, QList<ClobLevel> bids, QList<ClobLevel> asks,
                       qint64 at = 0)
{
    PolyBookMessage m;
    m.assetId = asset;
    m.market = u"0xc1"_qs;
    m.bids = std::move(bids);
    m.asks = std::move(asks);
    m.timestamp = at;
    return m;
}

PolyPriceChange levelChange(const QString& asset, const char* price, const char* size,
                            const char* side)
{
    return PolyPriceChange{asset, dec(price), dec(size), QString::fromLatin1(side)};
}

Levels bookLevels(const StockPriceUpdate& update)
{
    // Order is kept, so comparing the result also checks the sequence of tokens and sides, not
    // just their content.
    Levels out;
    for (const StockPriceLevel& l : update.levels)
        out.append({l.runnerId, l.side, l.price, l.size});
    return out;
}

} // namespace

TEST(PolyMarketBooksTest, FollowingTakesEachConditionOnceWithTokens)
{
    PolyBooksRig t;
    EXPECT_TRUE(t.books.follows(u"0xc1"_qs));
    // The rig already follows this condition, so a second call is refused and its tokens are not
    // merged in.
    EXPECT_FALSE(t.books.follow(u"0xc1"_qs, {u"other"_qs}));
    // A condition without tokens is refused and must leave no entry behind.
    EXPECT_FALSE(t.books.follow(u"0xc2"_qs, {}));
    EXPECT_FALSE(t.books.follows(u"0xc2"_qs));
    // The tokens first followed stay: a book of the refused one is dropped.
    t.books.onBook(bookOf(u"other"_qs, {{dec("0.5"), dec("10")}}, {}));
    EXPECT_TRUE(t.updates.isEmpty());
}

TEST(PolyMarketBooksTest, BookReplacesTheTokensSideAndRaisesTheWholeCondition)
{
    PolyBooksRig t;
    // The "no" token gets its book first, yet the snapshot below lists "yes" first: the order
    // comes from following, not from arrival.
    t.books.onBook(bookOf(u"no"_qs, {}, {{dec("0.55"), dec("20")}}));
    // Levels of no size are left out; a later level of a price wins.
    t.books.onBook(bookOf(u"yes"_qs, {{dec("0.40"), dec("100")}, {dec("0.45"), dec("0")}},
                          {{dec("0.50"), dec("7")}, {dec("0.50"), dec("10")}}, 1700000000123));
    ASSERT_EQ(t.updates.size(), 2);
    const StockPriceUpdate& u = t.updates.last();
    EXPECT_EQ(u.marketId, u"0xc1"_qs);
    EXPECT_TRUE(u.isSnapshot);
    EXPECT_EQ(u.publishedAt, QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    // Side 0 holds bids and side 1 asks. The bid 0.40 * 100 gives odds 2.5 and size 40.00; the ask
    // at 0.50 keeps the later 10 shares, so odds 2 and size 5.00; the "no" ask 0.55 * 20 gives 1 /
    // 0.55 = 1.818182 and 11.00.
    EXPECT_EQ(bookLevels(u), (Levels{
                                 {u"yes"_qs, 0, dec("2.5"), dec("40.00")},
                                 {u"yes"_qs, 1, dec("2"), dec("5.00")},
                                 {u"no"_qs, 1, dec("1.818182"), dec("11.00")},
                             }));
    EXPECT_FALSE(t.updates.first().publishedAt);
    // A new book of a token replaces both its sides.
    t.books.onBook(bookOf(u"yes"_qs, {}, {}));
    EXPECT_EQ(bookLevels(t.updates.last()), (Levels{
                                                {u"no"_qs, 1, dec("1.818182"), dec("11.00")},
                                            }));
}

TEST(PolyMarketBooksTest, PriceChangesSetAndRemoveLevelsOfFollowedTokensOnly)
{
    PolyBooksRig t;
    PolyPriceChangeMessage m;
    m.market = u"0xc1"_qs;
    m.timestamp = 5;
    // A stranger in the middle shows that an unknown token is skipped without dropping the changes
    // after it.
    m.priceChanges = QList<PolyPriceChange>{levelChange(u"yes"_qs, "0.40", "100", "BUY"),
                                            levelChange(u"stranger"_qs, "0.40", "100", "BUY"),
                                            levelChange(u"no"_qs, "0.60", "30", "SELL")};
    t.books.onPriceChange(m);
    // One message makes one update, however many levels it touches.
    ASSERT_EQ(t.updates.size(), 1);
    EXPECT_FALSE(t.updates[0].isSnapshot);
    EXPECT_EQ(t.updates[0].publishedAt, QDateTime::fromMSecsSinceEpoch(5, Qt::UTC));
    // 0.60 * 30 shares is 18.00 at odds 1 / 0.60 = 1.666667.
    EXPECT_EQ(bookLevels(t.updates[0]), (Levels{
                                            {u"yes"_qs, 0, dec("2.5"), dec("40.00")},
                                            {u"no"_qs, 1, dec("1.666667"), dec("18.00")},
                                        }));
    // A size of 0 removes the level: raised as 0, gone from the next snapshot.
    m.priceChanges = QList<PolyPriceChange>{levelChange(u"yes"_qs, "0.40", "0", "buy")};
    // The side is sent in lower case this time, and it must still find the level that "BUY" set.
    t.books.onPriceChange(m);
    ASSERT_EQ(t.updates.size(), 2);
    // The removed level keeps its odds, so a listener holding its own copy knows which one to
    // delete.
    EXPECT_EQ(bookLevels(t.updates[1]), (Levels{
                                            {u"yes"_qs, 0, dec("2.5"), dec("0")},
                                        }));
    t.books.emitSnapshot(u"0xc1"_qs);
    EXPECT_EQ(bookLevels(t.updates.last()), (Levels{
                                                {u"no"_qs, 1, dec("1.666667"), dec("18.00")},
                                            }));
    // Only strangers: nothing raised.
    m.priceChanges = QList<PolyPriceChange>{levelChange(u"stranger"_qs, "0.40", "1", "BUY")};
    t.books.onPriceChange(m);
    // Two price changes and one snapshot make three.
    EXPECT_EQ(t.updates.size(), 3);
}

TEST(PolyMarketBooksTest, LastTradeIsMirroredOnTheOtherTokenOfAPair)
{
    PolyBooksRig t;
    // A condition with a single token, used below for a trade without a counterpart.
    t.books.follow(u"0xc3"_qs, {u"single"_qs});
    PolyLastTradeMessage m;
    m.assetId = u"yes"_qs;
    m.market = u"0xc1"_qs;
    m.price = dec("0.25");
    m.size = dec("8");
    m.side = u"BUY"_qs;
    t.books.onLastTrade(m);
    ASSERT_EQ(t.updates.size(), 2);
    ASSERT_TRUE(t.updates[0].lastTrade && t.updates[1].lastTrade);
    // The traded token comes first and its mirror second. Buying 8 shares at 0.25 is a Back at
    // odds 4 with size 2.00.
    EXPECT_EQ(t.updates[0].lastTrade->runnerId, u"yes"_qs);
    EXPECT_EQ(t.updates[0].lastTrade->side, StockSide::Back);
    EXPECT_EQ(t.updates[0].lastTrade->price, dec("4"));
    EXPECT_EQ(t.updates[0].lastTrade->size, dec("2.00"));
    EXPECT_EQ(t.updates[1].lastTrade->runnerId, u"no"_qs);
    EXPECT_EQ(t.updates[1].lastTrade->side, StockSide::Lay);
    // The mirror takes the complementary price and the opposite side: 1 - 0.25 = 0.75, so odds 1 /
    // 0.75 = 1.333333 and size 0.75 * 8 = 6.00.
    EXPECT_EQ(t.updates[1].lastTrade->price, dec("1.333333"));
    EXPECT_EQ(t.updates[1].lastTrade->size, dec("6.00"));
    // One token alone has nothing to mirror; a stranger's trade is dropped.
    m.assetId = u"single"_qs;
    m.market = u"0xc3"_qs;
    t.books.onLastTrade(m);
    m.assetId = u"stranger"_qs;
    t.books.onLastTrade(m);
    // The lone token adds a single update to the first two, and the stranger adds none.
    EXPECT_EQ(t.updates.size(), 3);

    // A handler that ends the adapter on the first trade hears no mirror of it.
    t.endsAdapter = true;
    m.assetId = u"yes"_qs;
    m.market = u"0xc1"_qs;
    t.books.onLastTrade(m);
    // One more update instead of two: the life is checked again between the trade and its mirror.
    ASSERT_EQ(t.updates.size(), 4);
    EXPECT_EQ(t.updates[3].lastTrade->runnerId, u"yes"_qs);
}

TEST(PolyMarketBooksTest, TickChangesAndResolutionsOfFollowedMarketsReachTheHooks)
{
    PolyBooksRig t;
    PolyTickSizeChangeMessage tick;
    // The token is a followed one but the market is not, so it is the market that decides here.
    tick.market = u"0xc9"_qs;
    tick.assetId = u"yes"_qs;
    tick.newTickSize = dec("0.001");
    t.books.onTickSizeChange(tick);
    PolyMarketResolvedMessage resolved;
    resolved.market = u"0xc9"_qs;
    t.books.onMarketResolved(resolved);
    EXPECT_TRUE(t.ticks.isEmpty());
    EXPECT_TRUE(t.resolved.isEmpty());
    EXPECT_TRUE(t.updates.isEmpty());

    tick.market = u"0xc1"_qs;
    t.books.onTickSizeChange(tick);
    resolved.market = u"0xc1"_qs;
    t.books.onMarketResolved(resolved);
    ASSERT_EQ(t.ticks.size(), 1);
    EXPECT_EQ(t.ticks[0].first, u"0xc1"_qs);
    // The tick hook gets the tick as sent, in share price, while the price update carries a ladder
    // for the token.
    EXPECT_EQ(t.ticks[0].second, dec("0.001"));
    EXPECT_EQ(t.resolved, QStringList{u"0xc1"_qs});
    // The tick change comes first, then the resolution, which closes the market.
    ASSERT_EQ(t.updates.size(), 2);
    ASSERT_TRUE(t.updates[0].tickChange);
    EXPECT_EQ(t.updates[0].tickChange->runnerId, u"yes"_qs);
    ASSERT_TRUE(t.updates[0].tickChange->ladder);
    EXPECT_EQ(t.updates[1].state, StockMarketState::Closed);
}

TEST(PolyMarketBooksTest, NothingIsRaisedWhileNobodyListensYetTheBooksKeepUp)
{
    PolyBooksRig t;
    t.listening = false;
    t.books.onBook(bookOf(u"yes"_qs, {{dec("0.40"), dec("100")}}, {}));
    PolyTickSizeChangeMessage tick;
    tick.market = u"0xc1"_qs;
    // No token is named this time; the market alone is enough for the tick hook.
    tick.newTickSize = dec("0.01");
    t.books.onTickSizeChange(tick);
    EXPECT_TRUE(t.updates.isEmpty());
    // The caches hear the tick all the same.
    EXPECT_EQ(t.ticks.size(), 1);
    t.listening = true;
    // The snapshot contains the level that arrived in silence, so the book was stored even though
    // no update was raised.
    t.books.emitSnapshot(u"0xc1"_qs);
    ASSERT_EQ(t.updates.size(), 1);
    EXPECT_EQ(bookLevels(t.updates[0]), (Levels{
                                            {u"yes"_qs, 0, dec("2.5"), dec("40.00")},
                                        }));
    // A snapshot of a condition that is not followed raises nothing, not even an empty update.
    t.books.emitSnapshot(u"0xc2"_qs);
    EXPECT_EQ(t.updates.size(), 1);
}
