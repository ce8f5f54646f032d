#pragma once

#include <optional>

#include <QString>

#include "base/Decimal.h"
#include "stock/StockEnums.h"

namespace vexlane {

/// Base of every task setting. Texts are optional: a stored null stays null (absent and
/// empty differ); a new setting holds empty texts.
class EngineTaskSetting {
public:
    virtual ~EngineTaskSetting() = default;

    /// The task's display name.
    std::optional<QString> name = QString();

    /// The setting kind's name, as errors about unsupported kinds show it.
    virtual QString kindName() const = 0;

protected:
    EngineTaskSetting() = default;
    EngineTaskSetting(const EngineTaskSetting&) = default;
    EngineTaskSetting& operator=(const EngineTaskSetting&) = default;
};

/// The setting of a limit task and of a limit-task draft: one order on one outcome, edited
/// in place by the properties panel.
class LimitTaskSetting final : public EngineTaskSetting {
public:
    LimitTaskSetting() = default;

    /// The exchange's id of the market to trade.
    std::optional<QString> marketId = QString();
    /// The exchange's id of the outcome within that market.
    std::optional<QString> runnerId = QString();
    StockSide side = StockSide::Back;
    /// Price at which the order is placed.
    Decimal price;
    /// Size the task is to get matched.
    Decimal size;
    /// Whether the order is kept when the market turns in play.
    bool keepInPlay = false;

    QString kindName() const override { return QStringLiteral("LimitTaskSetting"); }

    /// Member-wise; decimals by value.
    friend bool operator==(const LimitTaskSetting& a, const LimitTaskSetting& b)
    {
        return a.marketId == b.marketId && a.runnerId == b.runnerId && a.side == b.side &&
               a.price == b.price && a.size == b.size && a.keepInPlay == b.keepInPlay &&
               a.name == b.name;
    }
};

} // namespace vexlane
