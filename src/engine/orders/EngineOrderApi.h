#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "stock/IStock.h"

namespace vexlane {

class EngineOrder;

/// The exchange bet ids that the executors of one engine work: an executor looking for an
/// order whose placement went unanswered never takes one of these.
using EngineOrderClaims = QSet<QString>;

/// The engine's only way to the exchange's orders: places them and reads them back through
/// the logged-in account's adapter. Passes the adapter's answers and failures on unchanged.
class EngineOrderApi {
public:
    /// What a search for an unanswered placement found: the order (null when none could be
    /// taken as it) and how many of the exchange's orders could have been it.
    struct Found {
        StockOrderPtr order;
        qsizetype candidates = 0;
    };

    /// Over `stock`; `claims` is shared by every executor of one engine (none: no executor
    /// is told of another's orders).
    explicit EngineOrderApi(std::shared_ptr<IStock> stock = {},
                            std::shared_ptr<EngineOrderClaims> claims = {})
        : m_stock(std::move(stock)), m_claims(std::move(claims))
    {
    }

    const std::shared_ptr<IStock>& stock() const { return m_stock; }

    /// Marks `betId` as worked by an executor of this engine.
    void claim(const QString& betId) const;
    /// Whether an executor of this engine works `betId`.
    bool claimed(const QString& betId) const;

    /// The request that places `order`: its executor's market, runner, reference, side and
    /// keep-in-play flag, its price and size.
    static StockOrderRequest requestOf(const EngineOrder& order);

    /// Sends `order` (see requestOf); gives the adapter's answer (a refusal is an answer, a
    /// transport failure throws). `beforeSend` gets the venue's id of the order before it
    /// goes out where the venue has one (see StockOrderRequest::beforeSend).
    /// WARNING: places a real order.
    QCoro::Task<StockOrderPtr>
    placeAsync(const EngineOrder& order, CancellationToken cancel,
               std::function<QCoro::Task<void>(QString venueOrderId)> beforeSend = {}) const;

    /// Reads each bet of `betIds` in turn; an order the exchange says it has no such order of
    /// (an empty id) is left out. A read that fails, or gives nothing back, is no answer: it
    /// ends the whole read and is thrown.
    QCoro::Task<QHash<QString, StockOrderPtr>> currentOrdersAsync(QStringList betIds,
                                                                  CancellationToken cancel) const;

    /// The exchange's order that `order` became when its placement gave no clear answer.
    /// With the venue's id of the order: that order, read by its id wherever it is (resting,
    /// matched or gone). Without: among the orders the venue lists for the executor's market
    /// (IStock::getMarketOrdersAsync: also one matched in full, where the venue lists those),
    /// the one on the executor's runner and side whose price and size the venue's rounding
    /// of the request gives (IStock::sameTerms), with the executor's reference where the
    /// venue keeps references, not placed before the order was recorded, neither one of
    /// `known` nor claimed by another executor; none when more than one could be it. A
    /// failed read is thrown.
    QCoro::Task<Found> findPlacedAsync(const EngineOrder& order, QSet<QString> known,
                                       CancellationToken cancel) const;

    /// One order: the exchange's copy, or null when it says it has no such order. A read
    /// that fails, or gives nothing back, is thrown.
    QCoro::Task<StockOrderPtr> readAsync(QString betId, CancellationToken cancel) const;

    /// Whether the venue shows that `order`, sent without a clear answer, was never made:
    /// none of the market's orders it lists since the order was recorded could be it (as
    /// findPlacedAsync tells), and none of the latest fills since then could be of it (by
    /// the venue's id of the order where it is known, else a fill on the executor's market,
    /// runner and side of an order neither in `known` nor claimed). False as long as either
    /// could be, or the fills read do not reach back to the send. A failed read is thrown.
    QCoro::Task<bool> neverPlacedAsync(const EngineOrder& order, QSet<QString> known,
                                       CancellationToken cancel) const;

    friend bool operator==(const EngineOrderApi&, const EngineOrderApi&) = default;

private:
    /// Whether `candidate`, listed by the venue, can be `order`: its venue id where that is
    /// known, else the terms, reference and time as findPlacedAsync says.
    bool couldBe(const IStock& stock, const EngineOrder& order, const StockOrderPtr& candidate,
                 const QSet<QString>& known) const;

    std::shared_ptr<IStock> m_stock;
    std::shared_ptr<EngineOrderClaims> m_claims;
};

} // namespace vexlane
