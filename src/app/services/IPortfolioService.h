#pragma once

#include <exception>

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/EnumNames.h"
#include "base/async/Cancellation.h"
#include "stock/StockAccountRecords.h"
#include "stock/StockOrderRecords.h"

namespace vexlane {

/// The three account lists behind the portfolio tabs.
enum class PortfolioPart : qint32 { Positions = 0, OpenOrders = 1, Trades = 2 };

const EnumNames<PortfolioPart>& enumNames(PortfolioPart);

/// The profit of a runner's trades if the runner wins and if it loses.
struct SettlementPnl {
    Decimal win;
    Decimal lose;

    friend bool operator==(const SettlementPnl&, const SettlementPnl&) = default;
};

/// The start (isLoading true) or the end (false) of one read of a part.
struct PortfolioChange {
    PortfolioPart part = PortfolioPart::Positions;
    bool isLoading = false;
    /// A read a view asked for (views show busy states and failures only for these) rather
    /// than one of the service's own background reads.
    bool foreground = false;
    /// The error that ended the read; null when it ended well or was cancelled.
    std::exception_ptr error;

    /// The error's message for the user; empty without an error.
    QString errorMessage() const;
};

/// The account's positions, open orders and trade history with their polls, and the
/// settlement profit of the traded runners. Used on the UI thread; changed() is raised there.
class IPortfolioService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IPortfolioService() override;

    /// Follows the session's current adapter and re-reads the lists every 30 seconds, after
    /// bursts of order changes and after trades in held markets; does nothing while started.
    virtual void start() = 0;
    /// Ends the polls and the following, empties the lists and announces every part as
    /// loaded, so that each tab shows its empty list.
    virtual void stop() = 0;

    /// Reads one part from the session's current adapter (nothing without one), announcing
    /// its start and end. Never fails for exchange errors; a cancellation while waiting for
    /// an earlier read ends it as cancelled.
    virtual QCoro::Task<void> readAsync(PortfolioPart part, CancellationToken cancel = {},
                                        bool foreground = false) = 0;
    /// Redeems the settled positions of a market; NotSupported when the adapter cannot.
    virtual QCoro::Task<StockRedeem> redeemAsync(QString marketId) = 0;

    /// The badge count of a part: open orders, today's trades, or positions.
    virtual int count(PortfolioPart part) const = 0;
    /// The kept trades whose time falls on today's local date.
    virtual int tradesToday() const = 0;
    /// How many trades a trades read asks for (the setting).
    virtual int tradeDepth() const = 0;
    /// Stores and saves a new depth and re-reads the trades in the foreground; the current
    /// value does nothing.
    virtual void setTradeDepth(int depth) = 0;

    virtual const QList<StockPositionPtr>& positions() const = 0;
    virtual const QList<StockOrderPtr>& openOrders() const = 0;
    virtual const QList<StockTradePtr>& trades() const = 0;
    /// The settlement profit by runner id, rebuilt at every trades read.
    virtual const QHash<QString, SettlementPnl>& settlement() const = 0;
    /// Whether a read of the part is under way (its last announced isLoading).
    virtual bool loading(PortfolioPart part) const = 0;

Q_SIGNALS:
    void changed(const vexlane::PortfolioChange& change);
};

} // namespace vexlane

Q_DECLARE_METATYPE(vexlane::PortfolioChange)
