#pragma once

#include <optional>

#include <QString>

#include "base/Decimal.h"
#include "polymarket/net/PolymarketHosts.h"
#include "stock/StockEnums.h"
#include "stock/StockOrderRecords.h"

namespace vexlane {

/// Polymarket's order and account vocabulary in the model's terms: refusals, statuses, the
/// venue's share amounts and ticks, and the account kinds.
namespace PolyOrderMap {

/// A Failed order with only code and text.
StockOrderPtr reject(const QString& code, const QString& text);
/// A refused placement with a code the user can act on; `webSite` is where a wallet that
/// cannot trade yet finishes its set-up.
StockOrderPtr explain(const std::optional<QString>& code, const std::optional<QString>& text,
                      const QString& webSite = PolymarketHosts::webSite());
StockOrderStatus mapOrderStatus(const std::optional<QString>& status, const Decimal& matched,
                                const Decimal& size);
/// Whether a cancel's refusal says the order had already left the book.
bool isAlreadyGone(const QString& reason);
/// The value snapped to the tick (halves away from zero); unchanged for a tick of 0 or less.
Decimal onTick(const Decimal& value, const Decimal& tick);
/// An amount in 10^6 base units as shares; 0 when missing or unreadable.
Decimal baseUnitsToShares(const std::optional<QString>& amount);
/// The label of an account kind (signature type): "EOA", "Polymarket Proxy", "Safe Wallet",
/// else "Deposit Wallet".
QString kindOf(qint32 accountKind);

} // namespace PolyOrderMap

} // namespace vexlane
