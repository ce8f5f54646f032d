#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "engine/orders/EngineOrderStatus.h"
#include "engine/prices/EngineTrade.h"
#include "engine/storage/StoredRecords.h"
#include "stock/StockOrderRecords.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

class EngineExecutor;

/// One order an executor sends to the exchange: what was asked, what the exchange answered
/// and the fills booked on it. Every operation runs while the executor holds its gate; an
/// order has no lock of its own and lives as long as its executor. Always held by a
/// shared pointer (`make`), so that its executor can index it.
class EngineOrder : public std::enable_shared_from_this<EngineOrder> {
public:
    /// The longest error text kept.
    static constexpr qsizetype kMaxErrorLength = 100;

    /// A new order of `executor`: Pending, no bet id, placed now.
    static std::shared_ptr<EngineOrder> make(EngineExecutor& executor);
    explicit EngineOrder(EngineExecutor& executor);
    EngineOrder(const EngineOrder&) = delete;
    EngineOrder& operator=(const EngineOrder&) = delete;

    /// The Orders row id; 0 until inserted.
    qint64 id = 0;
    /// The executor's id when the order was made.
    qint64 executorId = 0;
    EngineOrderStatus status = EngineOrderStatus::Pending;
    Decimal price;
    Decimal size;
    std::optional<Decimal> avgPriceMatched;
    std::optional<Decimal> sizeMatched;
    std::optional<Decimal> sizeRemaining;
    std::optional<Decimal> sizeCancelled;
    /// Refusal or failure text, at most kMaxErrorLength characters.
    std::optional<QString> error;
    std::optional<QString> rejectCode;
    /// Unix milliseconds.
    qint64 placedAt = 0;
    /// The venue's id of the order, known before it was sent where the venue allows it (a
    /// signed order's hash); empty otherwise. Stored before the order goes out.
    QString venueOrderId;

    EngineExecutor& executor() const { return *m_executor; }
    /// Unique among the orders of this process, given at construction.
    quint64 key() const { return m_key; }
    const QString& betId() const { return m_betId; }
    /// A non-empty id also files the order under it in the executor's index (replacing
    /// any order filed there); an empty one is only stored.
    void setBetId(const QString& betId);
    /// Fills booked, in booking order.
    const std::vector<EngineTrade>& trades() const { return m_trades; }
    /// Exchange trade ids already booked (exact comparison).
    const QSet<QString>& seenTradeIds() const { return m_seenTradeIds; }
    /// Size booked from reported sizes (a placement answer, a read after a restart) that no
    /// fill of the exchange has confirmed yet.
    const Decimal& provisionalSize() const { return m_provisional; }
    /// True while the exchange has called the order complete but the fills booked fall
    /// short of its size: the order is held as working until a fresh read of it confirms
    /// that nothing remains (`confirmCompletion`). True too while the fills booked cover its
    /// size and the exchange last told it working (figures from before a link drop, or not
    /// known): the read then says whether it is done.
    bool completionUnconfirmed() const { return m_completionUnconfirmed; }

    /// Before the order is sent: its row is inserted as Pending without a bet id and it
    /// joins the executor's list, so that a restart finds an order whose outcome it does
    /// not know instead of placing it again. Store failures are thrown.
    QCoro::Task<void> recordIntent();
    /// The exchange took the order (or it was found among the open orders): the executor
    /// adopts it as its current order, its row is written and an immediate match is
    /// booked. Store and journal failures are thrown.
    QCoro::Task<void> create(StockOrder answer);
    /// The exchange refused the placement: kept in the executor's list (not current) as
    /// Rejected, row written. Store and journal failures are thrown.
    QCoro::Task<void> reject(std::optional<QString> error, std::optional<QString> code);
    /// The exchange refused a cancel: the text is kept, the status stays.
    void rejectCancel(const std::optional<QString>& text);
    /// Applies a stream update; true when anything changed (then saved). Fills it withdraws
    /// are taken back (a negative trade of the same trade id). Where it carries the
    /// exchange's matched size, the bookings follow it both ways: what it no longer counts
    /// is taken back, and what it counts beyond the fills booked is booked from its figures,
    /// at the order's price, until its fill confirms it.
    bool update(const StockOrderUpdate& update);
    /// Aligns the order with the exchange's copy (after a restart, or after a cancel): the
    /// bookings follow what it shows matched, down as well as up; status and remaining are
    /// the copy's.
    void reconcile(const StockOrder& current);
    /// Aligns the bookings with what the exchange's copy of the order shows matched, down as
    /// well as up (a fill that reached no one is booked at the price its average leaves);
    /// the order's matched size and average follow. Status and remaining stay: the stream
    /// tells them. True when it booked (then journaled and saved).
    bool learn(const StockOrder& current);
    /// The alignment of `learn` alone: the bookings follow what `current` shows matched, and
    /// so do the order's matched size and average; nothing journaled or saved (the caller
    /// stores the order). True when it booked.
    bool follow(const StockOrder& current, QStringView operation);
    /// Answers a held completion with a fresh read of the order (null: the exchange has no
    /// such order). What the read shows matched beyond the fills booked is booked. When the
    /// exchange shows nothing remaining, the order takes its status with remaining 0;
    /// otherwise it stays working. Either way the claim is answered; true when the order
    /// changed.
    bool confirmCompletion(const StockOrder* current);
    /// Books one fill: kept, folded into the executor's totals, stored and logged.
    const EngineTrade& book(EngineTrade trade);
    /// Writes the order's row; a failure is logged and the order goes on.
    void saveState();

