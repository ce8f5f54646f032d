// The clock line, score line, game minute and board, on their own and as a market window
// shows them.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MarketWindowFixture.h"
#include "app/views/game/GameBoardModel.h"
#include "app/windows/market/MarketClock.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

using test::await;
using test::threeWayMarket;

/// The clock alone, over a market, a fake clock and the window state it is given.
class MarketClockAloneTest : public ::testing::Test {
protected:
    // The start lies 600 seconds back, so a market not in play first reads "-00:10:00" and one
    // counting from its start reads "00:10:00". The game id is the one that game() puts into its
    // updates.
    MarketClockAloneTest()
    {
        market->startTime = clock.utcNow().addSecs(-600);
        market->gameId = u"g1"_s;
    }

    // The hooks read the fixture's fields at the moment they are called, so a test can change
    // state, inPlay or drawsBoard after the clock is made. setInPlay notes what it was told and
    // also stores it, so isInPlay answers accordingly afterwards, as a window would.
    std::unique_ptr<MarketClock> make()
    {
        return std::make_unique<MarketClock>(
            market, clock, QTimeZone(2 * 3600),
            MarketClock::Hooks{.state = [this] { return state; },
                               .isInPlay = [this] { return inPlay; },
                               .setInPlay =
                                   [this](bool live) {
                                       said.append(live ? u"live"_s : u"over"_s);
                                       inPlay = live;
                                   },
                               .drawsBoard = [this] { return drawsBoard; }});
    }

    // An update for the market's game that carries just the elapsed text. Score, period, live and
    // finished flags are left at their defaults for the test to fill in.
    static StockGameUpdate game(std::optional<QString> elapsed)
    {
        StockGameUpdate update;
        update.gameId = u"g1"_s;
        update.elapsed = std::move(elapsed);
        return update;
    }

    // Time moves when a test advances it, which makes the expected seconds exact.
    FakeClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC)};
    StockMarketPtr market = test::threeWayMarket();
    StockMarketState state = StockMarketState::Open;
    bool inPlay = false;
    bool drawsBoard = false;
    // What the clock told the window, in order: "live" or "over" for each call of setInPlay.
    QStringList said;
};

