/*
 * Keeps a draft's price and stake in step with the boxes they are typed in. Typed text that parses
 * and values set by code or the step buttons meet in applyPrice() and applyStake(); the typed flag
 * decides whether the box keeps its text or drops it for the new value. Changes of validity pass
 * through validityMoved(), which also announces canSend.
 */
#include "app/views/cards/DraftOrderViewModel.h"

#include <utility>

#include "app/format/DisplayText.h"
#include "base/SetIfChanged.h"

namespace vexlane {

DraftOrderViewModel::DraftOrderViewModel(QString outcomeId, QString outcomeTitle, StockSide side,
                                         const Decimal& price, const Decimal& stake,
                                         QObject* parent)
    : QObject(parent), m_outcomeId(std::move(outcomeId)), m_outcomeTitle(std::move(outcomeTitle)),
      m_side(side), m_price(price), m_stake(stake)
{
}

DraftOrderViewModel::~DraftOrderViewModel() = default;

void DraftOrderViewModel::setSide(StockSide side)
{
    if (!setIfChanged(m_side, side))
        return;
    Q_EMIT isBackChanged();
    Q_EMIT isLayChanged();
    Q_EMIT sideChanged();
}

void DraftOrderViewModel::setPrice(const Decimal& price)
{
    applyPrice(price, false);
}

void DraftOrderViewModel::setStake(const Decimal& stake)
{
    applyStake(stake, false);
}

void DraftOrderViewModel::setWinRule(CardWinRule rule)
{
    m_winRule = std::move(rule);
    // Emitted on each call, as two std::function rules cannot be compared for equality.
    Q_EMIT profitChanged();
}

Decimal DraftOrderViewModel::profit() const
{
    // The rule is asked only above 1. A stake of 10 at 0.5 gives 10 × −0.5 = −5 with or without
    // one.
    return m_price > Decimal(1) ? cardWin(m_winRule, m_stake, m_price)
                                : m_stake * (m_price - Decimal(1));
}

QString DraftOrderViewModel::profitText() const
{
    return cardMoney(profit());
}

void DraftOrderViewModel::setPriceText(const QString& text)
{
    // Read before type(), which can change the validity, so that validityMoved() has both states
    // to compare.
    const bool wasValid = m_priceBox.isValid();
    // Text that yields no number leaves m_price at its last value; the box's validity then holds
    // back canSend().
    if (const std::optional<Decimal> value = m_priceBox.type(text))
        applyPrice(*value, true);
    Q_EMIT priceTextChanged();
    validityMoved(wasValid, m_priceBox.isValid(), &DraftOrderViewModel::priceValidChanged);
}

void DraftOrderViewModel::setStakeText(const QString& text)
{
    const bool wasValid = m_stakeBox.isValid();
    if (const std::optional<Decimal> value = m_stakeBox.type(text))
        applyStake(*value, true);
    Q_EMIT stakeTextChanged();
    validityMoved(wasValid, m_stakeBox.isValid(), &DraftOrderViewModel::stakeValidChanged);
}

void DraftOrderViewModel::setKeepInPlay(bool keep)
{
    if (setIfChanged(m_keepInPlay, keep))
        Q_EMIT keepInPlayChanged();
}

void DraftOrderViewModel::setIsBusy(bool busy)
{
    if (!setIfChanged(m_isBusy, busy))
        return;
    Q_EMIT isBusyChanged();
    Q_EMIT canSendChanged();
}

bool DraftOrderViewModel::canSend() const
{
    return !m_isBusy && m_priceBox.isValid() && m_stakeBox.isValid();
}

void DraftOrderViewModel::stepPrice(int count)
{
    // A negative count steps down: from 1.03, −2 gives 1.03 − 0.04 = 0.99, which is raised to 1.
    const Decimal next = m_price + Decimal::fromScaled(2, 2) * Decimal(count);
    setPrice(next < Decimal(1) ? Decimal(1) : next);
}

void DraftOrderViewModel::stepStake(int count)
{
    const Decimal next = m_stake + Decimal(count);
    // From 1.5, a count of −2 gives −0.5, which becomes 0.
    setStake(next.sign() < 0 ? Decimal() : next);
}

void DraftOrderViewModel::applyPrice(const Decimal& price, bool typed)
{
    if (!setIfChanged(m_price, price))
        return;
    if (!typed) {
        const bool wasValid = m_priceBox.isValid();
        m_priceBox.drop();
        Q_EMIT priceTextChanged();
        // Passes true for the box after the drop, so a signal goes out only when the replaced text
        // was invalid.
        validityMoved(wasValid, true, &DraftOrderViewModel::priceValidChanged);
    }
    Q_EMIT profitChanged();
    Q_EMIT priceChanged();
}

void DraftOrderViewModel::applyStake(const Decimal& stake, bool typed)
{
    if (!setIfChanged(m_stake, stake))
        return;
    if (!typed) {
        const bool wasValid = m_stakeBox.isValid();
        m_stakeBox.drop();
        Q_EMIT stakeTextChanged();
        validityMoved(wasValid, true, &DraftOrderViewModel::stakeValidChanged);
    }
    Q_EMIT profitChanged();
    Q_EMIT stakeChanged();
}

void DraftOrderViewModel::validityMoved(bool wasValid, bool isValid,
                                        void (DraftOrderViewModel::*changed)())
{
    // One invalid text after another changes nothing for the send button, so neither signal is
    // raised.
    if (wasValid == isValid)
        return;
    Q_EMIT(this->*changed)();
    Q_EMIT canSendChanged();
}

} // namespace vexlane