    /// The order of `row` with its trades (not booked again), its bet id filed in
    /// `executor`'s index. Not added to the executor's list.
    static std::shared_ptr<EngineOrder> restore(EngineExecutor& executor, const StoredOrder& row);
    /// `text` cut to its first kMaxErrorLength characters; none stays none.
    static std::optional<QString> clip(const std::optional<QString>& text);

    /// The executor's tag for `operation`.
    QString tag(QStringView operation) const;

private:
    Decimal bookedSize() const;
    /// What is still booked of the fill `tradeId` (its trade less what was taken back of it):
    /// its size in `net` and average in `price`; false when nothing is.
    bool heldOf(const QString& tradeId, Decimal& net, Decimal& price) const;
    Decimal bookedNotional() const;
    /// What a fill of `size` at `atPrice` counts in this order's own figures (size,
    /// remaining, the exchange's matched), as its exchange counts it (IStock::orderTermsOf).
    Decimal inOrderTerms(const Decimal& size, const Decimal& atPrice) const;
    /// The booked fills in this order's own figures: what the exchange's figures are held
    /// against.
    Decimal bookedInOrderTerms() const;
    /// Books `trade`, a size learned from the exchange's figures rather than from a fill:
    /// the fills reported later confirm it instead of adding to it. `streamed`: the figures
    /// came on the stream, ahead of the fills they count.
    void bookProvisional(EngineTrade trade, bool streamed = false);
    /// Books what `current` shows matched beyond the fills booked, at the price its average
    /// leaves (the order's without one), logged with `line` under the tag of `operation`;
    /// false when nothing is missing.
    bool bookMissing(const StockOrder& current, QStringView operation, QStringView line);
    /// Takes the fills `update` withdraws back; adds what they counted of the order, in its
    /// own terms, to `withdrawnSize`. True when anything was booked.
    bool withdraw(const StockOrderUpdate& update, Decimal& withdrawnSize);
    /// Takes back what is booked beyond `venueMatched` (the order's own terms), stamped
    /// `time`: first what was booked from the exchange's figures, then the fills, the latest
    /// first (each a negative trade of its trade id, so never booked again from a fill).
    /// Gives what it took back, in the order's terms.
    Decimal takeBackBeyond(const Decimal& venueMatched, qint64 time);
    /// The one alignment of the bookings with a copy of the order that says what matched:
    /// what it no longer counts is taken back, what it counts beyond them is booked (logged
    /// with `line` under the tag of `operation`). A copy without a matched size changes
    /// nothing. True when anything was booked.
    bool align(const StockOrder& current, QStringView operation, QStringView line);
    /// A reported fill of `size`, matched at `matchedAt` (Unix ms, when the exchange says),
    /// confirms the provisional bookings it could be part of: with a time, those booked at
    /// or after it matched (give or take the exchange's clock), up to its size; without,
    /// only what it would count twice, that is `bookedBefore` (booked before it) plus its
    /// size beyond what `exchangeMatched` says has matched (the order's size when the
    /// exchange does not say). What it confirms is taken back from those bookings (a
    /// negative trade at each one's price, stamped `time`), so that the fill, booked in full,
    /// replaces it. A fill that matched after every booking confirms nothing.
    void confirmProvisional(const Decimal& size, std::optional<qint64> matchedAt, qint64 time,
                            const Decimal& bookedBefore,
                            const std::optional<Decimal>& exchangeMatched);
    /// Takes `stake` of the fill `tradeId` back: a negative trade of its id at `price`,
    /// stamped `time`, logged with `line`.
    void takeBackFill(const QString& tradeId, const Decimal& stake, const Decimal& price,
                      qint64 time, QStringView line);
    /// Keeps, stores and logs one trade (`line` is the log template).
    const EngineTrade& keep(EngineTrade trade, QStringView line);

    EngineExecutor* m_executor;
    quint64 m_key;
    QString m_betId;
    std::vector<EngineTrade> m_trades;
    QSet<QString> m_seenTradeIds;
    /// One size booked from the exchange's figures, still to be confirmed by its fill.
    struct Provisional {
        Decimal size;
        Decimal price;
        /// When it was booked, Unix ms.
        qint64 time = 0;
        /// Learned from a stream update, whose fills follow it.
        bool streamed = false;
    };
    /// Takes `amount` back from the booking at `it` (a negative trade at its price, stamped
    /// `time`, logged with `line`); the booking to look at next.
    std::vector<Provisional>::iterator takeBackProvisional(std::vector<Provisional>::iterator it,
                                                           const Decimal& amount, qint64 time,
                                                           QStringView line);
    /// The sum of m_pending.
    Decimal m_provisional;
    std::vector<Provisional> m_pending;
    bool m_completionUnconfirmed = false;
    /// The order's price as the exchange holds it (the asked one on its grid), from its
    /// last answer, read or update; 0 until one said it.
    Decimal m_venuePrice;
};

} // namespace vexlane
