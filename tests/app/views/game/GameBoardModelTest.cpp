// The score board: football clock, score and counts, tennis rows, and which changes it
// announces.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/views/game/GameBoardModel.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// The names are set on the update and not on the sides of the board, so the tests can tell a
// fallback name from a side's own. The board is created before its fields are written, as an
// update has none by default.
StockGameUpdate withBoard(StockGameKind kind, StockGamePhase phase = StockGamePhase::Unknown,
                          std::optional<qint32> minute = {})
{
    StockGameUpdate update;
    update.homeName = u"Home FC"_s;
    update.awayName = u"Away FC"_s;
    update.board = StockGameBoard{};
    update.board->kind = kind;
    update.board->phase = phase;
    update.board->minute = minute;
    return update;
}

TEST(GameBoardModelTest, FootballClockByPhase)
{
    struct Case {
        StockGamePhase phase;
        std::optional<qint32> minute;
        std::optional<QString> clock;
        bool stopped;
    };
    // In play the minute is shown as it is given, so 47 in the first half reads 47' and is not
    // split into 45 and added time. At half time, penalties and the end a fixed text replaces the
    // minute. Only half time and the end count as stopped, and a playing phase without a minute
    // has no clock at all.
    const Case cases[] = {
        {StockGamePhase::FirstHalf, 47, u"47'"_s, false},
        {StockGamePhase::SecondHalf, 93, u"93'"_s, false},
        {StockGamePhase::HalfTime, 45, u"HT"_s, true},
        {StockGamePhase::Penalties, 120, u"PEN"_s, false},
        {StockGamePhase::Finished, 90, u"FIN"_s, true},
        {StockGamePhase::SecondHalf, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.phase));
        // A new board for each case, so no clock is left over from the one before.
        GameBoardModel board;
        board.apply(withBoard(StockGameKind::Football, c.phase, c.minute));
        EXPECT_EQ(board.clockValue(), c.clock);
        EXPECT_EQ(board.clockStopped(), c.stopped);
        EXPECT_TRUE(board.isFootball());
        EXPECT_FALSE(board.isTennis());
    }
}

TEST(GameBoardModelTest, ScoreNamesCardsAndCorners)
{
    GameBoardModel board;
    StockGameUpdate update = withBoard(StockGameKind::Football);
    // Written with a plain hyphen, while the score built from the goals has a spaced dash. The
    // checks can thus tell which of the two sources was used.
    update.summary = u"3-0"_s;
    update.board->home.goals = 3;
    update.board->away.goals = 0;
    update.board->away.name = u"Rovers"_s;
    update.board->home.numberOfYellowCards = 1;
    update.board->home.numberOfRedCards = 1;
    update.board->away.numberOfRedCards = 1;
    update.board->home.numberOfCorners = 0;
    board.apply(update);
    EXPECT_EQ(board.score(), u"3 \u2013 0"_s);
    EXPECT_EQ(board.homeName(), u"Home FC"_s);
    // A side's own name wins over the name given on the update.
    EXPECT_EQ(board.awayName(), u"Rovers"_s);
    EXPECT_EQ(board.homeCards(), u"1/1"_s);
    // Cards read yellow/red. Away has only a red count, and the missing yellow count is shown as
    // 0.
    EXPECT_EQ(board.awayCards(), u"0/1"_s);
    // A count of 0 is a value and is shown; a count that was not given stays empty.
    EXPECT_EQ(board.homeCornersValue(), u"0"_s);
    EXPECT_FALSE(board.awayCornersValue().has_value());

    // Without both scores: the feed's own text, even none; no cards given: none.
    update.board->away.goals.reset();
    update.board->home.numberOfYellowCards.reset();
    update.board->home.numberOfRedCards.reset();
    board.apply(update);
    EXPECT_EQ(board.scoreValue(), u"3-0"_s);
    EXPECT_FALSE(board.homeCardsValue().has_value());
    update.summary.reset();
    board.apply(update);
    EXPECT_FALSE(board.scoreValue().has_value());

    // An update without a board changes nothing.
    StockGameUpdate bare;
    bare.summary = u"9-9"_s;
    board.apply(bare);
    // The bare update has neither a board nor names. Had it been applied, the home name would have
    // been cleared.
    EXPECT_EQ(board.homeName(), u"Home FC"_s);
}

