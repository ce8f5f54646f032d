#pragma once

#include <QString>

#include "api/StockType.h"

namespace vexlane {

// TODO(lead): stands in for the exchange brands of the main window until they are merged;
// replace both with the brand name and logo of the kind there and drop this file.

/// The brand name of `kind` as its tab shows it.
QString settingsStockName(StockType kind);
/// The address of `kind`'s logo; empty while the program has none.
QString settingsStockLogo(StockType kind);

} // namespace vexlane
