/*
 * Drives a PolymarketStock against a scripted HTTP server on loopback and checks the orders,
 * balances and markets it returns, the signals it raises and the requests it sends. A test first
 * prepares answers, queued for a single use with enqueue or standing with on, then awaits one of
 * the adapter's tasks and reads the server's request list. Fixture tests start from an adapter
 * already logged in with a session key; in their tables the rows share that server and adapter, so
 * counts are taken as differences around a call. The figures follow one conversion: odds are 1 /
 * price, and a stake is shares x price.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/RefusedPort.h"
#include "polymarket/net/PolyWallet.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/stock/PolyTradeMemory.h"
#include "polymarket/stock/PolyOrderMap.h"
#include "polymarket/stock/PolymarketStock.h"
#include "../PolymarketTestAccount.h"
#include "PolyVenueRig.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

// A test key and its checksummed address, computed independently (secp256k1 and
// Keccak-256 written out in Python).
using test::polymarket::kAddress;
using test::polymarket::kKey;
using test::polymarket::kWallet;
// Token ids are 77 digits long here, beyond any built-in integer and beyond what a JSON number
// keeps exactly, so they stay strings from the fake answers to the comparisons.
const QString kStockYes =
    u"71321045679252212594626385532706912750332728571942532289631379312455583992563"_qs;
const QString kStockNo =
    u"52114319501245915516055106046884209969926127482827954674443846427813813222426"_qs;
// Used for a market with a third outcome, where "the opposite token" has no meaning and a lay
// cannot be turned into a buy of something else.
const QString kThird = u"1234567890"_qs;

using test::polymarket::credsJson;

using test::dec;

// The outcome label matters as much as the id. The same two ids labelled Yes and No are folded
// onto one runner, while labelled Alpha and Beta they stay two runners of their own.
QJsonObject token(const QString& id, const char* outcome)
{
    return QJsonObject{{u"token_id"_qs, id}, {u"outcome"_qs, QString::fromLatin1(outcome)}};
}

// An order-book market; `tick` and `minimum` are left out when null.
QByteArray stockClobMarket(const QString& condition, const QJsonArray& tokens, const char* tick,
                           const char* minimum = nullptr)
{
    // The condition id is repeated from the argument, so a test has to pass the same id here and
    // in the path it registers the answer under.
    QJsonObject m{{u"condition_id"_qs, condition},
                  {u"question"_qs, u"Will Alpha beat Beta?"_qs},
                  {u"active"_qs, true},
                  {u"neg_risk"_qs, false},
                  {u"tokens"_qs, tokens}};
    // Leaving the key out differs from writing a zero: a null pointer gives a market without a
    // tick, "0" gives one whose tick is 0, and the placement table has a row for both. The value
    // is written as a JSON number, not as a string.
    if (tick)
        m.insert(u"minimum_tick_size"_qs, QString::fromLatin1(tick).toDouble());
    // Without this key a market states no minimum; with "5" a back that buys 3.085 shares is
    // refused as MIN_ORDER.
    if (minimum)
        m.insert(u"minimum_order_size"_qs, QString::fromLatin1(minimum).toDouble());
    return QJsonDocument(m).toJson(QJsonDocument::Compact);
}

// These arrays copy the ids defined above when the program starts. Globals of one source file are
// initialised in the order of their definition, so moving the arrays above the ids would fill them
// with strings not yet constructed.
const QJsonArray kYesNo{token(kStockYes, "Yes"), token(kStockNo, "No")};
// The same ids as in the Yes/No pair under team names. A lay on the first team that cannot be sold
// from holdings becomes a plain back of the second, shown on the second team's own runner.
const QJsonArray kTeams{token(kStockYes, "Alpha"), token(kStockNo, "Beta")};
const QJsonArray kThree{token(kStockYes, "A"), token(kStockNo, "B"), token(kThird, "C")};

// Points the four REST services at the one fake server. Tests therefore tell their calls apart by
// path alone: "/markets" is the market list, "/markets/0xc1" the order book's record of one
// condition.
PolymarketStockOptions optionsFor(const FakeHttpServer& server)
{
    PolymarketStockOptions o;
    const QString base = server.baseUrl().toString();
    o.clobBase = base;
    o.gammaBase = base;
    o.dataBase = base;
    o.relayerBase = base;
    // Live channels stay on loopback too: nothing listens on this port.
    o.marketStreamUri = o.userStreamUri = o.sportsStreamUri =
        fakes::RefusedPort::forProgram().url(u"ws"_qs);
    // This address comes back in the text of the WALLET_NOT_SETUP error, where the placement table
    // expects it word for word.
    o.webSite = u"https://web.example.test"_qs;
    return o;
}

// Builds an adapter off the sandbox and with credentials, but not logged in: loginAsync still has
// to be awaited before orders can be placed. An empty key is allowed and gives a read-only
// adapter. The caller queues the login's answers on the same server first.
std::unique_ptr<PolymarketStock> makeTradingStock(const FakeHttpServer& server, const QString& mode,
                                                  const QString& key, const QString& wallet)
{
    auto stock = std::make_unique<StockAdapter<PolymarketStock>>(optionsFor(server));
    // A new adapter is on the sandbox network, chain 80002, until told otherwise. Without this
    // call the wallets derived and the orders signed would belong to another chain than the 137
    // the tests expect.
    stock->setSandbox(false);
    stock->setCredentials(mode, key, wallet);
    return stock;
}

// Method and path have to match exactly. The query is held apart from the path, so reads of
// "/balance-allowance" for different signature types count together, while
// "/balance-allowance/update" is counted on its own.
qsizetype countRequests(const FakeHttpServer& server, const QString& method, const QString& path)
{
    return std::count_if(
        server.requests().begin(), server.requests().end(),
        [&](const FakeHttpRequest& r) { return r.method == method && r.path == path; });
}

// Runs f and returns the text of the InvalidOperationException it throws, so that a test can
// compare the whole message. Another type of exception passes through and fails the test there.
std::string invalidOperation(const std::function<void()>& f)
{
    try {
        f();
    } catch (const InvalidOperationException& e) {
        return e.what();
    }
    // Returned when nothing was thrown: a text that equals no expected message, so a missing
    // exception shows up as a readable mismatch.
    return "(no InvalidOperationException)";
}

TEST(PolymarketStockFrameTest, CredentialsCapabilitiesAndLink)
{
    // No answer is prepared, because nothing in this test needs the venue: mode, wallet, network,
    // capabilities and link state are read from the adapter itself.
    FakeHttpServer server;
    auto stock = makeTradingStock(server, u"SESSION"_qs, kKey, kWallet);
    // The mode is compared as a whole word without regard to case: "SESSION" and "Session" select
    // the session key login, while "sessions" further down does not and is treated like no mode at
    // all.
    EXPECT_TRUE(stock->sessionMode());
    EXPECT_EQ(stock->network().chainId, 137);
    // Credentials can be set once. The second call throws and leaves the first set in force, which
    // the wallet check after it confirms.
    EXPECT_THROW(stock->setCredentials({}, u"other"_qs, {}), InvalidOperationException);
    EXPECT_EQ(stock->wallet(), kWallet);
    EXPECT_TRUE(makeTradingStock(server, u"Session"_qs, kKey, {})->sessionMode());
    EXPECT_FALSE(makeTradingStock(server, u"sessions"_qs, kKey, {})->sessionMode());
    // A wallet made of blanks counts as no wallet, so the login will look one up instead of using
    // an empty address.
    EXPECT_FALSE(makeTradingStock(server, {}, kKey, u"  "_qs)->wallet().has_value());
    // Made without the helper so that setSandbox is not called, which shows the network an
    // untouched adapter uses.
    StockAdapter<PolymarketStock> sandboxed(optionsFor(server));
    sandboxed.setCredentials({}, kKey, {});
    EXPECT_EQ(sandboxed.network().chainId, 80002);

    // Capabilities are checked in both directions. A caller asks supports before offering a
    // function, so a wrong yes would offer something the adapter does not do.
    for (StockCapability c :
         {StockCapability::TradedVolume, StockCapability::LiveScores, StockCapability::Redeem})
        EXPECT_TRUE(stock->supports(c)) << int(c);
    for (StockCapability c : {StockCapability::KeepInPlay, StockCapability::CancelUnmatched,
                              StockCapability::ScoreBoard})
        EXPECT_FALSE(stock->supports(c)) << int(c);

    // The relayer key is trimmed on its way in, and a key of blanks clears the stored one, giving
    // nullopt and not an empty string.
    stock->setRelayerKey(u"  key  "_qs);
    EXPECT_EQ(stock->relayerKey(), u"key"_qs);
    stock->setRelayerKey(u"   "_qs);
    EXPECT_EQ(stock->relayerKey(), std::nullopt);

    // The spy has to be attached before the first status is sent, since it records nothing that
    // was emitted earlier.
    QSignalSpy links(stock.get(), &PolymarketStock::linkChanged);
    ScopedLogCapture log;
    // The link counts as up while no socket has reported yet, so an adapter that opened no live
    // channel does not look disconnected.
    EXPECT_EQ(stock->link(), StockLink::Up);
    stock->onSocketStatus(FastWebStatus::Connecting, u"market"_qs);
    stock->onSocketStatus(FastWebStatus::Connected, u"market"_qs);
    stock->onSocketStatus(FastWebStatus::Connected, u"market"_qs);
    // Three socket reports raise two signals: the second Connected changes nothing and is not
    // announced again. The log check below still finds three lines, one for each report.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0][0].value<StockLink>(), StockLink::Connecting);
    EXPECT_EQ(links[1][0].value<StockLink>(), StockLink::Up);
    EXPECT_EQ(log->messages().filter(u"LINK Polymarket market socket"_qs).size(), 3);
}

// The factory sets the adapter's logger after making it: its parts log through that one.
TEST(PolymarketStockFrameTest, PartsLogThroughTheLoggerSetOnTheAdapter)
{
    FakeHttpServer server;
    StockAdapter<PolymarketStock> stock(optionsFor(server));
    // Set after construction on purpose. A part that had copied the logger while the adapter was
    // being built would still write under the old name and fail the loop at the end.
    stock.setLogger(Logger(u"Vexlane.Test.Stock"_qs));
    // Trace is the level asked for, so that detailed lines of the parts are captured and checked
    // for their logger too.
    ScopedLogCapture log(LogLevel::Trace);
    PolyBookMessage book;
    book.assetId = u"1"_qs;
    book.market = u"0xc1"_qs;
    // The book names an asset that was never subscribed to, so it is dropped and leaves a log
    // line, which is the cheapest way to make an inner part write something.
    stock.onBook(book);
    ASSERT_EQ(log->messages().filter(u"ACT Book dropped asset=1"_qs).size(), 1);
    for (const LogRecord& record : log->records())
        EXPECT_EQ(record.logger, u"Vexlane.Test.Stock"_qs) << record.message.toStdString();
}

// Walks the login through its branches: no key, session key, deposit wallet and the three older
// account kinds. A row gives the credentials and the venue's answers, then the expected result or
// error, the account kind, the account id and the number of requests, which pins where the login
// stops asking.
TEST(PolymarketStockLoginTest, LoginModesAndAccountKinds)
{
    // Both deposit wallet addresses are computed from the signer's address alone, without asking
    // the venue. The beacon one is the fallback when no wallet is given or found; the other stands
    // for a user who typed an address the key really owns.
    const QString beacon = PolyWallet::deriveBeaconDepositWallet(kAddress, PolyNetwork::mainnet());
    const QString uups = PolyWallet::deriveUupsDepositWallet(kAddress, PolyNetwork::mainnet());
    // The tail of the message shared by the older account kinds. It begins with a closing bracket,
    // because the row supplies the start up to the kind's name, as in "(Safe Wallet".
    const QString refusal = u"). Polymarket only accepts orders from deposit wallets, which "
                            u"accounts created on or after 4 May 2026 use. Log in with such an "
                            u"account to trade here."_qs;
    // The defaults describe a login that derives its credentials and finds no funds. Three
    // optionals carry meaning when empty: no deployed or profile answer is registered for the
    // server, and an empty result means that the login throws.
    struct Case {
        const char* name;
        QString mode;
        QString key;
        QString wallet;
        std::optional<bool> deployed;   // none: the relayer has no answer
        std::optional<QString> profile; // the profile's proxy wallet
        QByteArray balance1 = "0";      // base units reported for signature type 1
        QByteArray balance2 = "0";
        bool deriveFails = false;
        // expected
        std::optional<bool> result; // none: login throws `error`
        QString error;
        // Kind 3 is the deposit wallet and also what the adapter reports before a login has
        // settled anything, so the rows without an account expect 3 as well.
        qint32 kind = 3;
        QString account;
        // Counts the requests of the whole login. The last row makes 5: the credentials, the
        // deployed check, the profile, and the legacy balance under signature types 1 and 2.
        qsizetype requests = 0;
    };
    // The rows differ in small ways that matter. A wallet the user typed in lower case is kept as
    // typed, while the profile's lower-case wallet is reported in its mixed-case form. A wallet
    // without funds falls back to kind 1, and a balance of 5000000 base units under type 2 makes
    // it kind 2. A session key skips these reads and ends after one request.
    const Case cases[] = {
        {"no key", {}, {}, kWallet, {}, {}, "0", "0", false, false, {}, 3, {}, 0},
        {"session key without its wallet",
         u"session"_qs,
         kKey,
         {},
         {},
         {},
         "0",
         "0",
         false,
         {},
         u"A Polymarket session key needs the deposit wallet it was authorized for."_qs,
         3,
         {},
         0},
        {"session key trusts its wallet",
         u"SESSION"_qs,
         kKey,
         kWallet,
         {},
         {},
         "0",
         "0",
         false,
         true,
         {},
         3,
         kWallet,
         1},
        {"refused authentication",
         u"session"_qs,
         kKey,
         kWallet,
         {},
         {},
         "0",
         "0",
         true,
         {},
         u"Polymarket login failed: Could not derive api key!"_qs,
         3,
         {},
         2},
        {"no wallet anywhere: the beacon deposit wallet",
         {},
         kKey,
         {},
         false,
         {},
         "0",
         "0",
         false,
         true,
         {},
         3,
         beacon,
         3},
        {"deployed wallet given in another case",
         {},
         kKey,
         uups.toLower(),
         true,
         {},
         "0",
         "0",
         false,
         true,
         {},
         3,
         uups.toLower(),
         3},
        {"the signer itself",
         {},
         kKey,
         kAddress,
         {},
         {},
         "0",
         "0",
         false,
         {},
         u"This is an older Polymarket account (EOA"_qs + refusal,
         0,
         kAddress,
         3},
        {"another wallet without funds",
         u"sessions"_qs,
         kKey,
         kWallet,
         {},
         {},
         "0",
         "0",
         false,
         {},
         u"This is an older Polymarket account (Polymarket Proxy"_qs + refusal,
         1,
         kWallet,
         5},
        {"profile wallet with funds under type 2",
         {},
         kKey,
         {},
         false,
         kWallet.toLower(),
         "0",
         "5000000",
         false,
         {},
         u"This is an older Polymarket account (Safe Wallet"_qs + refusal,
         2,
         kWallet,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row keeps the request total of one row out of the next and drops
        // the handlers registered for it.
        FakeHttpServer server;
        if (c.deriveFails) {
            // Both ways to get credentials have to fail: the derivation is refused, then the
            // creation answers with an object that holds none. The error shown is the
            // derivation's, since that one carries the venue's reason, and the row counts 2
            // requests.
            server.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs,
                           FakeHttpResponse::json(R"({"error":"Could not derive api key!"})", 400));
            server.enqueue(u"POST"_qs, u"/auth/api-key"_qs, FakeHttpResponse::json("{}"));
        } else {
            server.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs,
                           FakeHttpResponse::json(credsJson()));
        }
        // Without a handler the server has no answer for the path, which is how a relayer that
        // cannot be asked is played. It must not be read as "not deployed" by the table.
        if (c.deployed)
            server.on(u"GET"_qs, u"/deployed"_qs, [&c](const FakeHttpRequest&) {
                return FakeHttpResponse::json(*c.deployed ? R"({"deployed":true})"
                                                          : R"({"deployed":false})");
            });
        if (c.profile)
            server.on(u"GET"_qs, u"/public-profile"_qs, [&c](const FakeHttpRequest&) {
                return FakeHttpResponse::json(R"({"name":"alpha","proxyWallet":")" +
                                              c.profile->toUtf8() + "\"}");
            });
        // Anything but type 2 gets the first balance, so a row can put funds under one signature
        // type and leave the other at 0.
        server.on(u"GET"_qs, u"/balance-allowance"_qs, [&c](const FakeHttpRequest& r) {
            const QString type = r.query.queryItemValue(u"signature_type"_qs);
            return FakeHttpResponse::json("{\"balance\":\"" +
                                          (type == u"2" ? c.balance2 : c.balance1) + "\"}");
        });
        auto stock = makeTradingStock(server, c.mode, c.key, c.wallet);
        ScopedLogCapture log;
        if (c.result) {
            // A false result and an exception are different outcomes: without a key the login
            // returns false, while a key that cannot be used throws with the reason.
            EXPECT_EQ(test::await(stock->loginAsync({})), *c.result);
        } else {
            EXPECT_EQ(invalidOperation([&] { (void)test::await(stock->loginAsync({})); }),
                      c.error.toStdString());
        }
        // Checked after a thrown login too. An older account is refused for trading, yet its kind
        // and id stay readable on the adapter, so the message and the shown account agree.
        EXPECT_EQ(stock->accountKind(), c.kind);
        // An absent account is compared as an empty id, which lets the rows without one share this
        // line.
        EXPECT_EQ(stock->account().value_or(StockAccount{}).id, c.account);
        if (!c.account.isEmpty()) {
            EXPECT_EQ(stock->account()->kind, PolyOrderMap::kindOf(c.kind));
        }
        EXPECT_EQ(server.requests().size(), c.requests);
        if (c.key.isEmpty()) {
            EXPECT_TRUE(log->contains(u"Polymarket login: no private key"_qs));
        }
    }
}

TEST(PolymarketStockLoginTest, AnAdapterEndedWhileTheLoginReadsTheAccountEndsItDisposed)
{
    // The login reads the deposit wallet, then the profile's wallet, then the legacy balances
    // of that wallet, which is no deposit wallet; the adapter ends as one of them is answered.
    for (const QString& ending :
         {u"/deployed"_qs, u"/public-profile"_qs, u"/balance-allowance"_qs}) {
        SCOPED_TRACE(ending.toStdString());
        FakeHttpServer server;
        // The mode is not a session one, so the login goes through the account reads this test
        // interrupts. The pointer is a local that the handlers below reach by reference.
        std::unique_ptr<PolymarketStock> stock = makeTradingStock(server, u"eoa"_qs, kKey, {});
        server.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs, FakeHttpResponse::json(credsJson()));
        const QList<std::pair<QString, QByteArray>> answers{
            {u"/deployed"_qs, R"({"deployed":false})"},
            {u"/public-profile"_qs, R"({"proxyWallet":")" + kWallet.toUtf8() + R"("})"},
            {u"/balance-allowance"_qs, R"({"balance":"0"})"}};
        for (const std::pair<QString, QByteArray>& answer : answers) {
            // The adapter is destroyed inside the server's handler, at a moment when the login is
            // suspended waiting for this very answer. The answer still goes out, so the login
            // resumes after its adapter is gone and has to notice that before touching it.
            server.on(u"GET"_qs, answer.first, [&stock, &ending, answer](const FakeHttpRequest&) {
                if (answer.first == ending)
                    stock.reset();
                return FakeHttpResponse::json(answer.second);
            });
        }
        // The task is held in a local of its own, since by the time it finishes there is no
        // adapter left to ask for it.
        QCoro::Task<bool> login = stock->loginAsync({});
        EXPECT_THROW(test::await(std::move(login)), ObjectDisposedException);
        // Shows that the chosen handler did run; if the login had never asked for that path, the
        // adapter would still exist.
        EXPECT_EQ(stock, nullptr);
        // Nothing is read after the read the adapter ended in.
        EXPECT_EQ(server.requests().constLast().path, ending);
        // One request for the path, so the read was neither repeated nor started again after the
        // adapter ended.
        EXPECT_EQ(std::count_if(server.requests().begin(), server.requests().end(),
                                [&](const FakeHttpRequest& r) { return r.path == ending; }),
                  1);
    }
}

TEST(PolymarketStockLoginTest, AnAuthenticationWithoutPolymarketsVerdictIsNoRefusal)
{
    // Both the derivation and the creation of the credentials fail without an answer about
    // the key: the error's type tells the card it is no refusal.
    struct Case {
        const char* name;
        FakeHttpResponse answer;
        // A prefix is enough and needed: the rest of a network error is worded by the network
        // layer and may differ between platforms.
        const char* error; // the start of the failure
    };
    const Case cases[] = {
        {"Dropped", FakeHttpResponse::drop(),
         "HttpRequestException: Polymarket login failed: Network error: "},
        {"ServerError", FakeHttpResponse::text("", 503),
         "HttpRequestException: Polymarket login failed: HTTP 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        // Every request answered alike: the network manager sends a dropped one again.
        const FakeHttpResponse answer = c.answer;
        // The answer is captured by value, because the handlers are called later, while the login
        // runs.
        const auto reply = [answer](const FakeHttpRequest&) { return answer; };
        server.on(u"GET"_qs, u"/auth/derive-api-key"_qs, reply);
        server.on(u"POST"_qs, u"/auth/api-key"_qs, reply);
        auto stock = makeTradingStock(server, u"session"_qs, kKey, kWallet);
        // Replaced in the catch block; if the login did not throw, this text stays and fails the
        // prefix check.
        QString failure = u"no error"_qs;
        try {
            (void)test::await(stock->loginAsync({}));
        } catch (const Error& e) {
            // The type name is part of the comparison. With the message alone, a refusal and a
            // lost connection that read alike would pass for each other.
            failure = e.typeName() + u": "_qs + e.message();
        }
        EXPECT_TRUE(failure.startsWith(QString::fromUtf8(c.error))) << failure.toStdString();
        EXPECT_FALSE(stock->account().has_value());
    }
}

// A stock logged in with a session key for kWallet (deposit wallet, signature type 3).
class PolymarketTradingTest : public ::testing::Test {
protected:
    // Session mode takes the given wallet at its word, so the login needs this one queued answer
    // and leaves the server with one recorded request. Tests that count requests have to measure
    // from there.
    void SetUp() override
    {
        stock = makeTradingStock(server, u"session"_qs, kKey, kWallet);
        server.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs, FakeHttpResponse::json(credsJson()));
        // A failed login stops the test here, before its body reports errors that are mere
        // consequences.
        ASSERT_TRUE(test::await(stock->loginAsync({})));
    }
    void TearDown() override
    {
        // The live channels end their loops through queued calls: let those run.
        stock.reset();
        FakeClock::settle();
    }

    // Returns the signed order objects in the order they were posted. Callers take the size before
    // and after a placement and read the last entry, so orders of earlier table rows do not
    // disturb them.
    QList<QJsonObject> postedOrders() const
    {
        QList<QJsonObject> out;
        for (const FakeHttpRequest& r : server.requests()) {
            if (r.method == u"POST" && r.path == u"/order")
                out.append(QJsonDocument::fromJson(r.body).object()[u"order"].toObject());
        }
        return out;
    }

    // Declared before the adapter, so it is destroyed after it: members go in reverse order, and
    // the adapter must not outlive the server it talks to.
    FakeHttpServer server;
    std::unique_ptr<PolymarketStock> stock;
};

// Places one order per row and follows it from odds and stake to base units on the wire and back
// to the shown order. A back of 10 at 2.5 is a price of 1 / 2.5 = 0.4 and 10 / 0.4 = 25 shares.
// With six decimals in base units, the order offers 10000000 and asks for 25000000.
TEST_F(PolymarketTradingTest, PlacementEdges)
{
    // The first part of a row is the request, the middle the venue's answers, the rest the
    // expected order. Rows that fail can stop after the error text, because the shown fields are
    // compared for accepted orders alone and a null wireSide means that nothing is posted.
    struct Case {
        const char* name;
        QString marketId;
        QString runnerId;
        StockSide side;
        const char* price;
        const char* size;
        QByteArray market;              // the order-book market answer (404 when empty)
        // Shares of the token in base units, needed by a lay: 40000000 covers the 40 shares to be
        // sold, 39990000 is one hundredth of a share short and changes the whole order.
        std::optional<QByteArray> held; // shares held, in base units
        std::optional<FakeHttpResponse> answer;
        // expected result
        StockOrderStatus status;
        QString code;
        QString error;
        // The runner the order is shown on, which need not be the one requested: a lay on a team
        // without shares comes back as a back of the other team.
        QString runner = {};
        StockSide shownSide = StockSide::Back;
        const char* shownPrice = "0";
        const char* shownSize = "0";
        const char* shownMatched = "0";
        // expected order on the wire, when one is posted
        const char* wireSide = nullptr;
        // The token really bought or sold. For a lay turned into a buy this is the opposite token,
        // even where the order is shown on the Yes runner.
        QString wireToken = {};
        const char* makerAmount = nullptr;
        const char* takerAmount = nullptr;
        // Set for the row that sells: selling shares is preceded by an allowance update, and the
        // order may not go out before it is answered.
        bool allowance = false;
    };
    // A resting order: accepted with nothing exchanged, so the shown order is unmatched with its
    // full size remaining.
    const FakeHttpResponse live = FakeHttpResponse::json(
        R"({"success":true,"orderID":"0xo1","status":"live","makingAmount":"0","takingAmount":"0"})");
    // The fill of a No buy: 30 paid for 40 shares. Shown as a Yes lay at 4, those 40 shares are
    // worth 40 x 0.25 = 10, so the row expects the stake of 10 as matched and not the 30 that was
    // paid.
    const FakeHttpResponse filled = FakeHttpResponse::json(
        R"({"success":true,"orderID":"0xo2","status":"matched","makingAmount":"30000000",)"
        R"("takingAmount":"40000000"})");
    // A lay of 10 at 4 means 40 shares at 0.25. Held, they are sold for 10; otherwise 40 No shares
    // are bought at 0.75 for 30. Two teams show that as a back of 30 at 1 / 0.75 = 1.333333. Three
    // outcomes offer no such way out and give NO_SHARES. Odds of 1000 need a price of 0.001, below
    // a tick of 0.01. The huge stake is 2^96 - 1, which no longer fits once divided by 0.25.
    const Case cases[] = {
        {"back buys the token",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2.5",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01", "5"),
         {},
         live,
         StockOrderStatus::Unmatched,
         {},
         {},
         kStockYes,
         StockSide::Back,
         "2.5",
         "10",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "25000000"},
        {"lay sells held shares",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Lay,
         "4",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         QByteArray("40000000"),
         live,
         StockOrderStatus::Unmatched,
         {},
         {},
         kStockYes,
         StockSide::Lay,
         "4",
         "10",
         "0",
         "SELL",
         kStockYes,
         "40000000",
         "10000000",
         true},
        {"lay without the shares buys NO and shows as a YES lay",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Lay,
         "4",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         QByteArray("39990000"),
         filled,
         StockOrderStatus::Matched,
         {},
         {},
         kStockYes,
         StockSide::Lay,
         "4",
         "10",
         "10",
         "BUY",
         kStockNo,
         "30000000",
         "40000000"},
        {"lay on two teams backs the other team",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Lay,
         "4",
         "10",
         stockClobMarket(u"0xc1"_qs, kTeams, "0.01"),
         QByteArray("0"),
         live,
         StockOrderStatus::Unmatched,
         {},
         {},
         kStockNo,
         StockSide::Back,
         "1.333333",
         "30",
         "0",
         "BUY",
         kStockNo,
         "30000000",
         "40000000"},
        {"lay without shares or opposite",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Lay,
         "4",
         "10",
         stockClobMarket(u"0xc1"_qs, kThree, "0.01"),
         QByteArray("12456000"),
         {},
         StockOrderStatus::Failed,
         u"NO_SHARES"_qs,
         u"A lay sells shares of this outcome and only 12.46 are free. This market has no "
         u"opposite outcome to buy instead."_qs},
        {"below the minimum",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2.5",
         "1.234",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01", "5"),
         {},
         {},
         StockOrderStatus::Failed,
         u"MIN_ORDER"_qs,
         u"Stake buys 3.08 shares, below the market minimum of 5."_qs},
        {"odds beyond the tick's prices",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "1000",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         {},
         StockOrderStatus::Failed,
         u"BAD_ORDER"_qs,
         u"Odds of 1000 fall outside this market's prices (tick 0.01)."_qs},
        {"a stake whose shares do not fit",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "4",
         "79228162514264337593543950335",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         {},
         StockOrderStatus::Failed,
         u"BAD_ORDER"_qs,
         u"The stake is too large."_qs},
        {"a tick the venue does not use",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.02"),
         {},
         {},
         StockOrderStatus::Failed,
         u"BAD_ORDER"_qs,
         u"Unsupported Polymarket tick size. (Parameter 'tick')\nActual value was 0.02."_qs},
        {"tick 0",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0"),
         {},
         {},
         StockOrderStatus::Failed,
         u"MARKET"_qs,
         u"Market not found or has no tick size."_qs},
        {"tick 1",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "1"),
         {},
         {},
         StockOrderStatus::Failed,
         u"MARKET"_qs,
         u"Market not found or has no tick size."_qs},
        {"no tick",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, nullptr),
         {},
         {},
         StockOrderStatus::Failed,
         u"MARKET"_qs,
         u"Market not found or has no tick size."_qs},
        {"no market",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         {},
         {},
         {},
         StockOrderStatus::Failed,
         u"MARKET"_qs,
         u"Market not found or has no tick size."_qs},
        {"odds of 1",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "1",
         "10",
         {},
         {},
         {},
         StockOrderStatus::Failed,
         u"BAD_ORDER"_qs,
         u"Price (decimal odds) must be > 1 and size > 0."_qs},
        {"no stake",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "0",
         {},
         {},
         {},
         StockOrderStatus::Failed,
         u"BAD_ORDER"_qs,
         u"Price (decimal odds) must be > 1 and size > 0."_qs},
        {"event without that runner",
         u"12345"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         {},
         {},
         {},
         StockOrderStatus::Failed,
         u"MARKET"_qs,
         u"That runner does not belong to this event."_qs},
        {"refused by the venue",
         u"0Xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0Xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"success":false,"errorMsg":"invalid post-only order"})"),
         StockOrderStatus::Failed,
         u"REFUSED"_qs,
         u"invalid post-only order"_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        // A refusal inside a successful answer is shown as every venue text is: cut, then
        // masked, whatever its size.
        {"refused at length in a successful answer, a secret inside",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"success":false,"errorMsg":"refused: token=S3KR1T )" +
                                QByteArray(1 << 20, 'm') + R"("})"),
         StockOrderStatus::Failed,
         u"REFUSED"_qs,
         u"refused: token=*** "_qs + QString(478, u'm'),
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        {"answer lost: a gateway's 502",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::text("<html>bad gateway</html>", 502),
         StockOrderStatus::Failed,
         u"UNKNOWN"_qs,
         u"HTTP 502 BadGateway. <html>bad gateway</html>"_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        // The venue's own words on a 500 are no refusal either, even when they would read as
        // one on a 400.
        {"answer lost: the venue's 500",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"error":"maker address not allowed","code":"X"})", 500),
         StockOrderStatus::Failed,
         u"UNKNOWN"_qs,
         u"maker address not allowed"_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        {"answer lost: unreadable",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json("null"),
         StockOrderStatus::Failed,
         u"UNKNOWN"_qs,
         u"Empty JSON"_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        {"answer lost: a body that does not decode",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"success":true,"orderID":)"),
         StockOrderStatus::Failed,
         u"UNKNOWN"_qs,
         u"JSON parse error: Polymarket JSON: Invalid value (byte 26)"_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        {"accepted without an order id",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"success":true,"status":"live"})"),
         StockOrderStatus::Failed,
         u"UNKNOWN"_qs,
         u"The venue's answer named no order. Check the open orders before placing it again."_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        // An answer whose status is not one of the venue's is neither a placed order nor a
        // refusal: the order's fate is read back.
        {"a status the program does not know",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"success":true,"orderID":"0xo9","status":"parked"})"),
         StockOrderStatus::Failed,
         u"UNKNOWN"_qs,
         u"The venue answered order 0xo9 with the status \"parked\", which this program does "
         u"not know."_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        {"no status",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"success":true,"orderID":"0xo9"})"),
         StockOrderStatus::Failed,
         u"UNKNOWN"_qs,
         u"The venue answered order 0xo9 without a status."_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        // Texts of a successful answer reach the order's error cut (the id to an order hash's
        // length) and masked, whatever their size.
        {"an unknown status and id at length, a secret inside",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"success":true,"orderID":"0x)" + QByteArray(64, 'a') +
                                "token=S3KR1T" + QByteArray(1 << 20, 'i') +
                                R"(","status":"token=S3KR1T )" + QByteArray(1 << 20, 's') +
                                R"("})"),
         StockOrderStatus::Failed,
         u"UNKNOWN"_qs,
         u"The venue answered order 0x"_qs + QString(64, u'a') +
             u" with the status \"token=*** "_qs + QString(500 - 25 - 66 - 18 - 13, u's'),
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        {"wallet not set up",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"error":"the order signer address has to be the maker"})", 400),
         StockOrderStatus::Failed,
         u"WALLET_NOT_SETUP"_qs,
         u"This wallet cannot trade yet. Open https://web.example.test with the same account, "
         u"finish the setup it asks for, then log in again."_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
        {"wrong key",
         u"0xc1"_qs,
         kStockYes,
         StockSide::Back,
         "2",
         "10",
         stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"),
         {},
         FakeHttpResponse::json(R"({"error":"the order signer Does Not Control the maker"})", 400),
         StockOrderStatus::Failed,
         u"WRONG_KEY"_qs,
         u"This key does not control that wallet. Use the key of the account that holds the "
         u"funds."_qs,
         {},
         StockSide::Back,
         "0",
         "0",
         "0",
         "BUY",
         kStockYes,
         "10000000",
         "20000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer& s = server;
        // Requests before this row, so that the checks below can look at the row's own requests in
        // a list shared by the whole table.
        const qsizetype before = s.requests().size();
        const QString marketPath = u"/markets/"_qs + c.marketId;
        // With nothing queued the market read is answered 404, which is how the "no market" row
        // gets its missing market.
        if (!c.market.isEmpty())
            s.enqueue(u"GET"_qs, marketPath, FakeHttpResponse::json(c.market));
        // Queued just where the row expects a holdings read. An answer nobody fetches would wait
        // in the queue and be given to a later row.
        if (c.held)
            s.enqueue(u"GET"_qs, u"/balance-allowance"_qs,
                      FakeHttpResponse::json("{\"balance\":\"" + *c.held + "\"}"));
        if (c.allowance)
            s.enqueue(u"GET"_qs, u"/balance-allowance/update"_qs, FakeHttpResponse::json("{}"));
        if (c.answer)
            s.enqueue(u"POST"_qs, u"/order"_qs, *c.answer);
        const qsizetype postedBefore = postedOrders().size();
        ScopedLogCapture log;

        StockOrderRequest request;
        request.marketId = c.marketId;
        request.runnerId = c.runnerId;
        request.side = c.side;
        request.price = dec(c.price);
        request.size = dec(c.size);
        // A refused or lost order is returned as a Failed order with a code, not thrown. Here
        // UNKNOWN is kept apart from REFUSED because after a lost answer the order may still be on
        // the book, and placing it again could double it.
        const StockOrderPtr order = test::await(stock->placeOrderAsync(request, {}));

        EXPECT_EQ(order->status, c.status);
        EXPECT_EQ(order->errorCode, c.code);
        // The long texts are cut to 500 characters first and masked afterwards. The refusal starts
        // with 22 characters up to the blank after the token, which leaves 478 of the filler;
        // masking then shortens the start but does not let more filler in. The printed text is
        // limited because an uncut one would run to a megabyte.
        EXPECT_EQ(order->error, c.error) << order->error.left(1000).toStdString();
        // The token must stay out of the log as well as out of the order's error, since both are
        // built from the same venue text.
        EXPECT_FALSE(log->contains(u"S3KR1T"_qs));
        // A failed order carries its code and error; the shown terms have no meaning for it and
        // are left unchecked.
        if (c.status != StockOrderStatus::Failed) {
            EXPECT_FALSE(order->id.isEmpty());
            EXPECT_EQ(order->marketId, c.marketId);
            EXPECT_EQ(order->runnerId, c.runner);
            EXPECT_EQ(order->side, c.shownSide);
            EXPECT_EQ(order->price, dec(c.shownPrice));
            EXPECT_EQ(order->size, dec(c.shownSize));
            EXPECT_EQ(order->matched, dec(c.shownMatched));
            // Holds for both accepted kinds: the resting order keeps 10 - 0 and the filled one 10
            // - 10 = 0.
            EXPECT_EQ(order->remaining, dec(c.shownSize) - dec(c.shownMatched));
        }
        const QList<QJsonObject> posted = postedOrders();
        // Also guards the last() below, which may not be called on an empty list. Rows refused by
        // the adapter's own checks must have posted nothing.
        ASSERT_EQ(posted.size() - postedBefore, c.wireSide ? 1 : 0);
        if (c.wireSide) {
            // The maker side is what the order gives and the taker side what it gets. A buy
            // therefore puts money under makerAmount and shares under takerAmount, and a sell
            // swaps the two.
            const QJsonObject& wire = posted.last();
            EXPECT_EQ(wire[u"side"].toString(), QString::fromLatin1(c.wireSide));
            EXPECT_EQ(wire[u"tokenId"].toString(), c.wireToken);
            EXPECT_EQ(wire[u"makerAmount"].toString(), QString::fromLatin1(c.makerAmount));
            EXPECT_EQ(wire[u"takerAmount"].toString(), QString::fromLatin1(c.takerAmount));
            // The maker is the deposit wallet and not the signer's address, and the signature type
            // has to say so, or the venue would check the signature against the wrong kind of
            // account.
            EXPECT_EQ(wire[u"maker"].toString(), kWallet);
            EXPECT_EQ(wire[u"signatureType"].toInt(), 3);
        }
        EXPECT_EQ(countRequests(s, u"GET"_qs, u"/balance-allowance/update"_qs) > 0,
                  c.allowance || countRequests(s, u"GET"_qs, u"/balance-allowance/update"_qs) > 0);
        if (c.code == u"MIN_ORDER") {
            // Refused before any balance or order call.
            EXPECT_EQ(s.requests().size() - before, 1);
        }
        if (c.side == StockSide::Back && c.wireSide) {
            // A back reads the market's terms and posts: no balance or allowance call
            // stands between the click and the order.
            QStringList made;
            for (qsizetype i = before; i < s.requests().size(); ++i)
                made.append(s.requests().at(i).method + u' ' + s.requests().at(i).path);
            EXPECT_EQ(made, (QStringList{u"GET "_qs + marketPath, u"POST /order"_qs}));
        }
        if (c.wireToken == kStockNo && c.side == StockSide::Lay) {
            // The log gives the lay in shares of the outcome the user chose: a stake of 10 at odds
            // of 4 is 40 shares of Yes, though No is what gets bought.
            EXPECT_TRUE(log->contains(u"Polymarket lay 40 of "_qs + kStockYes + u": "_qs));
        }
    }
    // Over the whole table just the lay that sold held shares refreshed the allowance; neither the
    // backs nor the lays turned into buys did.
    EXPECT_EQ(countRequests(server, u"GET"_qs, u"/balance-allowance/update"_qs), 1);
}

// A stake buys stake / p shares at the tick price the ladder's odds stand for, never
// stake x odds: the odds are 1 / p rounded, so that product falls just short of round share
// counts (refusing an order for the exact minimum) and overshoots on large stakes (paying
// more than the stake). Rows from placement_shares.py (Python's decimal module).
TEST_F(PolymarketTradingTest, StakesBuyAtTheTickPrice)
{
    // The three ways to an order: a back buys the runner's token, a lay with enough shares sells
    // them, and a lay without them buys the other token.
    enum class Kind { Back, Sell, Other };
    struct Case {
        // Tick, odds, stake and minimum are passed as text, so that the decimals are exactly those
        // written here.
        const char* tick;
        Kind kind;
        const char* odds;
        const char* stake;
        const char* minimum;
        const char* makerAmount;
        const char* takerAmount;
    };
    // In the second row the odds 14.285714 stand for 0.07, and 0.35 / 0.07 is exactly 5 shares,
    // the minimum; 0.35 x 14.285714 gives 4.9999999 and would be refused. In the last row the
    // price is 0.104: 99999.99 / 0.104 is cut to 961538.36 shares, which cost 99999.98944, just
    // under the stake.
    const Case cases[] = {
        {"0.01", Kind::Back, "100", "0.05", "5", "50000", "5000000"},
        {"0.01", Kind::Back, "14.285714", "0.35", "5", "350000", "5000000"},
        {"0.01", Kind::Back, "7.692308", "0.65", "5", "650000", "5000000"},
        {"0.01", Kind::Back, "3.448276", "1.45", "5", "1450000", "5000000"},
        {"0.01", Kind::Back, "2.325581", "2.15", "5", "2150000", "5000000"},
        {"0.01", Kind::Back, "1.754386", "2.85", "5", "2850000", "5000000"},
        {"0.01", Kind::Back, "1.010101", "4.95", "5", "4950000", "5000000"},
        {"0.01", Kind::Back, "33.333333", "0.45", "15", "450000", "15000000"},
        {"0.001", Kind::Back, "1000", "0.005", "5", "5000", "5000000"},
        {"0.001", Kind::Back, "7.29927", "0.685", "5", "685000", "5000000"},
        {"0.001", Kind::Back, "5.780347", "0.865", "5", "865000", "5000000"},
        {"0.001", Kind::Back, "3.003003", "1.665", "5", "1665000", "5000000"},
        {"0.001", Kind::Back, "1.468429", "3.405", "5", "3405000", "5000000"},
        {"0.001", Kind::Back, "1.001001", "4.995", "5", "4995000", "5000000"},
        {"0.001", Kind::Back, "7.29927", "13.7", "5", "13700000", "100000000"},
        {"0.01", Kind::Sell, "2.325581", "4.3", "5", "10000000", "4300000"},
        {"0.01", Kind::Other, "2.325581", "4.3", "5", "5700000", "10000000"},
        {"0.001", Kind::Back, "9.615385", "99999.99", "5", "99999989440", "961538360000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tick) + " " + c.odds + " " + c.stake);
        server.enqueue(
            u"GET"_qs, u"/markets/0xc1"_qs,
            FakeHttpResponse::json(stockClobMarket(u"0xc1"_qs, kYesNo, c.tick, c.minimum)));
        // A lay reads the holdings first: 10 shares are what a stake of 4.3 at 0.43 needs, so that
        // lay sells, while a balance of 0 sends it to the other token at 0.57 for 5.7.
        if (c.kind != Kind::Back)
            server.enqueue(u"GET"_qs, u"/balance-allowance"_qs,
                           FakeHttpResponse::json(c.kind == Kind::Sell ? R"({"balance":"10000000"})"
                                                                       : R"({"balance":"0"})"));
        if (c.kind == Kind::Sell)
            server.enqueue(u"GET"_qs, u"/balance-allowance/update"_qs,
                           FakeHttpResponse::json("{}"));
        server.enqueue(u"POST"_qs, u"/order"_qs,
                       FakeHttpResponse::json(R"({"success":true,"orderID":"0xo1",)"
                                              R"("status":"live"})"));
        const qsizetype postedBefore = postedOrders().size();

        StockOrderRequest request;
        request.marketId = u"0xc1"_qs;
        request.runnerId = kStockYes;
        // Sell and Other are the same request to the adapter. What sets them apart is the balance
        // answered above.
        request.side = c.kind == Kind::Back ? StockSide::Back : StockSide::Lay;
        request.price = dec(c.odds);
        request.size = dec(c.stake);
        const StockOrderPtr order = test::await(stock->placeOrderAsync(request, {}));

        // The answer says live, so the order rests. The printed error explains a failure, such as
        // a share count that slipped below the minimum.
        EXPECT_EQ(order->status, StockOrderStatus::Unmatched) << order->error.toStdString();
        const QList<QJsonObject> posted = postedOrders();
        // Each row has to post one order; without this check the last order of the row before
        // could be compared again.
        ASSERT_EQ(posted.size() - postedBefore, 1);
        const QJsonObject& wire = posted.last();
        EXPECT_EQ(wire[u"side"].toString(), c.kind == Kind::Sell ? u"SELL" : u"BUY");
        EXPECT_EQ(wire[u"tokenId"].toString(), c.kind == Kind::Other ? kStockNo : kStockYes);
        EXPECT_EQ(wire[u"makerAmount"].toString(), QString::fromLatin1(c.makerAmount));
        // The exact strings matter: one base unit too little asks for less than the minimum, and
        // one too much pays more than the stake.
        EXPECT_EQ(wire[u"takerAmount"].toString(), QString::fromLatin1(c.takerAmount));
    }
}

TEST_F(PolymarketTradingTest, OrdersNeedASession)
{
    // A server of its own, because the fixture's one already holds the login request and could not
    // show that nothing was sent.
    FakeHttpServer other;
    auto readOnly = makeTradingStock(other, {}, {}, {});
    StockOrderRequest request;
    request.marketId = u"0xc1"_qs;
    // Odds of 2 and a stake of 1 pass the check on price and size, so the refusal can be put down
    // to the absent session.
    request.price = Decimal(2);
    request.size = Decimal(1);
    // Actions on orders throw, since returning an ordinary failed order would hide that the
    // adapter was never set up to trade. The message names the action that was asked for.
    EXPECT_EQ(invalidOperation([&] { (void)test::await(readOnly->placeOrderAsync(request, {})); }),
              "Polymarket order needs a signer key (apiKey slot) and an authenticated session.");
    EXPECT_EQ(invalidOperation([&] { (void)test::await(readOnly->cancelOrderAsync(u"o"_qs, {})); }),
              "Polymarket cancel needs a signer key (apiKey slot) and an authenticated session.");
    EXPECT_EQ(invalidOperation([&] { (void)test::await(readOnly->getOrderAsync(u"o"_qs, {})); }),
              "Polymarket order fetch needs a signer key (apiKey slot) and an authenticated "
              "session.");
    // The list reads answer with an empty list instead: a read-only adapter has no orders or
    // balances, which is no error for a screen that shows them.
    EXPECT_TRUE(test::await(readOnly->getOpenOrdersAsync({})).isEmpty());
    EXPECT_TRUE(test::await(readOnly->getBalancesAsync({})).isEmpty());
    // The refusals and the empty lists come from the adapter itself, without a request.
    EXPECT_TRUE(other.requests().isEmpty());
}

// An open order of 40 shares at 0.25, hence a stake of 10 at odds of 4. The outcome name follows
// from the asset: anything but the Yes token is called No. The text in extra is put before the
// closing brace and has to start with a comma; pass an empty string for nothing, not null.
QByteArray openOrder(const char* id, const QString& asset, const char* side, const char* extra)
{
    return "{\"id\":\"" + QByteArray(id) + "\",\"status\":\"LIVE\",\"side\":\"" + side +
           "\",\"price\":\"0.25\",\"original_size\":\"40\",\"market\":\"0xc1\",\"asset_id\":\"" +
           asset.toUtf8() + "\",\"outcome\":\"" + (asset == kStockYes ? "Yes" : "No") + "\"" +
           extra + "}";
}

TEST_F(PolymarketTradingTest, CancelReasons)
{
    // The order as its record reads after the answer: 40 shares at 0.25 are a stake of 10.
    const auto record = [](const char* status, const char* sharesMatched) {
        const QByteArray matched = QByteArray(R"(,"size_matched":")") + sharesMatched + '"';
        const QByteArray named = QByteArray("\"") + status + '"';
        // Swaps the status of the ready-made record. The quotes are part of the searched text, so
        // that no other piece of the JSON can match it.
        return FakeHttpResponse::json(
            openOrder("o1", kStockYes, "BUY", matched.constData()).replace(R"("LIVE")", named));
    };
    // The venue uses one sentence for two different ends, cancelled or matched, so the answer
    // alone cannot settle the order's status; its record has to be read.
    const QByteArray gone =
        R"({"not_canceled":{"o1":"order can't be found - already canceled or matched"}})";
    // A row pairs the answer to the cancel with the record read afterwards. No read means that
    // none may be made: a cancel refused for another reason says nothing about the order having
    // ended.
    struct Case {
        const char* name;
        FakeHttpResponse answer;
        std::optional<FakeHttpResponse> read; // the read of the order after it; none: not read
        StockOrderStatus status;
        QString code;
        QString error;
        // Empty stands for "not known", which is not the same as zero. After a failed read the
        // adapter may not claim that nothing was matched.
        std::optional<const char*> matched;
        std::optional<const char*> closed; // what this cancel took
    };
    // With 10 of 40 shares matched at 0.25 the record gives 2.50 matched and 30 x 0.25 = 7.50
    // taken by this cancel. When the order was gone beforehand, the same record gives 2.50 matched
    // but 0 closed, because a caller adding up what its cancels freed would otherwise count the
    // 7.50 twice.
    const Case cases[] = {
        // Cancelled by this cancel: its record tells the open rest it took.
        {"cancelled",
         FakeHttpResponse::json(R"({"canceled":["o1"],"not_canceled":{}})"),
         record("CANCELED", "10"),
         StockOrderStatus::Cancelled,
         {},
         {},
         "2.50",
         "7.50"},
        {"cancelled, the read fails",
         FakeHttpResponse::json(R"({"canceled":["o1"],"not_canceled":{}})"),
         FakeHttpResponse::json(R"({"error":"internal"})", 500),
         StockOrderStatus::Cancelled,
         {},
         {},
         std::nullopt,
         std::nullopt},
        // Gone before this cancel came: it took nothing, whatever the order lost before.
        {"no longer known",
         FakeHttpResponse::json(R"({"not_canceled":{"o1":"ORDER NOT FOUND"}})"),
         FakeHttpResponse::json(R"({"error":"order not found"})", 404),
         StockOrderStatus::Cancelled,
         {},
         {},
         std::nullopt,
         "0"},
        {"already matched in full",
         FakeHttpResponse::json(gone),
         record("MATCHED", "40"),
         StockOrderStatus::Matched,
         {},
         {},
         "10.00",
         "0"},
        {"already cancelled elsewhere after a part matched",
         FakeHttpResponse::json(gone),
         record("CANCELED", "10"),
         StockOrderStatus::Cancelled,
         {},
         {},
         "2.50",
         "0"},
        {"said gone, yet its record works", FakeHttpResponse::json(gone), record("LIVE", "0"),
         StockOrderStatus::Failed, u"CANCEL"_qs,
         u"order can't be found - already canceled or matched"_qs, std::nullopt, std::nullopt},
        {"refused with a reason",
         FakeHttpResponse::json(R"({"not_canceled":{"o1":"market closed"}})"), std::nullopt,
         StockOrderStatus::Failed, u"CANCEL"_qs, u"market closed"_qs, std::nullopt, std::nullopt},
        {"neither list names it", FakeHttpResponse::json("{}"), std::nullopt,
         StockOrderStatus::Failed, u"CANCEL"_qs, u"Cancel refused."_qs, std::nullopt, std::nullopt},
        {"failed call: already cancelled",
         FakeHttpResponse::json(R"({"error":"order already cancelled"})", 400),
         record("CANCELED", "0"),
         StockOrderStatus::Cancelled,
         {},
         {},
         "0",
         "0"},
        {"failed call", FakeHttpResponse::json(R"({"error":"engine busy"})", 400), std::nullopt,
         StockOrderStatus::Failed, u"REFUSED"_qs, u"engine busy"_qs, std::nullopt, std::nullopt},
    };
    // Queued once for the whole table. The records name their market, and later rows have to do
    // with what was learned from this single read.
    server.enqueue(u"GET"_qs, u"/markets/0xc1"_qs,
                   FakeHttpResponse::json(stockClobMarket(u"0xc1"_qs, kYesNo, "0.01")));
    // Counts reads of this one order, leaving out the market read and the cancels themselves.
    const auto reads = [&] {
        return std::count_if(server.requests().cbegin(), server.requests().cend(),
                             [](const FakeHttpRequest& r) { return r.path == u"/data/order/o1"; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(u"DELETE"_qs, u"/order"_qs, c.answer);
        if (c.read)
            server.enqueue(u"GET"_qs, u"/data/order/o1"_qs, *c.read);
        // Measured before the cancel, as the count runs on through the table.
        const auto readBefore = reads();
        const StockOrderPtr order = test::await(stock->cancelOrderAsync(u"o1"_qs, {}));
        // Checks both directions: an order said to be cancelled or gone is read once, and a plain
        // refusal costs no extra request.
        EXPECT_EQ(reads() - readBefore, c.read ? 1 : 0);
        EXPECT_EQ(order->id, u"o1"_qs);
        EXPECT_EQ(order->status, c.status);
        EXPECT_EQ(order->errorCode, c.code);
        EXPECT_EQ(order->error, c.error);
        // Presence is compared before the value, so that an unknown figure reported as 0 fails
        // even though the number looks harmless.
        EXPECT_EQ(order->matched.has_value(), c.matched.has_value());
        if (c.matched) {
            EXPECT_EQ(order->matched, dec(*c.matched));
        }
        EXPECT_EQ(order->closed.has_value(), c.closed.has_value());
        if (c.closed) {
            EXPECT_EQ(order->closed, dec(*c.closed));
        }
        // An ended order has nothing left to match, whether it was filled, cancelled here or gone
        // before.
        if (c.status != StockOrderStatus::Failed) {
            EXPECT_EQ(order->remaining, dec("0"));
        }
    }
    // An answer lost on its way may carry any text: it is never taken for "already gone".
    server.enqueue(u"DELETE"_qs, u"/order"_qs,
                   FakeHttpResponse::json(R"({"error":"upstream not found"})", 502));
    const auto readBefore = reads();
    EXPECT_EQ(test::await(stock->cancelOrderAsync(u"o1"_qs, {}))->status, StockOrderStatus::Failed);
    EXPECT_EQ(reads(), readBefore);
}

/// A venue for a catch-up: `trades` (the whole page) as the account's trades, o7 resting on
/// Yes with `sizeMatched` matched as its one open order, `markets` as the market list (fees),
/// and the order book's record of 0xc1 once.
void serveCatchUp(FakeHttpServer& server, QByteArray trades, const char* sizeMatched,
                  QByteArray markets)
{
    // Standing answers, since a catch-up can run more than once in a test. The texts are captured
    // by value because the handlers outlive this function's locals.
    server.on(u"GET"_qs, u"/data/trades"_qs,
              [trades](const FakeHttpRequest&) { return FakeHttpResponse::json(trades); });
    const QByteArray matched = R"(,"size_matched":")" + QByteArray(sizeMatched) + '"';
    // The cursor "LTE=" marks the last page, so the one open order is the whole list and no second
    // page is requested.
    const QByteArray open = "{\"data\":[" + openOrder("o7", kStockYes, "BUY", matched.constData()) +
                            "],\"next_cursor\":\"LTE=\"}";
    server.on(u"GET"_qs, u"/data/orders"_qs,
              [open](const FakeHttpRequest&) { return FakeHttpResponse::json(open); });
    // This is the market list, which carries the fee terms. The order book's record of the same
    // condition has a path of its own below and is queued once, so it is expected to be remembered
    // after the first read.
    server.on(u"GET"_qs, u"/markets"_qs,
              [markets](const FakeHttpRequest&) { return FakeHttpResponse::json(markets); });
    server.enqueue(u"GET"_qs, u"/markets/0xc1"_qs,
                   FakeHttpResponse::json(stockClobMarket(u"0xc1"_qs, kYesNo, "0.01")));
}

TEST_F(PolymarketTradingTest, OrderReadsAreInStakesOnRunnersAndTellNotFoundFromFailed)
{
    server.enqueue(u"GET"_qs, u"/markets/0xc1"_qs,
                   FakeHttpResponse::json(stockClobMarket(u"0xc1"_qs, kYesNo, "0.01")));
    // A resting sell of Yes shares is a lay on the Yes runner. At 0.25 its odds are 4, and with 10
    // of 40 shares matched it has 2.50 of its stake of 10 matched and 7.50 remaining.
    server.enqueue(
        u"GET"_qs, u"/data/order/o1"_qs,
        FakeHttpResponse::json(openOrder("o1", kStockYes, "SELL", R"(,"size_matched":"10")")));
    // The single read gives what the open orders give: 40 shares at 0.25 are a stake of 10.
    const StockOrderPtr one = test::await(stock->getOrderAsync(u"o1"_qs, {}));
    EXPECT_EQ(one->id, u"o1"_qs);
    EXPECT_EQ(one->marketId, u"0xc1"_qs);
    EXPECT_EQ(one->runnerId, kStockYes);
    EXPECT_EQ(one->side, StockSide::Lay);
    EXPECT_EQ(one->price, Decimal(4));
    EXPECT_EQ(one->size, dec("10.00"));
    EXPECT_EQ(one->matched, dec("2.50"));
    EXPECT_EQ(one->remaining, dec("7.50"));
    // The record still says LIVE; partly matched is concluded from the matched size being above
    // zero and below the full size.
    EXPECT_EQ(one->status, StockOrderStatus::PartiallyMatched);

    // Only the venue's answer that it has no such order is "not found"; a read that failed
    // is thrown, never taken for an order that is gone.
    struct Case {
        const char* name;
        FakeHttpResponse answer;
        bool thrown;
    };
    // A 404 means "no such order" with or without a body. The other rows throw, including the
    // successful answer with an empty body, because it names no order and denies none. A caller
    // that took such a failure for "gone" might place the order again.
    const Case cases[] = {
        {"no such order", FakeHttpResponse::json(R"({"error":"order not found"})", 404), false},
        {"no route at all", FakeHttpResponse::text(QByteArray(), 404), false},
        {"server error", FakeHttpResponse::json(R"({"error":"internal"})", 500), true},
        {"gateway lost the answer", FakeHttpResponse::text(QByteArray(), 502), true},
        {"refused", FakeHttpResponse::json(R"({"error":"rate limited"})", 429), true},
        {"empty answer", FakeHttpResponse::json(""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(u"GET"_qs, u"/data/order/o9"_qs, c.answer);
        if (c.thrown) {
            // The awaited call is not followed by any use of its result, hence the cast. The
            // exception type is the one a caller can catch to try the read later.
            EXPECT_THROW((void)test::await(stock->getOrderAsync(u"o9"_qs, {})),
                         HttpRequestException);
            continue;
        }
        const StockOrderPtr missing = test::await(stock->getOrderAsync(u"o9"_qs, {}));
        EXPECT_EQ(missing->status, StockOrderStatus::Failed);
        EXPECT_EQ(missing->errorCode, u"NOT_FOUND"_qs);
        // The id stays empty, so the result cannot be mistaken for the order that was asked for.
        EXPECT_TRUE(missing->id.isEmpty());
    }
    // A failed list must not come back as an empty one, which would read as "no open orders" and
    // make a caller drop those it knows.
    server.enqueue(u"GET"_qs, u"/data/orders"_qs, FakeHttpResponse::text(QByteArray(), 503));
    EXPECT_THROW((void)test::await(stock->getOpenOrdersAsync({})), HttpRequestException);

    server.enqueue(
        u"GET"_qs, u"/data/orders"_qs,
        FakeHttpResponse::json(
            "{\"data\":[" + openOrder("o1", kStockYes, "SELL", R"(,"size_matched":"10")") + "," +
            openOrder("o2", kStockNo, "BUY", R"(,"size_matched":"0","created_at":1700000000)") +
            "],\"next_cursor\":\"LTE=\"}"));
    const QList<StockOrderPtr> open = test::await(stock->getOpenOrdersAsync({}));
    // Also guards the indexing below. The list keeps the venue's order, so the Yes sell comes
    // first.
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0]->runnerId, kStockYes);
    EXPECT_EQ(open[0]->side, StockSide::Lay);
    EXPECT_EQ(open[0]->price, Decimal(4));
    EXPECT_EQ(open[0]->size, dec("10.00"));
    EXPECT_EQ(open[0]->matched, dec("2.50"));
    EXPECT_EQ(open[0]->remaining, dec("7.50"));
    // The first record has no creation time, and none is made up for it, such as the time of the
    // read.
    EXPECT_EQ(open[0]->placedAt, std::nullopt);
    // A NO buy at 0.25 shows on the YES runner as a lay at 1 / 0.75.
    EXPECT_EQ(open[1]->runnerId, kStockYes);
    EXPECT_EQ(open[1]->runnerTitle, u"Yes"_qs);
    EXPECT_EQ(open[1]->side, StockSide::Lay);
    EXPECT_EQ(open[1]->price, dec("1.333333"));
    // The stake is that of the Yes lay: 40 shares x 0.75 = 30, although the account put up 40 x
    // 0.25 = 10 for its No shares.
    EXPECT_EQ(open[1]->size, dec("30.00"));
    EXPECT_EQ(open[1]->remaining, dec("30.00"));
    EXPECT_EQ(open[1]->status, StockOrderStatus::Unmatched);
    EXPECT_EQ(open[1]->placedAt, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
}

TEST_F(PolymarketTradingTest, AListedOrderHasTheSentTermsWithinTheVenuesRounding)
{
    // 10 at 2.3 is 1 / 2.3 = 0.4348 on the tick, 0.43 (0.435 on a finer tick), and the
    // 23.25 shares 10 buys there: listed back as the odds of 0.43 and a stake of 10.00 (an
    // order of an earlier build, 23 shares, as 9.89).
    struct Case {
        const char* name;
        const char* price;
        const char* size;
        bool same;
    };
    // The listed terms may differ from the sent ones by what a tick and whole hundredths of a
    // share can cause. Odds of 2.325581 are the price 0.43, next to 0.4348, and are accepted with
    // stakes down to 9.88. Odds of 2.272727 are 0.44, one tick further, and a stake of 9.50 is
    // more than rounding explains.
    const Case cases[] = {
        {"on the finest tick, as sent", "2.3", "10", true},
        {"tick 0.01", "2.325581", "10.00", true},
        {"tick 0.01, stake x odds shares", "2.325581", "9.89", true},
        {"tick 0.001", "2.298851", "9.99", true},
        {"a tick away", "2.272727", "10.12", false},
        {"a different size", "2.325581", "9.50", false},
        {"shares rounded down", "2.325581", "9.88", true},
    };
    // Price and size are enough here: sameTerms compares these two with the listed ones, and the
    // market and runner are left unset.
    StockOrderRequest sent;
    sent.price = dec("2.3");
    sent.size = dec("10");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison needs no request. Too strict a match would leave an own order
        // unrecognised, and too loose a one would take a different order for it.
        EXPECT_EQ(stock->sameTerms(sent, dec(c.price), dec(c.size)), c.same);
    }
}

TEST_F(PolymarketTradingTest, AFillCountsInItsOrdersFiguresAsTheSharesItBought)
{
    // A buy of 10 at 2.5 asks for 25 shares; a taker fill at 0.32 (odds 3.125) buys them for
    // 8: the order counts it as 10, the 25 shares at its own price.
    struct Case {
        const char* name;
        const char* size;
        const char* price;
        const char* counted;
    };
    // A taken-back fill runs the same sum with its sign kept: -8 x 3.125 / 2.5 = -10, so it
    // cancels the earlier count of 10 exactly. Odds of 1 give nothing to count shares by, and the
    // size is then returned as it came.
    const Case cases[] = {
        {"at the order's odds", "4", "2.5", "4"},
        {"at better odds", "8", "3.125", "10"},
        {"a fill taken back", "-8", "3.125", "-10"},
        {"no odds to count by", "8", "1", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is the order's own odds. Adding up raw fill stakes would leave an
        // order filled at better odds looking unfinished, here 8 of 10, with all its shares
        // bought.
        EXPECT_EQ(stock->orderTermsOf(dec(c.size), dec(c.price), dec("2.5")), dec(c.counted));
    }
}

TEST_F(PolymarketTradingTest, ReconcileRaisesEachTradeOnce)
{
    // In lower case, unlike the wallet the adapter was given: own maker orders have to be found
    // without regard to the case of the address.
    const QByteArray own = kWallet.toLower().toUtf8();
    // Trade t1 comes twice (matched, then confirmed); t2 is a maker fill of the wallet.
    const QByteArray trades =
        R"({"data":[)"
        R"({"id":"t1","taker_order_id":"o1","market":"0xc1","asset_id":")" +
        kStockYes.toUtf8() +
        R"(","side":"BUY","size":"25","price":"0.4","status":"MATCHED","outcome":"Yes",)"
        R"("match_time":"1700000000","trader_side":"TAKER"},)"
        R"({"id":"t1","taker_order_id":"o1","market":"0xc1","asset_id":")" +
        kStockYes.toUtf8() +
        R"(","side":"BUY","size":"25","price":"0.4","status":"CONFIRMED","outcome":"Yes",)"
        R"("match_time":"1700000000","trader_side":"TAKER"},)"
        R"({"id":"t2","taker_order_id":"ox","market":"0xc1","asset_id":")" +
        kStockYes.toUtf8() +
        R"(","side":"BUY","size":"30","price":"0.3","status":"MATCHED","trader_side":"MAKER",)"
        R"("maker_orders":[{"maker_address":")" +
        own + R"(","matched_amount":"10","price":"0.3","asset_id":")" + kStockYes.toUtf8() +
        R"(","side":"SELL","outcome":"Yes"},{"maker_address":"0x1","matched_amount":"20",)"
        R"("price":"0.3","asset_id":"1","side":"SELL"}]}],"next_cursor":"LTE="})";
    serveCatchUp(
        server, trades, "0",
        R"([{"conditionId":"0xc1","feesEnabled":true,"feeSchedule":{"rate":0.02,"takerOnly":true}}])");

    // Attached before the first reconcile, whose signals it would otherwise miss.
    QSignalSpy updates(stock.get(), &PolymarketStock::orderUpdated);
    // The second run gets the same trades again, so t1 reaches the adapter four times and t2
    // twice. Each must be raised once, or the fills would be counted double in the position.
    test::await(stock->reconcileOwnStateAsync());
    test::await(stock->reconcileOwnStateAsync());

    QList<StockOrderUpdate> fills;
    QList<StockOrderUpdate> orders;
    for (const QList<QVariant>& args : updates) {
        // An update with fills reports a trade, one without reports the state of an open order.
        // They are parted because the two kinds follow different rules about being repeated.
        const auto u = args[0].value<StockOrderUpdate>();
        (u.fills.isEmpty() ? orders : fills).append(u);
    }
    ASSERT_EQ(fills.size(), 2);
    EXPECT_EQ(fills[0].id, u"o1"_qs);
    EXPECT_EQ(fills[0].status, StockOrderStatus::Matched);
    EXPECT_EQ(fills[0].fills[0].id, u"t1"_qs);
    // Bought at 0.4, so the odds are 2.5 and 25 shares are a stake of 10.00. The fee is 25 x 0.02
    // x 0.4 x 0.6 = 0.12, which is what the rate in the market list comes to.
    EXPECT_EQ(fills[0].fills[0].price, dec("2.5"));
    EXPECT_EQ(fills[0].fills[0].size, dec("10.00"));
    EXPECT_EQ(fills[0].fills[0].fee, dec("0.12"));
    EXPECT_FALSE(fills[0].fills[0].isMaker);
    // Of the 30 shares of t2 the wallet supplied 10, and those are what is booked: sold at 0.3, a
    // lay of 3.00 at 3.333333. The 20 shares of the other maker are left out, and no fee is due
    // because the schedule charges takers alone.
    EXPECT_EQ(fills[1].fills[0].id, u"t2"_qs);
    EXPECT_EQ(fills[1].fills[0].side, StockSide::Lay);
    EXPECT_EQ(fills[1].fills[0].price, dec("3.333333"));
    EXPECT_EQ(fills[1].fills[0].size, dec("3.00"));
    EXPECT_EQ(fills[1].fills[0].fee, Decimal());
    EXPECT_TRUE(fills[1].fills[0].isMaker);
    // The open order is raised by every reconcile and kept.
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0].id, u"o7"_qs);
    EXPECT_EQ(orders[0].remaining, dec("10.00"));
    // Kept even though it was not placed through this adapter, so later events about it can be
    // matched to its terms.
    ASSERT_TRUE(stock->knownOrders().contains(u"o7"_qs));
}

TEST_F(PolymarketTradingTest, ACatchUpFillCarriesItsOrdersStatusAndRemainingSize)
{
    // t5 filled half of o7, which still rests; t6 belongs to o9, which rests no more.
    const auto trade = [](const char* id, const char* order) -> QByteArray {
        // A taker trade of 20 shares at 0.25, a stake of 5.00, that differs between calls in its
        // trade id and its order id alone.
        return R"({"id":")" + QByteArray(id) + R"(","taker_order_id":")" + order +
               R"(","market":"0xc1","asset_id":")" + kStockYes.toUtf8() +
               R"(","side":"BUY","size":"20","price":"0.25","status":"MATCHED","outcome":"Yes",)"
               R"("match_time":"1700000000","trader_side":"TAKER"})";
    };
    const QByteArray trades =
        R"({"data":[)" + trade("t5", "o7") + "," + trade("t6", "o9") + R"(],"next_cursor":"LTE="})";
    // 20 of the 40 shares of o7 are matched in the order list, the very shares trade t5 reports,
    // so they must not be subtracted a second time.
    serveCatchUp(server, trades, "20", R"([{"conditionId":"0xc1","feesEnabled":false}])");

    QSignalSpy updates(stock.get(), &PolymarketStock::orderUpdated);
    test::await(stock->reconcileOwnStateAsync());

    // Two fills and one open order. The fixed positions used below are part of the check: fills go
    // out in the order of the trade list.
    ASSERT_EQ(updates.size(), 3);
    const auto t5 = updates[0][0].value<StockOrderUpdate>();
    ASSERT_EQ(t5.fills.size(), 1);
    EXPECT_EQ(t5.id, u"o7"_qs);
    // The fill's own size does not tell whether the order is finished. The open order list does:
    // o7 is in it with 20 of 40 shares matched, which leaves 5.00 of its stake of 10.00.
    EXPECT_EQ(t5.status, StockOrderStatus::PartiallyMatched);
    EXPECT_EQ(t5.size, dec("10.00"));
    EXPECT_EQ(t5.remaining, dec("5.00"));
    EXPECT_EQ(t5.fills[0].size, dec("5.00"));
    const auto t6 = updates[1][0].value<StockOrderUpdate>();
    EXPECT_EQ(t6.id, u"o9"_qs);
    // Order o9 is missing from the open orders, so its fill is taken to have completed it and
    // nothing remains.
    EXPECT_EQ(t6.status, StockOrderStatus::Matched);
    EXPECT_EQ(t6.remaining, Decimal());
    // The open order itself goes out after its fills.
    const auto o7 = updates[2][0].value<StockOrderUpdate>();
    EXPECT_TRUE(o7.fills.isEmpty());
    EXPECT_EQ(o7.id, u"o7"_qs);
}

TEST_F(PolymarketTradingTest, ACatchUpMakerFillIsBookedOnTheOwnRestingOrder)
{
    // o7 was placed by an earlier run of the program (this adapter never saw it placed) and
    // rests half filled; o9 was filled in full. Another account's taker order "0xtaker"
    // matched each: the catch-up books each fill on the own maker order, with its status.
    const QByteArray own = kWallet.toLower().toUtf8();
    // The trade itself names the taker's order and the taker's side, SELL. The wallet's own order
    // id and side, BUY, stand in the maker entry, and reading them from the trade would book the
    // fill on a stranger's order and the wrong way round.
    const auto makerTrade = [&](const char* id, const char* order) -> QByteArray {
        return R"({"id":")" + QByteArray(id) +
               R"(","taker_order_id":"0xtaker","market":"0xc1","asset_id":")" + kStockYes.toUtf8() +
               R"(","side":"SELL","size":"20","price":"0.25","status":"MATCHED",)"
               R"("outcome":"Yes","match_time":"1700000000","trader_side":"MAKER",)"
               R"("maker_orders":[{"order_id":")" +
               order + R"(","maker_address":")" + own +
               R"(","matched_amount":"20","price":"0.25","asset_id":")" + kStockYes.toUtf8() +
               R"(","side":"BUY","outcome":"Yes"}]})";
    };
    const QByteArray trades = R"({"data":[)" + makerTrade("t5", "o7") + "," +
                              makerTrade("t6", "o9") + R"(],"next_cursor":"LTE="})";
    serveCatchUp(server, trades, "20", R"([{"conditionId":"0xc1","feesEnabled":false}])");

    QSignalSpy updates(stock.get(), &PolymarketStock::orderUpdated);
    test::await(stock->reconcileOwnStateAsync());

    QList<StockOrderUpdate> fills;
    for (const QList<QVariant>& args : updates) {
        // Updates without fills are skipped, since the open order o7 is announced too.
        const auto u = args[0].value<StockOrderUpdate>();
        if (!u.fills.isEmpty())
            fills.append(u);
    }
    ASSERT_EQ(fills.size(), 2);
    // The expected pairs mirror the taker case: o7 rests with half left, o9 is gone from the list
    // and counts as matched.
    const struct {
        QString order;
        StockOrderStatus status;
        Decimal remaining;
    } expected[] = {{u"o7"_qs, StockOrderStatus::PartiallyMatched, dec("5.00")},
                    {u"o9"_qs, StockOrderStatus::Matched, Decimal()}};
    for (qsizetype i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].order.toStdString());
        EXPECT_EQ(fills[i].id, expected[i].order);
        EXPECT_EQ(fills[i].status, expected[i].status);
        EXPECT_EQ(fills[i].remaining, expected[i].remaining);
        ASSERT_EQ(fills[i].fills.size(), 1);
        EXPECT_TRUE(fills[i].fills[0].isMaker);
        // A buy of Yes shares by the maker is a back, although the trade as a whole is marked
        // SELL.
        EXPECT_EQ(fills[i].fills[0].side, StockSide::Back);
        EXPECT_EQ(fills[i].fills[0].size, dec("5.00"));
    }
    // The trade history names the own order too.
    const QList<StockTradePtr> history = test::await(stock->getTradeHistoryAsync(10, {}));
    ASSERT_EQ(history.size(), 2);
    // The same rule through another call: without it the history would show "0xtaker", an order
    // the user never placed.
    EXPECT_EQ(history[0]->orderId, u"o7"_qs);
}

TEST_F(PolymarketTradingTest, RaisedTradesAreRememberedOnlyWhileTheyCanComeAgain)
{
    // Makes fills that differ in their trade id and share order and market, so the memory has to
    // go by the trade.
    const auto fill = [](qsizetype i) {
        PolyFill f;
        f.tradeId = u"t"_qs + QString::number(i);
        f.orderId = u"o1"_qs;
        f.marketId = u"0xc1"_qs;
        return f;
    };
    // The return value tells whether the fill was new and raised. The repeat is swallowed and
    // returns false.
    EXPECT_TRUE(stock->raiseOwnFill(fill(0)));
    EXPECT_FALSE(stock->raiseOwnFill(fill(0)));
    // The newest kCapacity trades are kept; the oldest is then forgotten.
    for (qsizetype i = 1; i < PolyTradeMemory::kCapacity; ++i)
        ASSERT_TRUE(stock->raiseOwnFill(fill(i)));
    // At this point the memory is exactly full, with trade 0 as its oldest entry. Being seen again
    // does not make it newer, or the next line would push out trade 1 instead.
    EXPECT_FALSE(stock->raiseOwnFill(fill(0)));
    EXPECT_TRUE(stock->raiseOwnFill(fill(PolyTradeMemory::kCapacity)));
    // Raised again, since the trade at kCapacity displaced it. This also shows the price of the
    // limit: a trade that returned after so many others would be counted twice.
    EXPECT_TRUE(stock->raiseOwnFill(fill(0)));
    // The newest trades are untouched by the two displacements, so the memory drops from the old
    // end alone.
    EXPECT_FALSE(stock->raiseOwnFill(fill(PolyTradeMemory::kCapacity - 1)));
}

TEST_F(PolymarketTradingTest, ReconcileStoresOrdersWithoutListenersAndSurvivesFailures)
{
    // Queued for a single use, so the second reconcile of this test finds no answers left. The
    // trades are empty and come without a cursor, which has to end the paging too.
    server.enqueue(u"GET"_qs, u"/data/trades"_qs, FakeHttpResponse::json("{\"data\":[]}"));
    server.enqueue(u"GET"_qs, u"/data/orders"_qs,
                   FakeHttpResponse::json(
                       "{\"data\":[" + openOrder("o8", kStockYes, "BUY", R"(,"size_matched":"0")") +
                       "],\"next_cursor\":\"LTE=\"}"));
    test::await(stock->reconcileOwnStateAsync());
    // No spy is attached in this test. Storing the order may not depend on somebody listening,
    // since a view opened later asks for the known orders.
    EXPECT_TRUE(stock->knownOrders().contains(u"o8"_qs));
    // Nothing answers now: the reconcile ends quietly.
    test::await(stock->reconcileOwnStateAsync());
}

TEST_F(PolymarketTradingTest, BalancePushesAfterOrdersAreCoalesced)
{
    // The delay keeps a balance read under way while the burst of order updates arrives; an
    // instant answer would give the updates nothing to pile up behind.
    server.on(u"GET"_qs, u"/balance-allowance"_qs, [](const FakeHttpRequest&) {
        FakeHttpResponse r = FakeHttpResponse::json(R"({"balance":"12500000"})");
        r.delayMs = 30;
        return r;
    });
    QSignalSpy pushed(stock.get(), &PolymarketStock::balancesUpdated);
    test::await(stock->subscribeBalancesAsync({}));
    // The first push is part of subscribing: it has happened by the time the task ends, so a new
    // listener has figures without waiting for a change.
    ASSERT_EQ(pushed.size(), 1);
    const auto balances = pushed[0][0].value<QList<StockBalance>>();
    ASSERT_EQ(balances.size(), 1);
    // The balance of 12500000 base units is 12.5 with six decimals. No order is open, so the two
    // amounts are equal.
    EXPECT_EQ(balances[0], (StockBalance{u"pUSD"_qs, dec("12.5"), dec("12.5")}));
    EXPECT_EQ(countRequests(server, u"GET"_qs, u"/balance-allowance"_qs), 1);

    StockOrderUpdate update;
    update.id = u"o1"_qs;
    // The signal is emitted directly, in place of a hundred order events. The loop never returns
    // to the event loop, so they arrive before the first of the new reads can be answered.
    for (int i = 0; i < 100; ++i)
        Q_EMIT stock->orderUpdated(update);
    // One read runs, one more follows for everything that came meanwhile.
    ASSERT_TRUE(server.waitForRequests(server.requests().size() + 2));
    // The expected reads are in by now; the wait gives a surplus one, or a push that should not
    // come, the time to show itself.
    QTest::qWait(200);
    // One read from subscribing and two for the hundred updates. The second of those is needed
    // because an update that comes during a read may have changed the balance after the venue
    // looked it up.
    EXPECT_EQ(countRequests(server, u"GET"_qs, u"/balance-allowance"_qs), 3);
    EXPECT_EQ(pushed.size(), 1); // unchanged balances raise nothing
    stock->dispose();
}

TEST(PolymarketBalanceTest, LinesWithoutAWalletShowADash)
{
    FakeHttpServer server;
    // A key without a wallet and without a login, so that the balance lines have no address to
    // print.
    auto stock = makeTradingStock(server, {}, kKey, {});
    // Credentials, but no wallet settled yet.
    server.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs, FakeHttpResponse::json(credsJson()));
    // Authenticates the client directly, which gives it credentials without running the account
    // search of loginAsync. No value in the result means that it worked.
    ASSERT_EQ(test::await(stock->clobClient()->authenticateAsync(kKey, 137)), std::nullopt);
    server.enqueue(u"GET"_qs, u"/balance-allowance"_qs,
                   FakeHttpResponse::json(R"({"balance":"12500000"})"));
    // Taken by the second call: an object without a balance is no answer about the funds and must
    // give an empty list, not a balance of 0.
    server.enqueue(u"GET"_qs, u"/balance-allowance"_qs, FakeHttpResponse::json("{}"));
    ScopedLogCapture log;
    EXPECT_EQ(test::await(stock->getBalancesAsync({})).size(), 1);
    EXPECT_TRUE(test::await(stock->getBalancesAsync({})).isEmpty());
    // The dash keeps the log line readable where an empty string would leave it ending in the
    // middle.
    EXPECT_TRUE(log->contains(u"Polymarket balance 12.5 pUSD for -"_qs));
    EXPECT_TRUE(log->contains(u"Polymarket balances: no answer for -"_qs));
}

TEST(PolymarketBalanceTest, DisposeDuringTheFirstPushStopsTheCheck)
{
    FakeHttpServer server;
    // Declared before the adapter, which holds a pointer to it through its options and must not
    // outlive it. With this clock the waiting time between checks passes when the test says so.
    FakeClock clock;
    PolymarketStockOptions o = optionsFor(server);
    o.clock = &clock;
    auto stock = std::make_unique<StockAdapter<PolymarketStock>>(o);
    stock->setSandbox(false);
    stock->setCredentials(u"session"_qs, kKey, kWallet);
    server.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs, FakeHttpResponse::json(credsJson()));
    ASSERT_TRUE(test::await(stock->loginAsync({})));
    server.on(u"GET"_qs, u"/balance-allowance"_qs, [](const FakeHttpRequest&) {
        FakeHttpResponse r = FakeHttpResponse::json(R"({"balance":"12500000"})");
        // Long enough for dispose to be called while the read is still unanswered.
        r.delayMs = 50;
        return r;
    });
    std::exception_ptr error;
    bool done = false;
    // Starts the subscription without waiting for it. The outcome lands in error and done, which
    // therefore have to live until the task has ended.
    auto subscribing = test::detail::captureVoid(stock->subscribeBalancesAsync({}), error, done);
    // The first push is under way: its read has reached the venue.
    ASSERT_TRUE(test::spinUntil(
        [&] { return countRequests(server, u"GET"_qs, u"/balance-allowance"_qs) == 1; }));
    // Called between the request and its answer, when the subscription has not yet reached the
    // point where it would begin its repeated check.
    stock->dispose();
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    // The subscription ends quietly: being disposed is no failure for the one who subscribed.
    EXPECT_FALSE(error);
    const auto reads = [&] { return countRequests(server, u"GET"_qs, u"/balance-allowance"_qs); };
    // Moves the clock on three times by 30 seconds, with a short real wait after each for a read
    // to arrive. A check started in spite of the dispose would ask the venue again in that time.
    for (int i = 0; i < 3; ++i) {
        clock.advance(30'000);
        test::spinUntil([&] { return reads() > 1; }, 200);
    }
    EXPECT_EQ(reads(), 1);
    // Destroyed before the clock settles, so that calls queued by the adapter's end run while the
    // clock still exists.
    stock.reset();
    clock.settle();
}

TEST_F(PolymarketTradingTest, OpensAConditionWithItsLadderAndTerms)
{
    // A standing answer, because the market and its ladder are opened by separate calls that may
    // both ask for it.
    server.on(u"GET"_qs, u"/markets/0xc1"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"));
    });
    server.enqueue(u"GET"_qs, u"/markets"_qs,
                   FakeHttpResponse::json(
                       R"([{"conditionId":"0xc1","feesEnabled":true,"feeSchedule":{"rate":0.02},)"
                       R"("icon":"","image":"https://img/x.png",)"
                       R"("events":[{"id":"e1","title":"Alpha vs Beta","gameId":"g1"}]}])"));
    const StockMarketPtr opened = test::await(stock->getMarketAsync(u"0xc1"_qs, {}));
    ASSERT_TRUE(opened);
    // The adapter hands out the general market type; the fields about the event, the game and the
    // fee exist on its own type alone.
    auto& market = static_cast<PolymarketMarket&>(*opened);
    EXPECT_EQ(market.id, u"0xc1"_qs);
    EXPECT_EQ(market.name, u"Will Alpha beat Beta?"_qs);
    EXPECT_EQ(market.eventId, u"e1"_qs);
    EXPECT_EQ(market.eventName, u"Alpha vs Beta"_qs);
    EXPECT_EQ(market.gameId, u"g1"_qs);
    // The icon is present but empty, so the image is used. An empty text has to count as missing
    // here, or the market would show no picture.
    EXPECT_EQ(market.iconUrl, u"https://img/x.png"_qs);
    EXPECT_EQ(market.feeRate, dec("0.02"));
    EXPECT_EQ(market.state, StockMarketState::Open);
    // Two tokens but one runner: No is the opposite side of Yes and is kept as the runner's
    // oppositeId, where a lay finds the token to buy.
    ASSERT_EQ(market.runners().size(), 1);
    EXPECT_EQ(market.runners()[0]->id, kStockYes);
    EXPECT_EQ(static_cast<PolymarketRunner&>(*market.runners()[0]).oppositeId, kStockNo);

    const auto ladder = test::await(stock->getLadderAsync(u"0xc1"_qs, {}));
    ASSERT_TRUE(ladder);
    // A tick of 0.01 gives the prices 0.01 to 0.99. The ends 0 and 1 are left out, since a price
    // of 0 has no odds and a price of 1 pays nothing.
    EXPECT_EQ(ladder->count(), 99);
    // An unknown condition gives a null pointer and no exception, from the market and the ladder
    // alike, so callers have to test the result.
    EXPECT_EQ(test::await(stock->getMarketAsync(u"0xc2"_qs, {})), nullptr);
    EXPECT_EQ(test::await(stock->getLadderAsync(u"0xc2"_qs, {})), nullptr);
}

TEST_F(PolymarketTradingTest, EventMarketPlacesOnTheRunnersCondition)
{
    const auto market = test::polymarket::moneylineMarketJson;
    // The event lists its conditions as Beta, Draw, Alpha. The runners are expected the other way
    // round, as the title names the teams with the draw between them, so the venue's order is not
    // taken over.
    const QJsonObject event{{u"id"_qs, u"77"_qs},
                            {u"title"_qs, u"Alpha vs Beta"_qs},
                            {u"markets"_qs, QJsonArray{market("0xb1", u"101"_qs, "Beta", "0.3"),
                                                       market("0xd1", u"102"_qs, "Draw", "0.2"),
                                                       market("0xa1", u"103"_qs, "Alpha", "0.5")}}};
    // The event id is a plain number, which is how it is told apart from a condition id starting
    // with 0x.
    server.on(u"GET"_qs, u"/events/77"_qs, [event](const FakeHttpRequest&) {
        return FakeHttpResponse::json(QJsonDocument(event).toJson(QJsonDocument::Compact));
    });
    // The order book's record is needed for the runner's condition alone: the tick comes from
    // there, and no answer exists for the other two.
    server.on(u"GET"_qs, u"/markets/0xa1"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(stockClobMarket(
            u"0xa1"_qs, QJsonArray{token(u"103"_qs, "Yes"), token(u"9103"_qs, "No")}, "0.01"));
    });
    const StockMarketPtr opened = test::await(stock->getMarketAsync(u"77"_qs, {}));
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->runners().size(), 3);
    EXPECT_EQ(opened->runners()[0]->title, u"Alpha"_qs);
    EXPECT_EQ(opened->runners()[1]->title, u"Draw"_qs);
    EXPECT_EQ(opened->runners()[2]->title, u"Beta"_qs);
    EXPECT_EQ(opened->name, u"Alpha vs Beta"_qs);

    server.enqueue(u"POST"_qs, u"/order"_qs,
                   FakeHttpResponse::json(R"({"success":true,"orderID":"0xe","status":"live"})"));
    StockOrderRequest request;
    // The request names the event, as the user sees it, and the Yes token of one of its
    // conditions. The adapter has to find the condition that token belongs to, because the venue
    // trades conditions and knows no order on an event.
    request.marketId = u"77"_qs;
    request.runnerId = u"103"_qs;
    request.price = Decimal(2);
    request.size = Decimal(10);
    const StockOrderPtr order = test::await(stock->placeOrderAsync(request, {}));
    EXPECT_EQ(order->status, StockOrderStatus::Unmatched);
    // The order reports the condition it was placed on and not the event, so it matches what the
    // open order list will say about its market.
    EXPECT_EQ(order->marketId, u"0xa1"_qs);
    EXPECT_EQ(order->runnerId, u"103"_qs);
    // Read when the event was opened and not again for the order; the link from runner to
    // condition was kept, which saves a request between the click and the order.
    EXPECT_EQ(countRequests(server, u"GET"_qs, u"/events/77"_qs), 1);
}

} // namespace

namespace {

TEST_F(PolymarketTradingTest, TradedVolumeOnBothOutcomes)
{
    server.on(u"GET"_qs, u"/markets/0xc1"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(stockClobMarket(u"0xc1"_qs, kYesNo, "0.01"));
    });
    // One counted trade; prices 0 and 1, a zero size and a foreign token are not counted.
    server.enqueue(u"GET"_qs, u"/trades"_qs,
                   FakeHttpResponse::json("[{\"asset\":\"" + kStockYes.toUtf8() +
                                          R"(","price":0.4,"size":10,"side":"BUY"},)"
                                          R"({"price":1,"size":5},{"price":0,"size":5},)"
                                          R"({"asset":")" +
                                          kStockYes.toUtf8() +
                                          R"(","price":0.3,"size":0},)"
                                          R"({"asset":"99","price":0.3,"size":7}])"));
    // A trade of 10 shares at 0.4 is also 10 shares of the other outcome at 0.6. It therefore
    // gives two levels: 4.00 at 2.5 on Yes and 6.00 at 1 / 0.6 = 1.666667 on No.
    const QList<StockTradedLevel> levels = test::await(stock->getTradedAsync(u"0xc1"_qs, {}));
    // A price of 0 would divide by zero and a price of 1 leaves 0 for the other outcome, so
    // skipping such trades also keeps the conversion defined.
    ASSERT_EQ(levels.size(), 2);
    EXPECT_EQ(levels[0].runnerId, kStockYes);
    EXPECT_EQ(levels[0].price, dec("2.5"));
    EXPECT_EQ(levels[0].size, dec("4.00"));
    EXPECT_EQ(levels[1].runnerId, kStockNo);
    EXPECT_EQ(levels[1].price, dec("1.666667"));
    EXPECT_EQ(levels[1].size, dec("6.00"));
    // Holds as long as the trades are the last thing read. The offset of 0 shows that a short
    // first page is not followed by a request for a second one.
    const FakeHttpRequest& tape = server.requests().last();
    EXPECT_EQ(tape.query.queryItemValue(u"market"_qs), u"0xc1"_qs);
    EXPECT_EQ(tape.query.queryItemValue(u"offset"_qs), u"0"_qs);
}

TEST_F(PolymarketTradingTest, SubscribingTwiceReadsOnceAndSnapshotsAgain)
{
    server.on(u"GET"_qs, u"/markets"_qs, [](const FakeHttpRequest&) {
        return FakeHttpResponse::json(R"([{"conditionId":"0xc1"}])");
    });
    // Queued once, so the second subscription has to do without reading the condition again.
    server.enqueue(u"GET"_qs, u"/markets/0xc1"_qs,
                   FakeHttpResponse::json(stockClobMarket(u"0xc1"_qs, kYesNo, "0.01")));
    QSignalSpy prices(stock.get(), &PolymarketStock::priceUpdated);
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs}, {}));
    // Nothing is announced yet: the first prices are to come from the live channel, and in these
    // tests its port refuses connections.
    EXPECT_EQ(prices.size(), 0);
    const qsizetype after = server.requests().size();
    test::await(stock->subscribeMarketsAsync({u"0xc1"_qs}, {}));
    // The repeated subscription is answered from what the adapter holds, without a request.
    EXPECT_EQ(server.requests().size(), after);
    ASSERT_EQ(prices.size(), 1);
    // A late subscriber gets the current state as a snapshot, which tells it to replace what it
    // shows and not to add to it. The levels are empty because no book has arrived, and the
    // snapshot is sent all the same.
    const auto snapshot = prices[0][0].value<StockPriceUpdate>();
    EXPECT_EQ(snapshot.marketId, u"0xc1"_qs);
    EXPECT_TRUE(snapshot.isSnapshot);
    EXPECT_TRUE(snapshot.levels.isEmpty());
    // The YES/NO pair is kept as legs for folding NO items onto the YES runner.
    ASSERT_TRUE(stock->knownLegs(u"0xc1"_qs));
    EXPECT_TRUE(stock->knownLegs(u"0xc1"_qs)->yesNo());
}

} // namespace
