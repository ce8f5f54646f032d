#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "stock/StockAccountRecords.h"

namespace vexlane {

struct PolyVenue;

/// Redeems the winning shares of a resolved market through the relayer: one signed batch
/// from the deposit wallet, followed until the relayer confirms it (at most 3 minutes), and
/// done once the balance read after it is in. UI thread only.
class PolyRedeem : public QObject {
    Q_OBJECT

public:
    /// What a redeem asks of its adapter.
    struct Hooks {
        /// The account the session settled; none before a login.
        std::function<std::optional<StockAccount>()> account;
        /// A forced balance push after a confirmed redeem (reason "redeem").
        std::function<QCoro::Task<void>()> pushBalances;
    };

    PolyRedeem(PolyVenue& venue, Hooks hooks);
    PolyRedeem(const PolyRedeem&) = delete;
    PolyRedeem& operator=(const PolyRedeem&) = delete;
    ~PolyRedeem() override;

    /// NotSupported for a session key, without a signer or a deposit wallet and for a market
    /// of another version; NoKey without a relayer key; NothingToRedeem when the wallet holds
    /// nothing redeemable there; else Done with the transaction hash, or Failed with the
    /// relayer's reason. Throws ObjectDisposedException when the adapter ends meanwhile.
    /// WARNING: moves real funds.
    QCoro::Task<StockRedeem> redeemAsync(QString marketId, CancellationToken cancel);

private:
    PolyVenue& m_venue;
    Hooks m_hooks;
    const Logger& m_logger;
};

} // namespace vexlane
