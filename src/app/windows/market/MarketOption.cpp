#include "app/windows/market/MarketOption.h"

namespace vexlane {

QVariantList MarketOption::itemList() const
{
    QVariantList out;
    out.reserve(items.size());
    for (const MarketOption& item : items)
        out.append(QVariant::fromValue(item));
    return out;
}

} // namespace vexlane
