/*
 * Holds what one position row displays and turns setter calls into change signals for QML. Each
 * setter emits only when the stored value differs, so a rebuild with the same data stays silent.
 * The money texts are computed on reading from an amount and its known flag, which is why both
 * setters of such a pair raise the same text signal.
 */
#include "app/views/orders/PositionRowViewModel.h"

#include "app/format/DisplayText.h"
#include "base/SetIfChanged.h"

namespace vexlane {

using namespace Qt::StringLiterals;

// Fixes the kind to a plain position; derived rows pass their own kind to the protected
// constructor.
PositionRowViewModel::PositionRowViewModel(QString marketId, QString runnerId, QTimeZone zone,
                                           QObject* parent)
    : PositionRowViewModel(OrdersRowKind::Position, std::move(marketId), std::move(runnerId),
                           std::move(zone), parent)
{
}

PositionRowViewModel::PositionRowViewModel(OrdersRowKind kind, QString marketId, QString runnerId,
                                           QTimeZone zone, QObject* parent)
    : OrdersRow(kind, std::move(marketId), std::move(zone), parent), m_runnerId(std::move(runnerId))
{
}

PositionRowViewModel::~PositionRowViewModel() = default;

void PositionRowViewModel::setOutcome(const QString& outcome)
{
    if (setIfChanged(m_outcome, outcome))
        Q_EMIT outcomeChanged();
}

void PositionRowViewModel::setValue(const Decimal& value)
{
    if (setIfChanged(m_value, value))
        Q_EMIT valueTextChanged();
}

void PositionRowViewModel::setValueKnown(bool known)
{
    if (setIfChanged(m_valueKnown, known))
        Q_EMIT valueTextChanged();
}

QString PositionRowViewModel::valueText() const
{
    // The plain amount keeps a sign of its own: a value is never shown without it.
    return m_valueKnown ? u"$"_s + fixed2(m_value) : QString();
}

void PositionRowViewModel::setPnl(const Decimal& pnl)
{
    // isUp() reads m_pnl, so the old answer must be taken before the store. Going from -1.23 to
    // 3.00 emits both signals, from 3.00 to 5.00 only the text's.
    const bool wasUp = isUp();
    if (!setIfChanged(m_pnl, pnl))
        return;
    Q_EMIT pnlTextChanged();
    if (wasUp != isUp())
        Q_EMIT isUpChanged();
}

void PositionRowViewModel::setPnlKnown(bool known)
{
    if (setIfChanged(m_pnlKnown, known))
        Q_EMIT pnlTextChanged();
}

QString PositionRowViewModel::pnlText() const
{
    // The flag hides the text only; isUp() still goes by the stored amount.
    return m_pnlKnown ? signedMoney(m_pnl) : QString();
}

void PositionRowViewModel::setCanRedeem(bool canRedeem)
{
    if (setIfChanged(m_canRedeem, canRedeem))
        Q_EMIT canRedeemChanged();
}

void PositionRowViewModel::setIsRedeeming(bool isRedeeming)
{
    if (setIfChanged(m_isRedeeming, isRedeeming))
        Q_EMIT isRedeemingChanged();
}

} // namespace vexlane
