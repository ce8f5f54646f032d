#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "stock/StockEnums.h"
#include "stock/StockGameRecords.h"

namespace vexlane {

/// The match timeline of the football score board: both halves on a minute scale with the
/// time played, the added time, minute ticks, and goal and card marks above (home) or below
/// (away) the track. It has no input and keeps nothing between drawings; any change of a
/// property draws it again. Colours come from the view (`Theme.brush`): an unset colour
/// falls back (track and ticks grey, goals white, yellow cards gold, red cards red), and
/// the played and added bars are left out without theirs.
class GameTimeline : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    /// The match minute; negative: none.
    Q_PROPERTY(int minute READ minute WRITE setMinute NOTIFY minuteChanged)
    /// StockGamePhase by number.
    Q_PROPERTY(int phase READ phase WRITE setPhase NOTIFY phaseChanged)
    /// The minute the first half ended; negative: not known.
    Q_PROPERTY(int firstHalfMinutes READ firstHalfMinutes WRITE setFirstHalfMinutes NOTIFY
                   firstHalfMinutesChanged)
    /// Goals, cards and phase marks in feed order, each a map of minute, kind and team.
    Q_PROPERTY(QVariantList events READ events WRITE setEvents NOTIFY eventsChanged)
    Q_PROPERTY(QColor trackBrush READ trackBrush WRITE setTrackBrush NOTIFY trackBrushChanged)
    Q_PROPERTY(QColor playedBrush READ playedBrush WRITE setPlayedBrush NOTIFY playedBrushChanged)
    Q_PROPERTY(QColor addedBrush READ addedBrush WRITE setAddedBrush NOTIFY addedBrushChanged)
    Q_PROPERTY(QColor tickBrush READ tickBrush WRITE setTickBrush NOTIFY tickBrushChanged)
    Q_PROPERTY(QColor goalBrush READ goalBrush WRITE setGoalBrush NOTIFY goalBrushChanged)
    Q_PROPERTY(QColor yellowBrush READ yellowBrush WRITE setYellowBrush NOTIFY yellowBrushChanged)
    Q_PROPERTY(QColor redBrush READ redBrush WRITE setRedBrush NOTIFY redBrushChanged)

public:
    explicit GameTimeline(QQuickItem* parent = nullptr);
    ~GameTimeline() override;

    int minute() const { return m_minute.value_or(-1); }
    void setMinute(int minute);
    int phase() const { return static_cast<int>(m_phase); }
    void setPhase(int phase);
    int firstHalfMinutes() const { return m_firstHalfMinutes.value_or(-1); }
    void setFirstHalfMinutes(int minutes);
    QVariantList events() const { return m_eventList; }
    void setEvents(const QVariantList& events);

    QColor trackBrush() const { return m_track; }
    void setTrackBrush(const QColor& colour);
    QColor playedBrush() const { return m_played; }
    void setPlayedBrush(const QColor& colour);
    QColor addedBrush() const { return m_added; }
    void setAddedBrush(const QColor& colour);
    QColor tickBrush() const { return m_tick; }
    void setTickBrush(const QColor& colour);
    QColor goalBrush() const { return m_goal; }
    void setGoalBrush(const QColor& colour);
    QColor yellowBrush() const { return m_yellow; }
    void setYellowBrush(const QColor& colour);
    QColor redBrush() const { return m_red; }
    void setRedBrush(const QColor& colour);

    /// Draws the timeline for the item's current size.
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void minuteChanged();
    void phaseChanged();
    void firstHalfMinutesChanged();
    void eventsChanged();
    void trackBrushChanged();
    void playedBrushChanged();
    void addedBrushChanged();
    void tickBrushChanged();
    void goalBrushChanged();
    void yellowBrushChanged();
    void redBrushChanged();

private:
    bool setColour(QColor& stored, const QColor& colour);

    std::optional<qint32> m_minute;
    StockGamePhase m_phase = StockGamePhase::Unknown;
    std::optional<qint32> m_firstHalfMinutes;
    QVariantList m_eventList;
    QList<StockGameEvent> m_events; // m_eventList read once, for drawing
    QColor m_track;
    QColor m_played;
    QColor m_added;
    QColor m_tick;
    QColor m_goal;
    QColor m_yellow;
    QColor m_red;
};

} // namespace vexlane
