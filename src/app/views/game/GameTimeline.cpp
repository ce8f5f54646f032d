/*
 * Draws a football match as two half-time tracks with bars, ticks, goals and cards. Property
 * setters store a value and, when it differs from the old one, ask for a repaint and raise the
 * property's signal. The paint step passes the stored values to TimelineGeometry::layout and turns
 * the result into shapes, so positions are decided there and colours here. Events are held twice,
 * as the list the view gave and as parsed records for drawing, and setEvents keeps the two in
 * step.
 */
#include "app/views/game/GameTimeline.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantMap>

#include "app/views/game/TimelineGeometry.h"
#include "base/SetIfChanged.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// The colours of a part whose brush the view leaves unset.
constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGold = 0xFFFFD700;
constexpr QRgb kRed = 0xFFFF0000;

// A default-constructed QColor is invalid, which is how an unset brush is recognised. A fully
// transparent colour is valid and is therefore kept.
QColor orFallback(const QColor& colour, QRgb fallback)
{
    return colour.isValid() ? colour : QColor::fromRgba(fallback);
}

// Zero stays a real minute; negative numbers all become "none", so going from -1 to -7 counts as
// no change and the getter still reads -1.
std::optional<qint32> presentIfNotNegative(int value)
{
    if (value < 0)
        return std::nullopt;
    return value;
}

// Leaves the painter without a pen and with this brush, so code that strokes lines or text
// afterwards has to set its pen again.
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
}

} // namespace

GameTimeline::GameTimeline(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

GameTimeline::~GameTimeline() = default;

void GameTimeline::setMinute(int minute)
{
    const std::optional<qint32> value = presentIfNotNegative(minute);
    if (!setIfChanged(m_minute, value))
        return;
    update();
    Q_EMIT minuteChanged();
}

void GameTimeline::setPhase(int phase)
{
    // A number that TimelineGeometry::minutes has no case for yields no played or added time;
    // tracks and ticks are still drawn.
    const auto value = static_cast<StockGamePhase>(phase);
    if (!setIfChanged(m_phase, value))
        return;
    update();
    Q_EMIT phaseChanged();
}

void GameTimeline::setFirstHalfMinutes(int minutes)
{
    const std::optional<qint32> value = presentIfNotNegative(minutes);
    if (!setIfChanged(m_firstHalfMinutes, value))
        return;
    update();
    Q_EMIT firstHalfMinutesChanged();
}

void GameTimeline::setEvents(const QVariantList& events)
{
    // The comparison uses the list as given, so an equal list skips both the parsing and the
    // repaint.
    if (!setIfChanged(m_eventList, events))
        return;
    m_events.clear();
    m_events.reserve(events.size());
    for (const QVariant& item : events) {
        // Anything that is no event map reads as an event of kind Other, which draws nothing.
        const QVariantMap event = item.toMap();
        m_events.append({event.value(u"minute"_s).toInt(),
                         static_cast<StockGameEventKind>(event.value(u"kind"_s).toInt()),
                         static_cast<StockGameTeam>(event.value(u"team"_s).toInt())});
    }
    update();
    Q_EMIT eventsChanged();
}

// Tells the caller whether the colour changed, because each brush has its own signal to raise.
// Storing an invalid colour brings back the fallback, or removes the bar for the played and added
// brushes.
bool GameTimeline::setColour(QColor& stored, const QColor& colour)
{
    if (colour == stored)
        return false;
    stored = colour;
    update();
    return true;
}

void GameTimeline::setTrackBrush(const QColor& colour)
{
    if (setColour(m_track, colour))
        Q_EMIT trackBrushChanged();
}

void GameTimeline::setPlayedBrush(const QColor& colour)
{
    if (setColour(m_played, colour))
        Q_EMIT playedBrushChanged();
}

void GameTimeline::setAddedBrush(const QColor& colour)
{
    if (setColour(m_added, colour))
        Q_EMIT addedBrushChanged();
}

void GameTimeline::setTickBrush(const QColor& colour)
{
    if (setColour(m_tick, colour))
        Q_EMIT tickBrushChanged();
}

void GameTimeline::setGoalBrush(const QColor& colour)
{
    if (setColour(m_goal, colour))
        Q_EMIT goalBrushChanged();
}

void GameTimeline::setYellowBrush(const QColor& colour)
{
    if (setColour(m_yellow, colour))
        Q_EMIT yellowBrushChanged();
}

void GameTimeline::setRedBrush(const QColor& colour)
{
    if (setColour(m_red, colour))
        Q_EMIT redBrushChanged();
}

void GameTimeline::paint(QPainter* painter)
{
    const TimelineLayout layout =
        TimelineGeometry::layout(size(), m_minute, m_phase, m_firstHalfMinutes, m_events);
    if (!layout.drawable)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);

    const QColor track = orFallback(m_track, kGrey);
    const QColor tick = orFallback(m_tick, kGrey);
    // The family comes from the painter, while the size is fixed in pixels so labels do not grow
    // with the item.
    QFont labelFont = painter->font();
    labelFont.setPixelSize(8);
    labelFont.setWeight(QFont::Normal);
    labelFont.setStyle(QFont::StyleNormal);
    // Measured from the same font the painter gets; otherwise the labels would sit off centre.
    const QFontMetricsF metrics(labelFont);
    painter->setFont(labelFont);
    const QPen tickPen(tick, 1);

    for (const TimelineHalf& half : layout.halves) {
        fillRounded(*painter, half.track, TimelineGeometry::kTrackRadius, track);
        // Needs both some minutes and a set colour, as this bar has no fallback. It is painted
        // after the track to lie on top of it.
        if (half.played && m_played.isValid())
            fillRounded(*painter, *half.played, TimelineGeometry::kTrackRadius, m_played);
        if (half.added && m_added.isValid())
            fillRounded(*painter, *half.added, TimelineGeometry::kTrackRadius, m_added);
        // fillRounded has just removed the pen, and without this one neither tick lines nor labels
        // would show.
        painter->setPen(tickPen);
        painter->setBrush(Qt::NoBrush);
        for (const TimelineTick& t : half.ticks) {
            painter->drawLine(QPointF(t.x, t.top), QPointF(t.x, t.top + t.length));
            const QString label = QString::number(t.label);
            const double left = t.x - metrics.horizontalAdvance(label) / 2;
            // drawText takes the baseline, so the ascent is added to bring the top of the text to
            // labelTop.
            painter->drawText(QPointF(left, t.labelTop + metrics.ascent()), label);
        }
    }

    const QColor goal = orFallback(m_goal, kWhite);
    const QColor yellow = orFallback(m_yellow, kGold);
    const QColor red = orFallback(m_red, kRed);
    // Marks come after both halves and in feed order, so where two overlap the later event is on
    // top.
    for (const TimelineMark& mark : layout.marks) {
        switch (mark.kind) {
        case TimelineMarkKind::Goal:
            // A card drawn before this goal leaves no pen; setting it here gives each goal the
            // same thin outline.
            painter->setPen(tickPen);
            painter->setBrush(goal);
            painter->drawEllipse(mark.rect);
            break;
        case TimelineMarkKind::YellowCard:
            fillRounded(*painter, mark.rect, TimelineGeometry::kCardRadius, yellow);
            break;
        case TimelineMarkKind::RedCard:
            fillRounded(*painter, mark.rect, TimelineGeometry::kCardRadius, red);
            break;
        }
    }
}

} // namespace vexlane
