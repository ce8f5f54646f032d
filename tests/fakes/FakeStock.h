#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/async/OneShot.h"
#include "stock/BetStock.h"
#include "stock/StockAdapter.h"

namespace vexlane::fakes {

/// The operations of FakeStock that are counted, can fail on purpose and can be held back.
/// Dispose stays last: kFakeCallCount counts up to it, so new operations go before it.
enum class FakeCall {
    Login,
    Balances,
    SubscribeBalances,
    Markets,
    Sections,
    Market,
    Ladder,
    Traded,
    Place,
    Cancel,
    Order,
    OpenOrders,
    Positions,
    TradeHistory,
    SubscribeMarkets,
    SubscribeGames,
    Redeem,
    Dispose,
};
inline constexpr std::size_t kFakeCallCount = static_cast<std::size_t>(FakeCall::Dispose) + 1;

/// An in-memory exchange adapter for service, view-model and engine tests. Every answer is a
/// public member the test fills before (or while) the code under test asks; nothing leaves
/// the process. Each operation counts its calls, may be scripted to throw, and may be held
/// back until the test releases it, so overlapping calls can be arranged. Lives on the
/// thread that runs the test's event loop.
class FakeStock : public BetStock {
    Q_OBJECT

public:
    explicit FakeStock(StockType kind = StockType::Polymarket, QObject* parent = nullptr);
    ~FakeStock() override;

    /// The exchange kind this fake stands in for (as the factory was asked for it).
    StockType kind() const { return m_kind; }

    // --- scripted answers ---------------------------------------------------------------

    /// What loginAsync answers; on true the adapter holds `scriptedAccount` afterwards.
    bool loginResult = true;
    /// The account after a successful login.
    std::optional<StockAccount> scriptedAccount =
        StockAccount{QStringLiteral("fake-account"), QStringLiteral("Fake")};
    /// What supports() answers yes to.
    QList<StockCapability> capabilities;

    QList<StockBalance> balances;
    QList<StockPositionPtr> positions;
    /// Open orders; cancelOrderAsync removes the cancelled one, getOrderAsync reads them
    /// (unless `orderAnswer` is set).
    QList<StockOrderPtr> openOrders;
    /// Settled fills, newest first; getTradeHistoryAsync answers the first `limit`.
    QList<StockTradePtr> trades;
    /// getMarketsAsync's page, whatever the filter.
    StockMarketPage marketPage;
    /// getSectionsAsync's answer per event id (unknown ids: empty).
    QHash<QString, QList<StockMarketSection>> sections;
    /// getMarketAsync's answer per market id (unknown ids: null).
    QHash<QString, StockMarketPtr> markets;
    /// getLadderAsync's answer per market id (unknown ids: null).
    QHash<QString, std::shared_ptr<const StockLadder>> ladders;
    /// getTradedAsync's answer per market id (unknown ids: empty).
    QHash<QString, QList<StockTradedLevel>> traded;
    /// Live scores per game id: subscribeGamesAsync raises gameUpdated with the scripted
    /// update of every id it is asked for and that is listed here, in the order asked.
    QHash<QString, StockGameUpdate> games;
    /// Answer of placeOrderAsync. Unset: an Unmatched order "fake-order-<n>" with the
    /// request's fields, also added to `openOrders`.
    std::function<StockOrderPtr(const StockOrderRequest&)> placeAnswer;
    /// When set, placeOrderAsync hands it to the request's beforeSend (where there is one)
    /// as the venue's id of the order before it answers, as a venue that signs its orders
    /// gives one before the send. Empty: beforeSend is never called.
    QString venueOrderId;
    /// Answer of cancelOrderAsync per order id, given in place of the resting order's
    /// cancellation (nothing is taken off `openOrders`). Unset: a resting order comes back
    /// Cancelled and leaves `openOrders`; an unknown id gets an empty order.
    std::function<StockOrderPtr(const QString& orderId)> cancelAnswer;
    /// Answer of getOrderAsync per order id, read in place of `openOrders` (an order that
    /// left the book, matched or cancelled). Unset: the resting order, else an empty one.
    std::function<StockOrderPtr(const QString& orderId)> orderAnswer;
    /// Answer of redeemAsync.
    StockRedeem redeemAnswer = StockRedeem::of(StockRedeemStatus::NotSupported);
    /// Stakes buy shares, which an order counts at its own odds (orderTermsOf), as on a
    /// prediction market; otherwise a stake is the same at any price.
    bool stakesBuyShares = false;

    // --- what the code under test asked -------------------------------------------------

    /// The three credential texts, once setCredentials has run.
    QStringList credentials;
    QList<StockMarketFilter> marketFilters;
    QList<StockOrderRequest> placedRequests;
    /// The id of every order placeOrderAsync answered, in order (an answer without an id,
    /// such as a refusal, adds none).
    QStringList answeredOrderIds;
    QStringList cancelledOrderIds;
    /// Every market id passed to subscribeMarketsAsync, in order.
    QStringList subscribedMarkets;
    /// Every game id passed to subscribeGamesAsync, in order.
    QStringList subscribedGames;

