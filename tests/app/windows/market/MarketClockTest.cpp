// The clock line, score line, game minute and board, on their own and as a market window
// shows them; and the event's other markets as the window lists and opens them.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MarketWindowFixture.h"
#include "app/services/AppServices.h"
#include "app/services/IMarketWindows.h"
#include "app/views/game/GameBoardModel.h"
#include "app/windows/market/MarketClock.h"
#include "base/Error.h"
#include "polymarket/stock/PolymarketMarket.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;
using test::threeWayMarket;

/// The clock alone, over a market, a fake clock and the window state it is given.
class MarketClockAloneTest : public ::testing::Test {
protected:
    MarketClockAloneTest()
    {
        market->startTime = clock.utcNow().addSecs(-600);
        market->gameId = u"g1"_s;
    }

    std::unique_ptr<MarketClock> make()
    {
        return std::make_unique<MarketClock>(
            market, clock, QTimeZone(2 * 3600),
            MarketClock::Hooks{[this] { return state; }, [this] { return inPlay; },
                               [this](bool live) {
                                   said.append(live ? u"live"_s : u"over"_s);
                                   inPlay = live;
                               },
                               [this] { return drawsBoard; }});
    }

    static StockGameUpdate game(std::optional<QString> elapsed)
    {
        StockGameUpdate update;
        update.gameId = u"g1"_s;
        update.elapsed = std::move(elapsed);
        return update;
    }

    FakeClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};
    StockMarketPtr market = test::threeWayMarket();
    StockMarketState state = StockMarketState::Open;
    bool inPlay = false;
    bool drawsBoard = false;
    QStringList said;
};

