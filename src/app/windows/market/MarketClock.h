#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include "base/async/Clock.h"
#include "stock/StockEnums.h"
#include "stock/StockMarket.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

class GameBoardModel;

/// Where a market stands in time and in its game: the clock line (the count-down to the
/// start, the count-up once in play, "closed", the start date), refreshed every second; the
/// score line and the game minute of the market's game, which counts on between the game's
/// updates; and the score board the updates feed. UI thread only.
class MarketClock : public QObject {
    Q_OBJECT

public:
    /// What the clock asks of its window.
    struct Hooks {
        /// The market's state and in-play flag as the window shows them.
        std::function<StockMarketState()> state;
        std::function<bool()> isInPlay;
        /// The game says the market is in play (or no longer is).
        std::function<void(bool inPlay)> setInPlay;
        /// The window's venue draws a score board.
        std::function<bool()> drawsBoard;
    };

    /// The clock of `market` on `clock`, its dates shown in `zone`. The board is a child of
    /// the clock.
    MarketClock(StockMarketPtr market, Clock& clock, QTimeZone zone, Hooks hooks,
                QObject* parent = nullptr);
    ~MarketClock() override;

    /// Refreshes the clock line now and then every second, until stop.
    void start();
    void stop();

    /// "1d 02:03:04", "00:59:05", "-00:05:00", "closed"; empty without a start time.
    QString countdown() const { return m_countdown.value_or(QString()); }
    bool isCountingUp() const { return m_isCountingUp; }
    /// The start date "dd.MM.yyyy" in the clock's zone; empty without a start time.
    QString eventTime() const { return eventTimeValue().value_or(QString()); }
    bool hasEventTime() const { return eventTimeValue().has_value(); }
    /// "2 – 1" or the game's own score text.
    QString scoreText() const { return m_scoreText.value_or(QString()); }
    bool hasScore() const { return m_scoreText.has_value(); }
    /// "45'", "HT", "FT" and the like.
    QString gameMinute() const { return m_gameMinute.value_or(QString()); }
    bool hasGameMinute() const { return m_gameMinute.has_value(); }
    /// A board has come; it stays shown.
    bool hasBoard() const { return m_hasBoard; }
    GameBoardModel* board() const { return m_board; }

    /// Refreshes the clock line (and the game minute).
    void tick();
    /// The market turned in play, or out of it: a count-up starts from now, or ends.
    void followInPlay(bool inPlay);
    /// Applies an update of the market's game to the score line, the minute and the board.
    void applyGame(const StockGameUpdate& update);

Q_SIGNALS:
    void countdownChanged();
    void isCountingUpChanged();
    void scoreTextChanged();
    void gameMinuteChanged();
    void hasBoardChanged();

private:
    /// "1d 02:03:04" from one day on, else "02:03:04" (hours at least two digits); 0 for
    /// a time below 0.
    static QString elapsed(qint64 milliseconds);
    /// The start date "dd.MM.yyyy" in the clock's zone; none without a start time.
    std::optional<QString> eventTimeValue() const;
    /// Sets the game minute from the last game update and the time passed since.
    void showMinute();
    void setCountdown(std::optional<QString> value);
    void setIsCountingUp(bool value);
    void setScoreText(std::optional<QString> value);
    void setGameMinute(std::optional<QString> value);

    StockMarketPtr m_market;
    Clock& m_clock;
    QTimeZone m_zone;
    Hooks m_hooks;
    ClockTimer m_timer;

    std::optional<QDateTime> m_inPlaySince;
    std::optional<QString> m_countdown;
    bool m_isCountingUp = false;
    std::optional<QString> m_scoreText;
    std::optional<QString> m_gameMinute;
    std::optional<QString> m_period;
    bool m_ended = false;
    std::optional<QString> m_elapsedText;
    bool m_clockRunning = false;
    qint32 m_baseMinute = 0;
    QDateTime m_baseTime;
    bool m_hasBoard = false;
    GameBoardModel* m_board;
};

} // namespace vexlane
