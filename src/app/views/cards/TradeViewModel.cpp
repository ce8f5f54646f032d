/*
 * Turns one recorded fill into the texts and amounts of its card. Cash comes from stake and fee,
 * shares from stake, price and win rule, and the net price divides the second by the first. These
 * are computed on each call, yet their properties are constant and send no change signal, so the
 * win rule has to be in place before the card is bound. Just the open state and the detail flags
 * notify later.
 */
#include "app/views/cards/TradeViewModel.h"

#include <utility>

#include "app/format/DisplayText.h"
#include "base/SetIfChanged.h"
#include "base/format/Format.h"
#include "themes/trading/BrushKeys.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr QStringView kNone = u"\u2014"; // an em dash
constexpr QStringView kUnknown = u"?";

} // namespace

TradeViewModel::TradeViewModel(Fill fill, QTimeZone zone, QObject* parent)
    : QObject(parent), m_fill(std::move(fill)), m_zone(std::move(zone))
{
}

TradeViewModel::~TradeViewModel() = default;

QString TradeViewModel::roleKey() const
{
    return brushkeys::tradeRoleKey(m_fill.isMaker).toString();
}

Decimal TradeViewModel::cash() const
{
    // A stake of 10 with a fee of 0.2 gives 10.2 for a back and 9.8 for a lay.
    return isBack() ? m_fill.size + m_fill.fee : m_fill.size - m_fill.fee;
}

Decimal TradeViewModel::shares() const
{
    if (m_fill.price.sign() <= 0)
        return Decimal();
    // Without a rule, 10 at 2.5 gives 25. A rule that returns a win of 14.7 gives 24.7 instead; it
    // is not consulted at prices of 1 or below.
    const Decimal shares = m_winRule && m_fill.price > Decimal(1)
                               ? m_fill.size + m_winRule(m_fill.size, m_fill.price)
                               : m_fill.size * m_fill.price;
    return shares.round(2, MidpointRounding::ToEven);
}

bool TradeViewModel::hasFee() const
{
    // An unknown fee counts as one, so the fee rows can appear and show the question mark.
    return m_fill.fee.sign() > 0 || !m_fill.feeKnown;
}

QString TradeViewModel::plainPriceText() const
{
    return plainPrice(m_fill.price);
}

QString TradeViewModel::priceText() const
{
    return fixed2(m_fill.price);
}

QString TradeViewModel::sizeText() const
{
    // The qualifier is needed because the member of the same name hides the free function.
    return vexlane::sizeText(m_fill.size);
}

QString TradeViewModel::stakeText() const
{
    return money(m_fill.size);
}

QString TradeViewModel::plainSizeText() const
{
    return formatDecimal(m_fill.size, u"0.##");
}

QString TradeViewModel::feeText() const
{
    // Tested first: an unknown fee may be stored as 0 and would otherwise read as no fee.
    if (!m_fill.feeKnown)
        return kUnknown.toString();
    if (m_fill.fee.sign() <= 0)
        return kNone.toString();
    return money(m_fill.fee);
}

QString TradeViewModel::feePctText() const
{
    if (!m_fill.feeKnown)
        return kUnknown.toString();
    // The stake test also guards the division below. A fee of 0.2 on 10 shows as 2.00%.
    if (m_fill.fee.sign() <= 0 || m_fill.size.sign() <= 0)
        return kNone.toString();
    return fixed2(m_fill.fee / m_fill.size * Decimal(100)) + QLatin1Char('%');
}

QString TradeViewModel::cashText() const
{
    return money(cash());
}

QString TradeViewModel::netPriceText() const
{
    // With shares of 25 and cash of 10.2 the result is 2.45.
    const Decimal shares = this->shares();
    const Decimal cash = this->cash();
    if (shares.sign() <= 0 || cash.sign() <= 0)
        return kNone.toString();
    return fixed2(shares / cash);
}

QString TradeViewModel::timeText() const
{
    if (!m_fill.time || !m_fill.time->isValid())
        return kNone.toString();
    return m_fill.time->toTimeZone(m_zone).toString(u"HH:mm:ss"_s);
}

void TradeViewModel::setIsOpen(bool open)
{
    if (setIfChanged(m_isOpen, open))
        Q_EMIT isOpenChanged();
}

void TradeViewModel::setShows(bool stake, bool fee, bool feePercent, bool cash, bool netPrice)
{
    // Compared before the assignments overwrite the old flags; one signal serves all five.
    const bool changed = m_showsStake != stake || m_showsFee != fee ||
                         m_showsFeePercent != feePercent || m_showsCash != cash ||
                         m_showsNetPrice != netPrice;
    m_showsStake = stake;
    m_showsFee = fee;
    m_showsFeePercent = feePercent;
    m_showsCash = cash;
    m_showsNetPrice = netPrice;
    if (changed)
        Q_EMIT showsChanged();
}

} // namespace vexlane
