#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "base/Decimal.h"
#include "polymarket/net/PolyBookRecords.h"
#include "polymarket/net/PolyCatalogueRecords.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "polymarket/stock/PolymarketMarket.h"
#include "polymarket/stock/PolymarketRunner.h"
#include "stock/StockLadder.h"

namespace vexlane {

/// Polymarket's markets, outcome tokens and events in the model's terms: runners, ladders and
/// the order of an event's runners.
namespace PolyMarketMap {

/// One outcome of an event market: one YES/NO market of the event.
struct EventRunner {
    QString conditionId;
    QString yesTokenId;
    std::optional<QString> noTokenId;
    QString title;
    std::optional<QString> icon;
    Decimal yesPrice;
};

/// The text, or "-" when it is missing or empty (log lines).
QString orDash(const std::optional<QString>& text);
std::optional<QString> titleOf(const QList<ClobToken>& tokens, const QString& tokenId);
/// The other token of a two-token market.
std::optional<QString> complement(const QList<ClobToken>& tokens, const QString& tokenId);
/// Odds 1/p for p = tick, 2 tick, ... below 1; null without a tick strictly between 0 and 1.
std::shared_ptr<const StockLadder> tickLadder(const QString& marketId, const Decimal& tick);
/// Pairs two runners as each other's opposite; of a YES/NO pair only the YES runner.
QList<StockRunnerPtr> runners(const QList<std::shared_ptr<PolymarketRunner>>& list);
QList<StockRunnerPtr> buildOutcomes(const std::optional<QString>& outcomes,
                                    const std::optional<QString>& tokenIds);
/// Of a YES/NO pair only the first token; any other list unchanged.
QList<ClobToken> runnerTokens(const QList<ClobToken>& tokens);
std::shared_ptr<PolymarketMarket> toStockMarket(const ClobMarket& market, const Decimal& feeRate,
                                                const std::optional<QString>& eventId,
                                                const std::optional<QString>& eventTitle,
                                                const std::optional<QString>& gameId,
                                                const std::optional<QString>& icon,
                                                const QDateTime& now);
Decimal yesPrice(const GammaMarket& market);
/// Whether an event's markets are the runners of one market: two or more, all negative-risk
/// and of one sports market type.
bool areRunners(const QList<GammaMarket>& markets);
/// More than three by YES price, highest first; three with a draw as home, draw, away in the
/// order the event's title names them; any other list unchanged.
QList<EventRunner> orderRunners(QList<EventRunner> runners, const QString& eventTitle);
qint32 titlePosition(const QString& eventTitle, const QString& name);
/// At least two characters starting "0x" or "0X".
bool isConditionId(const QString& id);
/// The fee terms a catalogue market states.
MarketTerms marketTerms(const GammaMarket& market);

} // namespace PolyMarketMap

} // namespace vexlane