TEST(GameBoardModelTest, TennisSets)
{
    struct Case {
        const char* name;
        QList<qint32> setGames;
        std::optional<qint32> games;
        std::optional<qint32> currentSet;
        QStringList sets; // set1..set5, "-" for none
    };
    // The games of the set in play fill the place of the current set only when the list of sets
    // does not reach it. With {6, 4}, 2 games and current set 3, the third place gets 2; with {6}
    // the second place stays empty and is not closed up. With {6, 3} and current set 2 the list
    // wins and the 5 is ignored. Missing games in the set in play read 0, and sets after the fifth
    // are left out.
    const Case cases[] = {
        {"third set in play", {6, 4}, 2, 3, {u"6"_s, u"4"_s, u"2"_s, u"-"_s, u"-"_s}},
        {"a set missing before the one in play", {6}, 1, 3, {u"6"_s, u"-"_s, u"1"_s, u"-"_s, u"-"_s}},
        {"the list already reaches the set in play", {6, 3}, 5, 2,
         {u"6"_s, u"3"_s, u"-"_s, u"-"_s, u"-"_s}},
        {"no current set", {6, 3}, 5, std::nullopt, {u"6"_s, u"3"_s, u"-"_s, u"-"_s, u"-"_s}},
        {"current set 0", {7}, 5, 0, {u"7"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s}},
        {"games not given", {}, std::nullopt, 1, {u"0"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s}},
        {"more than five sets", {1, 2, 3, 4, 5, 6}, std::nullopt, std::nullopt,
         {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameBoardModel board;
        StockGameUpdate update = withBoard(StockGameKind::Tennis);
        update.board->currentSet = c.currentSet;
        update.board->home.gameSequence = c.setGames;
        update.board->home.games = c.games;
        board.apply(update);
        QStringList sets;
        for (int i = 0; i < 5; ++i)
            sets.append(board.home()->setText(i).value_or(u"-"_s));
        EXPECT_EQ(sets, c.sets);
        // A current set that was not given reads 0, the same as one given as 0.
        EXPECT_EQ(board.currentSet(), c.currentSet.value_or(0));
    }
}

TEST(GameBoardModelTest, TennisPlayerCounts)
{
    GameBoardModel board;
    StockGameUpdate update = withBoard(StockGameKind::Tennis);
    update.board->home.name = u"Player A"_s;
    update.board->home.isServing = true;
    update.board->home.score = u"AD"_s;
    update.board->home.aces = 4;
    // A negative count is passed through as text and not cut to 0.
    update.board->home.doubleFaults = -1;
    update.board->home.sets = 1;
    board.apply(update);
    const TennisPlayerModel& home = *board.home();
    EXPECT_EQ(home.name(), u"Player A"_s);
    EXPECT_TRUE(home.isServing());
    EXPECT_EQ(home.points(), u"AD"_s);
    EXPECT_EQ(home.aces(), u"4"_s);
    EXPECT_EQ(home.doubleFaults(), u"-1"_s);
    // A count that was not given is an empty text, unlike sets, which read 0.
    EXPECT_EQ(home.breaks(), QString());
    EXPECT_EQ(home.sets(), u"1"_s);
    // The away player has no name of its own and no fallback; sets not given read 0.
    EXPECT_EQ(board.away()->name(), QString());
    EXPECT_EQ(board.away()->sets(), u"0"_s);
    // The board falls back to the update's names, the player models do not: the away player's name
    // is empty while the board says "Away FC".
    EXPECT_EQ(board.homeName(), u"Player A"_s);
    EXPECT_EQ(board.awayName(), u"Away FC"_s);
}

// A kind that is neither football nor tennis still gets its clock and score. InPlay shows the
// minute as it does for a half.
TEST(GameBoardModelTest, OtherKindsFillEverythingButShowNeither)
{
    GameBoardModel board;
    StockGameUpdate update = withBoard(StockGameKind::Other, StockGamePhase::InPlay, 12);
    update.board->home.goals = 1;
    update.board->away.goals = 1;
    board.apply(update);
    EXPECT_FALSE(board.isFootball());
    EXPECT_FALSE(board.isTennis());
    EXPECT_EQ(board.clock(), u"12'"_s);
    EXPECT_EQ(board.score(), u"1 \u2013 1"_s);
}

TEST(GameBoardModelTest, ChangesAreAnnouncedOnlyWhenValuesChange)
{
    GameBoardModel board;
    QSignalSpy events(&board, &GameBoardModel::eventsChanged);
    QSignalSpy clock(&board, &GameBoardModel::clockChanged);
    // No points are given in this test, so the player's value never changes and nothing may be
    // announced.
    QSignalSpy points(board.home(), &TennisPlayerModel::pointsChanged);
    StockGameUpdate update = withBoard(StockGameKind::Football, StockGamePhase::FirstHalf, 10);
    update.board->events = {{5, StockGameEventKind::Goal, StockGameTeam::Home}};
    board.apply(update);
    // Copies of a QList share their storage until one is written to, so this call brings the same
    // events instance as the first.
    board.apply(update); // the same list instance and values
    EXPECT_EQ(events.count(), 1);
    EXPECT_EQ(clock.count(), 1);
    EXPECT_EQ(points.count(), 0);

    // An equal list that is another instance is announced.
    update.board->events = QList<StockGameEvent>{{5, StockGameEventKind::Goal, StockGameTeam::Home}};
    board.apply(update);
    EXPECT_EQ(events.count(), 2);
    ASSERT_EQ(board.eventList().size(), 1);
    // Each event reaches QML as a map, with its values found by name.
    EXPECT_EQ(board.eventList()[0].toMap()[u"minute"_s].toInt(), 5);
}

} // namespace
} // namespace vexlane
