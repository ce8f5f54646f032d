/*
 * Drives a BetDEX adapter against loopback servers and a fake clock, checking login, session
 * renewal, stream start-up and link state from the outside. A test prepares HTTP answers or sends
 * stream frames, calls the adapter, then reads back the requests, frames, log lines and pending
 * timers that result. Order matters: an answer is in place before the call or clock step that asks
 * for it, and the clock is settled before its timers are counted. The background keeper that
 * renews the session shows itself only through those timers, its requests and its log lines.
 */
#include <functional>

#include "betdex/net/BetDexHosts.h"
#include "betdex/stock/BetDexStockTestSupport.h"
#include "fakes/RefusedPort.h"

using namespace vexlane;
using namespace vexlane::betdex;
using namespace vexlane::betdex::test;
namespace vt = vexlane::test;

namespace {

class BetDexStockTest : public BetDexStockFixture {
protected:
    /// Waits until the keeper's renewal has ended and whatever it queued has run.
    void settleAfter(const QString& logLine)
    {
        // Any captured record with this prefix ends the wait, even an old one, so callers clear
        // the log sink before the step they wait on. A failed assertion here leaves only this
        // helper; the calling test goes on.
        ASSERT_TRUE(vt::spinUntil([&] {
            for (const LogRecord& r : logs->records())
                if (r.message.startsWith(logLine))
                    return true;
            return false;
        }));
        clock.settle();
    }
};

TEST_F(BetDexStockTest, CredentialsAreSetOnceAndPickTheHostsBySandboxSwitch)
{
    // Kept to show below that the refused second call did not replace the client.
    BetDexRestClient* rest = stock->restClient();
    try {
        stock->setCredentials(u"other"_qs, u"other"_qs, u"other"_qs);
        FAIL() << "second setCredentials did not throw";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"Credentials are already set for this stock instance."_qs);
    }
    EXPECT_EQ(stock->restClient(), rest);
    login();
    // The body carries the fixture's values, so nothing of the refused "other" set was stored.
    EXPECT_EQ(http.requests().constLast().body,
              R"({"appId":"app-1","walletId":"wal-1","apiKey":"secret-api-key"})");

    for (const bool sandbox : {false, true}) {
        StockAdapter<BetDexStock> hosts;
        // Set before the credentials, the same order the fixture uses.
        hosts.setSandbox(sandbox);
        hosts.setCredentials(u"a"_qs, u"k"_qs, u"w"_qs);
        EXPECT_EQ(hosts.restBase(),
                  sandbox ? BetDexHosts::restSandbox() : BetDexHosts::restProduction());
        EXPECT_EQ(hosts.streamUri(),
                  sandbox ? BetDexHosts::streamSandbox() : BetDexHosts::streamProduction());
        EXPECT_EQ(hosts.link(), StockLink::Up);
        hosts.dispose();
    }
}

TEST_F(BetDexStockTest, CapabilitiesAreKeepInPlayAndCancelUnmatchedOnly)
{
    for (int c = 0; c <= 5; ++c) {
        SCOPED_TRACE(c);
        // Compares raw enum numbers, so reordering StockCapability changes what this loop checks.
        EXPECT_EQ(stock->supports(static_cast<StockCapability>(c)), c == 1 || c == 2);
    }
}

TEST_F(BetDexStockTest, ALoginWithoutAccessTokenFailsAndStartsNoKeeper)
{
    const int before = clock.pendingTimers();
    // The token is empty but the expiry is valid, so a keeper started by mistake would have a
    // renew time and leave a timer to count.
    http.enqueue(kPost, u"/sessions"_qs,
                 FakeHttpResponse::json(R"({"sessions":[{"accessToken":"",)"
                                        R"("accessExpiresAt":"2024-01-01T01:00:00Z"}]})"));
    EXPECT_FALSE(vt::await(stock->loginAsync({})));
    EXPECT_FALSE(stock->account());
    clock.settle();
    EXPECT_EQ(clock.pendingTimers(), before);

    // A 401 is a real refusal and reads as false, unlike the 503 in the next test, which throws.
    http.enqueue(kPost, u"/sessions"_qs,
                 FakeHttpResponse::json(R"({"title":"Unauthorized"})", 401));
    EXPECT_FALSE(vt::await(stock->loginAsync({})));
    EXPECT_FALSE(stock->account());
}

