#pragma once

#include <memory>

#include <QByteArrayView>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "net/FastWebCoreSocket.h"
#include "net/FastWebOptions.h"
#include "net/FastWebStatus.h"

namespace vexlane {

/// The stream client an exchange adapter holds: owns one reconnecting socket and routes its
/// messages to `socketMessageEvent` and its status changes to `socketStatusEvent`, both
/// synchronously on the thread that raised them.
class FastWebCoreClient : public QObject {
    Q_OBJECT
public:
    /// Takes `socket` (ArgumentNullException naming "socket" when null) and subscribes to
    /// its two events.
    FastWebCoreClient(std::unique_ptr<FastWebCoreSocket> socket, const FastWebOptions& options,
                      QObject* parent = nullptr);
    /// Stops routing, then disposes the socket.
    ~FastWebCoreClient() override;

    /// The socket's connect, without cancellation.
    QCoro::Task<bool> connectAsync();
    /// Disposes the socket; safe to call more than once.
    void dispose();

    FastWebCoreSocket& socket() const { return *m_socket; }
    const std::shared_ptr<const FastWebLogger>& logger() const { return m_logger; }

    /// True while a message is being routed: its handlers run inside the socket's receive
    /// path, so whoever ends the client from one of them frees it from the event loop.
    bool isRouting() const { return m_routing > 0; }

protected:
    /// Marks the client as routing for its own lifetime. A handler may destroy the client
    /// meanwhile: `alive()` then turns false and the scope touches nothing on its way out.
    class RouteScope {
    public:
        explicit RouteScope(FastWebCoreClient* client) : m_client(client) { ++client->m_routing; }
        ~RouteScope()
        {
            if (m_client)
                --m_client->m_routing;
        }
        RouteScope(const RouteScope&) = delete;
        RouteScope& operator=(const RouteScope&) = delete;

        bool alive() const { return !m_client.isNull(); }

    private:
        QPointer<FastWebCoreClient> m_client;
    };

    /// Each status change of the socket.
    virtual void socketStatusEvent(FastWebStatus status) = 0;
    /// Each message the derived socket passes on; a view valid only during the call. A
    /// throw ends the socket's connection (logged, reconnected).
    virtual void socketMessageEvent(QByteArrayView message) = 0;

private:
    static std::unique_ptr<FastWebCoreSocket> required(std::unique_ptr<FastWebCoreSocket> socket);

    std::unique_ptr<FastWebCoreSocket> m_socket;
    std::shared_ptr<const FastWebLogger> m_logger;
    int m_routing = 0;
};

} // namespace vexlane
