#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "base/Decimal.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// One outcome token of a market, in the venue's token order.
struct PolymarketLeg {
    QString tokenId;
    QString title; ///< the outcome as the venue names it ("Yes", "No", a team ...)
    friend bool operator==(const PolymarketLeg&, const PolymarketLeg&) = default;
};

/// An item seen on a token, as shown on the runner that carries it.
struct PolymarketOnRunner {
    QString runnerId;
    QString title;
    StockSide side = StockSide::Back;
    Decimal probability;
};

/// The remembered outcome tokens of one market. A YES/NO market shows only its YES token as
/// a runner; items of the NO token fold onto it with the side turned and 1 - p.
class PolymarketLegs {
public:
    PolymarketLegs() = default;

    /// Keeps the legs with a token id, in order, and notes whether they are a YES/NO pair.
    static PolymarketLegs of(const QList<PolymarketLeg>& legs);
    /// Exactly two titles, "Yes" then "No", ignoring case.
    static bool isYesNo(const QStringList& titles);

    const QList<PolymarketLeg>& legs() const { return m_legs; }
    bool yesNo() const { return m_yesNo; }

    /// Whether a token stands as a runner: of a YES/NO pair only the first token.
    bool isRunner(QStringView tokenId) const;
    /// The runner, title, side and probability that show an item of `tokenId`.
    PolymarketOnRunner onRunner(const QString& tokenId, const QString& title, StockSide side,
                                const Decimal& probability) const;
    /// As onRunner with the market's legs when they are known; without them the item stays
    /// on its own token.
    static PolymarketOnRunner shown(const std::optional<PolymarketLegs>& legs,
                                    const QString& tokenId, const QString& title, StockSide side,
                                    const Decimal& probability);
    /// The title of the first leg with this token id.
    std::optional<QString> titleOf(QStringView tokenId) const;

private:
    QList<PolymarketLeg> m_legs;
    bool m_yesNo = false;
};

} // namespace vexlane
