#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/OrderedMap.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "base/async/RetryWait.h"
#include "polymarket/net/PolyOrderRecords.h"
#include "polymarket/net/PolyStreamRecords.h"
#include "polymarket/stock/PolyMatchedOrders.h"
#include "polymarket/stock/PolyStockRecords.h"
#include "polymarket/stock/PolyTradeMemory.h"
#include "polymarket/stock/PolymarketLegs.h"
#include "stock/StockOrderRecords.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

class PolyCaches;
struct PolyVenue;

/// What the Polymarket adapter knows of the account's own orders and trades: the resting
/// orders as last told, the orders told matched lately, and the trades whose fill was
/// raised, listed or failed. It turns the user channel's messages, the trade history and
/// the catch-up after each subscription into order updates: each trade's fill once, a
/// failed trade's fill taken back once with its order's figures as the venue has them.
/// UI thread only.
class PolyOwnOrders : public QObject {
    Q_OBJECT

public:
    /// What the own orders ask of their adapter.
    struct Hooks {
        /// An update of an own order: its figures, a fill, fills taken back.
        std::function<void(const StockOrderUpdate& update)> orderUpdated;
        /// The remembered or freshly read outcome legs of a condition.
        std::function<QCoro::Task<std::optional<PolymarketLegs>>(QString conditionId,
                                                                 CancellationToken cancel)>
            legsAsync;
        /// Reads the fee terms of the conditions that have none.
        std::function<QCoro::Task<void>(QStringList conditionIds, CancellationToken cancel)>
            warmTermsAsync;
        /// The open orders on their runners; throws when they cannot be read.
        std::function<QCoro::Task<QList<StockOrderPtr>>()> openOrdersAsync;
    };

    PolyOwnOrders(PolyVenue& venue, PolyCaches& caches, Hooks hooks);
    PolyOwnOrders(const PolyOwnOrders&) = delete;
    PolyOwnOrders& operator=(const PolyOwnOrders&) = delete;
    ~PolyOwnOrders() override;

    // ---- the user channel's messages ----
    /// Raises the order's figures on the runner that shows it, and keeps what was told.
    void onUserOrder(const PolyUserOrderMessage& message);
    /// Raises the account's fill of the trade (as maker or as taker) once, whatever status
    /// it is reported at again; a failed trade raises none (onFailedTrade).
    void onUserTrade(const PolyUserTradeMessage& message);

    /// The account's latest own trades as fills in odds and stakes: at most `limit`, clamped
    /// to 1..500, each on the token it traded; a trade the venue lists as failed is left out
    /// (its match was taken back), one being tried again is listed (the venue counts it
    /// matched). Each listed trade is remembered, so that its failure later takes it back;
    /// a failed one whose fill was raised or listed before is taken back now. Empty without
    /// a session; a read that failed or got no answer throws with its text, and one the
    /// adapter's end overtook throws ObjectDisposedException.
    QCoro::Task<QList<StockTradePtr>> readTradesAsync(qint32 limit, std::optional<QString> market,
                                                      std::optional<QString> assetId,
                                                      CancellationToken cancel);
    /// Replays the latest 100 own trades (each trade's fill once, on the runner a window
    /// shows, trades being retried included; failed trades raise none and withdraw a fill
    /// raised or listed before) and the open orders through orderUpdated. A failed trade
    /// neither raised nor listed, whose order was told with its match counted, is named in
    /// `withdrawn` of that order's update (read again when the open orders do not list it);
    /// so is one whose order could not be read again after its failure (keepUnread), and an
    /// order whose take-back was told without its figures is read again (tellUnread). An
    /// order known to rest that the open orders no longer list is read again, and so is each
    /// order whose fill was told with its figures not known. Until the open orders are read,
    /// a fill (listed by the trades, or heard on the channel meanwhile) is told with its
    /// order's figures not known (status Pending, `matched` absent: a reader keeps what it
    /// has and counts the fill), and its order is read alone later. A read that failed is
    /// logged and the catch-up is made again after a wait (RetryWait) until every read
    /// answered, a newer catch-up begins (the channel rejoined again) or the adapter ends;
    /// the call itself returns after the first pass. Never throws.
    QCoro::Task<void> reconcileOwnStateAsync();
    /// Ends the waits of the catch-up's retries: the adapter ends. Nothing more is read.
    void stop();
    /// Raises one update with the fill, and the order's last known status and remaining
    /// size, unless that trade id was raised or failed already (one only listed by a history
    /// read is raised). Returns whether it was raised.
    bool raiseOwnFill(const PolyFill& fill);
    /// An order answered with a match as it was placed: a trade of it that fails unheard
    /// takes that match back.
    void toldMatched(const QString& orderId);
    /// Resting orders as last reported, by order id.
    const OrderedMap<QString, StockOrderUpdate>& knownOrders() const { return m_knownOrders; }