TEST_F(BetDexStockTest, ALoginThatGetsNoVerdictThrowsInsteadOfReadingAsARefusal)
{
    // The card shows a false as "Key rejected": only BetDEX's own answer may give it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool closedPort;
        // Matched as a prefix, because the detail after "Network error: " comes from the network
        // layer.
        QString error;
    };
    const Case cases[] = {
        {"ConnectionDroppedAfterTheRequest",
         [this] { http.enqueue(kPost, u"/sessions"_qs, FakeHttpResponse::drop()); }, false,
         u"BetDEX login got no answer: Network error: "_qs},
        {"ServerError",
         [this] { http.enqueue(kPost, u"/sessions"_qs, FakeHttpResponse::text("busy", 503)); },
         false, u"BetDEX login got no answer: HTTP 503"_qs},
        {"NothingListens", [] {}, true, u"BetDEX login got no answer: Network error: "_qs},
    };
    const fakes::RefusedPort gone;
    const int before = clock.pendingTimers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        std::shared_ptr<BetDexStock> target = stock;
        if (c.closedPort) {
            // Built by hand because makeStock sets only the stream address, while this case needs
            // the REST base to point at the closed port.
            BetDexStockOptions options = venue.stockOptions(&clock);
            options.restBase = gone.url(u"http"_qs);
            options.streamUri = ws.url().toString();
            options.meter = &meter;
            target = std::make_shared<StockAdapter<BetDexStock>>(options);
            target->setLogger(Logger(u"Test.BetDex"_qs));
            target->setCredentials(u"app-1"_qs, u"secret-api-key"_qs, u"wal-1"_qs);
        }
        try {
            vt::await(target->loginAsync({}));
            // Not FAIL(), which would return from the test and skip the dispose below and the
            // remaining cases.
            ADD_FAILURE() << "the login did not throw";
        } catch (const HttpRequestException& e) {
            EXPECT_TRUE(e.message().startsWith(c.error)) << e.message().toStdString();
        }
        EXPECT_FALSE(target->account());
        // The shared stock is disposed by the fixture; only the adapter made for this case is
        // ended here.
        if (target != stock)
            target->dispose();
        clock.settle();
    }
    // No keeper was started by any of them.
    EXPECT_EQ(clock.pendingTimers(), before);
}

TEST_F(BetDexStockTest, KeeperRenewsBeforeExpiryAndRetriesEveryThirtySecondsAfterAFailure)
{
    login("T1", "2024-01-01T01:00:00Z"); // renewed two minutes before: 00:58
    ASSERT_TRUE(stock->account());
    EXPECT_EQ(stock->account()->id, u"wal-1"_qs);
    EXPECT_EQ(stock->account()->kind, u"Wallet"_qs);

    // The clock starts at 00:00, so this stops at 00:57:59.999, one millisecond short of the
    // renewal.
    clock.advance(58 * 60 * 1000 - 1);
    EXPECT_EQ(count(kPost, u"/sessions/refresh"_qs), 0);
    http.enqueue(kPost, u"/sessions/refresh"_qs, sessionAnswer("T2", "2024-01-01T02:00:00Z"));
    logs.sink().clear();
    clock.advance(1);
    // Two requests in total: the login and the refresh.
    ASSERT_TRUE(http.waitForRequests(2));
    settleAfter(u"BetDEX session token valid until"_qs);
    EXPECT_EQ(http.requests()[1].body, R"({"refreshToken":"R-T1"})");

    // Every renewal from now on fails: refresh, then a new login, then 30 s of rest.
    const FakeHttpResponse refused = FakeHttpResponse::json(R"({"title":"Unavailable"})", 503);
    // A standing handler rather than a queued answer, so repeated attempts all get the 503.
    http.on(kPost, u"/sessions/refresh"_qs, [&](const FakeHttpRequest&) { return refused; });
    http.on(kPost, u"/sessions"_qs, [&](const FakeHttpRequest&) { return refused; });
    logs.sink().clear();
    clock.advance(60 * 60 * 1000); // to 01:58, the renew time of T2
    // Four in total: the two from before, then the failed refresh and the failed login that
    // follows it.
    ASSERT_TRUE(http.waitForRequests(4));
    // The keeper must have begun its 30 s rest before the clock moves again, or the rest would be
    // measured from a later time.
    settleAfter(u"BetDEX session could not be renewed"_qs);
    EXPECT_EQ(count(kPost, u"/sessions/refresh"_qs), 2);
    EXPECT_EQ(count(kPost, u"/sessions"_qs), 2);

    logs.sink().clear();
    clock.advance(30 * 1000 - 1);
    // At 01:58:29.999 the count still stands at four, so the retry has not started early.
    EXPECT_EQ(http.requests().size(), 4);
    clock.advance(1);
    // One more round adds a refresh and a login: 4 + 2 = 6.
    ASSERT_TRUE(http.waitForRequests(6));
    settleAfter(u"BetDEX session could not be renewed"_qs);
    EXPECT_EQ(count(kPost, u"/sessions/refresh"_qs), 3);
}

