#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "api/StockType.h"
#include "base/Logger.h"
#include "stock/BetStock.h"

namespace vexlane {

/// Creates the exchange adapters of this build. Holds no state beyond its creator.
class StockFactory {
public:
    /// Makes a new, unconfigured adapter of a kind; null when the kind has none.
    using Creator = std::function<std::shared_ptr<BetStock>(StockType)>;

    /// The adapters of this build: BetDex, Polymarket and Betfair.
    StockFactory();
    /// Another set of adapters (tests hand in fakes); the configuration steps stay the same.
    explicit StockFactory(Creator creator);

    /// A new adapter of `kind` with its own defaults (sandbox on, raw logging off, logger
    /// "Stock"). Throws ArgumentException "Stock type <name> is not part of this build" for
    /// a kind without adapter (the number when the kind has no name).
    std::shared_ptr<IStock> getStock(StockType kind) const;
    /// A new adapter of `kind` with both switches and, when given, the logger set, then the
    /// three credential texts handed over in this order. It has not logged in. Throws as the
    /// one-argument form, and whatever the adapter's setCredentials throws.
    std::shared_ptr<IStock> getStock(StockType kind, const QString& first, const QString& second,
                                     const QString& third, bool sandbox,
                                     const std::optional<Logger>& logger, bool logRaw) const;

private:
    std::shared_ptr<BetStock> create(StockType kind) const;

    Creator m_creator;
};

} // namespace vexlane
