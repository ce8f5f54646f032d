#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "stock/StockGameRecords.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// One tennis player's row of the score board: sets won, games per set (five at most),
/// the points of the game in play and the serve counts. Every value is replaced by each
/// board. UI thread only.
class TennisPlayerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the score board")
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(bool isServing READ isServing NOTIFY isServingChanged)
    /// Sets won.
    Q_PROPERTY(QString sets READ sets NOTIFY setsChanged)
    /// Games won in each set; empty for a set not yet played.
    Q_PROPERTY(QString set1 READ set1 NOTIFY set1Changed)
    Q_PROPERTY(QString set2 READ set2 NOTIFY set2Changed)
    Q_PROPERTY(QString set3 READ set3 NOTIFY set3Changed)
    Q_PROPERTY(QString set4 READ set4 NOTIFY set4Changed)
    Q_PROPERTY(QString set5 READ set5 NOTIFY set5Changed)
    /// Points of the game in play as the feed writes them.
    Q_PROPERTY(QString points READ points NOTIFY pointsChanged)
    Q_PROPERTY(QString aces READ aces NOTIFY acesChanged)
    Q_PROPERTY(QString doubleFaults READ doubleFaults NOTIFY doubleFaultsChanged)
    Q_PROPERTY(QString breaks READ breaks NOTIFY breaksChanged)

public:
    explicit TennisPlayerModel(QObject* parent = nullptr);
    ~TennisPlayerModel() override;

    /// Takes the side's values; `currentSet` (when above 0) adds the games of the set in
    /// play after the completed sets.
    void apply(const StockGameSide& side, std::optional<qint32> currentSet);

    QString name() const { return m_name.value_or(QString()); }
    bool isServing() const { return m_isServing; }
    QString sets() const { return m_sets.value_or(QString()); }
    QString set1() const { return m_setTexts[0].value_or(QString()); }
    QString set2() const { return m_setTexts[1].value_or(QString()); }
    QString set3() const { return m_setTexts[2].value_or(QString()); }
    QString set4() const { return m_setTexts[3].value_or(QString()); }
    QString set5() const { return m_setTexts[4].value_or(QString()); }
    QString points() const { return m_points.value_or(QString()); }
    QString aces() const { return m_aces.value_or(QString()); }
    QString doubleFaults() const { return m_doubleFaults.value_or(QString()); }
    QString breaks() const { return m_breaks.value_or(QString()); }
    /// The games of set `index` (0 to 4); none for a set not played.
    const std::optional<QString>& setText(int index) const { return m_setTexts[index]; }

Q_SIGNALS:
    void nameChanged();
    void isServingChanged();
    void setsChanged();
    void set1Changed();
    void set2Changed();
    void set3Changed();
    void set4Changed();
    void set5Changed();
    void pointsChanged();
    void acesChanged();
    void doubleFaultsChanged();
    void breaksChanged();

private:
    void emitSetChanged(int index);

    std::optional<QString> m_name;
    bool m_isServing = false;
    std::optional<QString> m_sets;
    std::optional<QString> m_setTexts[5];
    std::optional<QString> m_points;
    std::optional<QString> m_aces;
    std::optional<QString> m_doubleFaults;
    std::optional<QString> m_breaks;
};

/// The live score board of a market window's game: team names, score, clock, cards and
/// corners of a football match, or one row per tennis player. Each board the window hands
/// over replaces every value; nothing is kept between boards. UI thread only.
class GameBoardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the market window")
    Q_PROPERTY(bool isFootball READ isFootball NOTIFY isFootballChanged)
    Q_PROPERTY(bool isTennis READ isTennis NOTIFY isTennisChanged)
    Q_PROPERTY(QString homeName READ homeName NOTIFY homeNameChanged)
    Q_PROPERTY(QString awayName READ awayName NOTIFY awayNameChanged)
    /// "2 – 1", or the feed's own score text.
    Q_PROPERTY(QString score READ score NOTIFY scoreChanged)
    /// "47'", "HT", "PEN", "FIN" or empty.
    Q_PROPERTY(QString clock READ clock NOTIFY clockChanged)
    Q_PROPERTY(bool clockStopped READ clockStopped NOTIFY clockStoppedChanged)
    /// The match minute; -1 when the feed gives none.
    Q_PROPERTY(int minute READ minuteNumber NOTIFY minuteChanged)
    /// StockGamePhase by number.
    Q_PROPERTY(int phase READ phaseNumber NOTIFY phaseChanged)
    /// The minute the first half ended; -1 when not known.
    Q_PROPERTY(int firstHalfMinutes READ firstHalfMinutesNumber NOTIFY firstHalfMinutesChanged)
    /// Goals, cards and phase marks in feed order, each a map of minute, kind and team.
    Q_PROPERTY(QVariantList events READ eventList NOTIFY eventsChanged)
    /// Yellow / red cards as "1/0"; empty when neither is given.
    Q_PROPERTY(QString homeCards READ homeCards NOTIFY homeCardsChanged)
    Q_PROPERTY(QString awayCards READ awayCards NOTIFY awayCardsChanged)
    Q_PROPERTY(QString homeCorners READ homeCorners NOTIFY homeCornersChanged)
    Q_PROPERTY(QString awayCorners READ awayCorners NOTIFY awayCornersChanged)
    Q_PROPERTY(int currentSet READ currentSet NOTIFY currentSetChanged)
    Q_PROPERTY(vexlane::TennisPlayerModel* home READ home CONSTANT)
    Q_PROPERTY(vexlane::TennisPlayerModel* away READ away CONSTANT)

