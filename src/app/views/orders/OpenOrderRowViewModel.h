#pragma once

#include <QtQml/qqmlregistration.h>

#include "app/views/orders/OrdersRow.h"
#include "base/Decimal.h"
#include "stock/StockEnums.h"

namespace vexlane {

struct StockOrder;

/// One resting order of the Open section: the order's id, side, price and size with their
/// texts, the outcome, and the market lines and icon, which start from the order and are
/// replaced by the catalogue's once it knows the market. Every build of the list makes new
/// rows. UI thread only.
class OpenOrderRowViewModel : public OrdersRow {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by OpenOrdersViewModel")
    Q_PROPERTY(QString orderId READ orderId CONSTANT)
    Q_PROPERTY(QString outcomeTitle READ outcomeTitle NOTIFY outcomeTitleChanged)
    /// "LAY" for a lay order, else "BACK".
    Q_PROPERTY(QString sideText READ sideText CONSTANT)
    Q_PROPERTY(bool isBack READ isBack CONSTANT)
    /// The price as "0.##"; an em dash when it is 0 or less.
    Q_PROPERTY(QString priceText READ priceText CONSTANT)
    /// The size as "$" and "0.##".
    Q_PROPERTY(QString valueText READ valueText CONSTANT)

public:
    /// A plain row of `order`: its ids, side, price, size and placing time; no titles yet.
    OpenOrderRowViewModel(const StockOrder& order, QTimeZone zone, QObject* parent = nullptr);
    ~OpenOrderRowViewModel() override;

    const QString& orderId() const { return m_orderId; }
    const QString& outcomeTitle() const { return m_outcomeTitle; }
    void setOutcomeTitle(const QString& outcomeTitle);
    StockSide side() const { return m_side; }
    bool isBack() const { return m_side == StockSide::Back; }
    QString sideText() const;
    const Decimal& price() const { return m_price; }
    QString priceText() const;
    const Decimal& value() const { return m_value; }
    QString valueText() const;

Q_SIGNALS:
    void outcomeTitleChanged();

protected:
    /// A row of a derived kind, filled from `order` as a plain row is.
    OpenOrderRowViewModel(OrdersRowKind kind, const StockOrder& order, QTimeZone zone,
                          QObject* parent);

private:
    QString m_orderId;
    QString m_outcomeTitle;
    StockSide m_side = StockSide::Back;
    Decimal m_price;
    Decimal m_value;
};

} // namespace vexlane
