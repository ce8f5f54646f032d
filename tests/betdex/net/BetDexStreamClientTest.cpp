/*
 * Pins the exchange's streaming client at three levels: frames written and messages read as JSON,
 * raw frames routed to at most one signal, and whole conversations with a fake websocket server.
 * In the live tests the client sends its authentication, holds back its subscriptions until the
 * server confirms, sends them in the order they were added, and repeats all of it after a
 * reconnect. Time is a fake clock moved by hand, while network events are awaited by spinning the
 * event loop. To show that something was not sent, a test first passes a price frame through the
 * client.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/Decimal.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "betdex/net/BetDexStreamClient.h"
#include "betdex/net/BetDexStreamJson.h"
#include "betdex/stock/BetDexStockTestSupport.h"
#include "common/TestSupport.h"
#include "fakes/FakeWebSocketServer.h"
#include "fakes/RefusedPort.h"
#include "net/PrintQt.h"

using namespace vexlane;
using namespace vexlane::betdex;
namespace vt = vexlane::test;
using fakes::FakeWebSocketServer;

namespace {

using vexlane::betdex::test::kConfirmed;
using vt::dec;

QByteArray streamFixture(const char* name)
{
    return vt::readFile(vt::testData(u"betdex/stream/"_qs + QString::fromLatin1(name)));
}

// Compared as complete text with the writer's output and with what the fake server received, so
// member order and spacing count.
constexpr char kAuthT1[] = R"({"action":"authenticate","accessToken":"T1"})";
// The one id is both arguments of subscribeOrders joined by a colon: app-1 and wal-1 give
// app-1:wal-1.
constexpr char kOrdersSub[] =
    R"({"action":"subscribe","subscriptionType":"OrderUpdate","subscriptionIds":["app-1:wal-1"]})";
constexpr char kWalletSub[] =
    R"({"action":"subscribe","subscriptionType":"WalletUpdate","subscriptionIds":["wal-1"]})";
constexpr char kPricesSub[] = R"({"action":"subscribe","subscriptionType":"MarketPriceUpdate",)"
                              R"("subscriptionIds":["mkt-1","mkt-2"]})";
// Not a frame of the exchange: a test's mark in the send queue.
constexpr char kProbe[] = R"({"probe":1})";

// ---- frames and messages ----

TEST(BetDexStreamJsonTest, FramesAreWrittenWithEveryMemberInOrder)
{
    BetDexAuthFrame auth;
    auth.accessToken = u"T1"_qs;
    EXPECT_EQ(BetDexStreamJsonContext::write(auth), QByteArray(kAuthT1));
    EXPECT_EQ(BetDexStreamJsonContext::write(BetDexSubscribeFrame{}),
              R"({"action":"subscribe","subscriptionType":"","subscriptionIds":[]})");
    BetDexSubscribeFrame absent;
    // Emptied optionals are written as null and not left out, so the frame keeps its three members
    // whatever is set.
    absent.subscriptionType.reset();
    absent.subscriptionIds.reset();
    EXPECT_EQ(BetDexStreamJsonContext::write(absent),
              R"({"action":"subscribe","subscriptionType":null,"subscriptionIds":null})");
}

TEST(BetDexStreamJsonTest, RecordedMessagesReadEveryMember)
{
    const auto prices = BetDexStreamJsonContext::readPrices(streamFixture("prices.json"));
    // The message and its price list are both optional and are dereferenced below, so the test
    // must stop here if either is absent.
    ASSERT_TRUE(prices && prices->prices);
    EXPECT_EQ(prices->updateType, u"Snapshot"_qs);
    EXPECT_EQ(prices->marketId, u"mkt-301"_qs);
    EXPECT_EQ(prices->subCategoryId, u"sub-4"_qs);
    ASSERT_EQ(prices->prices->size(), 3);
    // The second level has the Against side and a negative change, so a lost sign would show as 3
    // instead of -3.
    const StreamPriceLevel& lay = prices->prices->at(1);
    EXPECT_EQ(lay.side, u"Against"_qs);
    EXPECT_EQ(lay.runnerId, u"out-1"_qs);
    EXPECT_EQ(lay.price, dec("2.62"));
    EXPECT_EQ(lay.liquidity, dec("40"));
    EXPECT_EQ(lay.change, dec("-3"));
    // The time is UTC and keeps its milliseconds: 19:45:01.250 cut to whole seconds would fail
    // here.
    EXPECT_EQ(lay.validAt, QDateTime(QDate(2024, 3, 2), QTime(19, 45, 1, 250), Qt::UTC));

    const auto status = BetDexStreamJsonContext::readStatus(streamFixture("status.json"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, u"Open"_qs);
    EXPECT_EQ(status->published, true);
    EXPECT_EQ(status->suspended, true);
    EXPECT_EQ(status->inPlayStatus, u"InPlay"_qs);

    const auto order = BetDexStreamJsonContext::readOrder(streamFixture("order.json"));
    ASSERT_TRUE(order && order->trades && order->trades->size() == 1);
    EXPECT_EQ(order->orderId, u"ord-5501"_qs);
    EXPECT_EQ(order->outcomeIndexId, u"out-1"_qs);
    EXPECT_EQ(order->stakeUnmatched, dec("4"));
    EXPECT_EQ(order->trades->at(0).tradeId, u"trd-1"_qs);
    EXPECT_EQ(order->trades->at(0).createdAt,
              QDateTime(QDate(2024, 3, 2), QTime(19, 45, 3), Qt::UTC));

    const auto wallet = BetDexStreamJsonContext::readWallet(streamFixture("wallet.json"));
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->currencyId, u"USDT"_qs);
    EXPECT_EQ(wallet->balance, dec("1234.56"));
    EXPECT_EQ(wallet->change, dec("-10"));
}

TEST(BetDexStreamJsonTest, ReadingRules)
{
    // Names in any letter case; the runner only under "outcomeId".
    const auto prices = BetDexStreamJsonContext::readPrices(
        R"({"MarketId":"m","PRICES":[{"runnerId":"r"},{"OutcomeId":"o","Price":1.5}]})");
    ASSERT_TRUE(prices && prices->prices && prices->prices->size() == 2);
    EXPECT_EQ(prices->marketId, u"m"_qs);
    EXPECT_FALSE(prices->prices->at(0).runnerId);
    EXPECT_EQ(prices->prices->at(1).runnerId, u"o"_qs);
    EXPECT_EQ(prices->prices->at(1).price, dec("1.5"));
    // A member the frame lacks stays empty instead of becoming zero, so unknown liquidity can be
    // told from none.
    EXPECT_FALSE(prices->prices->at(1).liquidity);

    // The JSON literal null is a readable frame that holds no message: the result is empty and
    // nothing is thrown.
    EXPECT_FALSE(BetDexStreamJsonContext::readOrder("null"));

    // A member of the wrong kind throws the same exception as text that is not JSON, so a caller
    // needs one handler for both.
    const char* const broken[] = {
        R"({"marketId":"m","prices":[{"outcomeId":"o","price":"1.5"}]})", // number as string
        R"({"marketId":"m","prices":"none"})",                            // string for a list
        R"({"marketId":"m","prices":[)",                                  // not JSON
    };
    for (const char* frame : broken) {
        SCOPED_TRACE(frame);
        EXPECT_THROW(BetDexStreamJsonContext::readPrices(frame), JsonException);
    }
}

TEST(BetDexStreamJsonTest, AuthenticationUpdatesThatReportAFailure)
{
    // Silence counts as success: an update without a verdict, or with a null, empty text or empty
    // list as its error, reports no failure. A false flag, an error with content or a refusing
    // status word does, and "unauthorized" and "FAILED" show that the word's letter case does not
    // matter. A frame that is not an object is taken as a failure too.
    const std::pair<const char*, bool> cases[] = {
        {R"({"type":"AuthenticationUpdate"})", false},
        {R"({"type":"AuthenticationUpdate","success":true,"error":null,"errors":[]})", false},
        {R"({"type":"AuthenticationUpdate","status":"Success","errorMessage":""})", false},
        {R"({"type":"AuthenticationUpdate","success":false})", true},
        {R"({"type":"AuthenticationUpdate","authenticated":false})", true},
        {R"({"type":"AuthenticationUpdate","errorMessage":"token expired"})", true},
        {R"({"type":"AuthenticationUpdate","errors":[{"code":401}]})", true},
        {R"({"type":"AuthenticationUpdate","status":"unauthorized"})", true},
        {R"({"type":"AuthenticationUpdate","Result":"FAILED"})", true},
        {R"(["AuthenticationUpdate"])", true},
    };
    for (const auto& [frame, fails] : cases) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(BetDexStreamJsonContext::reportsFailure(frame), fails);
    }
    // The closing brace is missing here: a cut-off frame gives no verdict at all but throws.
    EXPECT_THROW(BetDexStreamJsonContext::reportsFailure(R"({"type":"AuthenticationUpdate")"),
                 JsonException);
}

// ---- routing ----

class BetDexStreamRouteTest : public ::testing::Test {
protected:
    // Writes each signal into one list as a kind and an id, so a single comparison shows which
    // signal was raised and how often. A missing id appears as a dash.
    BetDexStreamRouteTest()
    {
        FastWebOptions options;
        options.uri = refused.url(u"ws"_qs);
        options.clock = &clock;
        client = std::make_unique<BetDexStreamClient>(options, Logger(u"Test.Stream"_qs));
        QObject::connect(client.get(), &BetDexStreamClient::marketStatusUpdated,
                         [this](const MarketStatusUpdateMessage& m) {
                             routed << u"status "_qs + m.marketId.value_or(u"-"_qs);
                         });
        QObject::connect(client.get(), &BetDexStreamClient::marketPriceUpdated,
                         [this](const MarketPriceUpdateMessage& m) {
                             routed << u"prices "_qs + m.marketId.value_or(u"-"_qs);
                         });
        QObject::connect(client.get(), &BetDexStreamClient::orderUpdated,
                         [this](const OrderUpdateMessage& m) {
                             routed << u"order "_qs + m.orderId.value_or(u"-"_qs);
                         });
        QObject::connect(client.get(), &BetDexStreamClient::walletUpdated,
                         [this](const WalletUpdateMessage& m) {
                             routed << u"wallet "_qs + m.walletId.value_or(u"-"_qs);
                         });
    }
    ~BetDexStreamRouteTest() override
    {
        // The client has to go while the other members still exist. Members are destroyed in
        // reverse order, so without this reset the list that the connected lambdas write to would
        // be gone before the client.
        client.reset();
        clock.settle();
    }

    // Declared ahead of the client, which gets a pointer to it through the options, so the clock
    // is destroyed later.
    FakeClock clock;
    const fakes::RefusedPort refused; ///< nothing listens: no frame but the test's own
    std::unique_ptr<BetDexStreamClient> client;
    QStringList routed;
};

TEST_F(BetDexStreamRouteTest, RawFramesGoToTheFirstMatchingMessage)
{
    struct Case {
        const char* name;
        const char* frame;
        const char* routedAs; // nullptr: nothing raised
    };
    // The table fixes the order of the checks: market status, prices, order, balance. Status needs
    // its tag and a market id together; with the tag and "prices" but no id the frame goes on to
    // the price check and gives "prices -". A frame that fits two kinds goes to the earlier one,
    // so "orderId" with "balance" is an order. Markers count only with both quotes around them,
    // which is why "pricesList" and "MarketStatusUpdateX" match nothing.
    const Case cases[] = {
        {"StatusWithMarket", R"({"subscriptionType":"MarketStatusUpdate","marketId":"m1"})",
         "status m1"},
        {"StatusBeforePrices",
         R"({"subscriptionType":"MarketStatusUpdate","marketId":"m1","prices":[]})", "status m1"},
        {"StatusTagWithoutMarketFallsToPrices",
         R"({"subscriptionType":"MarketStatusUpdate","prices":[]})", "prices -"},
        {"StatusTagAlone", R"({"subscriptionType":"MarketStatusUpdate"})", nullptr},
        {"PricesBeforeOrder", R"({"marketId":"m2","orderId":"o1","prices":[]})", "prices m2"},
        {"OrderBeforeBalance", R"({"orderId":"o1","balance":5})", "order o1"},
        {"Balance", R"({"walletId":"w1","balance":5})", "wallet w1"},
        {"MarkersMustBeWholeQuotedStrings", R"({"pricesList":[],"orderIds":[],"balances":1})",
         nullptr},
        {"MarkerWithoutQuotes", R"({"type":"MarketStatusUpdateX","marketId":"m1"})", nullptr},
        {"Unknown", R"({"type":"AuthenticationUpdate"})", nullptr},
        {"NullFrame", "null", nullptr},
        {"NullWithMarker", R"(null)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routed.clear();
        client->route(QByteArrayView(c.frame));
        // Read right after route returns, so the signal must be raised within the call. Comparing
        // the whole list also catches a frame that is routed twice.
        EXPECT_EQ(routed, c.routedAs ? QStringList{QString::fromUtf8(c.routedAs)} : QStringList{});
    }
}

// Covers two ways for a frame to fail: m1 has its price as text and cannot be read, while boom
// reads well but its handler throws. The m2 frame behind them proves that the stream carries on
// after both.
TEST_F(BetDexStreamRouteTest, AFrameThatCannotBeReadIsDroppedWithADebugLine)
{
    ScopedLogCapture logs(LogLevel::Debug);
    FakeWebSocketServer server;
    FastWebOptions options;
    options.uri = server.url().toString();
    options.clock = &clock;
    BetDexStreamClient live(options, Logger(u"Test.Stream"_qs));
    QStringList markets;
    QObject::connect(&live, &BetDexStreamClient::marketPriceUpdated,
                     [&](const MarketPriceUpdateMessage& m) {
                         // Noted before the throw, so the failing frame still counts among the
                         // markets seen.
                         markets << m.marketId.value_or(QString());
                         if (m.marketId == u"boom"_qs)
                             throw InvalidOperationException(u"handler failed"_qs);
                     });
    ASSERT_TRUE(vt::await(live.connectAsync()));
    ASSERT_TRUE(server.sendText(uR"({"marketId":"m1","prices":[{"price":"2"}]})"_qs));
    ASSERT_TRUE(server.sendText(uR"({"marketId":"boom","prices":[]})"_qs));
    ASSERT_TRUE(server.sendText(uR"({"marketId":"m2","prices":[]})"_qs));
    // Three frames were sent but only two are awaited, since m1 never gets as far as the signal.
    ASSERT_TRUE(vt::spinUntil([&] { return markets.size() == 2; }));
    EXPECT_EQ(markets, QStringList({u"boom"_qs, u"m2"_qs}));
    EXPECT_EQ(live.streamSocket().status(), FastWebStatus::Connected);
    // Still the first connection: a bad frame or a throwing handler must not cost a reconnect.
    EXPECT_EQ(server.connectionCount(), 1);

    QStringList dropped;
    // Keeps only the client's own Debug lines, so records of other loggers in the capture cannot
    // upset the count of two.
    for (const LogRecord& r : logs.sink().records())
        if (r.level == LogLevel::Debug && r.logger == u"Test.Stream"_qs)
            dropped << r.message + u" | "_qs + r.exception;
    ASSERT_EQ(dropped.size(), 2) << dropped.join(u'\n').toStdString();
    EXPECT_TRUE(dropped[0].startsWith(uR"(BetDex stream frame dropped: {"marketId":"m1")"_qs));
    EXPECT_TRUE(dropped[0].contains(u"JsonException"_qs));
    EXPECT_TRUE(dropped[1].endsWith(u"InvalidOperationException: handler failed"_qs));
    // Disposed by hand while everything its handler refers to still exists; the list of markets is
    // declared after the client and would be destroyed first.
    live.dispose();
}

// ---- authentication and subscriptions on a live connection ----

class BetDexStreamSocketTest : public ::testing::Test {
protected:
    BetDexStreamSocketTest()
    {
        FastWebOptions options;
        options.uri = server.url().toString();
        options.clock = &clock;
        // Puts the socket's log texts into two lists, so that tests can check which frames were
        // reported as errors and under which prefix.
        options.logger = std::make_shared<FastWebLogger>(
            u"[BetDex WS] "_qs, [this](const QString& t) { info << t; },
            [this](const QString& t) { errors << t; });
        client = std::make_unique<BetDexStreamClient>(options, Logger(u"Test.Stream"_qs));
        QObject::connect(client.get(), &BetDexStreamClient::marketPriceUpdated,
                         [this](const MarketPriceUpdateMessage&) { ++priceMessages; });
    }
    ~BetDexStreamSocketTest() override
    {
        // As in the routing fixture, the client goes first: its logger and its signal handler
        // write to members declared after it.
        client.reset();
        clock.settle();
    }

    BetDexStreamSocket& socket() { return client->streamSocket(); }

    /// Sends a price frame and waits until the client routed it: everything the client
    /// queued before that has had its turn.
    void roundTrip()
    {
        // Taken before sending, so that a price frame routed earlier cannot satisfy the wait. A
        // failed ASSERT in here leaves only this helper; the calling test goes on.
        const int before = priceMessages;
        ASSERT_TRUE(server.sendText(uR"({"marketId":"x","prices":[]})"_qs));
        ASSERT_TRUE(vt::spinUntil([&] { return priceMessages > before; }));
        // The condition is never true, so this keeps the event loop running until its timeout of
        // 20 is over. That gives frames the client has just sent time to reach the server before a
        // test compares the list.
        vt::spinUntil([] { return false; }, 20);
    }

    static QStringList texts(std::initializer_list<const char*> frames)
    {
        QStringList out;
        for (const char* f : frames)
            out << QString::fromUtf8(f);
        return out;
    }

    FakeClock clock;
    FakeWebSocketServer server;
    std::unique_ptr<BetDexStreamClient> client;
    QStringList info;
    QStringList errors;
    int priceMessages = 0;
};

TEST_F(BetDexStreamSocketTest, SubscriptionsWaitForTheConfirmedAuthenticationThenGoOutInOrder)
{
    client->setAccessToken(u"T1"_qs);
    client->subscribeOrders(u"app-1"_qs, u"wal-1"_qs);
    socket().addSubscription(BetDexStreamClient::kWalletUpdate, {u"wal-1"_qs});
    ASSERT_TRUE(vt::await(client->connectAsync()));
    ASSERT_TRUE(server.waitForFrames(1));
    roundTrip();
    // Both subscriptions were added before connecting, yet only the authentication has gone out.
    EXPECT_EQ(server.frames(0), texts({kAuthT1}));

    // A refusal, or a frame that only mentions the word, confirms nothing.
    ASSERT_TRUE(server.sendText(uR"({"type":"AuthenticationUpdate","success":false})"_qs));
    ASSERT_TRUE(server.sendText(uR"({"type":"AuthenticationUpdateFailed"})"_qs));
    ASSERT_TRUE(server.sendText(
        uR"({"type":"AuthenticationUpdate","status":"Unauthorized","error":"token expired"})"_qs));
    roundTrip();
    EXPECT_EQ(server.frames(0), texts({kAuthT1}));
    EXPECT_FALSE(socket().isAuthenticated());
    // Two errors for three frames: "AuthenticationUpdateFailed" is a different word and is passed
    // over without an error, while the two real updates are refusals.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(
        errors[0],
        uR"([BetDex WS] Authentication refused: {"type":"AuthenticationUpdate","success":false})"_qs);

    ASSERT_TRUE(server.sendText(QString::fromUtf8(kConfirmed)));
    // Three frames in all: the authentication and the two subscriptions that were waiting.
    ASSERT_TRUE(server.waitForFrames(3));
    EXPECT_TRUE(socket().isAuthenticated());

    // Added while authenticated: sent at once. A second confirmation sends nothing again.
    socket().addSubscription(BetDexStreamClient::kMarketPriceUpdate, {u"mkt-1"_qs, u"mkt-2"_qs});
    ASSERT_TRUE(server.sendText(QString::fromUtf8(kConfirmed)));
    roundTrip();
    // Each subscription appears once, in the order added. The second confirmation would otherwise
    // have repeated all three.
    EXPECT_EQ(server.frames(0), texts({kAuthT1, kOrdersSub, kWalletSub, kPricesSub}));
}

TEST_F(BetDexStreamSocketTest, AReconnectAuthenticatesWithTheNewTokenAndSendsEverythingAgain)
{
    client->setAccessToken(u"T1"_qs);
    client->subscribeOrders(u"app-1"_qs, u"wal-1"_qs);
    ASSERT_TRUE(vt::await(client->connectAsync()));
    ASSERT_TRUE(server.waitForFrames(1));
    ASSERT_TRUE(server.sendText(QString::fromUtf8(kConfirmed)));
    ASSERT_TRUE(server.waitForFrames(2));
    socket().addSubscription(BetDexStreamClient::kMarketPriceUpdate, {u"mkt-1"_qs, u"mkt-2"_qs});
    ASSERT_TRUE(server.waitForFrames(3));

    // A renewed token is kept for the next connection; the open one is left as it is.
    client->setAccessToken(u"T2"_qs);
    roundTrip();
    EXPECT_EQ(server.frames(0).size(), 3);

    QList<FastWebStatus> statuses;
    // Connected only after the first connection is up, so the recorded statuses start with the
    // drop.
    QObject::connect(client.get(), &BetDexStreamClient::statusChanged,
                     [&](FastWebStatus s) { statuses << s; });
    server.dropAll();
    ASSERT_TRUE(vt::spinUntil([&] { return statuses.contains(FastWebStatus::Disconnected); }));
    EXPECT_FALSE(socket().isAuthenticated() && socket().status() == FastWebStatus::Connected);
    // The wait before a reconnect is timed by the clock from the options, so advancing it by 1000
    // makes the second connection due without real waiting.
    clock.advance(1000);
    ASSERT_TRUE(server.waitForConnections(2));
    // The server keeps frames per connection; index 1 is the second one and starts empty.
    ASSERT_TRUE(vt::spinUntil([&] { return server.frames(1).size() == 1; }));
    roundTrip();
    EXPECT_EQ(server.frames(1), texts({R"({"action":"authenticate","accessToken":"T2"})"}));

    ASSERT_TRUE(server.sendText(QString::fromUtf8(kConfirmed)));
    ASSERT_TRUE(vt::spinUntil([&] { return server.frames(1).size() == 3; }));
    roundTrip();
    // The price subscription was added on the open first connection, but it is remembered like the
    // earlier one and sent again behind it.
    EXPECT_EQ(server.frames(1),
              texts({R"({"action":"authenticate","accessToken":"T2"})", kOrdersSub, kPricesSub}));
    EXPECT_EQ(statuses,
              QList<FastWebStatus>({FastWebStatus::Disconnected, FastWebStatus::Connecting,
                                    FastWebStatus::Connected}));
}

TEST_F(BetDexStreamSocketTest, AConnectionIsSubscribedOnceItsConfirmationHasSentEverything)
{
    // The flag at every status change; at every "subscribed" a probe is queued, which the
    // server gets behind whatever the connection had queued by then.
    QStringList seen;
    // The suffix appears only if the flag is set during the status change. No entry expected below
    // has it, so the flag must already be down when Disconnected is announced.
    QObject::connect(client.get(), &BetDexStreamClient::statusChanged, [&](FastWebStatus s) {
        seen << toString(s) + (socket().isSubscribed() ? u" subscribed"_qs : QString());
    });
    QObject::connect(&socket(), &BetDexStreamSocket::subscribed, [&] {
        seen << u"subscribed"_qs;
        // Queued from inside the signal, so the probe's place in the server's list shows what the
        // client had queued by that moment.
        socket().enqueueFrame(kProbe);
    });
    client->setAccessToken(u"T1"_qs);
    client->subscribeOrders(u"app-1"_qs, u"wal-1"_qs);
    socket().addSubscription(BetDexStreamClient::kWalletUpdate, {u"wal-1"_qs});
    ASSERT_TRUE(vt::await(client->connectAsync()));
    ASSERT_TRUE(server.waitForFrames(1));
    ASSERT_TRUE(server.sendText(uR"({"type":"AuthenticationUpdate","success":false})"_qs));
    roundTrip();
    EXPECT_FALSE(socket().isSubscribed());

    ASSERT_TRUE(server.sendText(QString::fromUtf8(kConfirmed)));
    ASSERT_TRUE(server.waitForFrames(4));
    EXPECT_TRUE(socket().isSubscribed());
    // The probe comes last, so the signal was raised after both subscriptions were in the queue
    // and not on the mere arrival of the confirmation.
    EXPECT_EQ(server.frames(0), texts({kAuthT1, kOrdersSub, kWalletSub, kProbe}));
    // Added while subscribed: sent at once, and the connection stays subscribed; a second
    // confirmation changes nothing.
    socket().addSubscription(BetDexStreamClient::kMarketPriceUpdate, {u"mkt-1"_qs, u"mkt-2"_qs});
    ASSERT_TRUE(server.sendText(QString::fromUtf8(kConfirmed)));
    ASSERT_TRUE(server.waitForFrames(5));
    roundTrip();
    EXPECT_TRUE(socket().isSubscribed());
    // There is still just one probe: neither a late subscription nor a repeated confirmation
    // raises the signal again on the same connection.
    EXPECT_EQ(server.frames(0), texts({kAuthT1, kOrdersSub, kWalletSub, kProbe, kPricesSub}));

    // The next connection starts unsubscribed, and is subscribed only once its own
    // confirmation has sent everything again.
    server.dropAll();
    ASSERT_TRUE(vt::spinUntil([&] { return socket().status() == FastWebStatus::Disconnected; }));
    clock.advance(1000);
    ASSERT_TRUE(server.waitForConnections(2));
    ASSERT_TRUE(vt::spinUntil([&] { return server.frames(1).size() == 1; }));
    roundTrip();
    EXPECT_FALSE(socket().isSubscribed());
    ASSERT_TRUE(server.sendText(QString::fromUtf8(kConfirmed)));
    ASSERT_TRUE(vt::spinUntil([&] { return server.frames(1).size() == 5; }));
    // Now the prices stand before the probe, because on this connection they belong to the set the
    // confirmation has to send first.
    EXPECT_EQ(server.frames(1), texts({kAuthT1, kOrdersSub, kWalletSub, kPricesSub, kProbe}));
    EXPECT_EQ(seen, QStringList({u"Connecting"_qs, u"Connected"_qs, u"subscribed"_qs,
                                 u"Disconnected"_qs, u"Connecting"_qs, u"Connected"_qs,
                                 u"subscribed"_qs}));
}

TEST_F(BetDexStreamSocketTest, WithoutATokenNothingIsSent)
{
    client->subscribeOrders(u"app-1"_qs, u"wal-1"_qs);
    ASSERT_TRUE(vt::await(client->connectAsync()));
    // A confirmation that no authentication asked for must not release the stored subscription,
    // and without a token there is no authentication frame either.
    ASSERT_TRUE(server.sendText(QString::fromUtf8(kConfirmed)));
    roundTrip();
    EXPECT_TRUE(server.frames(0).isEmpty());
    EXPECT_FALSE(socket().isSubscribed());
}

} // namespace