TEST_F(BetDexStockTest, ALoginReplacesTheKeeperAndASessionWithoutExpiryNeedsNone)
{
    const int before = clock.pendingTimers();
    login("T1"); // no expiry: no renew time, the keeper ends at once
    clock.settle();
    EXPECT_EQ(clock.pendingTimers(), before);

    login("T2", "2024-01-01T01:00:00Z");
    clock.settle();
    const int oneKeeper = clock.pendingTimers();
    // A waiting keeper holds exactly one timer on the clock.
    EXPECT_EQ(oneKeeper, before + 1);
    login("T3", "2024-01-01T01:00:00Z");
    clock.settle();
    // Had the keeper of T2 survived the new login, the count would be before + 2.
    EXPECT_EQ(clock.pendingTimers(), oneKeeper);

    stock->dispose();
    clock.settle();
    EXPECT_EQ(clock.pendingTimers(), before);
}

TEST_F(BetDexStockTest, TwoConcurrentStreamStartsConnectOnceAndSubscribeTheAccountOnce)
{
    login("T1");
    auto first = stock->ensureStreamAsync({});
    // Started before the first is awaited, so the two calls overlap; awaiting in between would
    // test a plain repeat instead.
    auto second = stock->ensureStreamAsync({});
    EXPECT_TRUE(vt::await(std::move(first)));
    EXPECT_TRUE(vt::await(std::move(second)));
    EXPECT_EQ(ws.connectionCount(), 1);

    // Only the authenticate frame goes out at first. The two account subscriptions wait for the
    // confirmation sent next, which brings the total to three.
    ASSERT_TRUE(ws.waitForFrames(1));
    ASSERT_TRUE(ws.sendText(QString::fromUtf8(kConfirmed)));
    ASSERT_TRUE(ws.waitForFrames(3));
    // An empty market list sends nothing: the exact frame list below has no room for an extra
    // subscription.
    vt::await(stock->subscribeMarketsAsync({}, {}));
    vt::await(stock->subscribeMarketsAsync({u"mkt-1"_qs, u"mkt-2"_qs}, {}));
    ASSERT_TRUE(ws.waitForFrames(5));
    // The condition is never true, so this is a plain short wait that gives a surplus frame time
    // to arrive before the comparison.
    vt::spinUntil([] { return false; }, 20);
    EXPECT_EQ(ws.frames(0),
              QStringList({uR"({"action":"authenticate","accessToken":"T1"})"_qs,
                           uR"({"action":"subscribe","subscriptionType":"OrderUpdate",)"
                           uR"("subscriptionIds":["app-1:wal-1"]})"_qs,
                           uR"({"action":"subscribe","subscriptionType":"WalletUpdate",)"
                           uR"("subscriptionIds":["wal-1"]})"_qs,
                           uR"({"action":"subscribe","subscriptionType":"MarketPriceUpdate",)"
                           uR"("subscriptionIds":["mkt-1","mkt-2"]})"_qs,
                           uR"({"action":"subscribe","subscriptionType":"MarketStatusUpdate",)"
                           uR"("subscriptionIds":["mkt-1","mkt-2"]})"_qs}));
    EXPECT_EQ(ws.connectionCount(), 1);
}

