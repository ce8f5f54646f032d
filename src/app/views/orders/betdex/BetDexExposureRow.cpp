/*
 * Builds an outcome line with its text and sign worked out up front, and names the roles through
 * which a list model reads the finished values.
 */
#include "app/views/orders/betdex/BetDexExposureRow.h"

#include "app/format/DisplayText.h"

namespace vexlane {

BetDexExposureRow BetDexExposureRow::of(QString title, const Decimal& amount)
{
    // A zero amount counts as up.
    return BetDexExposureRow{std::move(title), amount, signedMoney(amount), amount.sign() >= 0};
}

QList<ListRole<BetDexExposureRow>> BetDexExposureRow::listRoles()
{
    return {
        {"title", [](const BetDexExposureRow& r) { return QVariant(r.title); }},
        {"amountText", [](const BetDexExposureRow& r) { return QVariant(r.amountText); }},
        {"isUp", [](const BetDexExposureRow& r) { return QVariant(r.isUp); }},
    };
}

} // namespace vexlane
