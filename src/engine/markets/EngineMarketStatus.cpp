/*
 * Holds the text for each market status in one static table, built on the first call and shared by
 * reference afterwards.
 */
#include "engine/markets/EngineMarketStatus.h"

namespace vexlane {

const EnumNames<EngineMarketStatus>& enumNames(EngineMarketStatus)
{
    static const EnumNames<EngineMarketStatus> names{
        {EngineMarketStatus::Unknown, u"Unknown"},     {EngineMarketStatus::Inactive, u"Inactive"},
        {EngineMarketStatus::Open, u"Open"},           {EngineMarketStatus::Live, u"Live"},
        {EngineMarketStatus::Suspended, u"Suspended"}, {EngineMarketStatus::Closed, u"Closed"},
    };
    return names;
}

} // namespace vexlane