TEST_F(BetDexStockTest, LinkStateFollowsTheSocketAndRaisesOnlyChanges)
{
    QList<StockLink> raised;
    QObject::connect(stock.get(), &IStock::linkChanged, [&](StockLink l) { raised << l; });
    // With no stream started the link counts as Up; it drops to Connecting once a socket is being
    // opened.
    EXPECT_EQ(stock->link(), StockLink::Up);
    BetDexStreamClient* client = stock->streamClient();
    // A connected socket whose authentication is not confirmed yet is still connecting.
    for (const FastWebStatus s : {FastWebStatus::Connecting, FastWebStatus::Connected,
                                  FastWebStatus::Connected, FastWebStatus::Disconnected})
        Q_EMIT client->statusChanged(s);
    // Four statuses give two signals, because both Connected reports leave the link at Connecting.
    EXPECT_EQ(raised, QList<StockLink>({StockLink::Connecting, StockLink::Down}));
    EXPECT_EQ(stock->link(), StockLink::Down);
    // The log, unlike the signal, gets a line for each status, including those that change
    // nothing.
    EXPECT_EQ(lines(LogLevel::Info),
              QStringList({u"LINK BetDex stream socket Connecting: Up -> Connecting"_qs,
                           u"LINK BetDex stream socket Connected: Connecting -> Connecting"_qs,
                           u"LINK BetDex stream socket Connected: Connecting -> Connecting"_qs,
                           u"LINK BetDex stream socket Disconnected: Connecting -> Down"_qs}));
}

TEST_F(BetDexStockTest, DisposeTakesTheLinkDownAndLaterSubscriptionsFail)
{
    login("T1");
    // Opens the stream by itself, without a prior ensureStreamAsync, and completes before the
    // authentication is confirmed, as the Connecting state below shows.
    vt::await(stock->subscribeMarketsAsync({u"mkt-1"_qs}, {}));
    // Up once the stream's authentication is confirmed.
    ASSERT_TRUE(ws.waitForFrames(1));
    EXPECT_EQ(stock->link(), StockLink::Connecting);
    ASSERT_TRUE(ws.sendText(QString::fromUtf8(kConfirmed)));
    // The confirmation arrives over a real socket, so the change is polled for rather than read at
    // once.
    ASSERT_TRUE(vt::spinUntil([&] { return stock->link() == StockLink::Up; }));
    stock->dispose();
    EXPECT_EQ(stock->link(), StockLink::Down);
    try {
        vt::await(stock->subscribeMarketsAsync({u"mkt-2"_qs}, {}));
        FAIL() << "subscribing after dispose did not throw";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"BetDEX stream did not connect."_qs);
    }
    // A repeated dispose must be harmless: the fixture's destructor calls it once more after this.
    stock->dispose();
}

TEST_F(BetDexStockTest, AFailedConnectAnswersFalseAndSubscribingFails)
{
    const fakes::RefusedPort refused;
    auto offline = makeStock(refused.url(u"ws"_qs));
    offline->setCredentials(u"app-1"_qs, u"k"_qs, u"wal-1"_qs);
    // A failed connect is reported as false here, whereas subscribing, which cannot go on without
    // a stream, turns it into an exception.
    EXPECT_FALSE(vt::await(offline->ensureStreamAsync({})));
    try {
        vt::await(offline->subscribeMarketsAsync({u"mkt-1"_qs}, {}));
        FAIL() << "subscribing without a stream did not throw";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), u"BetDEX stream did not connect."_qs);
    }
    // The fixture disposes only its own stock, so this one has to be ended here.
    offline->dispose();
}

} // namespace
