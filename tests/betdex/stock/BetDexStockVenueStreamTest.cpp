// The adapter's stream against the loopback BetDEX venue: when the link is up, on the first
// connection and after a drop, and which outcome an order update names.
#include "betdex/stock/BetDexStockTestSupport.h"

using namespace vexlane;
using namespace vexlane::betdex;
using namespace vexlane::betdex::test;
namespace vt = vexlane::test;

namespace {

const QString kMarket = u"mkt-1"_qs;

QString subscribeFrame(const char* type, const char* ids)
{
    return uR"({"action":"subscribe","subscriptionType":"%1","subscriptionIds":%2})"_qs.arg(
        QLatin1String(type), QLatin1String(ids));
}

const QString kAuthenticate = uR"({"action":"authenticate","accessToken":"ACCESS-1"})"_qs;
const QString kOrders = subscribeFrame("OrderUpdate", R"(["app-1:wal-1"])");
const QString kWalletFrame = subscribeFrame("WalletUpdate", R"(["wal-1"])");
const QString kPrices = subscribeFrame("MarketPriceUpdate", R"(["mkt-1"])");
const QString kStates = subscribeFrame("MarketStatusUpdate", R"(["mkt-1"])");

// Not a frame of the exchange (the venue ignores it): a test's mark in the send queue.
const QByteArray kProbeFrame = QByteArrayLiteral(R"({"probe":1})");

class BetDexStockVenueStreamTest : public BetDexStockFixture {
protected:
    /// A link change, with what the venue had done for the newest connection at that moment.
    struct Seen {
        StockLink link;
        bool confirmed; ///< the venue had confirmed the connection's authentication
        QStringList received;
    };

    void SetUp() override
    {
        venue.open();
        // When the link says up, a probe is queued: the venue gets it behind everything the
        // link waited for.
        m_watch = QObject::connect(stock.get(), &IStock::linkChanged, [this](StockLink link) {
            seen.append(Seen{link, venue.confirmedAuthentication(), received()});
            if (link == StockLink::Up)
                socket().enqueueFrame(kProbeFrame);
        });
        ASSERT_TRUE(vt::await(stock->loginAsync({})));
        vt::await(stock->subscribeMarketsAsync({kMarket}, {}));
        ASSERT_TRUE(vt::spinUntil([&] { return stock->link() == StockLink::Up; }));
    }

    // The adapter is disposed after this fixture's members are gone.
    void TearDown() override { QObject::disconnect(m_watch); }

    BetDexStreamSocket& socket() const { return stock->streamClient()->streamSocket(); }

    /// Drops the stream and lets the socket's first reconnect attempt connect.
    void dropAndReconnect()
    {
        const int connections = ws.connectionCount();
        seen.clear();
        venue.dropStream();
        ASSERT_TRUE(vt::spinUntil([&] { return stock->link() == StockLink::Down; }));
        clock.advance(FastWebCoreSocket::kBackOffSeconds[0] * 1000);
        ASSERT_TRUE(ws.waitForConnections(connections + 1));
    }

    /// Places an order at the venue through the adapter.
    void place(const QString& marketId, const QString& outcomeId, StockSide side, const char* price,
               const char* size)
    {
        StockOrderRequest request;
        request.marketId = marketId;
        request.runnerId = outcomeId;
        request.side = side;
        request.price = dec(price);
        request.size = dec(size);
        vt::await(stock->placeOrderAsync(request, {}));
        ASSERT_EQ(venue.orders().last().outcomeId, outcomeId);
    }

    /// Once the link is up, an order's change at the venue reaches the adapter.
    void expectOrdersStream()
    {
        QList<StockOrderUpdate> updates;
        const auto hook = QObject::connect(stock.get(), &IStock::orderUpdated,
                                           [&](const StockOrderUpdate& u) { updates << u; });
        place(kMarket, u"out-2"_qs, StockSide::Lay, "3.3", "2");
        EXPECT_TRUE(vt::spinUntil([&] { return !updates.isEmpty(); }));
        QObject::disconnect(hook);
        ASSERT_FALSE(updates.isEmpty());
        EXPECT_EQ(updates[0].id, venue.orders().last().id);
    }

    QStringList received() const { return ws.frames(ws.connectionCount() - 1); }

    QList<StockLink> links() const
    {
        QList<StockLink> out;
        for (const Seen& s : seen)
            out << s.link;
        return out;
    }

