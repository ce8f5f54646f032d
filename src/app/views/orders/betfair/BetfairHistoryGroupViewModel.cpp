/*
 * Adds sport art and a settled flag to the shared history node. The sport is resolved to its art
 * and handed to m_sport, while the flag drives showsValue(), so the row's value stays hidden until
 * it is set.
 */
#include "app/views/orders/betfair/BetfairHistoryGroupViewModel.h"

#include "app/views/markets/BetfairSportIcon.h"
#include "base/SetIfChanged.h"

namespace vexlane {

BetfairHistoryGroupViewModel::BetfairHistoryGroupViewModel(QString marketId, QTimeZone zone,
                                                           QObject* parent)
    : HistoryNodeViewModel(OrdersRowKind::BetfairHistoryGroup, true, std::move(marketId),
                           std::move(zone), parent)
{
}

BetfairHistoryGroupViewModel::~BetfairHistoryGroupViewModel() = default;

void BetfairHistoryGroupViewModel::setSport(const std::optional<QString>& id,
                                            const std::optional<QString>& name)
{
    m_sport.show(*this, BetfairSportIcon::resolve(id, name));
}

void BetfairHistoryGroupViewModel::setIsSettled(bool isSettled)
{
    // Filling the group again with the same state raises no signal.
    if (setIfChanged(m_isSettled, isSettled))
        Q_EMIT isSettledChanged();
}

} // namespace vexlane
