#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/OrderedMap.h"
#include "polymarket/net/PolyStreamRecords.h"
#include "polymarket/stock/PolyBookSide.h"
#include "stock/StockLife.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// The local books of the outcome tokens the Polymarket adapter follows on the market
/// channel, by condition, and the channel's handlers: each frame of a followed market goes
/// out as a price update in decimal odds (nothing is built while nobody listens). A frame of
/// a token or market never followed is dropped. UI thread only.
class PolyMarketBooks : public QObject {
    Q_OBJECT

public:
    /// The book of one outcome token: probability to shares, ascending.
    struct TokenBook {
        PolyBookSide bids;
        PolyBookSide asks;
    };

    /// What the books ask of their adapter.
    struct Hooks {
        /// Whether anybody listens to the price updates.
        std::function<bool()> listened;
        std::function<void(const StockPriceUpdate& update)> priceUpdated;
        /// A followed market's tick changed (to none when the frame names none).
        std::function<void(const QString& conditionId, const std::optional<Decimal>& tick)>
            tickChanged;
        /// A followed market resolved.
        std::function<void(const QString& conditionId)> resolved;
    };

    /// `logger` and `life` are the adapter's.
    PolyMarketBooks(const Logger& logger, StockLife::Mark life, Hooks hooks);
    PolyMarketBooks(const PolyMarketBooks&) = delete;
    PolyMarketBooks& operator=(const PolyMarketBooks&) = delete;
    ~PolyMarketBooks() override;

    /// Whether the condition's tokens are followed.
    bool follows(const QString& conditionId) const { return m_subscribed.contains(conditionId); }
    /// Follows the condition's runner tokens, each with an empty book; nothing for an empty
    /// list or a condition followed already. Returns whether it was added.
    bool follow(const QString& conditionId, const QStringList& tokens);

    /// Raises the snapshot of every book of the condition; nothing when it is not followed.
    void emitSnapshot(const QString& conditionId,
                      const std::optional<QDateTime>& publishedAt = std::nullopt);

    // ---- the market channel's frames ----
    /// Replaces the token's book and raises the condition's snapshot.
    void onBook(const PolyBookMessage& message);
    /// Changes the levels named and raises them (size 0 for a level removed).
    void onPriceChange(const PolyPriceChangeMessage& message);
    /// Raises the trade, and of a two-token market the same trade on the other token.
    void onLastTrade(const PolyLastTradeMessage& message);
    /// Raises the ladder of the new tick.
    void onTickSizeChange(const PolyTickSizeChangeMessage& message);
    /// Raises the market closed.
    void onMarketResolved(const PolyMarketResolvedMessage& message);

private:
    void emitLastTrade(const QString& conditionId, const QString& tokenId, qint32 side,
                       const Decimal& probability, const Decimal& shares,
                       const std::optional<QDateTime>& publishedAt);

    Hooks m_hooks;
    const Logger& m_logger;
    StockLife::Mark m_life;
    OrderedMap<QString, QStringList> m_subscribed; // condition -> runner tokens
    QHash<QString, TokenBook> m_books;
};

} // namespace vexlane