    /// An order of the venue on the runner that shows it, in odds and stakes; a cancelled
    /// one has nothing remaining, its open part closed.
    static StockOrderPtr onRunnerOrder(const PolyOpenOrder& order,
                                       const std::optional<PolymarketLegs>& legs);

private:
    /// Where a trade's failure was heard.
    enum class FailureHeard {
        Live,    ///< on the user channel
        History, ///< in a trade history read
        CatchUp, ///< in the catch-up after a subscription, which reads the open orders next
    };
    /// One own trade as a fill, and whether the venue reports it failed.
    struct OwnFill {
        PolyFill fill;
        bool failed = false;
        QString runnerId; ///< the runner a window shows it on
    };
    /// Fills of one order the venue took back, told with the order's figures after it.
    struct Withdrawal {
        QStringList tradeIds;
        QString marketId;
        QString runnerId;
        /// The fills were neither raised nor listed: when the order cannot be read, no
        /// withdrawal is told, the next catch-up reads it (aggregate initialisation leaves
        /// it false).
        bool neverTold;
    };

    /// A trade the venue reports failed: it never raises a fill, and is handled once. When
    /// its fill was raised or listed already, a warning is logged and the order is read
    /// again: one update withdraws the fill (its trade id in `withdrawn`) with the order's
    /// figures as the venue has them, or, when they cannot be read, with those last told and
    /// what was taken back open again (unreadWithdrawal).
    /// When it was neither, but the figures last told of its order count a match
    /// (mayHaveCounted: its order's message came, its trade's did not), the order is read
    /// again all the same and raised with the venue's figures (the trade id in
    /// `withdrawn`, which a consumer that never showed it ignores). The catch-up finds
    /// those itself before it tells the open orders: there the trade is only remembered
    /// failed.
    void onFailedTrade(const QString& tradeId, const QString& orderId, const QString& marketId,
                       const QString& runnerId, FailureHeard heard);
    /// Whether the venue's trade status says the trade is being tried again on chain; the
    /// venue counts it matched meanwhile.
    static bool isRetrying(const std::optional<QString>& status);
    /// Whether the venue's trade status names a step of a match's settlement after the match
    /// itself (mined, tried again, confirmed): the match it reports counted already.
    static bool isSettlementStep(const std::optional<QString>& status);
    /// Whether the figures last told of `orderId` count a match: it rests with something
    /// matched, or it was told matched (in full, or in part before it ended) lately.
    bool mayHaveCounted(const QString& orderId) const;
    /// Keeps what was told of an order: the map of resting orders holds it while it rests,
    /// the record of matched orders while it rests no more with a match counted.
    void keepTold(const StockOrderUpdate& update);
    /// The account's latest own trades as fills (limit clamped to 1..500); with `onRunners`
    /// the items of a NO token show on their YES runner. Throws as readTradesAsync does.
    QCoro::Task<QList<OwnFill>> ownFillsAsync(qint32 limit, std::optional<QString> market,
                                              std::optional<QString> assetId, bool onRunners,
                                              CancellationToken cancel);
    /// Reads one order again and raises it as an update without fills, withdrawing the
    /// fills of `withdrawal`; when the read fails, those told are still withdrawn, once
    /// (tellUnread), and those never told wait for the next catch-up (keepUnread).
    QCoro::Task<void> reReadOrderAsync(QString orderId, Withdrawal withdrawal = {});
    /// What came of a read of one order.
    enum class OrderRead {
        Told,   ///< read, and raised
        Absent, ///< the venue has no such order: nothing raised
        Failed, ///< not read (logged): nothing raised
    };
    /// Reads one order and raises it as an update without fills that withdraws `withdrawn`.
    QCoro::Task<OrderRead> tellOrderReadAsync(QString orderId, QStringList withdrawn);
    /// Reads an order alone for the catch-up; when it could not be read, the failed trades
    /// of `withdrawal` are kept for the next pass (keepUnread). Whether the venue answered.
    QCoro::Task<bool> readAloneAsync(QString orderId, Withdrawal withdrawal);
    /// One pass of the catch-up (reconcileOwnStateAsync); whether every read answered.
    QCoro::Task<bool> catchUpPassAsync();
    /// Runs a pass of the catch-up `serial`; one that could not read everything is run again
    /// after the next wait (m_retryTimer), unless a newer catch-up began meanwhile.
    QCoro::Task<void> catchUpAsync(quint64 serial);
    /// Raises the fill as raiseOwnFill does; without `figuresKnown` with its order's
    /// figures not known (ownFillUpdate).
    bool raiseFill(const PolyFill& fill, bool figuresKnown);
    /// Keeps failed trades never told whose order could not be read again, so that the next
    /// catch-up reads it; the oldest order is forgotten beyond kUnreadCapacity.
    void keepUnread(const QString& orderId, Withdrawal withdrawal);
    /// Raises the update that withdraws the told fills of `orderId`, whose figures could
    /// not be read (unreadWithdrawal), and keeps the figures it tells; an order whose figures
    /// it cannot tell is read again by the next catch-up.
    void tellUnread(const QString& orderId, Withdrawal withdrawal);
    /// The figures of `orderId` after the venue took back the fills of `withdrawal`, the
    /// order not read: where it rests and the trade memory holds each fill's shares, what
    /// was last known with what was taken back open again (status Unmatched once nothing
    /// matched stays); else status Pending, matched not said, price, size and remaining as
    /// last known where it rests. No trade ids in `withdrawn`.
    StockOrderUpdate unreadWithdrawal(const QString& orderId, const Withdrawal& withdrawal) const;
    /// Notes, while a catch-up reads, that the channel told figures of `orderId` (its
    /// status, remaining or matched size, a match or a match taken back).
    void noteHeard(const QString& orderId);
    /// Whether the channel told something of `orderId` after the catch-up that took `mark`
    /// (m_heard as it began) began to read.
    bool heardSince(const QString& orderId, quint64 mark) const;
    /// An order as an update without fills (remaining: the order's, else its size).
    static StockOrderUpdate updateOf(const StockOrder& order);
    /// The update of order `orderId` that carries the own fill `leg`: the order's last known
    /// status, price, size and remaining size; an order not known to rest is matched in
    /// full at the fill's price and size. Without `figuresKnown` (a catch-up has not read
    /// the orders yet) its status is Pending and `matched` absent, its other figures the
    /// last known (else the fill's), and the order is kept to be read alone (m_owed).
    StockOrderUpdate ownFillUpdate(const QString& orderId, const QString& marketId,
                                   const QString& runnerId, StockOrderTrade leg, bool figuresKnown);

