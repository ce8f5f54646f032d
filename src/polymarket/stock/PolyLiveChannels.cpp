/*
 * Creates the three channel clients on demand and passes their signals to the hooks. Each getter
 * returns the client it already holds, or builds one from options(), wires its signals, stores it
 * and starts the connect without waiting for it, so a returned client may not be connected yet.
 * dispose() undoes this in turn: it cuts the signals, ends the client and lets it go, after which
 * a getter starts afresh.
 */
#include "polymarket/stock/PolyLiveChannels.h"

#include <utility>

#include <QCoreApplication>

#include "base/async/Async.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/net/PolymarketSportsStreamClient.h"
#include "polymarket/net/PolymarketStreamClient.h"
#include "polymarket/net/PolymarketUserStreamClient.h"
#include "polymarket/stock/PolyVenue.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

/// Lets a client's first connect run on; the socket reconnects by itself after a failure.
/// Holds no reference to the client, so disposing the adapter frees it at once.
QCoro::Task<void> connectInBackground(QCoro::Task<bool> connecting)
{
    // The task is moved into the call, so this coroutine owns it until the connect ends, and the
    // result is dropped on purpose.
    const bool connected = co_await std::move(connecting);
    Q_UNUSED(connected);
}

/// Lets a disposed client go. One still routing a frame (a handler of it disposed the
/// adapter) goes from the event loop: its web socket is still inside its own signal, and
/// freeing the socket there would free the web socket with it.
template <typename Client> void release(std::shared_ptr<Client> client)
{
    // When the client is not routing, or no application object exists to post to, the pointer is
    // simply dropped as this function returns.
    if (client->isRouting() && QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [held = std::move(client)]() mutable { held.reset(); },
            Qt::QueuedConnection);
    }
}

} // namespace

// The venue is held by reference, as is its logger, and clients get a pointer to its clock, so the
// venue must outlive this object.
PolyLiveChannels::PolyLiveChannels(PolyVenue& venue, Addresses addresses, Hooks hooks)
    : m_venue(venue), m_addresses(std::move(addresses)), m_hooks(std::move(hooks)),
      m_logger(venue.logger)
{
}

PolyLiveChannels::~PolyLiveChannels()
{
    dispose();
}

FastWebOptions PolyLiveChannels::options(const QString& uri, const QString& prefix,
                                         bool heartbeat) const
{
    FastWebOptions options;
    options.uri = uri;
    options.heartbeatOptions.enabled = heartbeat;
    // A copy, so the two log callbacks depend neither on this object nor on the venue's logger.
    const Logger log = m_logger;
    // The raw-frame hook is asked once per client made; a changed answer reaches a channel after
    // dispose() and its next use.
    options.logger = std::make_shared<FastWebLogger>(
        prefix, [log](const QString& text) { log.info(u"{Message}", text); },
        [log](const QString& text) { log.error(u"{Message}", text); }, m_hooks.logRaw());
    options.clock = &m_venue.clock;
    return options;
}

PolymarketStreamClient& PolyLiveChannels::market()
{
    if (m_market)
        return *m_market;
    auto client = std::make_shared<PolymarketStreamClient>(
        options(m_addresses.market, u"[Polymarket WS] "_s, /*heartbeat=*/true));
    PolymarketStreamClient* c = client.get();
    connect(c, &PolymarketStreamClient::bookReceived, this,
            [this](const PolyBookMessage& message) { m_hooks.book(message); });
    connect(c, &PolymarketStreamClient::priceChangeReceived, this,
            [this](const PolyPriceChangeMessage& message) { m_hooks.priceChange(message); });
    connect(c, &PolymarketStreamClient::lastTradeReceived, this,
            [this](const PolyLastTradeMessage& message) { m_hooks.lastTrade(message); });
    connect(c, &PolymarketStreamClient::marketResolved, this,
            [this](const PolyMarketResolvedMessage& message) { m_hooks.marketResolved(message); });
    connect(c, &PolymarketStreamClient::tickSizeChanged, this,
            [this](const PolyTickSizeChangeMessage& message) { m_hooks.tickSizeChange(message); });
    connect(c, &PolymarketStreamClient::statusChanged, this,
            [this](FastWebStatus status) { m_hooks.marketStatus(status); });
    // Signals are wired and the member is set before connecting starts, because a QCoro task runs
    // at once up to its first wait: an early status change then reaches its hook, and a hook
    // calling market() gets this client, not a second one.
    m_market = client;
    detach(connectInBackground(client->connectAsync()), u"Polymarket market channel connect"_s,
           m_logger);
    return *m_market;
}

PolymarketUserStreamClient* PolyLiveChannels::user()
{
    if (m_user)
        return m_user.get();
    // Checked again on each call until a client exists, so credentials that arrive later are
    // picked up. An existing client is returned without this check and stays until dispose().
    if (!m_venue.clob || !m_venue.clob->credentials())
        return nullptr;
    auto client = std::make_shared<PolymarketUserStreamClient>(
        options(m_addresses.user, u"[Polymarket user WS] "_s, /*heartbeat=*/true),
        *m_venue.clob->credentials());
    PolymarketUserStreamClient* c = client.get();
    connect(c, &PolymarketUserStreamClient::orderReceived, this,
            [this](const PolyUserOrderMessage& message) { m_hooks.userOrder(message); });
    connect(c, &PolymarketUserStreamClient::tradeReceived, this,
            [this](const PolyUserTradeMessage& message) { m_hooks.userTrade(message); });
    connect(c, &PolymarketUserStreamClient::subscribed, this, [this] { m_hooks.userSubscribed(); });
    m_user = client;
    detach(connectInBackground(client->connectAsync()), u"Polymarket user channel connect"_s,
           m_logger);
    return m_user.get();
}

PolymarketSportsStreamClient& PolyLiveChannels::sports()
{
    if (m_sports)
        return *m_sports;
    auto client = std::make_shared<PolymarketSportsStreamClient>(
        options(m_addresses.sports, u"[Polymarket sports WS] "_s, /*heartbeat=*/false));
    connect(client.get(), &PolymarketSportsStreamClient::gameReceived, this,
            [this](const PolySportsMessage& message) { m_hooks.sportsGame(message); });
    m_sports = client;
    detach(connectInBackground(client->connectAsync()), u"Polymarket sports channel connect"_s,
           m_logger);
    return *m_sports;
}

// Asks without creating: unlike market(), it opens no connection when there is none.
bool PolyLiveChannels::marketUp() const
{
    return m_market && m_market->marketSocket().status() == FastWebStatus::Connected;
}

void PolyLiveChannels::dispose()
{
    if (m_market) {
        // Cut off first, so that signals raised while the client shuts down no longer reach the
        // hooks.
        m_market->disconnect(this);
        m_market->dispose();
        // The move leaves the member null, so a second dispose(), such as the destructor's, skips
        // this client.
        release(std::move(m_market));
    }
    if (m_user) {
        m_user->disconnect(this);
        m_user->dispose();
        release(std::move(m_user));
    }
    if (m_sports) {
        m_sports->disconnect(this);
        m_sports->dispose();
        release(std::move(m_sports));
    }
}

} // namespace vexlane
