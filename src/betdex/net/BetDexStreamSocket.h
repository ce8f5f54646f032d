#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/Logger.h"
#include "net/FastWebCoreSocket.h"

namespace vexlane::betdex {

/// The BetDEX stream's web socket. After every connect it authenticates with the current
/// access token; it keeps every subscription it was ever given (serialised once) and sends
/// them all, in the order added, once the exchange has confirmed the authentication, on the
/// first connection and after every reconnect. Nothing is ever unsubscribed.
///
/// The exchange answers the authentication and nothing else: a connection counts as
/// subscribed once its authentication was confirmed and every stored subscription has been
/// queued on it. Whatever is added later is queued at once and keeps it subscribed.
class BetDexStreamSocket : public FastWebCoreSocket {
    Q_OBJECT
public:
    /// `log` takes the debug lines about frames that could not be read.
    BetDexStreamSocket(FastWebOptions options, FastWebStats stats, Logger log,
                       QObject* parent = nullptr);
    ~BetDexStreamSocket() override;

    /// Keeps the token for the next connect; an open connection keeps its authentication.
    void setAccessToken(const QString& token) { m_accessToken = token; }
    const QString& accessToken() const { return m_accessToken; }

    /// Stores a subscription of `type` for `ids` and sends it at once when the connection
    /// is open and authenticated; otherwise it goes out after the next confirmation.
    void addSubscription(const QString& type, const QStringList& ids);
    /// Sends every stored subscription, in the order added.
    void flushSubscriptions();

    /// Set by the confirmation of this connection's authentication, cleared whenever the
    /// connection ends and at every connect.
    bool isAuthenticated() const { return m_authenticated; }
    /// Set once the confirmation of this connection's authentication has sent every stored
    /// subscription, cleared with the authentication.
    bool isSubscribed() const { return m_subscribed; }
    /// The stored subscribe frames, in the order added.
    const QList<QByteArray>& subscriptions() const { return m_subscriptions; }

Q_SIGNALS:
    /// This connection became subscribed (see `isSubscribed`). Its end is told by the status.
    void subscribed();

protected:
    void afterConnected(CancellationToken connection) override;
    void processRawBuffer(QByteArrayView message) override;

private:
    /// Whether `message` is the authentication update and says it succeeded.
    bool confirmsAuthentication(QByteArrayView message) const;

    Logger m_log;
    QString m_accessToken;
    QList<QByteArray> m_subscriptions;
    bool m_authenticated = false;
    bool m_subscribed = false;
    /// An authenticate frame went out on this connection: only then can it be confirmed.
    bool m_authenticating = false;
};

} // namespace vexlane::betdex
