/*
 * Turns game updates into display texts for a scoreboard and its two player rows.
 * GameBoardModel::apply() compares each derived value with the stored one, signals the
 * differences, then passes both sides to the player models it owns. Signals go out while the
 * update is still being worked through, so a slot that reads other properties may see values from
 * the previous update.
 */
#include "app/views/game/GameBoardModel.h"

#include <QVariantMap>

#include "base/SetIfChanged.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// The culture's plain integer form: digits, a leading '-' when negative, no grouping.
QString plain(qint32 value)
{
    return QString::number(value);
}

// Keeps an unreported number apart from a reported zero: no value stays none, 0 becomes "0".
std::optional<QString> plainOrNone(const std::optional<qint32>& value)
{
    if (!value)
        return std::nullopt;
    return plain(*value);
}

} // namespace

TennisPlayerModel::TennisPlayerModel(QObject* parent) : QObject(parent) {}

TennisPlayerModel::~TennisPlayerModel() = default;

void TennisPlayerModel::apply(const StockGameSide& side, std::optional<qint32> currentSet)
{
    if (setIfChanged(m_name, std::optional<QString>(side.name)))
        Q_EMIT nameChanged();
    if (setIfChanged(m_isServing, side.isServing))
        Q_EMIT isServingChanged();
    // Unlike the aces, faults and breaks below, a missing set count is shown as "0".
    if (setIfChanged(m_sets, std::optional<QString>(plain(side.sets.value_or(0)))))
        Q_EMIT setsChanged();

    QList<std::optional<QString>> entries;
    entries.reserve(side.gameSequence.size() + 1);
    for (qint32 games : side.gameSequence)
        entries.append(plain(games));
    // Adds the running set behind the completed ones, padding unreported sets with none. With
    // current set 3, one reported set of 6 and 2 games now, the entries become 6, none, 2. If the
    // sequence already has three entries, it is taken to include the running set and nothing is
    // added.
    if (currentSet && *currentSet > 0) {
        const qsizetype completed = *currentSet - 1;
        while (entries.size() < completed)
            entries.append(std::nullopt);
        if (entries.size() == completed)
            entries.append(plain(side.games.value_or(0)));
    }
    // All five slots are written, so texts left from an earlier, longer sequence are cleared;
    // entries past the fifth are not shown.
    for (int i = 0; i < 5; ++i) {
        std::optional<QString> text = i < entries.size() ? entries[i] : std::nullopt;
        if (setIfChanged(m_setTexts[i], std::move(text)))
            emitSetChanged(i);
    }

    if (setIfChanged(m_points, side.score))
        Q_EMIT pointsChanged();
    if (setIfChanged(m_aces, plainOrNone(side.aces)))
        Q_EMIT acesChanged();
    if (setIfChanged(m_doubleFaults, plainOrNone(side.doubleFaults)))
        Q_EMIT doubleFaultsChanged();
    if (setIfChanged(m_breaks, plainOrNone(side.serviceBreaks)))
        Q_EMIT breaksChanged();
}

void TennisPlayerModel::emitSetChanged(int index)
{
    // Every set has its own signal, so a change redraws one cell. The caller passes 0 to 4, which
    // makes the default case index 4.
    switch (index) {
    case 0:
        Q_EMIT set1Changed();
        break;
    case 1:
        Q_EMIT set2Changed();
        break;
    case 2:
        Q_EMIT set3Changed();
        break;
    case 3:
        Q_EMIT set4Changed();
        break;
    default:
        Q_EMIT set5Changed();
        break;
    }
}

GameBoardModel::GameBoardModel(QObject* parent)
    : QObject(parent), m_home(new TennisPlayerModel(this)), m_away(new TennisPlayerModel(this))
{
}

GameBoardModel::~GameBoardModel() = default;

std::optional<QString> GameBoardModel::cards(const StockGameSide& side)
{
    // Yellow comes first, then red: 2 yellow and no red count reported gives "2/0". Only when both
    // are missing is there no text.
    if (!side.numberOfYellowCards && !side.numberOfRedCards)
        return std::nullopt;
    return plain(side.numberOfYellowCards.value_or(0)) + u'/' +
           plain(side.numberOfRedCards.value_or(0));
}

