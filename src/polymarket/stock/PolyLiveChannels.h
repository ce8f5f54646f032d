#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "base/Logger.h"
#include "net/FastWebOptions.h"
#include "net/FastWebStatus.h"
#include "polymarket/net/PolyStreamRecords.h"

namespace vexlane {

class PolymarketSportsStreamClient;
class PolymarketStreamClient;
class PolymarketUserStreamClient;
struct PolyVenue;

/// The Polymarket adapter's live channels: the market, user and sports channel clients, each
/// made and connecting on first use, their frames handed on through the hooks. A hook may
/// end the adapter, and with it this part: a client still routing its frame then goes from
/// the event loop. UI thread only.
class PolyLiveChannels : public QObject {
    Q_OBJECT

public:
    /// Where the channels connect.
    struct Addresses {
        QString market;
        QString user;
        QString sports;
    };

    /// Where the channels' frames go.
    struct Hooks {
        std::function<void(const PolyBookMessage& message)> book;
        std::function<void(const PolyPriceChangeMessage& message)> priceChange;
        std::function<void(const PolyLastTradeMessage& message)> lastTrade;
        std::function<void(const PolyTickSizeChangeMessage& message)> tickSizeChange;
        std::function<void(const PolyMarketResolvedMessage& message)> marketResolved;
        /// The market channel's socket status changed.
        std::function<void(FastWebStatus status)> marketStatus;
        std::function<void(const PolyUserOrderMessage& message)> userOrder;
        std::function<void(const PolyUserTradeMessage& message)> userTrade;
        /// The user channel's subscription is in: what it missed is read again.
        std::function<void()> userSubscribed;
        std::function<void(const PolySportsMessage& message)> sportsGame;
        /// Whether a channel made now logs its raw frames.
        std::function<bool()> logRaw;
    };

    PolyLiveChannels(PolyVenue& venue, Addresses addresses, Hooks hooks);
    PolyLiveChannels(const PolyLiveChannels&) = delete;
    PolyLiveChannels& operator=(const PolyLiveChannels&) = delete;
    ~PolyLiveChannels() override;

    /// The market channel client, made and connecting on first use.
    PolymarketStreamClient& market();
    /// The user channel client, made and connecting on first use; null without the order
    /// book's API credentials.
    PolymarketUserStreamClient* user();
    /// The sports channel client, made and connecting on first use.
    PolymarketSportsStreamClient& sports();
    /// Whether the market channel is made and connected.
    bool marketUp() const;
    /// Disposes the clients made and forgets them; the next use makes new ones.
    void dispose();

private:
    FastWebOptions options(const QString& uri, const QString& prefix, bool heartbeat) const;

    PolyVenue& m_venue;
    Addresses m_addresses;
    Hooks m_hooks;
    const Logger& m_logger;
    // Shared so that a client still routing a frame can outlive its disposal.
    std::shared_ptr<PolymarketStreamClient> m_market;
    std::shared_ptr<PolymarketUserStreamClient> m_user;
    std::shared_ptr<PolymarketSportsStreamClient> m_sports;
};

} // namespace vexlane
