/*
 * Provides one shared default currency and renders a currency as text.
 */
#include "engine/Currency.h"

namespace vexlane {

const Currency& Currency::defaultCurrency()
{
    // Built once, on the first call, even with concurrent callers; callers share this object.
    static const Currency value{QStringLiteral("pUSD"), QStringLiteral("$"), Decimal(1)};
    return value;
}

QString Currency::toString() const
{
    return QStringLiteral("Currency { Code = ") + code + QStringLiteral(", Symbol = ") + symbol +
           QStringLiteral(", MinBetSize = ") + minBetSize.toString() + QStringLiteral(" }");
}

} // namespace vexlane
