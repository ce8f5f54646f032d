#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "base/Logger.h"
#include "base/async/Clock.h"
#include "polymarket/net/PolyNetwork.h"
#include "stock/StockLife.h"

class QNetworkAccessManager;

namespace vexlane {

class PolymarketClobClient;
class PolymarketDataClient;
class PolymarketGammaClient;
class PolymarketRelayerClient;

/// What the parts of the Polymarket adapter share: the venue's REST clients, the signer, the
/// wallet and the kind of account the session settled, and the clock. The adapter owns it
/// and hands it to its parts by reference; the clients are made by setCredentials and stay
/// null until then. UI thread only.
struct PolyVenue {
    /// How many positions one request to the data service asks for.
    static constexpr qint32 kPositionLimit = 100;

    /// `logger` is the adapter's: the adapter and every part log through it, so that a
    /// logger set on the adapter later is theirs too. `life` is the adapter's.
    PolyVenue(Clock& clock, const Logger& logger, StockLife::Mark life);
    PolyVenue(const PolyVenue&) = delete;
    PolyVenue& operator=(const PolyVenue&) = delete;
    ~PolyVenue();

    /// Makes the REST clients at these addresses, replacing any made before; they log to
    /// `logger`, and `logRaw` logs their raw answers.
    void makeClients(const QString& gammaBase, const QString& clobBase, const QString& dataBase,
                     const QString& relayerBase, const Logger& logger, bool logRaw);
    /// Closes the calls of every client made; nothing before setCredentials.
    void closeClients();
    /// A signer key and the order book's API credentials.
    bool hasSession() const;
    QDateTime now() const { return clock.utcNow(); }

    Clock& clock;
    const Logger& logger;
    std::unique_ptr<QNetworkAccessManager> http;
    std::unique_ptr<PolymarketGammaClient> gamma;
    std::unique_ptr<PolymarketClobClient> clob;
    std::unique_ptr<PolymarketDataClient> data;
    std::unique_ptr<PolymarketRelayerClient> relayer;

    std::optional<QString> signerKey;
    std::optional<QString> wallet;
    /// The account signs with a session key ("session" mode): no redeem, no wallet set-up.
    bool sessionMode = false;
    std::optional<QString> sessionSigner;
    /// 3 for the deposit wallet, 0 for the signer itself, 1 and 2 for the older wallets.
    qint32 accountKind = 3;
    const PolyNetwork* network = &PolyNetwork::mainnet();
    std::optional<QString> relayerKey;
    /// The adapter's life: a read that awaits over the venue copies it and checks it after
    /// every await, for the clients go with the adapter.
    const StockLife::Mark life;
};

} // namespace vexlane
