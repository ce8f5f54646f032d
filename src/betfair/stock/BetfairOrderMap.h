#pragma once

#include <optional>

#include <QString>

#include "base/Decimal.h"
#include "betfair/net/BetfairOrderRecords.h"
#include "betfair/net/BetfairStreamRecords.h"
#include "stock/StockEnums.h"
#include "stock/StockOrderRecords.h"

namespace vexlane {

/// Translation between Betfair's order vocabulary and the exchange-neutral model: runner ids,
/// sides, statuses and orders from the REST current-order summary or the stream's order.
namespace BetfairOrderMap {

/// A runner id split into its market id and selection id.
struct RunnerRef {
    QString marketId;
    qint64 selectionId = 0;
};

/// "LAY" and "L" are lay; every other text, and none, back. Exact and case-sensitive.
StockSide side(const std::optional<QString>& text);
/// Whether a bet of that persistence type stays when its market turns in play: "PERSIST"
/// (the order stream's "P") does, "LAPSE" ("L") does not; any other type (one that turns
/// into another kind of bet at the turn), and none, does not say. Exact and case-sensitive.
std::optional<bool> keepInPlay(const std::optional<QString>& persistenceType);
/// The market id, "/" and the selection id in decimal digits ("1.23/456").
QString runnerId(const QString& marketId, qint64 selectionId);
/// Splits at the last "/": none when there is no "/", it is the first character, or the
/// rest is not a 64-bit integer (blanks around it and a leading sign are allowed).
std::optional<RunnerRef> tryParseRunner(const QString& runnerId);
/// Unmatched or partially matched while not complete (matched once all of it matched); once
/// complete, matched when anything matched, voided when the voided size reached the size,
/// else cancelled.
StockOrderStatus status(bool complete, const Decimal& size, const Decimal& matched,
                        const Decimal& voided);
/// An order from a REST current-order summary.
StockOrderPtr toOrder(const CurrentOrderSummary& summary);
/// An order from a cleared-order summary listed under `betStatus`: voided, cancelled (for
/// "CANCELLED" and "LAPSED"), or, settled, won, lost or matched by its outcome. Its size is
/// what settled and what was cancelled; nothing of it remains.
StockOrderPtr toOrder(const ClearedOrderSummary& summary, const QString& betStatus);
/// An order from a stream order of the runner change `selectionId` of market `marketId`.
StockOrderPtr toOrder(const UnmatchedOrder& order, const QString& marketId, qint64 selectionId);

} // namespace BetfairOrderMap

} // namespace vexlane
