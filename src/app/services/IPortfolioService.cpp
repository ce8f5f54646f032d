/*
 * Gives the portfolio parts their text names and turns a change's stored error into text for the
 * user.
 */
#include "app/services/IPortfolioService.h"

#include "base/Error.h"

namespace vexlane {

const EnumNames<PortfolioPart>& enumNames(PortfolioPart)
{
    static const EnumNames<PortfolioPart> names{
        {PortfolioPart::Positions, u"Positions"},
        {PortfolioPart::OpenOrders, u"OpenOrders"},
        {PortfolioPart::Trades, u"Trades"},
    };
    return names;
}

QString PortfolioChange::errorMessage() const
{
    if (!error)
        return {};
    // An exception_ptr cannot be inspected directly, so it is rethrown; anything not derived from
    // std::exception gets the fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return exceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

IPortfolioService::~IPortfolioService() = default;

} // namespace vexlane
