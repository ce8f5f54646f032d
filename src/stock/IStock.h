#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "stock/StockAccountRecords.h"
#include "stock/StockDiscoveryRecords.h"
#include "stock/StockEnums.h"
#include "stock/StockLadder.h"
#include "stock/StockMarket.h"
#include "stock/StockMarketSection.h"
#include "stock/StockOrderRecords.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// One exchange behind the exchange-neutral model. Adapters derive from BetStock. Signals are
/// raised on the adapter's own thread (the one event loop) from its stream readers and poll
/// loops; operations are coroutines that take a cancellation token last. A venue's refusal
/// of an order is an answer, never a throw.
///
/// Every list read, on every adapter (balances, open orders, a market's orders, positions,
/// trade history): the list as the venue answered it, empty when it answered with none (none
/// held, or a session that cannot read one, such as one without a wallet). A read that got
/// no answer or failed, in whole or in any call it makes (a time-out, a dropped connection,
/// a transport or server error, a refusal), throws a vexlane::Error with the venue's or the
/// transport's text: it says nothing of what is held, so a caller keeps what it showed and
/// says the read failed, and never takes an entry left out for gone.
///
/// A read that failed is read again; the figures it would bring are never guessed. A read an
/// adapter makes to catch up after its live channel rejoined (the trades, the open orders,
/// an order alone) that fails is made again by the adapter after a wait (RetryWait: 1 s,
/// doubling to 30 s) until it answers, the channel rejoins again (a new catch-up runs) or the
/// adapter ends; so is a window's read of the own orders after a link drop. Until the orders
/// are read, a fill is told with its order's figures not known: status Pending, `matched`
/// absent, price, size and remaining the last known (see orderUpdated).
///
/// A read (a list, a page, the login's reads of the account) still waiting when its adapter
/// is destroyed ends with ObjectDisposedException, never with an empty or partial answer, and
/// asks the venue nothing more; the adapter's StockLife tells its reads so before any of its
/// members goes.
class IStock : public QObject {
    Q_OBJECT

public:
    explicit IStock(QObject* parent = nullptr);
    ~IStock() override;

    /// Current state of the live connection; Up before any stream exists.
    virtual StockLink link() const = 0;
    /// Whether the adapter offers a capability; ask before capability-bound options.
    virtual bool supports(StockCapability capability) const = 0;
    /// The logged-in account; none before a successful login.
    virtual std::optional<StockAccount> account() const = 0;

    /// Logs in with the credentials given to setCredentials. False when they are incomplete;
    /// a refusal by the venue throws with a message for the user.
    virtual QCoro::Task<bool> loginAsync(CancellationToken cancel) = 0;
    /// One entry per currency, as the venue answered; empty when it answered with no balance
    /// (none for this account or wallet, or a session that cannot read one). A failed read
    /// throws, as every list read does (see the class).
    virtual QCoro::Task<QList<StockBalance>> getBalancesAsync(CancellationToken cancel) = 0;
    /// Starts balance pushes through balancesUpdated.
    virtual QCoro::Task<void> subscribeBalancesAsync(CancellationToken cancel) = 0;

    /// Markets for a browser page.
    virtual QCoro::Task<StockMarketPage> getMarketsAsync(StockMarketFilter filter,
                                                         CancellationToken cancel) = 0;
    /// The event's markets grouped under titles.
    virtual QCoro::Task<QList<StockMarketSection>> getSectionsAsync(QString eventId,
                                                                    CancellationToken cancel) = 0;
    /// One market with its runners and current state; null when the venue has no such market.
    virtual QCoro::Task<StockMarketPtr> getMarketAsync(QString marketId,
                                                       CancellationToken cancel) = 0;
    /// The market's tick ladder; null (or empty) when the venue gives no tick table.
    virtual QCoro::Task<std::shared_ptr<const StockLadder>>
    getLadderAsync(QString marketId, CancellationToken cancel) = 0;
    /// Traded volume per runner and price (only where TradedVolume is supported).
    virtual QCoro::Task<QList<StockTradedLevel>> getTradedAsync(QString marketId,
                                                                CancellationToken cancel) = 0;

