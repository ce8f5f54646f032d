#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/cards/CardWinRule.h"
#include "base/Decimal.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// One of the user's orders as a market window shows it: an order the exchange reported, a
/// copy of one filed on another outcome (a mirror), or a placeholder that waits out the
/// market's bet delay after a send. The market window creates and updates it; the card
/// only shows it and offers its cancel. UI thread only.
class OwnOrderViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the market window")
    /// The card's key: the exchange's order id, a copy's own key, or "waiting:<32 hex>".
    Q_PROPERTY(QString orderId READ orderId CONSTANT)
    Q_PROPERTY(QString outcomeId READ outcomeId CONSTANT)
    /// The outcome's name, or its id when it has none.
    Q_PROPERTY(QString outcomeTitle READ outcomeTitle CONSTANT)
    /// The exchange order id the card came from; empty for a placeholder.
    Q_PROPERTY(QString sourceId READ sourceId CONSTANT)
    /// 0 back, 1 lay (TradingStyle.Back and TradingStyle.Lay).
    Q_PROPERTY(int side READ sideNumber CONSTANT)
    Q_PROPERTY(bool isBack READ isBack CONSTANT)
    /// A placeholder waiting for the send's answer.
    Q_PROPERTY(bool isWaiting READ isWaiting CONSTANT)
    /// A copy of an order of another outcome.
    Q_PROPERTY(bool isMirror READ isMirror CONSTANT)
    /// The id a cancel sends: the source order's, else the card's own.
    Q_PROPERTY(QString cancelId READ cancelId CONSTANT)
    /// StockOrderStatus by number (0 pending … 8 voided).
    Q_PROPERTY(int status READ statusNumber NOTIFY statusChanged)
    /// Pending, unmatched or partly matched.
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    /// Unmatched or partly matched: resting at the exchange.
    Q_PROPERTY(bool isCurrent READ isCurrent NOTIFY isCurrentChanged)
    /// Pending or failed.
    Q_PROPERTY(bool isUnaccepted READ isUnaccepted NOTIFY isUnacceptedChanged)
    /// Not a placeholder, something left unmatched, still working, and no cancel of it on
    /// its way.
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY canCancelChanged)
    /// A cancel of the order is on its way.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    /// The price with up to two decimals.
    Q_PROPERTY(QString priceText READ priceText NOTIFY priceChanged)
    /// The unmatched stake: empty at 0, up to two decimals below 100, whole from 100.
    Q_PROPERTY(QString sizeRemainingText READ sizeRemainingText NOTIFY sizeRemainingChanged)
    /// The price with at least two decimals, all of its own kept (the depth grid's strips).
    Q_PROPERTY(QString plainPriceText READ plainPriceText NOTIFY priceChanged)
    /// The unmatched stake with up to two decimals, 0 included (the depth grid's strips).
    Q_PROPERTY(
        QString plainSizeRemainingText READ plainSizeRemainingText NOTIFY sizeRemainingChanged)
    /// The win (back) or liability (lay) of the unmatched part, as "$0.##".
    Q_PROPERTY(QString profitText READ profitText NOTIFY profitTextChanged)
    /// Seconds of bet delay left (placeholders).
    Q_PROPERTY(int delayLeft READ delayLeft NOTIFY delayLeftChanged)
    /// The delay left as the language's text ("7s").
    Q_PROPERTY(QString delayText READ delayText NOTIFY delayTextChanged)

public:
    /// A card with its fixed members; `outcomeTitle` empty shows `outcomeId`. The market
    /// window then sets price, sizes, status and, for a placeholder, the delay.
    OwnOrderViewModel(QString orderId, QString outcomeId, QString outcomeTitle, QString sourceId,
                      StockSide side, bool isWaiting, QObject* parent = nullptr);
    ~OwnOrderViewModel() override;

    /// A fresh placeholder key: "waiting:" and a new id as 32 hex digits.
    static QString newWaitingId();

    const QString& orderId() const { return m_orderId; }
    const QString& outcomeId() const { return m_outcomeId; }
    const QString& outcomeTitle() const { return m_outcomeTitle; }
    const QString& sourceId() const { return m_sourceId; }
    StockSide side() const { return m_side; }
    int sideNumber() const { return int(m_side); }
    bool isBack() const { return m_side == StockSide::Back; }
    bool isWaiting() const { return m_isWaiting; }
    bool isMirror() const { return !m_sourceId.isEmpty() && m_sourceId != m_orderId; }
    const QString& cancelId() const { return m_sourceId.isEmpty() ? m_orderId : m_sourceId; }

    StockOrderStatus status() const { return m_status; }
    void setStatus(StockOrderStatus status);
    int statusNumber() const { return int(m_status); }
    bool isWorking() const { return isResting(m_status); }
    bool isCurrent() const;
    bool isUnaccepted() const;
    bool canCancel() const;

    const Decimal& price() const { return m_price; }
    void setPrice(const Decimal& price);
    QString priceText() const;
    const Decimal& size() const { return m_size; }
    void setSize(const Decimal& size);
    const Decimal& sizeRemaining() const { return m_sizeRemaining; }
    void setSizeRemaining(const Decimal& sizeRemaining);
    QString sizeRemainingText() const;
    QString plainPriceText() const;
    QString plainSizeRemainingText() const;

    /// The market's rule for what the unmatched stake wins; unset: size × (price − 1).
    void setWinRule(CardWinRule rule);
    /// What the unmatched stake wins above a price of 1, else 0.
    Decimal profit() const;
    QString profitText() const;

    bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool busy);

    int delayLeft() const { return m_delayLeft; }
    void setDelayLeft(int seconds);
    QString delayText() const;

Q_SIGNALS:
    void statusChanged();
    void isWorkingChanged();
    void isCurrentChanged();
    void isUnacceptedChanged();
    void canCancelChanged();
    void priceChanged();
    void sizeChanged();
    void sizeRemainingChanged();
    void profitChanged();
    void profitTextChanged();
    void delayLeftChanged();
    void delayTextChanged();
    void isBusyChanged();

private:
    QString m_orderId;
    QString m_outcomeId;
    QString m_outcomeTitle;
    QString m_sourceId;
    StockSide m_side;
    bool m_isWaiting;
    StockOrderStatus m_status = StockOrderStatus::Pending;
    CardWinRule m_winRule;
    Decimal m_price;
    Decimal m_size;
    Decimal m_sizeRemaining;
    int m_delayLeft = 0;
    bool m_isBusy = false;
};

} // namespace vexlane
