/*
 * Adds sport art to the plain open order row; the base class takes in the order itself.
 */
#include "app/views/orders/betdex/BetDexOpenOrderRowViewModel.h"

#include "app/views/markets/BetDexSportIcon.h"

namespace vexlane {

BetDexOpenOrderRowViewModel::BetDexOpenOrderRowViewModel(const StockOrder& order, QTimeZone zone,
                                                         QObject* parent)
    : OpenOrderRowViewModel(OrdersRowKind::BetDexOpenOrder, order, std::move(zone), parent)
{
}

BetDexOpenOrderRowViewModel::~BetDexOpenOrderRowViewModel() = default;

void BetDexOpenOrderRowViewModel::setSport(const std::optional<QString>& id,
                                           const std::optional<QString>& name)
{
    // A missing id is resolved as an empty one, and signals go out for the changed halves alone.
    m_sport.show(*this, BetDexSportIcon::resolve(id.value_or(QString()), name));
}

} // namespace vexlane
