/*
 * Holds the sport art, outcome lines and settled flag of a history group and signals their
 * changes. The line list is created with the group and stays the same object, so new lines go in
 * by a reset.
 */
#include "app/views/orders/betdex/BetDexHistoryGroupViewModel.h"

#include "app/views/markets/BetDexSportIcon.h"
#include "base/SetIfChanged.h"

namespace vexlane {

BetDexHistoryGroupViewModel::BetDexHistoryGroupViewModel(QString marketId, QTimeZone zone,
                                                         QObject* parent)
    : HistoryNodeViewModel(OrdersRowKind::BetDexHistoryGroup, true, std::move(marketId),
                           std::move(zone), parent),
      m_exposures(new BetDexExposureList(this))
{
}

BetDexHistoryGroupViewModel::~BetDexHistoryGroupViewModel() = default;

void BetDexHistoryGroupViewModel::setSport(const std::optional<QString>& id,
                                           const std::optional<QString>& name)
{
    m_sport.show(*this, BetDexSportIcon::resolve(id.value_or(QString()), name));
}

void BetDexHistoryGroupViewModel::setExposures(QList<BetDexExposureRow> lines)
{
    m_exposures->reset(std::move(lines));
}

void BetDexHistoryGroupViewModel::setIsSettled(bool isSettled)
{
    // One signal serves both isSettled and isOpen, since the second is the first negated; an equal
    // value emits nothing.
    if (setIfChanged(m_isSettled, isSettled))
        Q_EMIT isSettledChanged();
}

} // namespace vexlane
