/*
 * Keeps an order draft consistent while its price and stake are typed, stepped or set from
 * outside. Typed text goes through its box first, and a parsed number then takes the same setter
 * that stepping uses. A price change re-sizes the stake before the profit is announced. The
 * setters store the new value before signalling, and those that compare return early when nothing
 * changed, so handlers read current state and repeated values stay quiet.
 */
#include "app/views/cards/OrderModel.h"

#include <utility>

#include "app/format/DisplayText.h"
#include "base/SetIfChanged.h"
#include "stock/StockLadder.h"

namespace vexlane {

namespace {

// Clears a flag however the scope ends, a throwing setter included.
class FlagScope {
public:
    // The destructor writes false instead of restoring the earlier value, so two scopes must not
    // nest on one flag. The flag is held by reference and has to outlive the scope.
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

// Takes the stake as given: neither the sizer nor the liability rule runs until the price first
// changes.
OrderModel::OrderModel(std::shared_ptr<const StockLadder> ladder, StockSide side,
                       const Decimal& price, const Decimal& size, const Decimal& liability,
                       Sizer sizer, QObject* parent)
    : QObject(parent), m_ladder(std::move(ladder)), m_sizer(std::move(sizer)),
      m_liability(liability), m_side(side), m_price(price), m_size(size)
{
}

OrderModel::~OrderModel() = default;

// Leaves the stake alone; a liability draft turned into a lay is re-sized at its next price
// change.
void OrderModel::setSide(StockSide side)
{
    if (!setIfChanged(m_side, side))
        return;
    Q_EMIT isBackChanged();
    profitMoved();
    Q_EMIT sideChanged();
}

void OrderModel::setPrice(const Decimal& price)
{
    if (!setIfChanged(m_price, price))
        return;
    // A value from elsewhere replaces the typed text. While typing, the text must stay, or "2.50"
    // would turn into "2.5" under the user's cursor.
    if (!m_typingPrice) {
        const bool validity = m_priceBox.drop();
        Q_EMIT priceTextChanged();
        if (validity) {
            Q_EMIT priceValidChanged();
            Q_EMIT canSendChanged();
        }
    }
    // Runs before the profit signals so that their readers see the new price together with the
    // stake that follows from it.
    resize(price);
    profitMoved();
    Q_EMIT priceChanged();
}

void OrderModel::setSize(const Decimal& size)
{
    if (!setIfChanged(m_size, size))
        return;
    if (!m_typingSize) {
        const bool validity = m_sizeBox.drop();
        Q_EMIT sizeTextChanged();
        if (validity) {
            Q_EMIT sizeValidChanged();
            Q_EMIT canSendChanged();
        }
    }
    profitMoved();
    Q_EMIT sizeChanged();
}

void OrderModel::setPriceText(const QString& text)
{
    // Read before type(), which overwrites the validity this is compared with below.
    const bool wasValid = m_priceBox.isValid();
    if (const std::optional<Decimal> value = m_priceBox.type(text)) {
        const FlagScope typing(m_typingPrice);
        setPrice(*value);
    }
    Q_EMIT priceTextChanged();
    if (wasValid != m_priceBox.isValid()) {
        Q_EMIT priceValidChanged();
        Q_EMIT canSendChanged();
    }
}

void OrderModel::setSizeText(const QString& text)
{
    const bool wasValid = m_sizeBox.isValid();
    if (const std::optional<Decimal> value = m_sizeBox.type(text)) {
        const FlagScope typing(m_typingSize);
        setSize(*value);
    }
    Q_EMIT sizeTextChanged();
    if (wasValid != m_sizeBox.isValid()) {
        Q_EMIT sizeValidChanged();
        Q_EMIT canSendChanged();
    }
}

void OrderModel::setWinRule(CardWinRule rule)
{
    m_winRule = std::move(rule);
    profitMoved();
}

Decimal OrderModel::profit() const
{
    return m_price > Decimal(1) ? cardWin(m_winRule, m_size, m_price) : Decimal();
}

QString OrderModel::profitText() const
{
    return cardMoney(profit());
}

void OrderModel::setIsBusy(bool busy)
{
    if (!setIfChanged(m_isBusy, busy))
        return;
    Q_EMIT isBusyChanged();
    Q_EMIT canSendChanged();
}

bool OrderModel::canSend() const
{
    return !m_isBusy && m_priceBox.isValid() && m_sizeBox.isValid();
}

void OrderModel::step(int count)
{
    if (!m_ladder || m_ladder->isEmpty())
        return;
    Decimal start = m_price;
    if (!m_ladder->contains(m_price)) {
        // A back snaps up to the next tick, a lay down: neither gets a worse price.
        const Decimal from = m_price.sign() > 0 ? m_price : Decimal(2);
        start = m_ladder->snap(from, m_side == StockSide::Lay);
    }
    setPrice(m_ladder->getNext(start, count).value_or(start));
}

void OrderModel::stepSize(int count)
{
    // Ties go to the even cent: 2.345 plus 1 gives 3.34. A stake of 0.5 stepped by -1 ends at 0.
    const Decimal next = (m_size + Decimal(count)).round(2, MidpointRounding::ToEven);
    setSize(next.sign() < 0 ? Decimal() : next);
}

void OrderModel::send()
{
    if (canSend())
        Q_EMIT sendRequested();
}

void OrderModel::remove()
{
    Q_EMIT removeRequested();
}

void OrderModel::resize(const Decimal& price)
{
    // At a price of 1 the division below would be by zero, and below 1 the stake would come out
    // negative.
    if (price <= Decimal(1))
        return;
    if (m_sizer) {
        setSize(m_sizer(price));
        return;
    }
    // Rounding toward zero keeps the lay within its liability: 10 at a price of 4 gives 10 / 3 =
    // 3.33, which risks 9.99.
    if (m_liability.sign() > 0 && m_side == StockSide::Lay)
        setSize((m_liability / (price - Decimal(1))).round(2, MidpointRounding::ToZero));
}

void OrderModel::profitMoved()
{
    Q_EMIT profitChanged();
    Q_EMIT profitTextChanged();
}

} // namespace vexlane
