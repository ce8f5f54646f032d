#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "betfair/net/BetfairStreamRecords.h"
#include "betfair/stock/BetfairFills.h"
#include "betfair/stock/BetfairGameWatch.h"
#include "stock/StockEnums.h"
#include "stock/StockLife.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

class BetfairScoreClient;

/// The Betfair adapter's live side: the stream's market changes as price updates, its order
/// changes as order updates (fed through the adapter's fill tracker), and the in-play score
/// poll of the watched games. What it raises goes out through its hooks; a hook may end the
/// adapter, and with it this part, and nothing more is raised then. UI thread only.
class BetfairLive : public QObject {
    Q_OBJECT

public:
    /// What the live side asks of its adapter.
    struct Hooks {
        /// Someone listens to the adapter's price updates: a change nobody hears is not read.
        std::function<bool()> pricesHeard;
        std::function<void(const StockPriceUpdate& update)> priceUpdated;
        /// Someone listens to the adapter's order updates.
        std::function<bool()> ordersHeard;
        std::function<void(const StockOrderUpdate& update)> orderUpdated;
        /// Someone listens to the adapter's game updates.
        std::function<bool()> gamesHeard;
        std::function<void(const StockGameUpdate& update)> gameUpdated;
        /// The score client; null until the adapter has credentials.
        std::function<BetfairScoreClient*()> scoreClient;
        /// GBP to the account currency, for the stream's sizes.
        std::function<const Decimal&()> streamRate;
        /// The score poll stopped on this failure.
        std::function<void(const std::exception& error)> faulted;
    };

    /// Stream order changes feed `fills`, which the adapter owns and outlives this part.
    /// `logger` is the adapter's, `life` its life: a read that outlives it ends with
    /// ObjectDisposedException, the score poll quietly.
    BetfairLive(Clock& clock, BetfairFills& fills, const Logger& logger, StockLife::Mark life,
                Hooks hooks);
    BetfairLive(const BetfairLive&) = delete;
    BetfairLive& operator=(const BetfairLive&) = delete;
    ~BetfairLive() override;

    /// Raises priceUpdated with the change's update at the stream rate, then once more for
    /// each further runner's last trade. Nothing when nobody hears prices.
    void onMarketChange(const MarketChange& change, const std::optional<QDateTime>& publishTime);
    /// One orderUpdated per order with a bet id, carrying the new fill when its matched size
    /// grew. Sizes stay as the order stream gives them.
    void onOrderChange(const OrderMarketChange& change,
                       const std::optional<QDateTime>& publishTime);

    /// Watches the games (empty ids are ignored) and starts the score poll, every 5 s while
    /// any game is watched; a game leaves the watch when its update says it finished. No
    /// poll starts without a score client or once stopped.
    void watch(const QStringList& gameIds);
    /// The games' live scores now, without timelines; empty when the read fails, and
    /// ObjectDisposedException when the adapter ends meanwhile.
    QCoro::Task<QList<StockGameUpdate>> gamesAsync(QStringList gameIds, CancellationToken cancel);
    /// Ends the score poll for good. Safe to call more than once.
    void stop();

    // ---- mapping ----
    /// A market change of the stream as one update; none without a market id. Offers of
    /// "atb" go to side 1 and of "atl" to side 0, "trd" becomes traded volume, the "ltp" of
    /// the first runner that has one the last trade (furtherLastTrades carries the others);
    /// state, in-play flag and delay come from a market definition. Sizes are converted at
    /// `rate`. An image also names every other runner of the market (by an empty level) so
    /// that the books of runners it leaves out are cleared.
    static std::optional<StockPriceUpdate> toUpdate(const MarketChange& change,
                                                    const std::optional<QDateTime>& publishTime,
                                                    const Decimal& rate);
    /// The same into `update`, an update kept from one change to the next, replacing all it
    /// held but keeping its lists' storage. False, with `update` left alone, without a
    /// market id.
    static bool toUpdate(const MarketChange& change, const std::optional<QDateTime>& publishTime,
                         const Decimal& rate, StockPriceUpdate& update);

private:
    /// The watched games' scores are read this often.
    static constexpr qint64 kScorePollMs = 5'000;
    /// A football timeline is read again after this long even when the score did not change.
    static constexpr qint64 kTimelineMaxAgeMs = 30'000;

    /// One update per runner of the change whose "ltp" did not fit into toUpdate's update
    /// (every one after the first), with the market id and that last trade only, in the
    /// change's order. Empty without a market id.
    static QList<StockPriceUpdate> furtherLastTrades(const MarketChange& change);
    /// Appends one level per price array of at least two numbers (price, size), in order.
    static void add(QList<StockPriceLevel>& levels, const QString& runnerId, qint32 side,
                    const std::optional<StreamPriceArrays>& arrays, const Decimal& rate);
    /// size × rate rounded to 2 places (halves to even); at a rate of 1 the size unchanged.
    static Decimal convert(const Decimal& size, const Decimal& rate);
    QCoro::Task<void> pollAsync(CancellationToken stop);
    QCoro::Task<void> pollOnceAsync(BetfairScoreClient& scores, CancellationToken cancel);

    Clock& m_clock;
    BetfairFills& m_fills;
    Hooks m_hooks;
    const Logger& m_logger;
    StockLife::Mark m_life;
    // The price update of the last market change, kept for its storage (onMarketChange).
    StockPriceUpdate m_update;
    OrderedMap<QString, BetfairGameWatch> m_games; // watched games by event id
    bool m_polling = false;
    bool m_stopped = false;
    CancellationSource m_stop; // the score poll; cancelled by stop()
};

} // namespace vexlane
