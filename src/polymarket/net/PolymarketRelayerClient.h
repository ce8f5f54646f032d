#pragma once

#include <chrono>
#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"
#include "base/async/Cancellation.h"
#include "base/async/Clock.h"
#include "eth/EthAbi.h"
#include "net/ApiMeter.h"
#include "net/ApiResponse.h"
#include "polymarket/net/PolyRelayerRecords.h"
#include "polymarket/net/PolymarketPublicClient.h"

namespace vexlane {

/// Client of the venue's transaction relayer: submitting a signed deposit-wallet batch, the
/// wallet nonce, the state of a relayed transaction and whether a wallet is deployed. The
/// submission carries the user's relayer key in two headers (never logged); the reads are
/// public and answer nullopt (logged) on failure.
class PolymarketRelayerClient : public PolymarketPublicClient {
public:
    /// `baseUri` is the relayer's address (PolymarketHosts::relayer()).
    PolymarketRelayerClient(QNetworkAccessManager* http, QString baseUri, Logger logger,
                            std::chrono::milliseconds timeout = {}, Clock& clock = Clock::system(),
                            ApiMeter& meter = ApiMeter::instance());
    ~PolymarketRelayerClient() override;

    /// Holds the relayer key and its address, each trimmed; blank means none.
    void setRelayerKey(std::optional<QString> key, std::optional<QString> keyAddress);
    bool hasRelayerKey() const { return m_key && m_keyAddress; }

    /// Posts a signed wallet batch. Without a relayer key: "No relayer key" with code
    /// "NO_RELAYER_KEY" and no request.
    QCoro::Task<ApiResponse<PolyWalletSubmitResponse>>
    submitWalletBatchAsync(PolyWalletSubmitRequest request, CancellationToken cancel = {});
    /// The wallet nonce of an owner address; nullopt when it cannot be read.
    QCoro::Task<std::optional<Uint256>> fetchWalletNonceAsync(QString owner, QString walletType,
                                                              CancellationToken cancel = {});
    /// A relayed transaction, answered as one record or as a list of them; nullopt when
    /// none is found or the id cannot stand in a path.
    QCoro::Task<std::optional<PolyRelayerTransaction>>
    fetchTransactionAsync(QString transactionId, CancellationToken cancel = {});
    /// Whether a wallet contract is deployed; nullopt (logged) when the call fails.
    QCoro::Task<std::optional<bool>> isWalletDeployedAsync(QString address, QString walletType,
                                                           CancellationToken cancel = {});

private:
    std::optional<QString> m_key;
    std::optional<QString> m_keyAddress;
};

} // namespace vexlane