    /// How often `call` was made (a held or failed call counts too).
    int calls(FakeCall call) const { return m_calls[index(call)]; }
    bool isDisposed() const { return calls(FakeCall::Dispose) > 0; }

    // --- failures and held answers ------------------------------------------------------

    /// Every later `call` throws InvalidOperationException with `message` (after its hold);
    /// for Dispose the throw happens in dispose(). clearFailure ends it.
    void failWith(FakeCall call, QString message);
    /// Every later `call` throws `error` (after its hold): a failure of another kind than a
    /// refusal, such as a time-out or a network error. Not for Dispose; clearFailure ends it.
    void failWith(FakeCall call, std::exception_ptr error);
    void clearFailure(FakeCall call);
    /// Later calls of `call` wait until release(call) (a cancelled token ends the wait with
    /// OperationCanceledException). The answer is read after the release, so a test may
    /// change it meanwhile. Dispose cannot be held.
    void hold(FakeCall call);
    /// Lets every waiting call of `call` go on and stops holding it.
    void release(FakeCall call);
    /// How many calls of `call` are waiting for a release.
    int heldCount(FakeCall call) const { return m_waiting[index(call)]; }

    // --- raising the adapter's signals --------------------------------------------------

    /// Sets the link state and raises linkChanged when it changed.
    void setLink(StockLink link);
    void emitPrice(const StockPriceUpdate& update) { Q_EMIT priceUpdated(update); }
    void emitOrder(const StockOrderUpdate& update) { Q_EMIT orderUpdated(update); }
    void emitBalances(const QList<StockBalance>& list) { Q_EMIT balancesUpdated(list); }
    void emitGame(const StockGameUpdate& update) { Q_EMIT gameUpdated(update); }

    // --- IStock -------------------------------------------------------------------------

    StockLink link() const override { return m_link; }
    bool supports(StockCapability capability) const override;
    std::optional<StockAccount> account() const override { return m_account; }

    QCoro::Task<bool> loginAsync(CancellationToken cancel) override;
    QCoro::Task<QList<StockBalance>> getBalancesAsync(CancellationToken cancel) override;
    QCoro::Task<void> subscribeBalancesAsync(CancellationToken cancel) override;
    QCoro::Task<StockMarketPage> getMarketsAsync(StockMarketFilter filter,
                                                 CancellationToken cancel) override;
    QCoro::Task<QList<StockMarketSection>> getSectionsAsync(QString eventId,
                                                            CancellationToken cancel) override;
    QCoro::Task<StockMarketPtr> getMarketAsync(QString marketId, CancellationToken cancel) override;
    QCoro::Task<std::shared_ptr<const StockLadder>>
    getLadderAsync(QString marketId, CancellationToken cancel) override;
    QCoro::Task<QList<StockTradedLevel>> getTradedAsync(QString marketId,
                                                        CancellationToken cancel) override;
    QCoro::Task<StockOrderPtr> placeOrderAsync(StockOrderRequest request,
                                               CancellationToken cancel) override;
    QCoro::Task<StockOrderPtr> cancelOrderAsync(QString orderId, CancellationToken cancel) override;
    QCoro::Task<StockOrderPtr> getOrderAsync(QString orderId, CancellationToken cancel) override;
    QCoro::Task<QList<StockOrderPtr>> getOpenOrdersAsync(CancellationToken cancel) override;
    QCoro::Task<QList<StockPositionPtr>> getPositionsAsync(CancellationToken cancel) override;
    QCoro::Task<QList<StockTradePtr>> getTradeHistoryAsync(qint32 limit,
                                                           CancellationToken cancel) override;
    QCoro::Task<void> subscribeMarketsAsync(QStringList marketIds,
                                            CancellationToken cancel) override;
    QCoro::Task<void> subscribeGamesAsync(QStringList gameIds, CancellationToken cancel) override;
    QCoro::Task<StockRedeem> redeemAsync(QString marketId, CancellationToken cancel) override;
    Decimal orderTermsOf(const Decimal& size, const Decimal& price,
                         const Decimal& orderPrice) const override;
    /// Counts; throws when a Dispose failure is scripted.
    void dispose() override;

protected:
    void applyCredentials(const QString& first, const QString& second,
                          const QString& third) override;

private:
    static std::size_t index(FakeCall call) { return static_cast<std::size_t>(call); }
    /// Counts the call, waits while it is held, then throws a scripted failure.
    QCoro::Task<void> enter(FakeCall call, CancellationToken cancel);

    StockType m_kind;
    StockLink m_link = StockLink::Up;
    std::optional<StockAccount> m_account;
    int m_placed = 0;
    std::array<int, kFakeCallCount> m_calls{};
    std::array<int, kFakeCallCount> m_waiting{};
    std::array<std::optional<QString>, kFakeCallCount> m_failures{};
    std::array<std::exception_ptr, kFakeCallCount> m_errors{};
    std::array<std::shared_ptr<OneShot<void>>, kFakeCallCount> m_gates{};
};

} // namespace vexlane::fakes
