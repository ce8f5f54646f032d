/*
 * Holds the state of one order card and tells its bindings which derived values may have moved.
 * Identity, side and the placeholder mark are fixed by the constructor, while the setters update
 * the rest. Status, remaining stake and the busy mark together decide whether a cancel is offered;
 * price, remaining stake and the win rule decide the profit. Each setter therefore also raises the
 * signals of the values computed from its field.
 */
#include "app/views/cards/OwnOrderViewModel.h"

#include <exception>
#include <utility>

#include <QUuid>

#include "app/format/DisplayText.h"
#include "app/localization/Loc.h"
#include "base/SetIfChanged.h"
#include "base/format/Format.h"

using namespace Qt::StringLiterals;

namespace vexlane {

// The title falls back to the member m_outcomeId, as the parameter has already been moved from.
// This relies on m_outcomeId being declared before m_outcomeTitle, because members are initialised
// in declaration order.
OwnOrderViewModel::OwnOrderViewModel(QString orderId, QString outcomeId, QString outcomeTitle,
                                     QString sourceId, StockSide side, bool isWaiting,
                                     QObject* parent)
    : QObject(parent), m_orderId(std::move(orderId)), m_outcomeId(std::move(outcomeId)),
      m_outcomeTitle(outcomeTitle.isEmpty() ? m_outcomeId : std::move(outcomeTitle)),
      m_sourceId(std::move(sourceId)), m_side(side), m_isWaiting(isWaiting)
{
}

OwnOrderViewModel::~OwnOrderViewModel() = default;

QString OwnOrderViewModel::newWaitingId()
{
    return u"waiting:"_s + QUuid::createUuid().toString(QUuid::Id128);
}

// The derived signals are raised without checking whether their values differ: going from
// Unmatched to PartiallyMatched raises isCurrentChanged though isCurrent() stays true.
void OwnOrderViewModel::setStatus(StockOrderStatus status)
{
    if (!setIfChanged(m_status, status))
        return;
    Q_EMIT canCancelChanged();
    Q_EMIT isWorkingChanged();
    Q_EMIT isCurrentChanged();
    Q_EMIT isUnacceptedChanged();
    Q_EMIT statusChanged();
}

bool OwnOrderViewModel::isCurrent() const
{
    return m_status == StockOrderStatus::Unmatched ||
           m_status == StockOrderStatus::PartiallyMatched;
}

bool OwnOrderViewModel::isUnaccepted() const
{
    return m_status == StockOrderStatus::Pending || m_status == StockOrderStatus::Failed;
}

bool OwnOrderViewModel::canCancel() const
{
    // A stake matched in full leaves nothing to cancel, whatever the status still says, and the
    // busy test keeps a second cancel from being offered while one is under way.
    return !m_isWaiting && !m_isBusy && m_sizeRemaining.sign() > 0 && isResting(m_status);
}

void OwnOrderViewModel::setIsBusy(bool busy)
{
    if (!setIfChanged(m_isBusy, busy))
        return;
    Q_EMIT isBusyChanged();
    Q_EMIT canCancelChanged();
}

void OwnOrderViewModel::setPrice(const Decimal& price)
{
    if (!setIfChanged(m_price, price))
        return;
    Q_EMIT profitChanged();
    Q_EMIT profitTextChanged();
    // Also refreshes priceText and plainPriceText, which name this signal as their notifier.
    Q_EMIT priceChanged();
}

QString OwnOrderViewModel::plainPriceText() const
{
    return plainPrice(m_price);
}

QString OwnOrderViewModel::priceText() const
{
    return formatDecimal(m_price, u"0.##");
}

// Raises no profit or cancel signals, since both are computed from the remaining stake and not
// from this one.
void OwnOrderViewModel::setSize(const Decimal& size)
{
    if (setIfChanged(m_size, size))
        Q_EMIT sizeChanged();
}

void OwnOrderViewModel::setSizeRemaining(const Decimal& sizeRemaining)
{
    if (!setIfChanged(m_sizeRemaining, sizeRemaining))
        return;
    Q_EMIT canCancelChanged();
    Q_EMIT profitChanged();
    Q_EMIT profitTextChanged();
    Q_EMIT sizeRemainingChanged();
}

QString OwnOrderViewModel::sizeRemainingText() const
{
    return sizeText(m_sizeRemaining);
}

QString OwnOrderViewModel::plainSizeRemainingText() const
{
    return formatDecimal(m_sizeRemaining, u"0.##");
}

void OwnOrderViewModel::setWinRule(CardWinRule rule)
{
    // Rules are not compared, so setting the same one again still announces the profit.
    m_winRule = std::move(rule);
    Q_EMIT profitChanged();
    Q_EMIT profitTextChanged();
}

Decimal OwnOrderViewModel::profit() const
{
    // Covers a card whose price is not set yet: the default of 0 shows no profit instead of
    // reaching the win rule.
    if (m_price <= Decimal(1))
        return {};
    return cardWin(m_winRule, m_sizeRemaining, m_price);
}

QString OwnOrderViewModel::profitText() const
{
    return cardMoney(profit());
}

void OwnOrderViewModel::setDelayLeft(int seconds)
{
    if (!setIfChanged(m_delayLeft, seconds))
        return;
    Q_EMIT delayLeftChanged();
    Q_EMIT delayTextChanged();
}

QString OwnOrderViewModel::delayText() const
{
    try {
        return Loc::instance().t(u"Order_DelayLeft"_s, m_delayLeft);
    } catch (const std::exception&) {
        // A language file whose text does not take the number: the bare count still tells.
        return QString::number(m_delayLeft);
    }
}

} // namespace vexlane
