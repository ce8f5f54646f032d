/*
 * Keeps a market's row in step with its runners' exposures, both the child lines and the best and
 * worst figures. setExposures() compares keys to decide whether the lines must be rebuilt, then
 * hands the figures to setFigures(), which stores them before it signals. The texts and the flat
 * state are worked out from the stored figures on each read.
 */
#include "app/views/orders/betfair/BetfairPositionRowViewModel.h"

#include <algorithm>

#include "app/format/DisplayText.h"
#include "app/views/markets/BetfairSportIcon.h"
#include "betfair/stock/BetfairPositionRecords.h"

namespace vexlane {

namespace {

const Decimal kFlatBelow = Decimal::fromScaled(5, 3); // 0.005

} // namespace

BetfairPositionRowViewModel::BetfairPositionRowViewModel(QString marketId, QString runnerId,
                                                         QTimeZone zone, QObject* parent)
    : PositionRowViewModel(OrdersRowKind::BetfairPosition, std::move(marketId),
                           std::move(runnerId), std::move(zone), parent)
{
}

BetfairPositionRowViewModel::~BetfairPositionRowViewModel() = default;

QList<BetfairExposureRow*> BetfairPositionRowViewModel::exposures() const
{
    QList<BetfairExposureRow*> out;
    out.reserve(childCount());
    // The unchecked cast relies on setExposures() putting only BetfairExposureRow objects among
    // the children.
    for (TreeNode* child : childNodes())
        out.append(static_cast<BetfairExposureRow*>(child));
    return out;
}

void BetfairPositionRowViewModel::setExposures(const QList<BetfairExposure>& exposures)
{
    // The sizes are compared first, so childAt() stays in range, and the loop stops at the first
    // differing key.
    bool same = exposures.size() == childCount();
    for (qsizetype i = 0; same && i < exposures.size(); ++i)
        same = static_cast<const BetfairExposureRow*>(childAt(int(i)))->key() ==
               BetfairExposureRow::keyOf(exposures[i]);
    if (!same) {
        // The old lines leave the tree first and go once the views have let go of them.
        while (childCount() > 0) {
            TreeNode* old = takeChildAt(childCount() - 1);
            // Once out of the tree the line needs an owner until it goes, and the row takes that
            // part.
            old->setParent(this);
            old->release();
        }
        QList<TreeNode*> lines;
        lines.reserve(exposures.size());
        for (const BetfairExposure& exposure : exposures)
            lines.append(new BetfairExposureRow(exposure));
        replaceChildren(lines);
    }

    // A runner whose profit Betfair did not give takes no part in the figures.
    std::optional<Decimal> best;
    std::optional<Decimal> worst;
    for (const BetfairExposure& exposure : exposures) {
        if (!exposure.amountKnown)
            continue;
        // Amounts of 12, unknown and -5 give best 12 and worst -5; a single known amount becomes
        // both.
        if (!best || exposure.amount > *best)
            best = exposure.amount;
        if (!worst || exposure.amount < *worst)
            worst = exposure.amount;
    }
    // Without runners the figures are a known 0 and are shown. With runners whose amounts are all
    // unknown they are also 0, but marked unknown, so the texts stay empty.
    setFigures(best.value_or(Decimal()), worst.value_or(Decimal()),
               best.has_value() || exposures.isEmpty());
}

void BetfairPositionRowViewModel::setFigures(const Decimal& best, const Decimal& worst, bool known)
{
    // Read before the members change, since isFlat() works from them.
    const bool wasFlat = isFlat();
    // A change of `known` alone must signal too: the text switches between a figure and nothing
    // while the number may stay 0.
    const bool bestChanges = !(best == m_best) || known != m_figuresKnown;
    const bool worstChanges = !(worst == m_worst) || known != m_figuresKnown;
    m_best = best;
    m_worst = worst;
    m_figuresKnown = known;
    if (bestChanges)
        Q_EMIT bestChanged();
    if (worstChanges)
        Q_EMIT worstChanged();
    if (wasFlat != isFlat())
        Q_EMIT isFlatChanged();
}

void BetfairPositionRowViewModel::setSport(const std::optional<QString>& id,
                                           const std::optional<QString>& name)
{
    m_sport.show(*this, BetfairSportIcon::resolve(id, name));
}

QString BetfairPositionRowViewModel::bestText() const
{
    return m_figuresKnown ? signedPlain(m_best) : QString();
}

QString BetfairPositionRowViewModel::worstText() const
{
    return m_figuresKnown ? signedPlain(m_worst) : QString();
}

bool BetfairPositionRowViewModel::isFlat() const
{
    // The limit itself is not flat: 1.004 and 1.000 are, 1.005 and 1.000 are not.
    return (m_best - m_worst).abs() < kFlatBelow;
}

} // namespace vexlane
