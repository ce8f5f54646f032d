#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "betfair/net/BetfairBookRecords.h"
#include "betfair/net/BetfairCatalogueRecords.h"
#include "betfair/net/BetfairOrderRecords.h"
#include "stock/StockDiscoveryRecords.h"
#include "stock/StockOrderRecords.h"

namespace vexlane {

/// The request bodies the Betfair adapter sends: which members, projections, sorts and
/// limits each read uses, and how long id lists are cut into several requests.
namespace BetfairRecipes {

/// Ids per catalogue, book or cleared-orders request.
inline constexpr qsizetype kIdBatch = 100;
/// Market ids per profit-and-loss request.
inline constexpr qsizetype kProfitBatch = 50;
/// Bets per page of the current-orders read; also the most catalogue entries asked for.
inline constexpr qint32 kPageSize = 1000;
/// Longest customer order reference the exchange keeps, in UTF-16 units.
inline constexpr qsizetype kMaxOrderRef = 32;

/// `ids` in their order, cut into consecutive groups of at most `size` (the last holds
/// the rest); no group for no ids.
QList<QStringList> batches(const QStringList& ids, qsizetype size);

/// The instant cut to the whole second, at offset zero, as every filter time is sent.
QDateTime wireTime(const QDateTime& time);

// ---- catalogue ----

/// The market browser's filter: "ODDS" markets starting inside the window; the in-play
/// restrictions only where the browse settings give a value.
MarketFilter browseFilter(const QDateTime& from, const QDateTime& to,
                          std::optional<bool> inPlayOnly, std::optional<bool> turnInPlayEnabled);
/// Markets of a group of event ids (at most 100), soonest first.
ListMarketCatalogueRequest eventMarkets(MarketFilter browse, QStringList eventIds);
/// The match-odds market of each event of a group (at most 100).
ListMarketCatalogueRequest mainMarkets(MarketFilter browse, QString sportId, QStringList eventIds);
/// The neutral market search: sort 1 soonest first, anything else most traded; the limit
/// kept within 1 to 1000.
ListMarketCatalogueRequest markets(const StockMarketFilter& filter);
/// One market with its runners; none for an id without a "." (not a Betfair market).
std::optional<ListMarketCatalogueRequest> market(const QString& marketId);
/// The markets of one event, soonest first.
ListMarketCatalogueRequest sections(QString eventId);
/// Names of a group of markets (at most 100) and their runners.
ListMarketCatalogueRequest names(QStringList marketIds);

// ---- books and profit ----

/// State of one market: no projections.
ListMarketBookRequest marketBook(QString marketId);
/// Prices, traded volume and the account's bets of one market.
ListMarketBookRequest tradedVolume(QString marketId);
/// States of many markets, 100 a request.
QList<ListMarketBookRequest> marketStates(const QStringList& marketIds);
/// Profit and loss of many markets, 50 a request, unsettled bets net of commission.
QList<ListMarketProfitAndLossRequest> profitAndLoss(const QStringList& marketIds);

// ---- orders ----

/// One LIMIT bet from a neutral order: the selection id after the runner id's last "/",
/// the size rounded to 2 places (halves to even), the price as given. Throws
/// ArgumentException when the runner id carries no selection id.
PlaceOrdersRequest placeOrder(const StockOrderRequest& order);
/// The reference cut to 32 UTF-16 units, never inside a surrogate pair; none when empty.
std::optional<QString> customerOrderRef(const QString& reference);
/// Cancels the whole unmatched stake of one bet.
CancelOrdersRequest cancelOrder(QString marketId, QString betId);
/// The single-bet search.
ListCurrentOrdersRequest findOrder(QString betId);
/// One page of the current-orders read ("EXECUTABLE" or "ALL"), 1000 bets from
/// `fromRecord`; `marketIds` only when given and not empty.
ListCurrentOrdersRequest currentOrdersPage(QString orderProjection, qint32 fromRecord,
                                           std::optional<QStringList> marketIds = std::nullopt);
/// Where the next page starts, or none when the read ends: it goes on only while the
/// page says more are available and held at least one bet.
std::optional<qint32> nextPageFrom(const CurrentOrderSummaryReport& page, qint32 readSoFar);
/// The newest settled bets, with their names; `count` kept within 1 to 1000.
ListClearedOrdersRequest tradeHistory(qint32 count);
/// Commission per market, 100 markets a request.
QList<ListClearedOrdersRequest> commissions(const QStringList& marketIds);
/// What Betfair tells of its bets no longer current: one "betStatus" a request.
inline const QStringList kClearedStatuses{QStringLiteral("SETTLED"), QStringLiteral("VOIDED"),
                                          QStringLiteral("LAPSED"), QStringLiteral("CANCELLED")};
/// The single-bet search among the cleared bets of `betStatus`.
ListClearedOrdersRequest findClearedOrder(QString betId, QString betStatus);

} // namespace BetfairRecipes

} // namespace vexlane
