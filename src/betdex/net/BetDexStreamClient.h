#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include "base/Logger.h"
#include "betdex/net/BetDexStreamRecords.h"
#include "betdex/net/BetDexStreamSocket.h"
#include "net/FastWebCoreClient.h"
#include "net/FastWebOptions.h"
#include "net/FastWebStatus.h"

namespace vexlane::betdex {

/// The BetDEX stream client an adapter holds: owns the stream socket, offers the order
/// subscription and turns each received frame into one typed message by looking for fixed
/// quoted strings in the raw bytes, parsing only the record chosen. Signals are raised
/// synchronously on the socket's receive and connect paths, one frame after the other.
class BetDexStreamClient : public FastWebCoreClient {
    Q_OBJECT
public:
    /// The subscription types this client and its adapter send.
    static inline const QString kOrderUpdate = QStringLiteral("OrderUpdate");
    static inline const QString kWalletUpdate = QStringLiteral("WalletUpdate");
    static inline const QString kMarketPriceUpdate = QStringLiteral("MarketPriceUpdate");
    static inline const QString kMarketStatusUpdate = QStringLiteral("MarketStatusUpdate");

    /// Makes the socket (statistics without a meter row) on `options`. `log` takes the
    /// debug lines about frames that were dropped.
    explicit BetDexStreamClient(const FastWebOptions& options,
                                Logger log = Logger(QStringLiteral("Vexlane.BetDex.Stream")),
                                QObject* parent = nullptr);
    ~BetDexStreamClient() override;

    BetDexStreamSocket& streamSocket() const { return *m_socket; }

    /// The token the next connection authenticates with.
    void setAccessToken(const QString& token) { m_socket->setAccessToken(token); }
    /// Subscribes the account's order changes: "OrderUpdate" with the one id
    /// "<appId>:<walletId>".
    void subscribeOrders(const QString& appId, const QString& walletId);

    /// Reads one frame into the message its quoted markers name and raises that message's
    /// signal (when connected). Throws JsonException for a frame that cannot be read, and
    /// whatever a handler throws.
    void route(QByteArrayView frame);

Q_SIGNALS:
    void marketPriceUpdated(const vexlane::betdex::MarketPriceUpdateMessage& message);
    void orderUpdated(const vexlane::betdex::OrderUpdateMessage& message);
    void walletUpdated(const vexlane::betdex::WalletUpdateMessage& message);
    void marketStatusUpdated(const vexlane::betdex::MarketStatusUpdateMessage& message);
    /// Every status change of the socket.
    void statusChanged(vexlane::FastWebStatus status);

protected:
    void socketStatusEvent(FastWebStatus status) override;
    /// Routes the frame; a frame that cannot be read, or whose handler fails, is dropped
    /// with a debug line and the next frame is routed as usual.
    void socketMessageEvent(QByteArrayView message) override;

private:
    BetDexStreamSocket* m_socket;
    Logger m_log;
};

} // namespace vexlane::betdex
