/*
 * Turns picker entries into QVariant lists, the form a QML view can walk, with nested group
 * entries converted on request.
 */
#include "app/windows/market/MarketOption.h"

namespace vexlane {

QVariantList MarketOption::variantList(const QList<MarketOption>& options)
{
    QVariantList out;
    out.reserve(options.size());
    for (const MarketOption& option : options)
        out.append(QVariant::fromValue(option));
    return out;
}

QVariantList MarketOption::itemList() const
{
    return variantList(items);
}

} // namespace vexlane
