#pragma once

#include "engine/markets/EngineMarketStatus.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// Mapping of the exchange's market state to the engine's market status.
class EngineMarketStatusExtensions {
public:
    /// Closed gives Closed; Open gives Live in play, else Open; Suspended gives Suspended;
    /// any other state value gives Unknown.
    static constexpr EngineMarketStatus toStatus(StockMarketState state, bool inPlay) noexcept
    {
        switch (state) {
        case StockMarketState::Closed:
            return EngineMarketStatus::Closed;
        case StockMarketState::Open:
            return inPlay ? EngineMarketStatus::Live : EngineMarketStatus::Open;
        case StockMarketState::Suspended:
            return EngineMarketStatus::Suspended;
        }
        return EngineMarketStatus::Unknown;
    }
};

} // namespace vexlane
