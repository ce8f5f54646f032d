#pragma once

#include <QByteArrayView>
#include <QObject>

#include "base/json/JsonReader.h"
#include "net/ApiMeter.h"
#include "net/FastWebCoreClient.h"
#include "net/FastWebOptions.h"
#include "net/FastWebStatus.h"
#include "polymarket/net/PolyStreamRecords.h"
#include "polymarket/net/PolymarketMarketSocket.h"

namespace vexlane {

/// The market channel client an adapter holds: owns the market socket, reads each frame (one
/// object or an array of them) and raises one signal per message by its exact "event_type".
/// Signals are raised synchronously on the socket's receive path, in frame and array order.
class PolymarketStreamClient : public FastWebCoreClient {
    Q_OBJECT
public:
    /// Statistics named "Polymarket market" in `meter`, which also counts every event type.
    explicit PolymarketStreamClient(const FastWebOptions& options,
                                    ApiMeter& meter = ApiMeter::instance(),
                                    QObject* parent = nullptr);
    ~PolymarketStreamClient() override;

    PolymarketMarketSocket& marketSocket() const { return *m_socket; }

    /// Reads one frame and raises its messages. Throws JsonException for a frame that is not
    /// JSON or an element that does not fit its record (the elements before it are raised),
    /// and whatever a handler throws.
    void route(QByteArrayView frame);

Q_SIGNALS:
    void bookReceived(const vexlane::PolyBookMessage& message);
    void priceChangeReceived(const vexlane::PolyPriceChangeMessage& message);
    void lastTradeReceived(const vexlane::PolyLastTradeMessage& message);
    void marketResolved(const vexlane::PolyMarketResolvedMessage& message);
    void tickSizeChanged(const vexlane::PolyTickSizeChangeMessage& message);
    void statusChanged(vexlane::FastWebStatus status);

protected:
    void socketStatusEvent(FastWebStatus status) override;
    /// Routes the frame; a frame that cannot be read, or whose handler fails, is dropped
    /// with the error line "RAW WS market frame unparsed: …"; the connection stays.
    void socketMessageEvent(QByteArrayView message) override;

private:
    void routeElement(const JsonIn& element);

    PolymarketMarketSocket* m_socket;
    ApiMeter* m_meter;
    JsonReader m_reader;
};

} // namespace vexlane
