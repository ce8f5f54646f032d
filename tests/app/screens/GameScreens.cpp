/*
 * Fills two score boards with fixed matches, one of football and one of tennis, and gives both to
 * a single screen. Each match is built as a StockGameUpdate and reaches its model through apply().
 * The depth grid screen uses the football update as well, under its own team names, so a change to
 * that match shows in both places.
 */
#include "GameScreens.h"

#include <memory>

#include "app/views/game/GameBoardModel.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;

StockGameUpdate tennisInTheThirdSet()
{
    StockGameUpdate update;
    StockGameBoard board;
    board.kind = StockGameKind::Tennis;
    board.phase = StockGamePhase::InPlay;
    board.currentSet = 3;
    const auto player = [](const char16_t* name, const char16_t* points, QList<qint32> sets,
                           bool serving, qint32 games, qint32 aces, qint32 doubleFaults,
                           qint32 breaks) {
        StockGameSide side;
        side.name = QString::fromUtf16(name);
        side.score = QString::fromUtf16(points);
        side.gameSequence = std::move(sets);
        side.isServing = serving;
        // One set each for both players, which follows from the sequences below: 6–3 to the home
        // player, then 4–6. That is why the third set is the current one.
        side.sets = 1;
        side.games = games;
        side.aces = aces;
        side.doubleFaults = doubleFaults;
        side.serviceBreaks = breaks;
        return side;
    };
    board.home = player(u"M. Ferreira", u"40", {6, 4}, true, 3, 7, 2, 3);
    board.away = player(u"L. Okafor", u"15", {3, 6}, false, 2, 4, 5, 2);
    // The names are copied out before the board is moved into the update, since the move may leave
    // them empty.
    update.homeName = board.home.name;
    update.awayName = board.away.name;
    update.board = std::move(board);
    return update;
}

} // namespace

ScreenSetup scoreBoard(ScreenContext&)
{
    auto football = std::make_unique<GameBoardModel>();
    football->apply(footballAt67());
    auto tennis = std::make_unique<GameBoardModel>();
    tennis->apply(tennisInTheThirdSet());

    ScreenSetup setup;
    // Both pointers are taken while the unique_ptrs still own the models; the moves below empty
    // them.
    setup.properties = {{u"football"_s, QVariant::fromValue(football.get())},
                        {u"tennis"_s, QVariant::fromValue(tennis.get())}};
    setup.owned.push_back(std::move(football));
    setup.owned.push_back(std::move(tennis));
    return setup;
}

StockGameUpdate footballAt67()
{
    // The game id is left unset here; depthGrid fills it in from its market.
    StockGameUpdate update;
    update.homeName = u"Northbridge United"_s;
    update.awayName = u"Harbour City"_s;
    StockGameBoard board;
    board.kind = StockGameKind::Football;
    board.phase = StockGamePhase::SecondHalf;
    board.minute = 67;
    board.firstHalfMinutes = 47;
    board.home.goals = 2;
    board.away.goals = 1;
    board.home.numberOfYellowCards = 2;
    board.away.numberOfYellowCards = 1;
    board.away.numberOfRedCards = 1;
    board.home.numberOfCorners = 6;
    board.away.numberOfCorners = 3;
    using Kind = StockGameEventKind;
    using Team = StockGameTeam;
    // Listed in order of play, not by minute: the first half runs to 47, and the second starts
    // again at 45. The events have to agree with the totals above: the goal at 12 and the penalty
    // at 58 make the home side's 2, the goal at 38 the away side's 1, and the cards add up
    // likewise. Corners have no events.
    board.events = {
        {0, Kind::KickOff, Team::None},     {12, Kind::Goal, Team::Home},
        {24, Kind::YellowCard, Team::Away}, {38, Kind::Goal, Team::Away},
        {44, Kind::YellowCard, Team::Home}, {47, Kind::HalfTime, Team::None},
        {45, Kind::SecondHalf, Team::None}, {58, Kind::Penalty, Team::Home},
        {63, Kind::RedCard, Team::Away},    {66, Kind::YellowCard, Team::Home},
    };
    update.board = std::move(board);
    return update;
}

} // namespace vexlane::screens