QVariantList GameBoardModel::eventList() const
{
    QVariantList out;
    out.reserve(m_events.size());
    for (const StockGameEvent& event : m_events) {
        // The enums travel as plain integers, so their numeric values are part of what the view
        // relies on.
        out.append(QVariantMap{{u"minute"_s, event.minute},
                               {u"kind"_s, static_cast<int>(event.kind)},
                               {u"team"_s, static_cast<int>(event.team)}});
    }
    return out;
}

void GameBoardModel::apply(const StockGameUpdate& update)
{
    // An update without a board leaves the last shown state untouched, including the summary
    // score.
    if (!update.board)
        return;
    const StockGameBoard& board = *update.board;
    const StockGameSide& home = board.home;
    const StockGameSide& away = board.away;

    if (setIfChanged(m_isFootball, board.kind == StockGameKind::Football))
        Q_EMIT isFootballChanged();
    if (setIfChanged(m_isTennis, board.kind == StockGameKind::Tennis))
        Q_EMIT isTennisChanged();
    if (setIfChanged(m_homeName,
                     std::optional<QString>(home.name.isEmpty() ? update.homeName : home.name)))
        Q_EMIT homeNameChanged();
    if (setIfChanged(m_awayName,
                     std::optional<QString>(away.name.isEmpty() ? update.awayName : away.name)))
        Q_EMIT awayNameChanged();

    // The summary is the fallback; goals win only when both sides report them, so 2 and 1 give "2
    // – 1".
    std::optional<QString> score = update.summary;
    if (home.goals && away.goals)
        score = plain(*home.goals) + u" \u2013 "_s + plain(*away.goals);
    if (setIfChanged(m_score, std::move(score)))
        Q_EMIT scoreChanged();

    if (setIfChanged(m_minute, board.minute))
        Q_EMIT minuteChanged();
    if (setIfChanged(m_phase, board.phase))
        Q_EMIT phaseChanged();
    if (setIfChanged(m_firstHalfMinutes, board.firstHalfMinutes))
        Q_EMIT firstHalfMinutesChanged();
    // Compares the lists' shared storage, not their contents, which is cheap. Reapplying the same
    // board is silent, while an equal list with its own storage is announced as changed.
    if (!m_events.isSharedWith(board.events)) {
        m_events = board.events;
        Q_EMIT eventsChanged();
    }

    // Penalties do not count as stopped, although the clock text then shows "PEN" instead of a
    // minute.
    const bool stopped =
        board.phase == StockGamePhase::HalfTime || board.phase == StockGamePhase::Finished;
    if (setIfChanged(m_clockStopped, stopped))
        Q_EMIT clockStoppedChanged();

    std::optional<QString> clock;
    switch (board.phase) {
    case StockGamePhase::HalfTime:
        clock = u"HT"_s;
        break;
    case StockGamePhase::Penalties:
        clock = u"PEN"_s;
        break;
    case StockGamePhase::Finished:
        clock = u"FIN"_s;
        break;
    default:
        // In the other phases minute 67 reads 67', and without a minute there is no clock text.
        if (board.minute)
            clock = plain(*board.minute) + u'\'';
        break;
    }
    if (setIfChanged(m_clock, std::move(clock)))
        Q_EMIT clockChanged();

    if (setIfChanged(m_homeCards, cards(home)))
        Q_EMIT homeCardsChanged();
    if (setIfChanged(m_awayCards, cards(away)))
        Q_EMIT awayCardsChanged();
    if (setIfChanged(m_homeCorners, plainOrNone(home.numberOfCorners)))
        Q_EMIT homeCornersChanged();
    if (setIfChanged(m_awayCorners, plainOrNone(away.numberOfCorners)))
        Q_EMIT awayCornersChanged();
    if (setIfChanged(m_currentSet, board.currentSet.value_or(0)))
        Q_EMIT currentSetChanged();

    // The optional is passed on as it is; a missing set and set 0 both add no running set to the
    // players.
    m_home->apply(home, board.currentSet);
    m_away->apply(away, board.currentSet);
}

} // namespace vexlane
