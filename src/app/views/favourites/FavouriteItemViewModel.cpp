/*
 * Holds what one favourites row displays and signals a change just when a setter received a
 * different value. Date and time texts are not stored but computed from the start and the row's
 * zone on each read.
 */
#include "app/views/favourites/FavouriteItemViewModel.h"

#include "base/SetIfChanged.h"
#include "base/format/DateTimeFormat.h"

namespace vexlane {

using namespace Qt::StringLiterals;

// The title copies m_marketId, not the moved-from parameter, which relies on m_marketId being
// declared before m_title.
FavouriteItemViewModel::FavouriteItemViewModel(QString marketId, QTimeZone zone, QObject* parent)
    : QObject(parent), m_marketId(std::move(marketId)), m_zone(std::move(zone)), m_title(m_marketId)
{
}

FavouriteItemViewModel::~FavouriteItemViewModel() = default;

void FavouriteItemViewModel::setTitle(const QString& title)
{
    if (!setIfChanged(m_title, title))
        return;
    // showMarket is derived from title and market name together, so both setters announce it, even
    // when its result stays the same.
    Q_EMIT showMarketChanged();
    Q_EMIT titleChanged();
}

void FavouriteItemViewModel::setMarketName(const QString& marketName)
{
    if (!setIfChanged(m_marketName, marketName))
        return;
    Q_EMIT showMarketChanged();
    Q_EMIT marketNameChanged();
}

bool FavouriteItemViewModel::showMarket() const
{
    return !m_marketName.isEmpty() && m_marketName != m_title;
}

void FavouriteItemViewModel::setAt(const std::optional<QDateTime>& at)
{
    if (!setIfChanged(m_at, at))
        return;
    Q_EMIT atChanged();
}

QString FavouriteItemViewModel::dateText() const
{
    return m_at ? formatDateTime(m_at->toTimeZone(m_zone), u"d MMM") : QString();
}

QString FavouriteItemViewModel::timeText() const
{
    return m_at ? formatDateTime(m_at->toTimeZone(m_zone), u"HH:mm") : QString();
}

bool FavouriteItemViewModel::hasTime() const
{
    // Midnight is judged after conversion: 22:00 UTC is 00:00 in a UTC+2 zone and counts as no
    // time.
    return m_at && m_at->toTimeZone(m_zone).time() != QTime(0, 0);
}

void FavouriteItemViewModel::setState(std::optional<StockMarketState> state)
{
    if (!setIfChanged(m_state, state))
        return;
    Q_EMIT stateChanged();
}

void FavouriteItemViewModel::setIcon(const QImage& icon)
{
    // Cache keys are compared instead of pixels, so an equal picture with its own data still
    // counts as a change.
    if (icon.cacheKey() == m_icon.cacheKey() && icon.isNull() == m_icon.isNull())
        return;
    m_icon = icon;
    Q_EMIT iconChanged();
}

} // namespace vexlane