    /// The placed order, or a refused one with status Failed and errorCode/error ("UNKNOWN"
    /// when the venue gave no code: the order's fate is not known). The answer's status
    /// follows its amounts, whatever word the venue used: something matched with some still
    /// open is PartiallyMatched, all of it matched is Matched.
    ///
    /// Keep-in-play of an order, on every adapter: an order's `keepInPlay` (in every answer
    /// and read of it, and in its updates) is whether the venue holds it to stay when the
    /// market turns in play, in the venue's own word of that order; where the venue takes the
    /// flag, a placed order's is the flag as sent unless the answer says otherwise. It is
    /// absent where the venue does not say (or holds the order some other way), never guessed
    /// from the caller's settings: a caller that moves an order it did not place sends the new
    /// one with the order's own choice where it is given.
    /// WARNING: places a real order.
    virtual QCoro::Task<StockOrderPtr> placeOrderAsync(StockOrderRequest request,
                                                       CancellationToken cancel) = 0;
    /// The order after the cancel: it no longer works (neither resting nor Failed: Cancelled,
    /// or Matched where something of it matched, as the venue's answer or the order's record
    /// has it). Its `closed` is what THIS cancel took off the book, never what the order lost
    /// over its life (to a lapse, to the venue, to another client or to an earlier cancel),
    /// in the order's own terms as getOrderAsync lists it (its runner, odds and stake):
    /// - above 0: this cancel took that much; whatever else of the order had matched or ended
    ///   before stays so;
    /// - 0: this cancel took nothing: the order had already left the book before it arrived
    ///   (lapsed, cancelled by the venue or by another client, matched in full);
    /// - absent: what this cancel took is not known. A caller places nothing in its stead,
    ///   and never takes the order's own cancelled part (a read's `closed`) for it.
    /// Where a venue's answer cannot tell "this cancel took the rest" from "it was already
    /// gone", or does not say how much it took, the adapter finds out (its answer lists, the
    /// order's own record, its trades) before answering, and answers absent only when it could
    /// not. `matched` is what had matched of the order over its life where the adapter knows
    /// it, absent otherwise; `remaining` is 0; `errorCode` and `error` stay empty.
    /// An adapter that tells its listeners of the cancel itself (orderUpdated, rather than
    /// through its stream) does so only once the caller has the answer: a caller that works out
    /// what the cancel took from what the stream told of the order meanwhile (a green-up
    /// levelling its position) must find the order as the stream left it.
    /// StockCancelReading reads an answer for every caller. A cancel that did not take is one
    /// of two, and the order may still work after either:
    /// - its answer was lost (sent, and then no answer told what became of it, whatever ended
    ///   the wait: a time-out, the caller's token, the adapter's close, a server error or a
    ///   broken connection): status Failed, errorCode "UNKNOWN" (StockOrder::kUnknownError)
    ///   and the transport's text, never a throw: the venue may have carried it out, so the
    ///   caller reads the order back rather than take it for refused;
    /// - refused by the venue (or said to find the order gone while the order's record still
    ///   works), or failed before it went out: status Failed with the venue's code (never
    ///   "UNKNOWN"; "REFUSED", StockOrder::kRefusedError, where the venue gave none) and text,
    ///   or a throw of a vexlane::Error with that text. A venue whose refusals always name
    ///   its code (BetDEX) answers "UNKNOWN" for any failure without one: read back, the order
    ///   tells.
    /// WARNING: cancels a real order.
    virtual QCoro::Task<StockOrderPtr> cancelOrderAsync(QString orderId,
                                                        CancellationToken cancel) = 0;
    /// One own order, one of three answers on every adapter:
    /// - the order as the venue lists it, whatever became of it (resting, matched in part or
    ///   in full, cancelled, lapsed);
    /// - an order with an empty id (status Failed, with the venue's code and text): the venue
    ///   says it has no such order (neither among its working nor among its finished orders);
    /// - a throw (a vexlane::Error with the venue's or the transport's text): the order could
    ///   not be read. A refused, failed, timed-out or lost read is never "no such order".
    virtual QCoro::Task<StockOrderPtr> getOrderAsync(QString orderId, CancellationToken cancel) = 0;
    /// Own resting orders in all markets. A failed read throws (see the class).
    virtual QCoro::Task<QList<StockOrderPtr>> getOpenOrdersAsync(CancellationToken cancel) = 0;
    /// Own orders of `marketId` placed at or after `since`, whatever became of them (resting,
    /// matched in full, cancelled), as far as the venue still lists them; an order without a
    /// placing time is kept. Here: the market's resting orders; an adapter whose venue lists
    /// its finished orders too replaces it.
    virtual QCoro::Task<QList<StockOrderPtr>>
    getMarketOrdersAsync(QString marketId, QDateTime since, CancellationToken cancel);
    /// Whether an order the venue lists at `price` for `size` can be one placed as `sent`,
    /// given how the venue rounds what it takes. Here: both equal to what was sent.
    virtual bool sameTerms(const StockOrderRequest& sent, const Decimal& price,
                           const Decimal& size) const;
    /// What a fill of `size` at `price` counts of its order at `orderPrice` in the order's
    /// own figures (its size, remaining and matched, in every answer, read and update). Here:
    /// the fill's size, a stake being the same at whatever price it matched.
    virtual Decimal orderTermsOf(const Decimal& size, const Decimal& price,
                                 const Decimal& orderPrice) const;
    /// Own positions. A failed read throws (see the class).
    virtual QCoro::Task<QList<StockPositionPtr>> getPositionsAsync(CancellationToken cancel) = 0;
    /// Own fills, at most `limit`: those the venue has not settled yet included, those it
    /// took back left out (see orderUpdated). A failed read throws (see the class).
    virtual QCoro::Task<QList<StockTradePtr>> getTradeHistoryAsync(qint32 limit,
                                                                   CancellationToken cancel) = 0;

