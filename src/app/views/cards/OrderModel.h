#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/cards/CardWinRule.h"
#include "app/views/cards/TypedBox.h"
#include "base/Decimal.h"
#include "stock/StockEnums.h"

namespace vexlane {

class StockLadder;

/// A draft order of a ladder column: a side, a price and a stake that the user can still
/// type over, step on the market's ticks, send or drop. The card only asks: send() and
/// remove() raise sendRequested and removeRequested, and the column does the rest. A box
/// whose typed text is no number keeps that text, marks itself invalid and blocks the
/// send until a number or a new value replaces it. UI thread only.
class OrderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the ladder column")
    /// The side: 0 back, 1 lay (TradingStyle.Back and TradingStyle.Lay).
    Q_PROPERTY(int side READ sideNumber NOTIFY sideChanged)
    /// The side is back.
    Q_PROPERTY(bool isBack READ isBack NOTIFY isBackChanged)
    /// The price box: the typed text, else the price with up to two decimals. Setting it is
    /// the box's typing.
    Q_PROPERTY(QString priceText READ priceText WRITE setPriceText NOTIFY priceTextChanged)
    /// The stake box, as the price box.
    Q_PROPERTY(QString sizeText READ sizeText WRITE setSizeText NOTIFY sizeTextChanged)
    /// The price box holds a number (or shows the price).
    Q_PROPERTY(bool priceValid READ priceValid NOTIFY priceValidChanged)
    /// The stake box holds a number (or shows the stake).
    Q_PROPERTY(bool sizeValid READ sizeValid NOTIFY sizeValidChanged)
    /// The win of a back or the liability of a lay, as "$0.##".
    Q_PROPERTY(QString profitText READ profitText NOTIFY profitTextChanged)
    /// The column is sending the draft.
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    /// send() would ask: not busy and both boxes valid.
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)

public:
    /// The stake that follows the price (a green-up draft).
    using Sizer = std::function<Decimal(const Decimal& price)>;

    /// A draft on `ladder` (may be null: no price steps). `liability` above 0 makes a lay
    /// draft keep that liability when its price moves; `sizer`, when set, re-sizes instead.
    OrderModel(std::shared_ptr<const StockLadder> ladder, StockSide side, const Decimal& price,
               const Decimal& size, const Decimal& liability = Decimal(), Sizer sizer = {},
               QObject* parent = nullptr);
    ~OrderModel() override;

    const std::shared_ptr<const StockLadder>& ladder() const { return m_ladder; }
    const Decimal& liability() const { return m_liability; }

    StockSide side() const { return m_side; }
    void setSide(StockSide side);
    int sideNumber() const { return int(m_side); }
    bool isBack() const { return m_side == StockSide::Back; }

    const Decimal& price() const { return m_price; }
    void setPrice(const Decimal& price);
    const Decimal& size() const { return m_size; }
    void setSize(const Decimal& size);

    QString priceText() const { return m_priceBox.text(m_price); }
    void setPriceText(const QString& text);
    QString sizeText() const { return m_sizeBox.text(m_size); }
    void setSizeText(const QString& text);
    bool priceValid() const { return m_priceBox.isValid(); }
    bool sizeValid() const { return m_sizeBox.isValid(); }

    /// The market's rule for what the stake wins; unset: (price − 1) × size.
    void setWinRule(CardWinRule rule);
    /// What the stake wins by the market's rule above a price of 1, else 0.
    Decimal profit() const;
    QString profitText() const;

    bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool busy);
    bool canSend() const;

    /// Moves the price `count` ticks on the ladder; an off-tick price is first snapped for
    /// the side (from 2 when the price is not above 0). At an end of the ladder the price
    /// stays at the start tick. Nothing without a ladder or ticks.
    Q_INVOKABLE void step(int count);
    /// Adds `count` to the stake, rounded to cents (ties to even), never below 0.
    Q_INVOKABLE void stepSize(int count);
    /// Raises sendRequested unless busy or a box is invalid.
    Q_INVOKABLE void send();
    /// Raises removeRequested.
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void sideChanged();
    void isBackChanged();
    void priceChanged();
    void sizeChanged();
    void priceTextChanged();
    void sizeTextChanged();
    void priceValidChanged();
    void sizeValidChanged();
    void profitChanged();
    void profitTextChanged();
    void isBusyChanged();
    void canSendChanged();
    void sendRequested();
    void removeRequested();

private:
    void resize(const Decimal& price);
    void profitMoved();

    std::shared_ptr<const StockLadder> m_ladder;
    Sizer m_sizer;
    CardWinRule m_winRule;
    Decimal m_liability;
    StockSide m_side;
    Decimal m_price;
    Decimal m_size;
    bool m_isBusy = false;
    TypedBox m_priceBox;
    TypedBox m_sizeBox;
    // Set while a typed value is applied, one per box: a typed price that re-sizes the
    // draft still refreshes the stake box.
    bool m_typingPrice = false;
    bool m_typingSize = false;
};

} // namespace vexlane