TEST_F(MarketClockAloneTest, TheLineRefreshesEverySecondWhileStarted)
{
    auto line = make();
    QSignalSpy countdown(line.get(), &MarketClock::countdownChanged);
    line->start();
    EXPECT_EQ(line->countdown(), u"-00:10:00"_s);
    clock.advance(1000);
    EXPECT_EQ(line->countdown(), u"-00:10:01"_s);
    clock.advance(2000);
    EXPECT_EQ(line->countdown(), u"-00:10:03"_s);
    EXPECT_EQ(countdown.count(), 4);

    // The game minute counts on with the same tick, between the game's updates.
    line->applyGame(game(u"45"_s));
    clock.advance(60'000);
    EXPECT_EQ(line->gameMinute(), u"46'"_s);

    line->stop();
    clock.advance(120'000);
    EXPECT_EQ(line->countdown(), u"-00:11:03"_s);
    EXPECT_EQ(line->gameMinute(), u"46'"_s);
}

TEST_F(MarketClockAloneTest, TheCountUpFollowsTheWindowsInPlayTurns)
{
    auto line = make();
    inPlay = true;
    line->tick(); // in play before it was seen turning: from the scheduled start
    EXPECT_TRUE(line->isCountingUp());
    EXPECT_EQ(line->countdown(), u"00:10:00"_s);

    line->followInPlay(false);
    inPlay = false;
    line->tick();
    EXPECT_FALSE(line->isCountingUp());
    clock.advance(30'000);
    inPlay = true;
    line->followInPlay(true); // seen turning: from now
    EXPECT_EQ(line->countdown(), u"00:00:00"_s);
    clock.advance(5000);
    line->tick();
    EXPECT_EQ(line->countdown(), u"00:00:05"_s);

    state = StockMarketState::Closed;
    line->tick();
    EXPECT_EQ(line->countdown(), u"closed"_s);
    EXPECT_FALSE(line->isCountingUp());
}

TEST_F(MarketClockAloneTest, TheGameTellsTheWindowWhetherItIsInPlay)
{
    auto line = make();
    StockGameUpdate live = game(u"12"_s);
    live.isLive = true;
    line->applyGame(live);
    StockGameUpdate quiet = game(u"13"_s); // neither live nor ended: the window's flag stays
    line->applyGame(quiet);
    StockGameUpdate ended = game({});
    ended.isFinished = true;
    ended.period = u"AET"_s;
    line->applyGame(ended);
    EXPECT_EQ(said, (QStringList{u"live"_s, u"over"_s}));
    EXPECT_EQ(line->gameMinute(), u"AET"_s);
    EXPECT_FALSE(line->hasBoard());
}

TEST_F(MarketClockAloneTest, ABoardShowsOnceTheVenueDrawsOne)
{
    auto line = make();
    StockGameUpdate update = game(u"10"_s);
    update.board = StockGameBoard{};
    update.board->kind = StockGameKind::Football;
    line->applyGame(update);
    EXPECT_FALSE(line->hasBoard());

    drawsBoard = true;
    QSignalSpy board(line.get(), &MarketClock::hasBoardChanged);
    line->applyGame(update);
    line->applyGame(game(u"11"_s)); // an update without a board leaves it shown
    EXPECT_TRUE(line->hasBoard());
    EXPECT_EQ(board.count(), 1);
    EXPECT_EQ(line->board()->parent(), line.get());
}

class MarketClockTest : public ::testing::Test, public test::MarketWindowFixture {
protected:
    QDateTime now() const { return clock.utcNow(); }

    StockGameUpdate game(std::optional<QString> elapsed, std::optional<QString> period = {})
    {
        StockGameUpdate update;
        update.gameId = u"g1"_s;
        update.elapsed = std::move(elapsed);
        update.period = std::move(period);
        return update;
    }

    static QStringList titles(const QList<MarketOption>& options)
    {
        QStringList out;
        for (const MarketOption& option : options) {
            QString line = option.title;
            if (option.isGroup()) {
                QStringList items;
                for (const MarketOption& item : option.items)
                    items.append(item.title);
                line += u" ["_s + items.join(u", "_s) + u']';
            }
            out.append(line);
        }
        return out;
    }
};

TEST_F(MarketClockTest, CountdownBeforeTheOffAndClosed)
{
    struct Case {
        const char* name;
        qint64 startInSeconds;
        StockMarketState state;
        QString countdown;
    };
    const Case cases[] = {
        {"a day ahead", 86400 + 2 * 3600 + 3 * 60 + 4, StockMarketState::Open, u"1d 02:03:04"_s},
        {"within the hour", 59 * 60 + 5, StockMarketState::Open, u"00:59:05"_s},
        {"late, not yet in play", -5 * 60, StockMarketState::Open, u"-00:05:00"_s},
        {"closed whatever the time", 3600, StockMarketState::Closed, u"closed"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto market = threeWayMarket();
        market->state = c.state;
        market->startTime = now().addSecs(c.startInSeconds);
        auto window = make(market);
        window->marketClock().tick();
        EXPECT_EQ(window->countdown(), c.countdown);
        EXPECT_FALSE(window->isCountingUp());
        window->close();
    }

    auto timeless = make();
    timeless->marketClock().tick();
    EXPECT_FALSE(timeless->marketClock().countdownValue().has_value());
    EXPECT_FALSE(timeless->hasEventTime());
    timeless->close();
}

TEST_F(MarketClockTest, CountUpFromTheMomentSeenInPlayElseFromTheStart)
{
    // Already in play when opened: from the scheduled start.
    auto market = threeWayMarket();
    market->startTime = now().addSecs(-600);
    market->inPlay = true;
    auto window = make(market);
    await(window->onAttachedAsync());
    EXPECT_TRUE(window->isCountingUp());
    EXPECT_EQ(window->countdown(), u"00:10:00"_s);
    window->close();

    // Seen turning in play: from that moment; out of play and in again starts anew.
    auto fresh = threeWayMarket();
    fresh->startTime = now().addSecs(-600);
    auto seen = make(fresh);
    await(seen->onAttachedAsync());
    EXPECT_EQ(seen->countdown(), u"-00:10:00"_s);
    seen->setIsInPlay(true);
    EXPECT_EQ(seen->countdown(), u"00:00:00"_s);
    clock.advance(65'000);
    EXPECT_EQ(seen->countdown(), u"00:01:05"_s);
    seen->setIsInPlay(false);
    clock.advance(10'000);
    seen->setIsInPlay(true);
    EXPECT_EQ(seen->countdown(), u"00:00:00"_s);
    seen->close();
}

TEST_F(MarketClockTest, EventTimeIsTheLocalDate)
{
    auto market = threeWayMarket();
    // 23:30 UTC is the next day two hours ahead.
    market->startTime = QDateTime(QDate(2024, 6, 3), QTime(23, 30), Qt::UTC);
    auto window = make(market);
    EXPECT_EQ(window->eventTime(), u"04.06.2024"_s);
    window->close();
}

TEST_F(MarketClockTest, ScoreLineAndGameMinute)
{
    auto market = threeWayMarket();
    market->gameId = u"g1"_s;
    auto window = make(market);
    await(window->onAttachedAsync());

    StockGameUpdate first = game(u" 45 "_s, u"2nd half"_s);
    first.homeScore = 2;
    first.awayScore = 1;
    first.isLive = true;
    stock->emitGame(first);
    EXPECT_EQ(window->scoreText(), u"2 \u2013 1"_s);
    EXPECT_EQ(window->gameMinute(), u"45'"_s);
    EXPECT_TRUE(window->isInPlay());
    clock.advance(60'000);
    EXPECT_EQ(window->gameMinute(), u"46'"_s);

    StockGameUpdate words = game(u"Half time"_s);
    words.homeScore = 2;
    words.summary = u"2-1 HT"_s;
    stock->emitGame(words);
    EXPECT_EQ(window->scoreText(), u"2-1 HT"_s);
    EXPECT_EQ(window->gameMinute(), u"Half time"_s);
    EXPECT_TRUE(window->isInPlay());

    stock->emitGame(game({}, u"Break"_s));
    EXPECT_EQ(window->gameMinute(), u"Break"_s);
    EXPECT_FALSE(window->hasScore());
    stock->emitGame(game({}));
    EXPECT_FALSE(window->hasGameMinute());

    StockGameUpdate ended = game(u"90"_s);
    ended.isFinished = true;
    stock->emitGame(ended);
    EXPECT_EQ(window->gameMinute(), u"FT"_s);
    EXPECT_FALSE(window->isInPlay());
    // The next price update sets the market's own flag back.
    StockPriceUpdate price;
    price.marketId = u"m1"_s;
    price.inPlay = true;
    stock->emitPrice(price);
    EXPECT_TRUE(window->isInPlay());
    window->close();
}

// A venue whose price messages carry no in-play flag (the game's live state comes from its
// sports stream) keeps the window in play between them.
TEST_F(MarketClockTest, PriceUpdatesWithoutTheFlagLeaveTheGamesLiveState)
{
    auto market = threeWayMarket();
    market->gameId = u"g1"_s;
    auto window = make(market);
    await(window->onAttachedAsync());
    QSignalSpy flips(window.get(), &MarketWindowViewModel::isInPlayChanged);

    StockGameUpdate live = game(u"12"_s);
    live.isLive = true;
    stock->emitGame(live);
    ASSERT_TRUE(window->isInPlay());
    const QString stateText = window->stateText();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        StockPriceUpdate price;
        price.marketId = u"m1"_s;
        price.levels.append(
            StockPriceLevel{u"r0"_s, 0, Decimal(2) + Decimal::fromScaled(i, 2), Decimal(10)});
        if (i == 4)
            price.state = StockMarketState::Suspended;
        if (i == 5)
            price.state = StockMarketState::Open;
        stock->emitPrice(price);
        EXPECT_TRUE(window->isInPlay());
        if (i > 5) {
            EXPECT_EQ(window->stateText(), stateText);
        }
    }
    EXPECT_EQ(flips.count(), 1);

    // A flag that is carried still counts.
    StockPriceUpdate off;
    off.marketId = u"m1"_s;
    off.inPlay = false;
    stock->emitPrice(off);
    EXPECT_FALSE(window->isInPlay());
    window->close();
}

TEST_F(MarketClockTest, TheBoardNeedsTheScoreBoardCapability)
{
    auto market = threeWayMarket();
    market->gameId = u"g1"_s;
    StockGameUpdate update = game(u"10"_s);
    update.board = StockGameBoard{};
    update.board->kind = StockGameKind::Football;

    auto without = make(market);
    await(without->onAttachedAsync());
    stock->emitGame(update);
    EXPECT_FALSE(without->hasBoard());
    without->close();

    stock->capabilities = {StockCapability::ScoreBoard};
    auto with = make(market);
    await(with->onAttachedAsync());
    QSignalSpy board(with.get(), &MarketWindowViewModel::hasBoardChanged);
    stock->emitGame(update);
    stock->emitGame(game(u"11"_s));
    EXPECT_TRUE(with->hasBoard());
    EXPECT_EQ(board.count(), 1);
    with->close();
}

TEST_F(MarketClockTest, SectionsGiveSinglesThenGroups)
{
    auto a1 = test::threeWayMarket();
    a1->id = u"a1"_s;
    auto b1 = std::make_shared<StockMarket>();
    b1->id = u"b1"_s;
    auto b2 = std::make_shared<StockMarket>();
    b2->id = u"b2"_s;
    auto own = std::make_shared<StockMarket>();
    own->id = u"m1"_s;
    stock->sections.insert(u"e1"_s, {{u"A"_s, {{u""_s, a1, {}}}},
                                     {u"Empty"_s, {}},
                                     {u"B"_s, {{u"b1"_s, b1, {}}, {u"Own"_s, own, {}}}}});
    auto window = make();
    await(window->onAttachedAsync());
    EXPECT_EQ(titles(window->events().options()), (QStringList{u"A"_s, u"B [b1, Own]"_s}));
    EXPECT_EQ(catalog.learned, (QStringList{u"m1"_s, u"a1"_s, u"b1"_s, u"m1"_s}));
    const MarketOption& group = window->events().options()[1];
    EXPECT_TRUE(group.isSelectable());
    EXPECT_FALSE(group.isPickable());
    EXPECT_TRUE(group.items[0].isPickable());
    EXPECT_TRUE(group.items[1].isThisMarket);
    EXPECT_FALSE(group.items[1].isSelectable());

    // Only a pickable entry opens, through the program's windows.
    window->openMarketCommand()->execute(QVariant::fromValue(group));
    window->openMarketCommand()->execute(QVariant::fromValue(group.items[1]));
    EXPECT_TRUE(windows.opened.empty());
    window->openMarketCommand()->execute(QVariant::fromValue(group.items[0]));
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_TRUE(windows.opened[0].ladder);
    EXPECT_EQ(windows.opened[0].market, b1);
    EXPECT_EQ(windows.opened[0].table, nullptr);
    window->close();
}

TEST_F(MarketClockTest, WithoutSectionsMarketsAreGroupedByKind)
{
    const QString event = u"Team X vs Team Y"_s;
    auto poly = [&](const QString& id, const QString& name) {
        auto market = std::make_shared<PolymarketMarket>();
        market->id = id;
        market->name = name;
        market->eventName = event;
        return market;
    };
    stock->marketPage.markets = {poly(u"p1"_s, event), poly(u"p2"_s, event + u": O/U 2.5"_s),
                                 poly(u"p3"_s, event + u": Spread -1.5"_s)};
    auto window = make();
    await(window->onAttachedAsync());
    EXPECT_EQ(titles(window->events().options()),
              (QStringList{u"Match Odds"_s, u"O/U 2.5"_s, u"Spread -1.5"_s}));
    ASSERT_EQ(stock->marketFilters.size(), 1);
    EXPECT_EQ(stock->marketFilters[0].eventId, u"e1"_s);
    EXPECT_EQ(stock->marketFilters[0].limit, 100);
    window->close();

    stock->marketPage.markets.append(
        {poly(u"p4"_s, event + u": O/U 3.5"_s), poly(u"p5"_s, event + u": O/U 1.5"_s)});
    auto more = make();
    await(more->onAttachedAsync());
    EXPECT_EQ(titles(more->events().options()),
              (QStringList{u"Match Odds"_s, u"Spread -1.5"_s,
                           u"Totals / Over-Under [O/U 2.5, O/U 3.5, O/U 1.5]"_s}));
    more->close();
}

TEST_F(MarketClockTest, AFailedListingLeavesTheListEmpty)
{
    stock->failWith(fakes::FakeCall::Sections, u"down"_s);
    auto window = make();
    await(window->onAttachedAsync());
    EXPECT_TRUE(window->events().options().isEmpty());
    EXPECT_TRUE(lines().join(u'\n').contains(u"WARN Failed to list markets of event e1"_s));
    EXPECT_TRUE(toasts.toasts.filter(u"list"_s).isEmpty());
    window->close();
}

TEST_F(MarketClockTest, OpeningWithoutMarketWindowsThrows)
{
    AppServices services{AppServices::Factories()};
    MarketOption option;
    option.market = threeWayMarket();
    EXPECT_THROW(services.marketWindows().openLadderWindow(option.market, nullptr),
                 InvalidOperationException);
}

TEST(MarketWindowElapsedTest, Texts)
{
    EXPECT_EQ(MarketClock::elapsed(0), u"00:00:00"_s);
    EXPECT_EQ(MarketClock::elapsed(999), u"00:00:00"_s);
    EXPECT_EQ(MarketClock::elapsed(((23 * 60 + 59) * 60 + 59) * 1000LL), u"23:59:59"_s);
    EXPECT_EQ(MarketClock::elapsed(86'400'000LL * 12 + 5000), u"12d 00:00:05"_s);
    EXPECT_EQ(MarketClock::elapsed(-5000), u"00:00:00"_s);
}

} // namespace
} // namespace vexlane
