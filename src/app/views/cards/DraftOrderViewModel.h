#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/cards/CardWinRule.h"
#include "app/views/cards/TypedBox.h"
#include "base/Decimal.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// An order staged in the depth grid: one outcome, a side, a price and a stake that the
/// user edits before the market window sends or drops it. Its price and stake boxes keep
/// what was typed; a typed text that is no number marks its box invalid and blocks the
/// send until a number or a new value replaces it. UI thread only.
class DraftOrderViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the market window")
    Q_PROPERTY(QString outcomeId READ outcomeId CONSTANT)
    Q_PROPERTY(QString outcomeTitle READ outcomeTitle CONSTANT)
    /// 0 back, 1 lay (TradingStyle.Back and TradingStyle.Lay).
    Q_PROPERTY(int side READ sideNumber NOTIFY sideChanged)
    Q_PROPERTY(bool isBack READ isBack NOTIFY isBackChanged)
    Q_PROPERTY(bool isLay READ isLay NOTIFY isLayChanged)
    /// The price box: the typed text, else the price with up to two decimals.
    Q_PROPERTY(QString priceText READ priceText WRITE setPriceText NOTIFY priceTextChanged)
    /// The stake box, as the price box.
    Q_PROPERTY(QString stakeText READ stakeText WRITE setStakeText NOTIFY stakeTextChanged)
    Q_PROPERTY(bool priceValid READ priceValid NOTIFY priceValidChanged)
    Q_PROPERTY(bool stakeValid READ stakeValid NOTIFY stakeValidChanged)
    /// stake × (price − 1) as "$0.##" (negative below a price of 1).
    Q_PROPERTY(QString profitText READ profitText NOTIFY profitChanged)
    Q_PROPERTY(bool keepInPlay READ keepInPlay WRITE setKeepInPlay NOTIFY keepInPlayChanged)
    /// The market window is sending the draft.
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    /// Not busy and both boxes valid.
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)

public:
    /// A draft with `keepInPlay` and `isBusy` false; raises nothing.
    DraftOrderViewModel(QString outcomeId, QString outcomeTitle, StockSide side,
                        const Decimal& price, const Decimal& stake, QObject* parent = nullptr);
    ~DraftOrderViewModel() override;

    const QString& outcomeId() const { return m_outcomeId; }
    const QString& outcomeTitle() const { return m_outcomeTitle; }

    StockSide side() const { return m_side; }
    void setSide(StockSide side);
    int sideNumber() const { return int(m_side); }
    bool isBack() const { return m_side == StockSide::Back; }
    bool isLay() const { return m_side == StockSide::Lay; }

    const Decimal& price() const { return m_price; }
    void setPrice(const Decimal& price);
    const Decimal& stake() const { return m_stake; }
    void setStake(const Decimal& stake);
    /// The market's rule for what the stake wins above a price of 1; unset: stake × (price
    /// − 1).
    void setWinRule(CardWinRule rule);
    /// What the stake wins by the market's rule above a price of 1, else stake × (price −
    /// 1), exact.
    Decimal profit() const;
    QString profitText() const;

    QString priceText() const { return m_priceBox.text(m_price); }
    void setPriceText(const QString& text);
    QString stakeText() const { return m_stakeBox.text(m_stake); }
    void setStakeText(const QString& text);
    bool priceValid() const { return m_priceBox.isValid(); }
    bool stakeValid() const { return m_stakeBox.isValid(); }

    bool keepInPlay() const { return m_keepInPlay; }
    void setKeepInPlay(bool keep);
    bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool busy);
    bool canSend() const;

    /// The price box's step buttons: 0.02 a step, never below 1.
    Q_INVOKABLE void stepPrice(int count);
    /// The stake box's step buttons: 1 a step, never below 0.
    Q_INVOKABLE void stepStake(int count);

Q_SIGNALS:
    void sideChanged();
    void isBackChanged();
    void isLayChanged();
    void priceChanged();
    void stakeChanged();
    void profitChanged();
    void priceTextChanged();
    void stakeTextChanged();
    void priceValidChanged();
    void stakeValidChanged();
    void keepInPlayChanged();
    void isBusyChanged();
    void canSendChanged();

private:
    /// Applies a typed value; `typed` tells a set from the box apart from any other set,
    /// which shows the value instead of the typed text.
    void applyPrice(const Decimal& price, bool typed);
    void applyStake(const Decimal& stake, bool typed);
    void validityMoved(bool wasValid, bool isValid, void (DraftOrderViewModel::*changed)());

    QString m_outcomeId;
    QString m_outcomeTitle;
    StockSide m_side;
    Decimal m_price;
    Decimal m_stake;
    CardWinRule m_winRule;
    bool m_keepInPlay = false;
    bool m_isBusy = false;
    TypedBox m_priceBox;
    TypedBox m_stakeBox;
};

} // namespace vexlane
