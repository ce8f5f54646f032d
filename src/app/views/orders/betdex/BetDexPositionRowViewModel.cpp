/*
 * Keeps a position row's outcome lines and sport art current across repeated fills. New exposures
 * are compared with the lines held before any row is built, so repeating the same figures causes
 * no model reset.
 */
#include "app/views/orders/betdex/BetDexPositionRowViewModel.h"

#include "app/views/markets/BetDexSportIcon.h"
#include "betdex/stock/BetDexAccount.h"

namespace vexlane {

BetDexPositionRowViewModel::BetDexPositionRowViewModel(QString marketId, QString runnerId,
                                                       QTimeZone zone, QObject* parent)
    : PositionRowViewModel(OrdersRowKind::BetDexPosition, std::move(marketId),
                           std::move(runnerId), std::move(zone), parent),
      m_exposures(new BetDexExposureList(this))
{
}

BetDexPositionRowViewModel::~BetDexPositionRowViewModel() = default;

void BetDexPositionRowViewModel::setExposures(const QList<betdex::BetDexExposure>& exposures)
{
    const QList<BetDexExposureRow>& held = m_exposures->rows();
    // The size test comes first and also guards the indexing of the held lines. The comparison
    // goes by position: the same two outcomes in swapped order count as a change.
    bool same = exposures.size() == held.size();
    for (qsizetype i = 0; same && i < exposures.size(); ++i)
        same = held[i].title == exposures[i].title && held[i].amount == exposures[i].amount;
    if (same)
        return; // an unchanged position leaves its lines on screen as they are
    QList<BetDexExposureRow> lines;
    lines.reserve(exposures.size());
    // The texts are formatted anew here, after a difference has been found.
    for (const betdex::BetDexExposure& exposure : exposures)
        lines.append(BetDexExposureRow::of(exposure.title, exposure.amount));
    m_exposures->reset(std::move(lines));
}

void BetDexPositionRowViewModel::setSport(const std::optional<QString>& id,
                                          const std::optional<QString>& name)
{
    // Resolving the same sport again emits nothing, because the art reports changed halves alone.
    m_sport.show(*this, BetDexSportIcon::resolve(id.value_or(QString()), name));
}

} // namespace vexlane
