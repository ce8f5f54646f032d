/*
 * Works out the texts a market window shows for time and game. A repeating tick rebuilds the clock
 * line from the state and in-play hooks, the market's start time and the moment play began, and
 * refreshes the game minute along the way. applyGame() stores what the last game update said, and
 * showMinute() derives the minute from that stored state, so it moves on between updates. The
 * setters signal only when a value really changes.
 */
#include "app/windows/market/MarketClock.h"

#include <algorithm>
#include <utility>

#include "app/views/game/GameBoardModel.h"
#include "base/SetIfChanged.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr qint64 kClockTickMs = 1000;

QString twoDigitText(qint64 value)
{
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

MarketClock::MarketClock(StockMarketPtr market, Clock& clock, QTimeZone zone, Hooks hooks,
                         QObject* parent)
    : QObject(parent), m_market(std::move(market)), m_clock(clock), m_zone(std::move(zone)),
      m_hooks(std::move(hooks)), m_timer(clock), m_board(new GameBoardModel(this))
{
}

MarketClock::~MarketClock() = default;

void MarketClock::start()
{
    tick();
    // The callback is start() itself, so each tick arms the next one until stop() ends the chain.
    m_timer.start(kClockTickMs, [this] { start(); });
}

void MarketClock::stop()
{
    m_timer.stop();
}

std::optional<QString> MarketClock::eventTimeValue() const
{
    if (!m_market->startTime)
        return std::nullopt;
    return m_market->startTime->toTimeZone(m_zone).toString(u"dd.MM.yyyy"_s);
}

QString MarketClock::elapsed(qint64 milliseconds)
{
    // A count-up from a start still ahead (a market turned in play early) reads 0.
    const qint64 totalSeconds = std::max<qint64>(milliseconds, 0) / 1000;
    // For example, 93,784,000 ms is 93,784 s: 1 day, then 26 % 24 = 2 hours, 1563 % 60 = 3 minutes
    // and 4 seconds, giving "1d 02:03:04".
    const qint64 days = totalSeconds / 86'400;
    const qint64 hours = totalSeconds / 3600 % 24;
    const qint64 minutes = totalSeconds / 60 % 60;
    const qint64 seconds = totalSeconds % 60;
    const QString clock =
        twoDigitText(hours) + u':' + twoDigitText(minutes) + u':' + twoDigitText(seconds);
    if (days >= 1)
        return QString::number(days) + u"d "_s + clock;
    return clock;
}

void MarketClock::followInPlay(bool inPlay)
{
    // Only the first call with true records the moment; repeated ones keep it, so the count-up
    // doesn't jump back to zero.
    if (!inPlay)
        m_inPlaySince.reset();
    else if (!m_inPlaySince)
        m_inPlaySince = m_clock.utcNow();
    tick();
}

void MarketClock::tick()
{
    // Comes before the early returns below, so the game minute is refreshed even for a closed
    // market or one without a start time.
    showMinute();
    if (m_hooks.state() == StockMarketState::Closed) {
        setCountdown(u"closed"_s);
        setIsCountingUp(false);
        return;
    }
    if (!m_market->startTime) {
        setCountdown(std::nullopt);
        setIsCountingUp(false);
        return;
    }
    const QDateTime now = m_clock.utcNow();
    const QDateTime& start = *m_market->startTime;
    if (m_hooks.isInPlay()) {
        setIsCountingUp(true);
        // Without a recorded turn in play, the count-up runs from the scheduled start.
        const QDateTime& since = m_inPlaySince ? *m_inPlaySince : start;
        setCountdown(elapsed(since.msecsTo(now)));
        return;
    }
    setIsCountingUp(false);
    const qint64 left = now.msecsTo(start);
    // At the very start nothing is left, so the line already reads "-00:00:00" and then grows as
    // the delay does.
    if (left > 0)
        setCountdown(elapsed(left));
    else
        setCountdown(u'-' + elapsed(start.msecsTo(now)));
}

void MarketClock::setCountdown(std::optional<QString> value)
{
    if (setIfChanged(m_countdown, std::move(value)))
        Q_EMIT countdownChanged();
}

void MarketClock::setIsCountingUp(bool value)
{
    if (setIfChanged(m_isCountingUp, value))
        Q_EMIT isCountingUpChanged();
}

void MarketClock::setScoreText(std::optional<QString> value)
{
    if (setIfChanged(m_scoreText, std::move(value)))
        Q_EMIT scoreTextChanged();
}

void MarketClock::setGameMinute(std::optional<QString> value)
{
    if (setIfChanged(m_gameMinute, std::move(value)))
        Q_EMIT gameMinuteChanged();
}

void MarketClock::applyGame(const StockGameUpdate& update)
{
    if (update.board && m_hooks.drawsBoard()) {
        m_board->apply(update);
        if (setIfChanged(m_hasBoard, true))
            Q_EMIT hasBoardChanged();
    }

    // Both scores are needed for the figures; otherwise the summary replaces the line, and an
    // absent summary clears it.
    if (update.homeScore && update.awayScore) {
        setScoreText(QString::number(*update.homeScore) + u" \u2013 "_s +
                     QString::number(*update.awayScore));
    } else {
        setScoreText(update.summary);
    }

    m_period = update.period;
    m_ended = update.isFinished;
    // A finished game wins over a live flag; an update with neither leaves the in-play flag as it
    // is.
    if (m_ended)
        m_hooks.setInPlay(false);
    else if (update.isLive)
        m_hooks.setInPlay(true);

    bool numeric = false;
    const QString elapsedText = update.elapsed.value_or(QString());
    // "45" parses and starts a running minute, while "HT" or "45+2" does not and is shown as it
    // came.
    const int minute = elapsedText.trimmed().toInt(&numeric);
    if (!elapsedText.isEmpty() && numeric) {
        m_clockRunning = true;
        m_baseMinute = minute;
        m_baseTime = m_clock.utcNow();
        m_elapsedText.reset();
    } else {
        m_clockRunning = false;
        m_baseMinute = 0;
        m_elapsedText = update.elapsed;
    }
    showMinute();
}

void MarketClock::showMinute()
{
    const bool hasPeriod = m_period && !m_period->isEmpty();
    // The first source that applies wins: the end of the game, the running minute, the game's own
    // text, then the period.
    if (m_ended) {
        setGameMinute(hasPeriod ? *m_period : u"FT"_s);
    } else if (m_clockRunning) {
        // Whole minutes only: a base of 45 with 150 seconds passed gives 45 + 2, shown as 47'.
        const qint64 passed = m_baseTime.msecsTo(m_clock.utcNow()) / 60'000;
        setGameMinute(QString::number(m_baseMinute + passed) + u'\'');
    } else if (m_elapsedText && !m_elapsedText->isEmpty()) {
        setGameMinute(*m_elapsedText);
    } else if (hasPeriod) {
        setGameMinute(*m_period);
    } else {
        setGameMinute(std::nullopt);
    }
}

} // namespace vexlane
