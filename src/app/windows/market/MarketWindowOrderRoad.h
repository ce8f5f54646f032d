// What the market window's order road files share: the names and tests of the venue's
// answers. Included only by the window's own sources.
#pragma once

#include <optional>

#include <QString>

#include "app/windows/market/MarketWindowViewModel.h"

namespace vexlane::order_road {

using namespace Qt::StringLiterals;

inline QString outcomeName(MarketWindowViewModel::SendOutcome outcome)
{
    switch (outcome) {
    case MarketWindowViewModel::SendOutcome::Placed:
        return u"Placed"_s;
    case MarketWindowViewModel::SendOutcome::Rejected:
        return u"Rejected"_s;
    default:
        return u"Unconfirmed"_s;
    }
}

/// A venue's answer that refuses what was asked: failed, or carrying an error code.
inline bool refused(const StockOrder& answer)
{
    return answer.status == StockOrderStatus::Failed || !answer.errorCode.isEmpty();
}

/// The venue's text of a refusal, else its code.
inline QString refusalText(const StockOrder& answer)
{
    return answer.error.isEmpty() ? answer.errorCode : answer.error;
}

inline QString idOrDash(const std::optional<QString>& id)
{
    return id ? *id : u"-"_s;
}

} // namespace vexlane::order_road
