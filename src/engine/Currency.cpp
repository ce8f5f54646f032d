#include "engine/Currency.h"

namespace vexlane {

const Currency& Currency::defaultCurrency()
{
    static const Currency value{QStringLiteral("pUSD"), QStringLiteral("$"), Decimal(1)};
    return value;
}

} // namespace vexlane