    QList<Seen> seen;
    QMetaObject::Connection m_watch;
};

TEST_F(BetDexStockVenueStreamTest, TheLinkIsUpOnceTheVenueConfirmedTheLoginAndEverySubscriptionWent)
{
    const QStringList everything{kAuthenticate, kOrders, kWalletFrame,
                                 kPrices,       kStates, QString::fromUtf8(kProbeFrame)};
    // The first connection, then two rejoins: each is up only once the venue confirmed the
    // authentication and every subscription was sent again, ahead of the probe.
    for (int connection = 0; connection < 3; ++connection) {
        SCOPED_TRACE(connection);
        if (connection > 0) {
            dropAndReconnect();
            ASSERT_TRUE(vt::spinUntil([&] { return stock->link() == StockLink::Up; }));
        }
        const QList<StockLink> expected =
            connection == 0
                ? QList<StockLink>({StockLink::Connecting, StockLink::Up})
                : QList<StockLink>({StockLink::Down, StockLink::Connecting, StockLink::Up});
        ASSERT_EQ(links(), expected);
        EXPECT_TRUE(seen.last().confirmed);
        EXPECT_EQ(seen.last().received, QStringList{kAuthenticate});
        ASSERT_TRUE(vt::spinUntil([&] { return received().size() == everything.size(); }));
        EXPECT_EQ(received(), everything);
        EXPECT_TRUE(venue.streamsOrders());
        EXPECT_TRUE(venue.streams(kMarket));
        expectOrdersStream();
        EXPECT_EQ(stock->link(), StockLink::Up);
    }
}

TEST_F(BetDexStockVenueStreamTest, AVenueThatDoesNotConfirmTheLoginKeepsTheLinkConnecting)
{
    venue.holdAuthentication(true);
    dropAndReconnect();
    ASSERT_TRUE(vt::spinUntil([&] { return !received().isEmpty(); }));
    // Nothing waits on the link meanwhile: a market subscribes (kept for the confirmation)
    // and a read answers.
    vt::await(stock->subscribeMarketsAsync({u"mkt-2"_qs}, {}));
    EXPECT_TRUE(vt::await(stock->getOpenOrdersAsync({})).isEmpty());
    vt::spinUntil([] { return false; }, 20);
    EXPECT_EQ(stock->link(), StockLink::Connecting);
    EXPECT_EQ(links(), QList<StockLink>({StockLink::Down, StockLink::Connecting}));
    EXPECT_EQ(received(), QStringList{kAuthenticate});
    EXPECT_FALSE(venue.streamsOrders());

    // The confirmation, late, sends everything and only then is the link up.
    venue.holdAuthentication(false);
    ASSERT_TRUE(vt::spinUntil([&] { return stock->link() == StockLink::Up; }));
    ASSERT_EQ(links(), QList<StockLink>({StockLink::Down, StockLink::Connecting, StockLink::Up}));
    EXPECT_TRUE(seen.last().confirmed);
    const QStringList everything{kAuthenticate,
                                 kOrders,
                                 kWalletFrame,
                                 kPrices,
                                 kStates,
                                 subscribeFrame("MarketPriceUpdate", R"(["mkt-2"])"),
                                 subscribeFrame("MarketStatusUpdate", R"(["mkt-2"])"),
                                 QString::fromUtf8(kProbeFrame)};
    ASSERT_TRUE(vt::spinUntil([&] { return received().size() == everything.size(); }));
    EXPECT_EQ(received(), everything);
    EXPECT_TRUE(venue.streams(u"mkt-2"_qs));
    expectOrdersStream();
}

TEST_F(BetDexStockVenueStreamTest, AnOrderUpdateNamesTheOutcomeTheVenueNumbers)
{
    struct Case {
        bool ordering; ///< the market answer lists each outcome's "ordering"
        const char* market;
        const char* outcome;
    };
    const Case cases[] = {
        {false, "mkt-1", "out-1"}, {false, "mkt-1", "out-2"}, {false, "mkt-1", "out-3"},
        {false, "mkt-2", "out-4"}, {false, "mkt-2", "out-5"}, {true, "mkt-1", "out-1"},
        {true, "mkt-1", "out-3"},  {true, "mkt-2", "out-5"},
    };
    QList<StockOrderUpdate> updates;
    QObject::connect(stock.get(), &IStock::orderUpdated,
                     [&](const StockOrderUpdate& u) { updates << u; });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.market) + " " + c.outcome + (c.ordering ? " ordered" : ""));
        venue.listOrdering(c.ordering);
        const StockMarketPtr market =
            vt::await(stock->getMarketAsync(QString::fromLatin1(c.market), {}));
        ASSERT_TRUE(market);
        updates.clear();
        const QString outcome = QString::fromLatin1(c.outcome);
        place(QString::fromLatin1(c.market), outcome, StockSide::Back, "2.5", "3");
        ASSERT_TRUE(vt::spinUntil([&] { return !updates.isEmpty(); }));
        EXPECT_EQ(updates[0].id, venue.orders().last().id);
        EXPECT_EQ(updates[0].runnerId, outcome);
    }
}

} // namespace
