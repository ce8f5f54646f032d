#pragma once

#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"

namespace vexlane {

struct PolyVenue;

/// What the Polymarket login reads of an account over the venue's clients: its deposit
/// wallet, the wallet of its public profile and the kind of its wallet. A venue that ends
/// while a read waits ends the read with ObjectDisposedException.
namespace PolymarketAccountReads {

/// The deposit wallet of a signer: the UUPS wallet when the relayer says it is deployed,
/// else the beacon wallet.
QCoro::Task<QString> depositWalletAsync(PolyVenue& venue, QString signer, CancellationToken cancel);
/// The proxy wallet of the signer's public profile, checksummed; nullopt without one.
QCoro::Task<std::optional<QString>> accountWalletAsync(PolyVenue& venue, QString signer,
                                                       CancellationToken cancel);
/// 3 for the deposit wallet, 0 for the signer itself, else the first of the signature types
/// 1 and 2 that reports a positive balance, else 1.
QCoro::Task<qint32> accountTypeAsync(PolyVenue& venue, QString wallet, QString depositWallet,
                                     CancellationToken cancel);

} // namespace PolymarketAccountReads

} // namespace vexlane