public:
    explicit GameBoardModel(QObject* parent = nullptr);
    ~GameBoardModel() override;

    /// Takes the update's board; nothing when it carries none. The board's event list is
    /// kept as it is: the same (shared) list handed over again raises no change, another
    /// list does even when its events are equal.
    void apply(const StockGameUpdate& update);
    /// "yellow/red" of a side, absent counts written as 0; none when neither is given.
    static std::optional<QString> cards(const StockGameSide& side);

    bool isFootball() const { return m_isFootball; }
    bool isTennis() const { return m_isTennis; }
    QString homeName() const { return m_homeName.value_or(QString()); }
    QString awayName() const { return m_awayName.value_or(QString()); }
    const std::optional<QString>& scoreValue() const { return m_score; }
    QString score() const { return m_score.value_or(QString()); }
    const std::optional<QString>& clockValue() const { return m_clock; }
    QString clock() const { return m_clock.value_or(QString()); }
    bool clockStopped() const { return m_clockStopped; }
    std::optional<qint32> minute() const { return m_minute; }
    int minuteNumber() const { return m_minute.value_or(-1); }
    StockGamePhase phase() const { return m_phase; }
    int phaseNumber() const { return static_cast<int>(m_phase); }
    std::optional<qint32> firstHalfMinutes() const { return m_firstHalfMinutes; }
    int firstHalfMinutesNumber() const { return m_firstHalfMinutes.value_or(-1); }
    const QList<StockGameEvent>& events() const { return m_events; }
    QVariantList eventList() const;
    const std::optional<QString>& homeCardsValue() const { return m_homeCards; }
    QString homeCards() const { return m_homeCards.value_or(QString()); }
    QString awayCards() const { return m_awayCards.value_or(QString()); }
    const std::optional<QString>& homeCornersValue() const { return m_homeCorners; }
    QString homeCorners() const { return m_homeCorners.value_or(QString()); }
    const std::optional<QString>& awayCornersValue() const { return m_awayCorners; }
    QString awayCorners() const { return m_awayCorners.value_or(QString()); }
    int currentSet() const { return m_currentSet; }
    TennisPlayerModel* home() const { return m_home; }
    TennisPlayerModel* away() const { return m_away; }

Q_SIGNALS:
    void isFootballChanged();
    void isTennisChanged();
    void homeNameChanged();
    void awayNameChanged();
    void scoreChanged();
    void clockChanged();
    void clockStoppedChanged();
    void minuteChanged();
    void phaseChanged();
    void firstHalfMinutesChanged();
    void eventsChanged();
    void homeCardsChanged();
    void awayCardsChanged();
    void homeCornersChanged();
    void awayCornersChanged();
    void currentSetChanged();

private:
    bool m_isFootball = false;
    bool m_isTennis = false;
    std::optional<QString> m_homeName;
    std::optional<QString> m_awayName;
    std::optional<QString> m_score;
    std::optional<QString> m_clock;
    bool m_clockStopped = false;
    std::optional<qint32> m_minute;
    StockGamePhase m_phase = StockGamePhase::Unknown;
    std::optional<qint32> m_firstHalfMinutes;
    QList<StockGameEvent> m_events;
    std::optional<QString> m_homeCards;
    std::optional<QString> m_awayCards;
    std::optional<QString> m_homeCorners;
    std::optional<QString> m_awayCorners;
    qint32 m_currentSet = 0;
    TennisPlayerModel* m_home;
    TennisPlayerModel* m_away;
};

} // namespace vexlane
