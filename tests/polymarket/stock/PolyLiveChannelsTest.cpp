/*
 * Runs the live channels against loopback HTTP and WebSocket servers and records what their hooks
 * hear. The rig builds a venue, points its clients at the fake HTTP server, and gives the channels
 * three socket addresses told apart by path. Asking for a channel opens its connection; frames
 * sent by the fake server then come back through the hooks as short words in a list. The tests
 * cover lazy creation, the user channel's need for credentials, and disposal followed by reuse.
 * Since the sockets work asynchronously, results are awaited by spinning the event loop.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeWebSocketServer.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/net/PolymarketSportsStreamClient.h"
#include "polymarket/net/PolymarketStreamClient.h"
#include "polymarket/stock/PolyLiveChannels.h"
#include "polymarket/stock/PolyVenue.h"
#include "PolyVenueRig.h"
#include "../PolymarketTestAccount.h"

using namespace vexlane;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;
using fakes::FakeWebSocketServer;

namespace {

// The channels over a venue whose clients and channels point at loopback fakes; what each
// hook hears is kept.
struct PolyChannelsRig {
    PolyChannelsRig() { test::polymarket::pointClientsAt(venue, http, u"PolyLiveChannelsTest"_qs); }

    // The channels go first, while the venue, the sockets and the lists their hooks write to still
    // exist; the clock is settled after that, before the other members are destroyed.
    ~PolyChannelsRig()
    {
        channels.reset();
        clock.settle();
    }

    /// The connections whose opening asked for `path`.
    int connections(const QString& path) const
    {
        // Closed connections still count, so a reconnect shows as 2. The whole path is compared,
        // which keeps "/ws" from also matching "/ws/market".
        int n = 0;
        for (int i = 0; i < sockets.connectionCount(); ++i)
            n += sockets.requestUrl(i).path() == path ? 1 : 0;
        return n;
    }

    /// The latest connection that asked for `path`, once it is there; -1 when none came.
    int connection(const QString& path) const { return sockets.latestConnection(path); }

    FakeHttpServer http;
    FakeWebSocketServer sockets;
    // Declaration order matters from here on: the venue is built from the clock, the logger and a
    // mark of the life, and the channels from the venue, the socket address and hooks that append
    // to the lists.
    FakeClock clock;
    Logger logger{u"Stock"_qs};
    StockLife life{u"PolymarketStock"_qs};
    PolyVenue venue{clock, logger, life.mark()};
    QStringList heard;
    QList<FastWebStatus> statuses;
    // The book hook dereferences the asset id, so each book frame a test sends must carry one.
    std::unique_ptr<PolyLiveChannels> channels = std::make_unique<PolyLiveChannels>(
        venue,
        PolyLiveChannels::Addresses{
            .market = sockets.url().toString() + u"ws/market"_qs,
            .user = sockets.url().toString() + u"ws/user"_qs,
            .sports = sockets.url().toString() + u"ws"_qs,
        },
        PolyLiveChannels::Hooks{
            .book = [this](const PolyBookMessage& m) { heard.append(u"book "_qs + *m.assetId); },
            .priceChange = [this](const PolyPriceChangeMessage&) { heard.append(u"price"_qs); },
            .lastTrade = [this](const PolyLastTradeMessage&) { heard.append(u"trade"_qs); },
            .tickSizeChange =
                [this](const PolyTickSizeChangeMessage&) { heard.append(u"tick"_qs); },
            .marketResolved =
                [this](const PolyMarketResolvedMessage&) { heard.append(u"resolved"_qs); },
            .marketStatus = [this](FastWebStatus status) { statuses.append(status); },
            .userOrder = [this](const PolyUserOrderMessage&) { heard.append(u"order"_qs); },
            .userTrade = [this](const PolyUserTradeMessage&) { heard.append(u"fill"_qs); },
            .userSubscribed = [this] { heard.append(u"subscribed"_qs); },
            .sportsGame = [this](const PolySportsMessage&) { heard.append(u"game"_qs); },
            .logRaw = [] { return false; },
        });
};

} // namespace

TEST(PolyLiveChannelsTest, EachChannelIsMadeOnceOnFirstUse)
{
    PolyChannelsRig t;
    // Without the order book's credentials there is no user channel.
    EXPECT_EQ(t.channels->user(), nullptr);
    EXPECT_FALSE(t.channels->marketUp());
    // The references are compared by address, so a second call that built a new client would be
    // caught.
    PolymarketStreamClient& market = t.channels->market();
    EXPECT_EQ(&t.channels->market(), &market);
    PolymarketSportsStreamClient& sports = t.channels->sports();
    EXPECT_EQ(&t.channels->sports(), &sports);
    ASSERT_GE(t.connection(u"/ws/market"_qs), 0);
    ASSERT_GE(t.connection(u"/ws"_qs), 0);
    ASSERT_TRUE(test::spinUntil([&] { return t.channels->marketUp(); }));
    EXPECT_EQ(t.statuses.last(), FastWebStatus::Connected);

    // The earlier null from the user channel must not stick: once credentials are derived through
    // the fake HTTP server, the same call has to return a client.
    ASSERT_TRUE(test::polymarket::deriveCredentials(t.venue, t.http));
    PolymarketUserStreamClient* user = t.channels->user();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(t.channels->user(), user);
    ASSERT_GE(t.connection(u"/ws/user"_qs), 0);
    // A needless second connection would arrive late, so the loop runs a little longer before the
    // counts are taken.
    QTest::qWait(50);
    EXPECT_EQ(t.connections(u"/ws/market"_qs), 1);
    EXPECT_EQ(t.connections(u"/ws/user"_qs), 1);
    EXPECT_EQ(t.connections(u"/ws"_qs), 1);
}

TEST(PolyLiveChannelsTest, FramesReachTheirHooksUntilDisposed)
{
    PolyChannelsRig t;
    t.channels->market();
    // The index is kept because the same connection is written to again after disposal.
    const int first = t.connection(u"/ws/market"_qs);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(t.sockets.sendText(
        first, u"{\"event_type\":\"book\",\"market\":\"0xc1\",\"asset_id\":\"11\"}"_qs));
    ASSERT_TRUE(test::spinUntil([&] { return !t.heard.isEmpty(); }));
    EXPECT_EQ(t.heard, QStringList{u"book 11"_qs});

    // Disposing twice must be harmless.
    t.channels->dispose();
    t.channels->dispose();
    EXPECT_FALSE(t.channels->marketUp());
    // Taken once disposal has returned, so the comparison after the wait catches statuses
    // delivered later by the event loop.
    const qsizetype statusesBefore = t.statuses.size();
    (void)t.sockets.sendText(
        first, u"{\"event_type\":\"book\",\"market\":\"0xc1\",\"asset_id\":\"12\"}"_qs);
    // The send's result is ignored, as the socket may already be closed. Silence can be judged
    // only after a late frame has had time to arrive.
    QTest::qWait(100);
    EXPECT_EQ(t.heard, QStringList{u"book 11"_qs});
    // A disposed client tells its hooks nothing more, not even its own closing.
    EXPECT_EQ(t.statuses.size(), statusesBefore);

    // The next use makes a new channel.
    t.channels->market();
    // Two, because the disposed connection is still in the count.
    ASSERT_TRUE(test::spinUntil([&] { return t.connections(u"/ws/market"_qs) == 2; }));
    ASSERT_TRUE(test::spinUntil([&] { return t.channels->marketUp(); }));
}
