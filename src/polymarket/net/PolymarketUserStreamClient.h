#pragma once

#include <QByteArrayView>
#include <QObject>

#include "base/json/JsonReader.h"
#include "net/ApiMeter.h"
#include "net/FastWebCoreClient.h"
#include "net/FastWebOptions.h"
#include "net/FastWebStatus.h"
#include "polymarket/net/PolyApiCreds.h"
#include "polymarket/net/PolyStreamRecords.h"
#include "polymarket/net/PolymarketUserSocket.h"

namespace vexlane {

/// The user channel client an adapter holds: owns the authenticated user socket, reads each
/// frame (one object or an array of them) and raises `orderReceived` and `tradeReceived`
/// by the exact "event_type", synchronously on the socket's receive path, in order.
class PolymarketUserStreamClient : public FastWebCoreClient {
    Q_OBJECT
public:
    /// Statistics named "Polymarket user" in `meter`, which also counts every event type.
    PolymarketUserStreamClient(const FastWebOptions& options, PolyApiCreds credentials,
                               ApiMeter& meter = ApiMeter::instance(), QObject* parent = nullptr);
    ~PolymarketUserStreamClient() override;

    PolymarketUserSocket& userSocket() const { return *m_socket; }

    /// Reads one frame and raises its messages. Throws JsonException for a frame that is not
    /// JSON or an element that does not fit its record, and whatever a handler throws.
    void route(QByteArrayView frame);

Q_SIGNALS:
    /// An order event with both "id" and "market".
    void orderReceived(const vexlane::PolyUserOrderMessage& message);
    /// A trade event with both "id" and "market".
    void tradeReceived(const vexlane::PolyUserTradeMessage& message);
    /// After each connection's subscribe frame.
    void subscribed();

protected:
    /// The user channel does not report its state to the adapter's link.
    void socketStatusEvent(FastWebStatus) override {}
    /// Routes the frame; a frame that cannot be read, or whose handler fails, is dropped
    /// with the error line "RAW WS user frame unparsed: …"; the connection stays.
    void socketMessageEvent(QByteArrayView message) override;

private:
    void routeElement(const JsonIn& element);

    PolymarketUserSocket* m_socket;
    ApiMeter* m_meter;
    JsonReader m_reader;
};

} // namespace vexlane
