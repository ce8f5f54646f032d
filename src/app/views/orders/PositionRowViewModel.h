#pragma once

#include <QtQml/qqmlregistration.h>

#include "app/views/orders/OrdersRow.h"
#include "base/Decimal.h"

namespace vexlane {

/// One position of the Positions section: its market and runner (its identity, never
/// changed), the lines it shows, its value and profit with their texts, and whether it can
/// be redeemed. Rows are kept by identity from build to build. UI thread only.
class PositionRowViewModel : public OrdersRow {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PositionsViewModel")
    /// The runner of the position; empty when the exchange reports one position per market.
    Q_PROPERTY(QString runnerId READ runnerId CONSTANT)
    Q_PROPERTY(QString outcome READ outcome NOTIFY outcomeChanged)
    /// The outcome line is shown: the outcome is not empty.
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY outcomeChanged)
    /// "$12.50"; empty while the value is not known.
    Q_PROPERTY(QString valueText READ valueText NOTIFY valueTextChanged)
    /// "+$3.00" or "-$1.23"; empty while the profit is not known.
    Q_PROPERTY(QString pnlText READ pnlText NOTIFY pnlTextChanged)
    /// The profit is 0 or more.
    Q_PROPERTY(bool isUp READ isUp NOTIFY isUpChanged)
    /// The redeem button shows.
    Q_PROPERTY(bool canRedeem READ canRedeem NOTIFY canRedeemChanged)
    /// A redeem of this row is running; its button is disabled meanwhile.
    Q_PROPERTY(bool isRedeeming READ isRedeeming NOTIFY isRedeemingChanged)

public:
    PositionRowViewModel(QString marketId, QString runnerId, QTimeZone zone,
                         QObject* parent = nullptr);
    ~PositionRowViewModel() override;

    const QString& runnerId() const { return m_runnerId; }
    const QString& outcome() const { return m_outcome; }
    void setOutcome(const QString& outcome);
    bool hasOutcome() const { return !m_outcome.isEmpty(); }

    const Decimal& value() const { return m_value; }
    void setValue(const Decimal& value);
    bool valueKnown() const { return m_valueKnown; }
    void setValueKnown(bool known);
    QString valueText() const;

    const Decimal& pnl() const { return m_pnl; }
    void setPnl(const Decimal& pnl);
    bool pnlKnown() const { return m_pnlKnown; }
    void setPnlKnown(bool known);
    QString pnlText() const;
    bool isUp() const { return m_pnl.sign() >= 0; }

    bool canRedeem() const { return m_canRedeem; }
    void setCanRedeem(bool canRedeem);
    bool isRedeeming() const { return m_isRedeeming; }
    void setIsRedeeming(bool isRedeeming);

Q_SIGNALS:
    void outcomeChanged();
    void valueTextChanged();
    void pnlTextChanged();
    void isUpChanged();
    void canRedeemChanged();
    void isRedeemingChanged();

protected:
    /// A row of a derived kind with the plain row's defaults.
    PositionRowViewModel(OrdersRowKind kind, QString marketId, QString runnerId, QTimeZone zone,
                         QObject* parent);

private:
    QString m_runnerId;
    QString m_outcome;
    Decimal m_value;
    Decimal m_pnl;
    bool m_valueKnown = true;
    bool m_pnlKnown = true;
    bool m_canRedeem = false;
    bool m_isRedeeming = false;
};

} // namespace vexlane
