/*
 * Holds a row's market texts, icon and stamp, and signals only when a new value differs from the
 * one held. Date and time texts are worked out from the stamp on each call, so one signal covers
 * them all.
 */
#include "app/views/orders/OrdersRow.h"

#include "base/SetIfChanged.h"
#include "base/format/DateTimeFormat.h"

namespace vexlane {

OrdersRow::OrdersRow(OrdersRowKind kind, QString marketId, QTimeZone zone, QObject* parent)
    : TreeNode(parent), m_kind(kind), m_marketId(std::move(marketId)), m_zone(std::move(zone))
{
}

OrdersRow::~OrdersRow() = default;

void OrdersRow::setTitle(const QString& title)
{
    if (setIfChanged(m_title, title))
        Q_EMIT titleChanged();
}

void OrdersRow::setSubtitle(const QString& subtitle)
{
    if (setIfChanged(m_subtitle, subtitle))
        Q_EMIT subtitleChanged();
}

void OrdersRow::setIconUrl(const QString& iconUrl)
{
    if (setIfChanged(m_iconUrl, iconUrl))
        Q_EMIT iconUrlChanged();
}

void OrdersRow::setIcon(const QImage& icon)
{
    // Copies of one image share a cache key and are skipped; an image built separately counts as
    // new even with equal pixels.
    if (icon.cacheKey() == m_icon.cacheKey() && icon.isNull() == m_icon.isNull())
        return;
    m_icon = icon;
    Q_EMIT iconChanged();
}

void OrdersRow::setAt(const std::optional<QDateTime>& at)
{
    if (setIfChanged(m_at, at))
        Q_EMIT atChanged();
}

QString OrdersRow::dateText() const
{
    return m_at ? formatDateTime(m_at->toTimeZone(m_zone), u"d MMM") : QString();
}

QString OrdersRow::timeText() const
{
    return m_at ? formatDateTime(m_at->toTimeZone(m_zone), u"HH:mm") : QString();
}

bool OrdersRow::hasTime() const
{
    // A stamp of 23:00 UTC shown at UTC+1 is 00:00 local, so it counts as having no time.
    return m_at && m_at->toTimeZone(m_zone).time() != QTime(0, 0);
}

} // namespace vexlane
