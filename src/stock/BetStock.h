#pragma once

#include <optional>

#include <QString>

#include "base/Logger.h"
#include "stock/IStock.h"
#include "stock/StockLife.h"

namespace vexlane {

/// Base of every exchange adapter: its logger, the sandbox and verbose switches, the one-time
/// hand-over of credentials, the link state it keeps and the account it signed in to. An
/// adapter is made as StockAdapter<Adapter>, which ends its life before its members go.
class BetStock : public IStock {
    Q_OBJECT

public:
    /// `adapter` names the adapter in the error of a read that outlives it ("BetfairStock").
    explicit BetStock(QString adapter, QObject* parent = nullptr);
    ~BetStock() override;

    /// The link state last set with setLink; Up until then. An adapter whose stream client
    /// keeps the state itself answers that instead.
    StockLink link() const override { return m_link; }
    /// The account last set with setAccount; none before, and none while its id is empty.
    std::optional<StockAccount> account() const override
    {
        return m_account.id.isEmpty() ? std::nullopt : std::optional<StockAccount>(m_account);
    }

    /// Where the adapter logs: the logger "Stock" until the exchange factory sets one.
    const Logger& logger() const { return m_logger; }
    void setLogger(Logger logger) { m_logger = std::move(logger); }

    /// Use the venue's test addresses instead of production. On after construction; the
    /// exchange factory always sets it.
    bool sandbox() const { return m_sandbox; }
    void setSandbox(bool on) { m_sandbox = on; }

    /// Copied into every REST client the adapter creates: switches on their raw request and
    /// answer debug lines. Off after construction.
    bool logRaw() const { return m_logRaw; }
    void setLogRaw(bool on) { m_logRaw = on; }

    /// Hands the adapter its three credential texts (their meaning is the adapter's).
    /// Throws InvalidOperationException "Credentials are already set for this stock
    /// instance." when they were already set; a failed hand-over may be repeated.
    void setCredentials(const QString& first, const QString& second, const QString& third);
    bool hasCredentials() const { return m_credentialsSet; }

protected:
    /// The adapter's life: every read and part that awaits over its clients takes a mark of
    /// it. StockAdapter ends it before any member of the adapter goes.
    const StockLife& life() const { return m_life; }

    /// What a venue's answer to a cancel said of the order, where it named no amount.
    enum class CancelSaid {
        /// It cancelled the order: all that was open of it (a venue whose orders lose their
        /// open rest at most once, so the record's cancelled part is this cancel's).
        TookTheRest,
        /// The order had already left the book: this cancel took nothing.
        AlreadyGone,
    };
    /// The answer to a cancel after `said`, from the order's record (getOrderAsync): the record
    /// with nothing remaining and `closed` what this cancel took (the record's cancelled part
    /// after TookTheRest, 0 after AlreadyGone). When the record cannot be read, or still reads
    /// as working after TookTheRest (it has not caught up), Cancelled, or Matched when
    /// `matchedSoFar` is above 0, with `matched` = `matchedSoFar` and `closed` absent after
    /// TookTheRest, 0 after AlreadyGone. Null when the record reads as working after
    /// AlreadyGone: the cancel did not take, and the caller refuses it.
    QCoro::Task<StockOrderPtr> cancelAnswerAsync(QString orderId, CancelSaid said,
                                                 std::optional<Decimal> matchedSoFar,
                                                 CancellationToken cancel);
    /// Takes the credentials; runs at most once per adapter.
    virtual void applyCredentials(const QString& first, const QString& second,
                                  const QString& third) = 0;
    /// Sets the link state and raises linkChanged when it changed.
    void setLink(StockLink to);
    void setAccount(StockAccount account) { m_account = std::move(account); }

private:
    template <typename> friend class StockAdapter;
    void endLife() { m_life.end(); }
    /// Completed by StockAdapter alone: an adapter class stays abstract until it is made as
    /// StockAdapter<Adapter>, whose destructor ends the life first.
    virtual void madeAsStockAdapter() = 0;

    StockLife m_life;
    Logger m_logger;
    bool m_sandbox = true;
    bool m_logRaw = false;
    bool m_credentialsSet = false;
    StockLink m_link = StockLink::Up;
    StockAccount m_account;
};

} // namespace vexlane
