#pragma once

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/orders/OrdersRow.h"
#include "base/Decimal.h"
#include "stock/StockAccountRecords.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// A node of the trade history tree: a group (one market, its fills as children) or a trade
/// (one fill). A group shows its event and market lines and the market's worst result over
/// its outcomes; a trade its side, runner, price and stake. A node's market id, kind, side,
/// stake, price, runner, time and a trade's value are set while the node is built, before
/// it is shown. UI thread only.
class HistoryNodeViewModel : public OrdersRow {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by HistoryViewModel")
    Q_PROPERTY(bool isGroup READ isGroup CONSTANT)
    Q_PROPERTY(bool isTrade READ isTrade CONSTANT)
    /// Group: the market's name; empty when the fills name none.
    Q_PROPERTY(QString market READ market NOTIFY marketChanged)
    /// The subtitle when it is not empty, else the title.
    Q_PROPERTY(QString eventText READ eventText NOTIFY eventTextChanged)
    /// The market when it is not empty, else the title.
    Q_PROPERTY(QString marketText READ marketText NOTIFY marketTextChanged)
    /// The market line differs from the event line (case counts).
    Q_PROPERTY(bool showMarket READ showMarket NOTIFY showMarketChanged)
    /// Trade: the runner's name; empty when the fill names none.
    Q_PROPERTY(QString outcomeTitle READ outcomeTitle CONSTANT)
    /// Trade: a back fill.
    Q_PROPERTY(bool isBuy READ isBuy CONSTANT)
    /// Trade: "BUY" or "SELL"; an exchange's trade may say it in its own words.
    Q_PROPERTY(QString sideText READ sideText CONSTANT)
    /// Trade: "$" and the stake with up to two decimals ("$2.5").
    Q_PROPERTY(QString stakeText READ stakeText CONSTANT)
    /// Trade: the price with up to two decimals; an em dash when it is 0 or less.
    Q_PROPERTY(QString avgPriceText READ avgPriceText CONSTANT)
    /// "+$12.50" or "-$3.46", the sign taken from the unrounded value.
    Q_PROPERTY(QString valueText READ valueText NOTIFY valueTextChanged)
    /// The value is 0 or more.
    Q_PROPERTY(bool isUp READ isUp NOTIFY isUpChanged)

public:
    /// A group (`isGroup`) or a trade node of `marketId`; times show in `zone`.
    HistoryNodeViewModel(bool isGroup, QString marketId, QTimeZone zone, QObject* parent = nullptr);
    ~HistoryNodeViewModel() override;

    bool isGroup() const { return m_isGroup; }
    bool isTrade() const { return !isGroup(); }

    /// Group: its fills, in the portfolio's order; empty for a trade.
    const QList<StockTradePtr>& trades() const { return m_trades; }
    void setTrades(QList<StockTradePtr> trades) { m_trades = std::move(trades); }

    const QString& market() const { return m_market; }
    void setMarket(const QString& market);
    const QString& eventText() const { return subtitle().isEmpty() ? title() : subtitle(); }
    const QString& marketText() const { return m_market.isEmpty() ? title() : m_market; }
    bool showMarket() const { return marketText() != eventText(); }

    const QString& outcomeTitle() const { return m_outcomeTitle; }
    StockSide side() const { return m_side; }
    bool isBuy() const { return m_side == StockSide::Back; }
    /// "BUY" for a back fill, "SELL" otherwise.
    virtual QString sideText() const;
    const Decimal& stake() const { return m_stake; }
    QString stakeText() const;
    const Decimal& price() const { return m_price; }
    QString avgPriceText() const;
    /// Sets what a trade node shows of `trade`: side, runner, stake and price.
    void setFill(const StockTrade& trade);

    /// Trade: its signed cash flow; group: the worst result over the market's outcomes.
    const Decimal& value() const { return m_value; }
    /// Sets a trade's cash flow while it is built; raises nothing.
    void setValue(const Decimal& value) { m_value = value; }
    /// The best result over the market's outcomes (a group's, beside the worst).
    const Decimal& best() const { return m_best; }
    /// Stores a group's range of results and shows the worst as its value.
    void setSettlement(const Decimal& worst, const Decimal& best);
    QString valueText() const;
    bool isUp() const { return m_value.sign() >= 0; }
    /// Whether the row shows its value (and the section's total counts it); always, unless
    /// an exchange's group hides it.
    virtual bool showsValue() const { return true; }

Q_SIGNALS:
    void marketChanged();
    void eventTextChanged();
    void marketTextChanged();
    void showMarketChanged();
    void valueTextChanged();
    void isUpChanged();

protected:
    /// A group or trade node of an exchange, drawn by the row file of `kind`.
    HistoryNodeViewModel(OrdersRowKind kind, bool isGroup, QString marketId, QTimeZone zone,
                         QObject* parent);

private:
    QList<StockTradePtr> m_trades;
    bool m_isGroup = false;
    QString m_market;
    QString m_outcomeTitle;
    StockSide m_side = StockSide::Back;
    Decimal m_stake;
    Decimal m_price;
    Decimal m_value;
    Decimal m_best;
};

} // namespace vexlane
