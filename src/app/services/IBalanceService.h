#pragma once

#include <optional>

#include <QMetaType>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/async/Cancellation.h"
#include "stock/StockAccountRecords.h"

namespace vexlane {

/// One change of the account's money: the first balance before and after it and the value
/// of the open positions before and after it. A balance push keeps the positions value; a
/// positions change keeps the balance.
struct BalanceChange {
    /// The first balance before the change; none on the first push of a session.
    std::optional<StockBalance> previous;
    /// The first balance after the change.
    StockBalance current;
    Decimal positionsBefore;
    Decimal positionsAfter;

    /// The change of the account's cash (the total amounts); 0 without a previous balance.
    Decimal cashDelta() const { return previous ? current.total - previous->total : Decimal(); }
    /// The cash change plus the change of the positions value.
    Decimal totalDelta() const { return cashDelta() + (positionsAfter - positionsBefore); }
    /// Money came in: both the cash and the whole account grew.
    bool gained() const { return cashDelta().sign() > 0 && totalDelta().sign() > 0; }
};

/// The account's balance and the value of its open positions while a session is active,
/// with the texts the main window shows. Used on the UI thread; changed() is raised there.
class IBalanceService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IBalanceService() override;

    /// Follows the session's current adapter's balance pushes and polls the positions value;
    /// does nothing while started.
    virtual void start() = 0;
    /// Stops following and polling and forgets the balances and the positions value
    /// (changed() is not raised).
    virtual void stop() = 0;

    /// The first balance the adapter pushed; none before the first push of a session.
    virtual std::optional<StockBalance> current() const = 0;
    /// The summed value of the open positions whose value is known.
    virtual Decimal positionsValue() const = 0;
    /// The available amount as "0.00"; empty without a balance.
    virtual QString availableText() const = 0;
    /// The total amount plus the positions value as "0.00"; empty without a balance.
    virtual QString totalText() const = 0;
    /// The currency to show beside the texts: "$" for dollars, digits-only or missing
    /// currencies, else the currency text itself.
    virtual QString symbol() const = 0;

    /// Re-reads the positions value now and raises changed() when it moved (and a balance is
    /// known). Completes when done; a cancellation while reading ends it quietly.
    virtual QCoro::Task<void> updatePositionsAsync(CancellationToken cancel = {}) = 0;

Q_SIGNALS:
    void changed(const vexlane::BalanceChange& change);
};

} // namespace vexlane

Q_DECLARE_METATYPE(vexlane::BalanceChange)
