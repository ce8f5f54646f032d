/*
 * Stands in for the real window opener in tests. Each request goes to the end of one list, in call
 * order and with its market and ladder, unless a failure text is set, in which case it is thrown
 * instead.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/services/IMarketWindows.h"
#include "base/Error.h"

namespace vexlane::test {

/// Records the market windows asked for; can refuse to make them.
class RecordingWindows final : public IMarketWindows {
public:
    struct Opened {
        bool ladder = false;
        StockMarketPtr market;
        std::shared_ptr<const StockLadder> table;
    };

    void openLadderWindow(StockMarketPtr market, std::shared_ptr<const StockLadder> ladder) override
    {
        // Checked before the push, so a refused request leaves `opened` as it was.
        if (failure)
            throw InvalidOperationException(*failure);
        opened.push_back({true, std::move(market), std::move(ladder)});
    }
    void openGridWindow(StockMarketPtr market) override
    {
        if (failure)
            throw InvalidOperationException(*failure);
        opened.push_back({false, std::move(market), nullptr});
    }
    std::optional<LadderPick> ladderPick() const override { return std::nullopt; }

    std::vector<Opened> opened;
    std::optional<QString> failure;
};

} // namespace vexlane::test
