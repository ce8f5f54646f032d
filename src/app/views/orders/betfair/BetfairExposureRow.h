#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/markets/TreeNode.h"
#include "base/Decimal.h"

namespace vexlane {

struct BetfairExposure;

/// One runner line under a Betfair position row: the runner's name, the account's back and
/// lay bets on it, and the market's profit or loss if it wins. Made from one exposure and
/// never changed; a change of the market replaces the lines. UI thread only.
class BetfairExposureRow final : public TreeNode {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetfairPositionRowViewModel")
    /// The row file that draws the line, as the number of an OrdersRowKind.
    Q_PROPERTY(int kind READ kind CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    /// "+12.50" or "-3.00"; empty when the amount is not known.
    Q_PROPERTY(QString amountText READ amountText CONSTANT)
    /// The amount is 0 or more.
    Q_PROPERTY(bool isUp READ isUp CONSTANT)
    /// "BACK $10 @ 2.50 · LAY $4.5 @ 2.62", the legs with a stake; an em dash without any.
    Q_PROPERTY(QString betsText READ betsText CONSTANT)

public:
    /// What tells two lines apart: every figure the line shows or counts with.
    struct Key {
        QString title;
        Decimal amount;
        Decimal backStake;
        Decimal backPrice;
        Decimal layStake;
        Decimal layPrice;
        bool amountKnown = true;

        /// Texts by ordinal equality, amounts by value (2.5 equals 2.50).
        friend bool operator==(const Key&, const Key&) = default;
    };

    explicit BetfairExposureRow(const BetfairExposure& exposure, QObject* parent = nullptr);
    ~BetfairExposureRow() override;

    /// The key of `exposure`, as a line made from it would have it.
    static Key keyOf(const BetfairExposure& exposure);
    const Key& key() const { return m_key; }

    int kind() const;
    const QString& title() const { return m_key.title; }
    const Decimal& amount() const { return m_key.amount; }
    bool amountKnown() const { return m_key.amountKnown; }
    QString amountText() const;
    bool isUp() const { return m_key.amount.sign() >= 0; }
    QString betsText() const;

    /// One leg: the side word, " $", the stake as "0.##", " @ ", the price as "0.00"
    /// ("BACK $10 @ 2.50").
    static QString leg(QStringView side, const Decimal& stake, const Decimal& price);

private:
    Key m_key;
};

} // namespace vexlane
