#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include "app/views/cards/CardWinRule.h"
#include "base/Decimal.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// One fill of the user on one outcome, as a market window lists it: side, price and stake
/// at a glance, and on opening the fee, fee percentage, cash, net price and time. Every
/// member but `isOpen` and the five detail flags is fixed at creation. UI thread only.
class TradeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the market window")
    Q_PROPERTY(QString tradeId READ tradeId CONSTANT)
    Q_PROPERTY(QString outcomeId READ outcomeId CONSTANT)
    Q_PROPERTY(QString outcomeTitle READ outcomeTitle CONSTANT)
    /// 0 back, 1 lay (TradingStyle.Back and TradingStyle.Lay).
    Q_PROPERTY(int side READ sideNumber CONSTANT)
    Q_PROPERTY(bool isBack READ isBack CONSTANT)
    /// The user's order was the resting side of the fill.
    Q_PROPERTY(bool isMaker READ isMaker CONSTANT)
    /// The frame's brush key: "Trade.Maker" or "Trade.Taker".
    Q_PROPERTY(QString roleKey READ roleKey CONSTANT)
    /// The price with two decimals.
    Q_PROPERTY(QString priceText READ priceText CONSTANT)
    /// The stake in the size box: empty at 0, two decimals at most below 100, whole above.
    Q_PROPERTY(QString sizeText READ sizeText CONSTANT)
    Q_PROPERTY(QString stakeText READ stakeText CONSTANT)
    /// The price with at least two decimals, all of its own kept (the depth grid's strips).
    Q_PROPERTY(QString plainPriceText READ plainPriceText CONSTANT)
    /// The stake with up to two decimals (the depth grid's strips).
    Q_PROPERTY(QString plainSizeText READ plainSizeText CONSTANT)
    /// "?" when the fee is unknown, "—" without a fee, else money.
    Q_PROPERTY(QString feeText READ feeText CONSTANT)
    Q_PROPERTY(QString feePctText READ feePctText CONSTANT)
    Q_PROPERTY(QString cashText READ cashText CONSTANT)
    /// Shares ÷ cash with two decimals, "—" unless both are above 0.
    Q_PROPERTY(QString netPriceText READ netPriceText CONSTANT)
    /// Local "HH:mm:ss", "—" without a time.
    Q_PROPERTY(QString timeText READ timeText CONSTANT)
    /// A fee was charged or it is unknown.
    Q_PROPERTY(bool hasFee READ hasFee CONSTANT)
    /// The details are shown.
    Q_PROPERTY(bool isOpen READ isOpen WRITE setIsOpen NOTIFY isOpenChanged)
    /// Which detail rows the exchange supports.
    Q_PROPERTY(bool showsStake READ showsStake NOTIFY showsChanged)
    Q_PROPERTY(bool feeVisible READ feeVisible NOTIFY showsChanged)
    Q_PROPERTY(bool feePercentVisible READ feePercentVisible NOTIFY showsChanged)
    Q_PROPERTY(bool cashVisible READ cashVisible NOTIFY showsChanged)
    Q_PROPERTY(bool netPriceVisible READ netPriceVisible NOTIFY showsChanged)

public:
    /// What the exchange reported of the fill.
    struct Fill {
        QString tradeId;
        QString outcomeId;
        QString outcomeTitle;
        StockSide side = StockSide::Back;
        bool isMaker = false;
        bool feeKnown = true;
        Decimal price;
        Decimal size;
        Decimal fee;
        std::optional<QDateTime> time;
    };

    /// A closed card; its time shows in `zone` (the local zone in the program).
    explicit TradeViewModel(Fill fill, QTimeZone zone = QTimeZone::systemTimeZone(),
                            QObject* parent = nullptr);
    ~TradeViewModel() override;

    const Fill& fill() const { return m_fill; }
    const QString& tradeId() const { return m_fill.tradeId; }
    const QString& outcomeId() const { return m_fill.outcomeId; }
    const QString& outcomeTitle() const { return m_fill.outcomeTitle; }
    StockSide side() const { return m_fill.side; }
    int sideNumber() const { return int(m_fill.side); }
    bool isBack() const { return m_fill.side == StockSide::Back; }
    bool isMaker() const { return m_fill.isMaker; }
    QString roleKey() const;
    const Decimal& price() const { return m_fill.price; }
    const Decimal& size() const { return m_fill.size; }

    /// size + fee for a back, size − fee for a lay.
    Decimal cash() const;
    /// The market's rule for what a stake wins; set before the card is shown. Unset:
    /// size × (price − 1).
    void setWinRule(CardWinRule rule) { m_winRule = std::move(rule); }
    /// The stake and what it wins by the market's rule (size × price without one) to cents
    /// (ties to even); 0 at a price of 0 or below.
    Decimal shares() const;
    bool hasFee() const;

    QString priceText() const;
    QString sizeText() const;
    QString stakeText() const;
    QString plainPriceText() const;
    QString plainSizeText() const;
    QString feeText() const;
    QString feePctText() const;
    QString cashText() const;
    QString netPriceText() const;
    QString timeText() const;

    bool isOpen() const { return m_isOpen; }
    void setIsOpen(bool open);

    bool showsStake() const { return m_showsStake; }
    /// The five detail flags at once (all true for Polymarket or no adapter yet, all false
    /// for Betfair and BetDex).
    void setShows(bool stake, bool fee, bool feePercent, bool cash, bool netPrice);
    bool feeVisible() const { return m_showsFee && hasFee(); }
    bool feePercentVisible() const { return m_showsFeePercent && hasFee(); }
    bool cashVisible() const { return m_showsCash && hasFee(); }
    bool netPriceVisible() const { return m_showsNetPrice && hasFee(); }

Q_SIGNALS:
    void isOpenChanged();
    void showsChanged();

private:
    Fill m_fill;
    CardWinRule m_winRule;
    QTimeZone m_zone;
    bool m_isOpen = false;
    bool m_showsStake = true;
    bool m_showsFee = true;
    bool m_showsFeePercent = true;
    bool m_showsCash = true;
    bool m_showsNetPrice = true;
};

} // namespace vexlane
