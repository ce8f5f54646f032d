#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "betdex/net/BetDexEnums.h"
#include "betdex/net/BetDexMarketRecords.h"
#include "betdex/net/BetDexOrderRecords.h"
#include "betdex/net/BetDexStreamRecords.h"
#include "betdex/stock/BetDexLookups.h"
#include "betdex/stock/BetDexOrder.h"
#include "net/ApiResponse.h"
#include "stock/StockEnums.h"
#include "stock/StockOrderRecords.h"
#include "stock/StockStreamRecords.h"

namespace vexlane::betdex {

/// BetDEX's orders, cancels and stream messages in the model's terms.
namespace BetDexMap {

/// BetDEX's refusal of a cancel of an order with nothing left to cancel.
inline const QString kNotCancellable = QStringLiteral("OrderNotCancellable");

/// A REST answer of one order: the order (without titles or sport) when there is one,
/// else a Failed order with the answer's code and text: BetDEX's code for a refusal that
/// names one, "UNKNOWN" for every other failure (a lost answer, whatever code it carries,
/// included).
StockOrderPtr toStockOrder(const ApiResponse<Order>& answer);
/// One BetDEX order, with its titles and sport from the maps of its answer; its status
/// as its stakes have it (statusByAmounts) whatever word came with them.
std::shared_ptr<BetDexOrder> toStockOrder(const Order& order, const MarketNames& names,
                                          const MarketSports& sports);
/// Whether a cancel's answer says the order is gone: BetDEX has no such order, or
/// nothing of it is left to cancel.
bool isGone(const ApiResponse<Order>& answer);
/// A cancel's answer read from a settled order's record (won, lost, voided) as the end a
/// cancel tells: Matched, with the record's `matched` where it shows a match (a bet that
/// won or lost had matched, whatever it shows), else Cancelled; `matched` absent where
/// the record shows none, so that a caller keeps what it knew. Other answers stay.
void endSettled(StockOrder& answer);
/// Lay for "Against" in any letter case; back for anything else or nothing.
StockSide toNeutralSide(const std::optional<QString>& side);
/// BetDEX's order status by name; pending when absent or unknown.
StockOrderStatus toNeutralStatus(std::optional<OrderStatus> status);
/// The neutral form of a stream price message.
StockPriceUpdate toPriceUpdate(const MarketPriceUpdateMessage& message);
/// A market's outcome ids by the names the order stream gives them: each id by itself,
/// and by its index (its ordering when the venue gives one, else its place in the list,
/// counted from 1 as the venue numbers them).
using OutcomeIndex = QHash<QString, QString>;
/// The outcome index of `outcomes` (the market's, in the venue's order, with or without
/// an id).
OutcomeIndex indexOutcomes(const QList<MarketOutcomeSummary>& outcomes);
/// The neutral form of a stream order message: its outcome is the id `outcomes` gives
/// for the message's outcome index, else the index as it came; its side as named.
StockOrderUpdate toOrderUpdate(const OrderUpdateMessage& message,
                               const OutcomeIndex& outcomes = {});

} // namespace BetDexMap

} // namespace vexlane::betdex
