/*
 * Turns one open order into a list row: construction takes over the order's fields, and the side,
 * price and value texts are worked out from them on each read. The outcome title is set separately
 * and signals its changes.
 */
#include "app/views/orders/OpenOrderRowViewModel.h"

#include "base/SetIfChanged.h"
#include "base/format/Format.h"
#include "stock/StockOrderRecords.h"

namespace vexlane {

using namespace Qt::StringLiterals;

OpenOrderRowViewModel::OpenOrderRowViewModel(const StockOrder& order, QTimeZone zone,
                                             QObject* parent)
    : OpenOrderRowViewModel(OrdersRowKind::OpenOrder, order, std::move(zone), parent)
{
}

// The public constructor delegates here with the plain open-order kind. The value shown is the
// order's size, not size times price.
OpenOrderRowViewModel::OpenOrderRowViewModel(OrdersRowKind kind, const StockOrder& order,
                                             QTimeZone zone, QObject* parent)
    : OrdersRow(kind, order.marketId, std::move(zone), parent), m_orderId(order.id),
      m_side(order.side), m_price(order.price), m_value(order.size)
{
    setAt(order.placedAt);
}

OpenOrderRowViewModel::~OpenOrderRowViewModel() = default;

void OpenOrderRowViewModel::setOutcomeTitle(const QString& outcomeTitle)
{
    if (setIfChanged(m_outcomeTitle, outcomeTitle))
        Q_EMIT outcomeTitleChanged();
}

QString OpenOrderRowViewModel::sideText() const
{
    return m_side == StockSide::Lay ? u"LAY"_s : u"BACK"_s;
}

QString OpenOrderRowViewModel::priceText() const
{
    // Zero or less gives a dash instead of a number; 2.50 gives "2.5".
    return m_price.sign() <= 0 ? u"\u2014"_s : formatDecimal(m_price, u"0.##");
}

QString OpenOrderRowViewModel::valueText() const
{
    return u"$"_s + formatDecimal(m_value, u"0.##");
}

} // namespace vexlane
