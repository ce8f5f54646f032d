/*
 * Copies an exposure's figures into a key at construction and derives the line's texts from that
 * key on each call. The same key serves to compare a line with a new exposure without building a
 * row for it.
 */
#include "app/views/orders/betfair/BetfairExposureRow.h"

#include <QStringList>

#include "app/format/DisplayText.h"
#include "app/views/orders/OrdersRow.h"
#include "base/format/Format.h"
#include "betfair/stock/BetfairPositionRecords.h"

namespace vexlane {

using namespace Qt::StringLiterals;

BetfairExposureRow::BetfairExposureRow(const BetfairExposure& exposure, QObject* parent)
    : TreeNode(parent), m_key(keyOf(exposure))
{
}

BetfairExposureRow::~BetfairExposureRow() = default;

BetfairExposureRow::Key BetfairExposureRow::keyOf(const BetfairExposure& exposure)
{
    // The values are matched to the key's fields by position, and several neighbours share a type,
    // so this order must follow the declaration in Key.
    return Key{exposure.title,     exposure.amount,   exposure.backStake, exposure.backPrice,
               exposure.layStake,  exposure.layPrice, exposure.amountKnown};
}

int BetfairExposureRow::kind() const
{
    return int(OrdersRowKind::BetfairExposure);
}

QString BetfairExposureRow::amountText() const
{
    // A profit Betfair did not give is no figure: a "+0.00" would claim an even book.
    return m_key.amountKnown ? signedPlain(m_key.amount) : QString();
}

QString BetfairExposureRow::betsText() const
{
    QString text;
    // A stake of zero or less leaves its leg out, whatever its price.
    if (m_key.backStake.sign() > 0)
        text = leg(u"BACK", m_key.backStake, m_key.backPrice);
    if (m_key.layStake.sign() > 0) {
        // The separator goes in only when a back leg stands before the lay leg.
        if (!text.isEmpty())
            text += u" \u00B7 "_s;
        text += leg(u"LAY", m_key.layStake, m_key.layPrice);
    }
    return text.isEmpty() ? u"\u2014"_s : text;
}

QString BetfairExposureRow::leg(QStringView side, const Decimal& stake, const Decimal& price)
{
    return side.toString() + u" $"_s + formatDecimal(stake, u"0.##") + u" @ "_s +
           formatDecimal(price, u"0.00");
}

} // namespace vexlane