    /// Live prices and own-order changes of these markets start to arrive.
    virtual QCoro::Task<void> subscribeMarketsAsync(QStringList marketIds,
                                                    CancellationToken cancel) = 0;
    /// Live scores of these games start to arrive through gameUpdated.
    virtual QCoro::Task<void> subscribeGamesAsync(QStringList gameIds,
                                                  CancellationToken cancel) = 0;
    /// Redeems a settled position. Here: NotSupported without a text, at once; only an
    /// adapter that supports Redeem replaces it.
    virtual QCoro::Task<StockRedeem> redeemAsync(QString marketId, CancellationToken cancel);

    /// Stops the adapter's loops and streams. Safe to call more than once.
    virtual void dispose() = 0;
    /// Ends the calls under way and refuses later ones, once nothing is to use the adapter
    /// any more (its session has ended): a call still awaited, such as a placement whose
    /// window closed, waits on nothing of the adapter's owner, its clock included, after
    /// that. A call whose request may have gone out ends as lost. Here: nothing to end.
    virtual void endCalls() {}

protected:
    /// Whether `order` is one of `marketId` placed at or after `since` (an order without a
    /// placing time, or an invalid `since`, counts as placed since).
    static bool placedIn(const StockOrderPtr& order, const QString& marketId,
                         const QDateTime& since);

Q_SIGNALS:
    /// Book, traded, last-trade and state changes of subscribed markets.
    void priceUpdated(const vexlane::StockPriceUpdate& update);
    /// Own order changes with their new fills.
    ///
    /// A fill taken back, on every adapter: a venue may take back a match it reported (on
    /// Polymarket a trade reported matched can fail to settle; the order then rests again
    /// with the shares it had). The adapter then raises one update of that order whose
    /// `withdrawn` lists the trade id of each fill taken back, once per id, and whose
    /// figures (status, remaining and, where the venue says, `matched`) are the venue's
    /// after the withdrawal; it carries no new fill. When the venue's figures could not be
    /// read, they are the last known with what was taken back open again, where the adapter
    /// knows both; else its status is Pending, `matched` absent and its other figures the
    /// last known (what was taken back works again), and the adapter reads the order again
    /// at its next catch-up: the order's next update tells the venue's.
    /// A consumer takes those fills back (fill cards, positions, booked fills and matched
    /// sizes), whatever it showed as matched or remaining before; an id it never heard of
    /// is ignored. A fill is never raised again after it was taken back. Betfair and BetDEX
    /// never take a fill back: their updates carry no `withdrawn` id.
    ///
    /// A fill whose order's figures are not known, on every adapter: an update with a fill,
    /// no `withdrawn` id and status Pending tells the fill only (the adapter's catch-up has
    /// not read the order yet). A consumer counts the fill and keeps the status and what is
    /// left of an order it knows; the order's figures come with a later update. A consumer
    /// whose booked fills then cover an order it was told works reads the order back.
    ///
    /// A fill the venue has not settled, on every adapter: a match the venue counts (in the
    /// order's matched figure and the account's holdings) is a fill from the venue's first
    /// report of it, whatever settlement step that report names (on Polymarket "MATCHED",
    /// "MINED", "RETRYING" while the chain step is tried again, "CONFIRMED"). It is raised
    /// once, however the adapter first hears of it (its live channel, the catch-up after a
    /// subscription or a reconnect, the one at start-up), and every trade history read lists
    /// it, so every window, position and green-up counts it alike until the venue settles
    /// it. When it fails it is taken back as above, once, however the adapter hears of the
    /// failure and whether it raised the fill or only a history read listed it; the history
    /// lists it no more. A failure of a trade the adapter neither raised nor listed, whose
    /// order's figures it told with that match counted, brings the order's figures as the
    /// venue has them after it (an update naming the trade in `withdrawn`).
    void orderUpdated(const vexlane::StockOrderUpdate& update);
    /// The live connection's state changed.
    void linkChanged(vexlane::StockLink link);
    /// Balances re-read after subscribeBalancesAsync (possibly empty).
    void balancesUpdated(const QList<vexlane::StockBalance>& balances);
    /// Live-score changes of watched games.
    void gameUpdated(const vexlane::StockGameUpdate& update);
};

/// Registers the model's signal argument types for queued connections and QVariant. Called
/// by IStock's constructor; idempotent.
void registerStockMetaTypes();

} // namespace vexlane
