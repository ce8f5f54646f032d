#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/json/JsonReader.h"
#include "net/ApiMeter.h"
#include "net/FastWebCoreClient.h"
#include "net/FastWebOptions.h"
#include "net/FastWebStatus.h"
#include "polymarket/net/PolyStreamRecords.h"
#include "polymarket/net/PolymarketSportsSocket.h"

namespace vexlane {

/// The sports channel client an adapter holds: owns the sports socket, reads every game the
/// venue pushes and raises `gameReceived` for the watched ones (all of them while nothing is
/// watched), synchronously on the socket's receive path, in frame and array order.
class PolymarketSportsStreamClient : public FastWebCoreClient {
    Q_OBJECT
public:
    /// Statistics named "Polymarket sports" in `meter`, which also counts every game raised.
    explicit PolymarketSportsStreamClient(const FastWebOptions& options,
                                          ApiMeter& meter = ApiMeter::instance(),
                                          QObject* parent = nullptr);
    ~PolymarketSportsStreamClient() override;

    PolymarketSportsSocket& sportsSocket() const { return *m_socket; }

    /// Adds every id with at least one character to the watch set; ids are never removed.
    void watch(const QStringList& gameIds);
    /// True when the watch set is empty or holds `gameId` (exact, case-sensitive).
    bool wanted(const QString& gameId) const;

    /// Reads one frame and raises its wanted games. Throws JsonException for a frame that is
    /// not JSON or a game that does not fit its record, and whatever a handler throws.
    void route(QByteArrayView frame);

Q_SIGNALS:
    void gameReceived(const vexlane::PolySportsMessage& message);
    void statusChanged(vexlane::FastWebStatus status);

protected:
    void socketStatusEvent(FastWebStatus status) override;
    /// Routes the frame; a frame that cannot be read, or whose handler fails, is dropped
    /// with the error line "RAW WS sports frame unparsed: …"; the connection stays.
    void socketMessageEvent(QByteArrayView message) override;

private:
    void routeElement(const JsonIn& element);

    PolymarketSportsSocket* m_socket;
    ApiMeter* m_meter;
    JsonReader m_reader;
    QSet<QString> m_watched;
};

} // namespace vexlane