    PolyVenue& m_venue;
    PolyCaches& m_caches;
    Hooks m_hooks;
    const Logger& m_logger;
    OrderedMap<QString, StockOrderUpdate> m_knownOrders;
    /// Orders told matched that rest no more (keepTold), a bounded record.
    PolyMatchedOrders m_matchedOrders;
    PolyTradeMemory m_trades;
    /// As many orders as the record of matched orders holds.
    static constexpr qsizetype kUnreadCapacity = PolyMatchedOrders::kCapacity;
    /// Orders whose figures still count a match their failed trades took back, the read
    /// after the failure having failed: by order id, the oldest first. The next catch-up
    /// takes them.
    OrderedMap<QString, Withdrawal> m_unread;
    /// Catch-ups under way, and what the channel told of each order's figures meanwhile (a
    /// count of the messages heard, by order id; emptied when none is under way).
    int m_catchUps = 0;
    quint64 m_heard = 0;
    QHash<QString, quint64> m_heardAt;
    /// The latest catch-up (one per subscription of the user channel); an older one's retry
    /// ends.
    quint64 m_catchUpSerial = 0;
    /// From a catch-up's start until one of its passes read everything: fills are told with
    /// their orders' figures not known.
    bool m_catchingUp = false;
    /// Orders whose fill was told with their figures not known: read alone by the catch-up.
    QSet<QString> m_owed;
    RetryWait m_retryWait;
    /// The wait before the catch-up is made again; stopped by a newer catch-up and the end.
    ClockTimer m_retryTimer;
};

} // namespace vexlane