TEST_F(MarketClockAloneTest, TheLineRefreshesEverySecondWhileStarted)
{
    auto line = make();
    QSignalSpy countdown(line.get(), &MarketClock::countdownChanged);
    // Starting refreshes the line at once, without waiting for the first second. That is the first
    // of the four signals counted below; advancing by one and then two seconds brings the other
    // three.
    line->start();
    EXPECT_EQ(line->countdown(), u"-00:10:00"_s);
    clock.advance(1000);
    EXPECT_EQ(line->countdown(), u"-00:10:01"_s);
    clock.advance(2000);
    EXPECT_EQ(line->countdown(), u"-00:10:03"_s);
    EXPECT_EQ(countdown.count(), 4);

    // The game minute counts on with the same tick, between the game's updates.
    line->applyGame(game(u"45"_s));
    // Sixty seconds after minute 45 the game minute reads 46', with no new update from the game.
    // The countdown runs on too, from -00:10:03 to -00:11:03.
    clock.advance(60'000);
    EXPECT_EQ(line->gameMinute(), u"46'"_s);

    // After the stop two more minutes pass, yet both texts stay where they were.
    line->stop();
    clock.advance(120'000);
    EXPECT_EQ(line->countdown(), u"-00:11:03"_s);
    EXPECT_EQ(line->gameMinute(), u"46'"_s);
}

TEST_F(MarketClockAloneTest, TheCountUpFollowsTheWindowsInPlayTurns)
{
    auto line = make();
    // The flag is set behind the clock's back, without followInPlay, so it has no moment of
    // turning to count from and falls back on the scheduled start, 600 seconds ago.
    inPlay = true;
    line->tick(); // in play before it was seen turning: from the scheduled start
    EXPECT_TRUE(line->isCountingUp());
    EXPECT_EQ(line->countdown(), u"00:10:00"_s);

    // Leaving play drops the count-up, and the next tick shows the line as not counting up.
    line->followInPlay(false);
    inPlay = false;
    line->tick();
    EXPECT_FALSE(line->isCountingUp());
    clock.advance(30'000);
    inPlay = true;
    // The turn is now reported, so counting begins at this moment: 00:00:00, not the 00:10:30
    // since the scheduled start. The call refreshes the line itself; no tick is needed before
    // reading it.
    line->followInPlay(true); // seen turning: from now
    EXPECT_EQ(line->countdown(), u"00:00:00"_s);
    clock.advance(5000);
    line->tick();
    EXPECT_EQ(line->countdown(), u"00:00:05"_s);

    // Closed wins over in play: inPlay is still true here, yet the line says "closed" and no
    // longer counts up.
    state = StockMarketState::Closed;
    line->tick();
    EXPECT_EQ(line->countdown(), u"closed"_s);
    EXPECT_FALSE(line->isCountingUp());
}

TEST_F(MarketClockAloneTest, TheGameTellsTheWindowWhetherItIsInPlay)
{
    auto line = make();
    // Three updates, but two calls to the window: the live one says "live", the quiet one says
    // nothing and the finished one says "over".
    StockGameUpdate live = game(u"12"_s);
    live.isLive = true;
    line->applyGame(live);
    StockGameUpdate quiet = game(u"13"_s); // neither live nor ended: the window's flag stays
    line->applyGame(quiet);
    StockGameUpdate ended = game({});
    ended.isFinished = true;
    // A finished game with a period shows that period as its minute. Without one it shows "FT", as
    // the window test of the score line has it.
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
    // The board is optional in an update and has to be created before its kind can be set.
    update.board = StockGameBoard{};
    update.board->kind = StockGameKind::Football;
    line->applyGame(update);
    // The update carries a board, but the drawsBoard hook still answers false, so none is shown.
    EXPECT_FALSE(line->hasBoard());

    drawsBoard = true;
    // The spy is attached before the board appears and counts one signal for both updates, since
    // the second changes nothing about the board being shown.
    QSignalSpy board(line.get(), &MarketClock::hasBoardChanged);
    line->applyGame(update);
    line->applyGame(game(u"11"_s)); // an update without a board leaves it shown
    EXPECT_TRUE(line->hasBoard());
    EXPECT_EQ(board.count(), 1);
    // The clock is the board's Qt parent, so the board is deleted along with it.
    EXPECT_EQ(line->board()->parent(), line.get());
}

// The same clock seen through a real market window: updates come in from the fake venue and the
// texts are read from the window. The fixture supplies the fake time, the venue and the window.
class MarketClockTest : public ::testing::Test, public test::MarketWindowFixture {
protected:
    QDateTime now() const { return clock.utcNow(); }

    // Takes a period as well, because the period stands in for the game minute when there is no
    // elapsed text.
    StockGameUpdate game(std::optional<QString> elapsed, std::optional<QString> period = {})
    {
        StockGameUpdate update;
        update.gameId = u"g1"_s;
        update.elapsed = std::move(elapsed);
        update.period = std::move(period);
        return update;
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
    // The first start is 86400 + 7200 + 180 + 4 seconds ahead, which reads "1d 02:03:04"; below a
    // day the day part is left out. A start that has passed without the market in play gets a
    // minus sign, and a closed market shows no time even with its start an hour ahead.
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
        // The test doesn't attach these windows, so it refreshes the line by hand.
        window->marketClock().tick();
        EXPECT_EQ(window->countdown(), c.countdown);
        EXPECT_FALSE(window->isCountingUp());
        window->close();
    }

    // A market without a start time leaves the countdown empty instead of showing a zero, and has
    // no event time either.
    auto timeless = make();
    timeless->marketClock().tick();
    EXPECT_TRUE(timeless->countdown().isEmpty());
    EXPECT_FALSE(timeless->hasEventTime());
    timeless->close();
}

TEST_F(MarketClockTest, CountUpFromTheMomentSeenInPlayElseFromTheStart)
{
    // Already in play when opened: from the scheduled start.
    auto market = threeWayMarket();
    market->startTime = now().addSecs(-600);
    // In play from the beginning, so the window has no turn to see and counts the 600 seconds
    // since the scheduled start.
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
    // The turn is seen here, so the line jumps from -00:10:00 to zero, and 65 seconds later it
    // reads 00:01:05.
    seen->setIsInPlay(true);
    EXPECT_EQ(seen->countdown(), u"00:00:00"_s);
    clock.advance(65'000);
    EXPECT_EQ(seen->countdown(), u"00:01:05"_s);
    // Going out of play forgets the earlier moment. Were it kept, the line would read 00:01:15
    // after the next turn instead of starting from zero.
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
    // 23:30 plus two hours is 01:30 on 4 June; the date is written day first.
    EXPECT_EQ(window->eventTime(), u"04.06.2024"_s);
    window->close();
}

TEST_F(MarketClockTest, ScoreLineAndGameMinute)
{
    auto market = threeWayMarket();
    market->gameId = u"g1"_s;
    auto window = make(market);
    await(window->onAttachedAsync());

    // The spaces around 45 must not stop it from being read as a number: it shows as 45' and can
    // count on to 46' a minute later.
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

    // Elapsed text that is no number is shown as it stands, without a minute mark. The summary is
    // shown as the score line in place of one built from the scores.
    StockGameUpdate words = game(u"Half time"_s);
    words.homeScore = 2;
    words.summary = u"2-1 HT"_s;
    stock->emitGame(words);
    EXPECT_EQ(window->scoreText(), u"2-1 HT"_s);
    EXPECT_EQ(window->gameMinute(), u"Half time"_s);
    // This update is neither live nor finished, so the window stays in play from the first one.
    EXPECT_TRUE(window->isInPlay());

    // Without elapsed text the period takes its place, and without either there is no game minute.
    // The score goes too, as an update without scores or summary clears the one shown before.
    stock->emitGame(game({}, u"Break"_s));
    EXPECT_EQ(window->gameMinute(), u"Break"_s);
    EXPECT_FALSE(window->hasScore());
    stock->emitGame(game({}));
    EXPECT_FALSE(window->hasGameMinute());

    // The finished flag outranks the elapsed 90: the minute reads "FT", and the window leaves
    // play.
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
    // The spy is set before the game goes live, so the one flip it may count is that of the live
    // update; a price message that cleared the flag and set it again would add more.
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
        // The price differs from round to round, so each message carries a real change.
        price.levels.append(
            StockPriceLevel{u"r0"_s, 0, Decimal(2) + Decimal::fromScaled(i, 2), Decimal(10)});
        // A suspension and the reopening after it must not end play either. From the round after
        // the reopening, the state text has to match the one taken before the loop.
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

    // The venue sends a board, but its capabilities don't include the score board yet, so the
    // window shows none.
    auto without = make(market);
    await(without->onAttachedAsync());
    stock->emitGame(update);
    EXPECT_FALSE(without->hasBoard());
    without->close();

    // The capability is granted before the second window is made. The same update now shows a
    // board, and the following one without a board neither hides it nor signals again.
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

TEST_F(MarketClockAloneTest, TheCountUpReadsWholeSecondsAndDaysFromTheStart)
{
    struct Case {
        const char* name;
        qint64 sinceStartMs; ///< below 0: the start is still ahead
        QString line;
    };
    // Parts of a second are cut off, not rounded, so 999 ms still reads zero. The day part appears
    // once a full day has passed: twelve days and five seconds give "12d 00:00:05". In play ahead
    // of the start, the line stays at zero rather than going negative.
    const Case cases[] = {
        {"at the start", 0, u"00:00:00"_s},
        {"a part of a second", 999, u"00:00:00"_s},
        {"just under a day", ((23 * 60 + 59) * 60 + 59) * 1000LL, u"23:59:59"_s},
        {"days", 86'400'000LL * 12 + 5000, u"12d 00:00:05"_s},
        {"in play before the start", -5000, u"00:00:00"_s},
    };
    inPlay = true; // from the scheduled start: the clock never saw the market turn
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sign is turned round, so -5000 puts the start five seconds into the future.
        market->startTime = clock.utcNow().addMSecs(-c.sinceStartMs);
        // A new clock for each case, so nothing is carried over from the line before.
        auto line = make();
        line->tick();
        EXPECT_TRUE(line->isCountingUp());
        EXPECT_EQ(line->countdown(), c.line);
    }
}

} // namespace
} // namespace vexlane
