/*
 * Holds the values of one row of the orders history, a group or a single trade, and turns them
 * into display text. Setters store raw values and the text getters format them at each call, so
 * signals only tell the view which texts to read again. Texts that depend on the base row's title
 * or subtitle are announced again from connections made in the constructor.
 */
#include "app/views/orders/HistoryNodeViewModel.h"

#include "app/format/DisplayText.h"
#include "base/SetIfChanged.h"
#include "base/format/Format.h"

namespace vexlane {

using namespace Qt::StringLiterals;

HistoryNodeViewModel::HistoryNodeViewModel(bool isGroup, QString marketId, QTimeZone zone,
                                           QObject* parent)
    : HistoryNodeViewModel(isGroup ? OrdersRowKind::HistoryGroup : OrdersRowKind::HistoryTrade,
                           isGroup, std::move(marketId), std::move(zone), parent)
{
}

// Lets the caller choose the row kind apart from the group flag; the other constructor derives the
// kind from the flag and delegates here.
HistoryNodeViewModel::HistoryNodeViewModel(OrdersRowKind kind, bool isGroup, QString marketId,
                                           QTimeZone zone, QObject* parent)
    : OrdersRow(kind, std::move(marketId), std::move(zone), parent), m_isGroup(isGroup)
{
    // The event and market lines fall back on the title, so they follow it.
    connect(this, &OrdersRow::titleChanged, this, [this]() {
        Q_EMIT eventTextChanged();
        Q_EMIT marketTextChanged();
        Q_EMIT showMarketChanged();
    });
    connect(this, &OrdersRow::subtitleChanged, this, [this]() {
        Q_EMIT eventTextChanged();
        Q_EMIT showMarketChanged();
    });
}

HistoryNodeViewModel::~HistoryNodeViewModel() = default;

void HistoryNodeViewModel::setMarket(const QString& market)
{
    if (!setIfChanged(m_market, market))
        return;
    Q_EMIT marketChanged();
    Q_EMIT marketTextChanged();
    Q_EMIT showMarketChanged();
}

QString HistoryNodeViewModel::sideText() const
{
    return isBuy() ? u"BUY"_s : u"SELL"_s;
}

QString HistoryNodeViewModel::stakeText() const
{
    return u"$"_s + formatDecimal(m_stake, u"0.##");
}

QString HistoryNodeViewModel::avgPriceText() const
{
    // A price of zero or less counts as absent and shows a dash.
    return m_price.sign() > 0 ? formatDecimal(m_price, u"0.##") : u"\u2014"_s;
}

void HistoryNodeViewModel::setFill(const StockTrade& trade)
{
    // Emits nothing, so the fill has to be set before a view reads these texts.
    m_side = trade.side;
    m_outcomeTitle = trade.runnerTitle;
    m_stake = trade.size;
    m_price = trade.price;
}

void HistoryNodeViewModel::setSettlement(const Decimal& worst, const Decimal& best)
{
    // Both values are stored before the first signal, so a slot sees the new pair. The worst case
    // is the one valueText() shows.
    m_best = best;
    m_value = worst;
    Q_EMIT valueTextChanged();
    Q_EMIT isUpChanged();
}

QString HistoryNodeViewModel::valueText() const
{
    return signedMoney(m_value);
}

} // namespace vexlane
