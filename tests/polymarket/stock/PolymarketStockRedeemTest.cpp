/*
 * A redeem is driven here from login to its final state, against one fake server that plays each
 * of the venue's services and a fake clock that replaces the waiting. The adapter reads the
 * market, the positions and a nonce, posts a signed batch to the relayer, then polls the
 * transaction until it is confirmed, fails or runs out of time. RedeemRig holds the server's
 * answers as plain members, which a test changes before it calls redeem(). The tests cover the
 * signed request itself, the ways a transaction can end, the checks made before submitting, and
 * the keys and login a redeem requires.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolyNetwork.h"
#include "polymarket/net/PolyWallet.h"
#include "polymarket/stock/PolymarketStock.h"
#include "../PolymarketTestAccount.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

// A test key and its checksummed address, computed independently (secp256k1 and
// Keccak-256 written out in Python).
using test::polymarket::kKey;
using test::polymarket::kAddress;
const QString kCondition = u"0x5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed"_qs;
// redeemPositions(address,bytes32,bytes32,uint256[]) of the conditional-token contract.
const QString kRedeemSelector = u"0x01b7037c"_qs;

using test::polymarket::credsJson;

// The extra text is placed inside the object after conditionId, so it must be empty or begin with
// a comma.
QByteArray redeemMarketJson(const char* extra)
{
    return "[{\"conditionId\":\"" + kCondition.toUtf8() + "\"" + extra + "}]";
}

// The size goes in as a bare JSON number. The current value stays 5 in each case, so it cannot be
// what makes a position count as not redeemable.
QByteArray positionJson(const QString& condition, const char* size, bool redeemable)
{
    return "[{\"conditionId\":\"" + condition.toUtf8() + "\",\"asset\":\"1\",\"size\":" + size +
           ",\"redeemable\":" + (redeemable ? "true" : "false") + ",\"currentValue\":5}]";
}

// An adapter logged in (no session key) for the signer's deployed deposit wallet, with the
// venue's answers for a redeem of kCondition that the test may replace.
struct RedeemRig {
    RedeemRig()
    {
        deposit = PolyWallet::deriveUupsDepositWallet(kAddress, PolyNetwork::mainnet());
        PolymarketStockOptions o;
        const QString base = server.baseUrl().toString();
        // The four services share one base address, so the handlers below tell them apart by path
        // alone.
        o.clobBase = o.gammaBase = o.dataBase = o.relayerBase = base;
        o.clock = &clock;
        stock = std::make_unique<StockAdapter<PolymarketStock>>(o);
        stock->setSandbox(false);
        // The wallet is given in lower case, while the test of the submitted batch expects it
        // spelled as it was derived.
        stock->setCredentials({}, kKey, deposit.toLower());
        server.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs, FakeHttpResponse::json(credsJson()));
        server.on(u"GET"_qs, u"/deployed"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"deployed":true})");
        });
        // EXPECT is used because the ASSERT macros return from the enclosing function with a
        // value-less return inside an expression that a constructor does not allow.
        EXPECT_TRUE(test::await(stock->loginAsync({})));
        stock->setRelayerKey(u"relayer-key"_qs);
        // Taken once login is over, so a test can show that a refused redeem sent nothing more.
        loginRequests = server.requests().size();

        // The handlers read the rig's members when a request arrives, so a test may change them
        // after construction. They hold a pointer to the rig, which therefore has to stay where it
        // was built.
        server.on(u"GET"_qs, u"/markets"_qs,
                  [this](const FakeHttpRequest&) { return FakeHttpResponse::json(market); });
        server.on(u"GET"_qs, u"/positions"_qs,
                  [this](const FakeHttpRequest&) { return FakeHttpResponse::json(positions); });
        server.on(u"GET"_qs, u"/v1/account/transactions/params"_qs,
                  [this](const FakeHttpRequest&) { return FakeHttpResponse::json(nonce); });
        server.on(u"POST"_qs, u"/submit"_qs, [this](const FakeHttpRequest&) { return submit; });
        // The balance is in millionths: 12500000 is the 12.5 that the balance push must carry.
        server.on(u"GET"_qs, u"/balance-allowance"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"balance":"12500000"})");
        });
        server.on(u"GET"_qs, u"/v1/account/transactions/tx-1"_qs, [this](const FakeHttpRequest&) {
            // The counter goes up on each read while the index stops at the last state, so that
            // state repeats for as long as polling goes on: with two states, the reads use 0, 1,
            // 1, 1. The list must hold at least one entry.
            const qsizetype i = std::min(reads++, states.size() - 1);
            return states[i];
        });
    }

    qsizetype count(const QString& method, const QString& path) const
    {
        return std::count_if(
            server.requests().begin(), server.requests().end(),
            [&](const FakeHttpRequest& r) { return r.method == method && r.path == path; });
    }

    // Runs a redeem, moving the fake clock 3 s whenever it waits.
    StockRedeem redeem()
    {
        std::optional<StockRedeem> result;
        std::exception_ptr error;
        bool done = false;
        // The runner is declared after the three variables it fills in, so it is destroyed before
        // them.
        auto runner =
            test::detail::capture(stock->redeemAsync(kCondition, {}), result, error, done);
        // After each read the redeem waits 3 s on the clock: let the answer land, then move on.
        const auto settle = [&] { (void)test::spinUntil([&] { return done; }, 50); };
        // A redeem refused by an early check ends without posting, so the wait accepts either
        // being done or a submission. The clock must not move before one of them, or the time
        // would pass before polling began.
        EXPECT_TRUE(test::spinUntil([&] { return done || count(u"POST"_qs, u"/submit"_qs) == 1; }));
        settle();
        // Each step moves the clock by one polling interval and then waits for the read that
        // belongs to it, which keeps the fake time and the requests in step. The limit of 99 steps
        // is 297 s, beyond the 180 s after which the redeem gives up, and it stops a redeem that
        // does not end from hanging the test.
        for (qsizetype step = 1; step < 100 && !done; ++step) {
            clock.advance(3'000);
            EXPECT_TRUE(test::spinUntil([&] { return done || reads >= step; }));
            settle();
        }
        // A failure inside the redeem is thrown again here, so the calling test sees it as if it
        // had awaited the call itself.
        if (error)
            std::rethrow_exception(error);
        return result.value_or(StockRedeem::of(StockRedeemStatus::Failed, u"(no result)"_qs));
    }

    // Gives the body of the first submission, or an empty object when none was sent, so lookups in
    // it yield empty values.
    QJsonObject submitted() const
    {
        for (const FakeHttpRequest& r : server.requests()) {
            if (r.path == u"/submit")
                return QJsonDocument::fromJson(r.body).object();
        }
        return {};
    }

    // The server and the clock are declared before the adapter, which uses both, so that they are
    // destroyed after it.
    FakeHttpServer server;
    FakeClock clock;
    std::unique_ptr<PolymarketStock> stock;
    QString deposit;
    qsizetype loginRequests = 0;

    QByteArray market = redeemMarketJson(R"(,"negRisk":true)");
    QByteArray positions = positionJson(kCondition, "5", true);
    QByteArray nonce = R"({"address":"x","nonce":"7"})";
    FakeHttpResponse submit =
        FakeHttpResponse::json(R"({"transactionID":"tx-1","state":"STATE_NEW"})");
    // By default the transaction is first mined and then confirmed, which makes a successful
    // redeem take two reads.
    QList<FakeHttpResponse> states{
        FakeHttpResponse::json(R"({"transaction_id":"tx-1","state":"STATE_MINED"})"),
        FakeHttpResponse::json(
            R"({"transaction_id":"tx-1","state":"STATE_CONFIRMED","transaction_hash":"0xhash"})")};
    qsizetype reads = 0;
};

} // namespace

TEST(PolymarketStockRedeemTest, SubmitsASignedBatchAndFollowsItToConfirmation)
{
    RedeemRig t;
    ScopedLogCapture log;
    QList<QList<StockBalance>> balances;
    // Connected before the redeem starts, since the balance is pushed before the result is
    // returned.
    QObject::connect(t.stock.get(), &PolymarketStock::balancesUpdated,
                     [&](const QList<StockBalance>& b) { balances.append(b); });
    const StockRedeem result = t.redeem();
    EXPECT_EQ(result.status, StockRedeemStatus::Done);
    // Done comes after the forced balance push: the new balance is out already.
    ASSERT_EQ(balances.size(), 1);
    EXPECT_EQ(balances[0], (QList<StockBalance>{StockBalance{u"pUSD"_qs, Decimal::parse("12.5"),
                                                             Decimal::parse("12.5")}}));
    EXPECT_EQ(result.transaction, u"0xhash"_qs);
    EXPECT_EQ(result.error, std::nullopt);
    // Mined is not an ending: the redeem reads again until it sees the confirmed state.
    EXPECT_EQ(t.reads, 2);

    const FakeHttpRequest* nonceRead = nullptr;
    for (const FakeHttpRequest& r : t.server.requests())
        if (r.path == u"/v1/account/transactions/params")
            nonceRead = &r;
    ASSERT_TRUE(nonceRead);
    // The nonce is asked for under the signer's address, not that of the deposit wallet.
    EXPECT_EQ(nonceRead->query.queryItemValue(u"address"_qs), kAddress);
    EXPECT_EQ(nonceRead->query.queryItemValue(u"type"_qs), u"WALLET"_qs);

    const QJsonObject body = t.submitted();
    EXPECT_EQ(body[u"type"].toString(), u"WALLET"_qs);
    EXPECT_EQ(body[u"from"].toString(), kAddress);
    // The request goes to the wallet factory; the deposit wallet itself is named just in
    // depositWalletParams.
    EXPECT_EQ(body[u"to"].toString(), PolyNetwork::mainnet().walletFactory);
    EXPECT_EQ(body[u"nonce"].toString(), u"7"_qs);
    EXPECT_EQ(body[u"metadata"].toString(), u"Redeem position"_qs);
    const QString signature = body[u"signature"].toString();
    // A signature of 65 bytes in hex, 65 * 2 = 130 digits, plus the 0x prefix.
    EXPECT_EQ(signature.size(), 132);
    EXPECT_TRUE(signature.startsWith(u"0x"));
    const QJsonObject params = body[u"depositWalletParams"].toObject();
    EXPECT_EQ(params[u"depositWallet"].toString(), t.deposit);
    // 2024-01-01T00:00:00Z (the fake clock) plus 600 s.
    EXPECT_EQ(params[u"deadline"].toString(), u"1704067800"_qs);
    const QJsonArray calls = params[u"calls"].toArray();
    ASSERT_EQ(calls.size(), 1);
    const QJsonObject call = calls[0].toObject();
    // The rig's market is marked negRisk, so the call goes to the neg-risk target; the plain
    // target is checked in the Preconditions test.
    EXPECT_EQ(call[u"target"].toString(), PolyNetwork::mainnet().negRiskRedeemTarget);
    EXPECT_EQ(call[u"value"].toString(), u"0"_qs);
    const QString data = call[u"data"].toString();
    EXPECT_TRUE(data.startsWith(kRedeemSelector)) << data.toStdString();
    // The call data is 228 bytes: 4 for the selector and seven words of 32. Those are the three
    // fixed arguments, the offset of the array, its length and its two entries. Each byte takes
    // two hex digits, after the 0x.
    EXPECT_EQ(data.size(), 2 + 228 * 2);
    // Addresses are encoded without their prefix, and the call data is in lower-case hex, so the
    // expected text is cut and lowered to match.
    EXPECT_NE(data.indexOf(PolyNetwork::mainnet().collateralToken.mid(2).toLower()), -1);
    EXPECT_NE(data.indexOf(kCondition.mid(2)), -1);
    EXPECT_TRUE(
        log->contains(u"submitted tx-1 via "_qs + PolyNetwork::mainnet().negRiskRedeemTarget));
    EXPECT_TRUE(log->contains(u"confirmed 0xhash"_qs));
    // A confirmed redeem pushes the balance, forced.
    EXPECT_TRUE(log->contains(u"BALANCE Polymarket read after redeem"_qs));
}

TEST(PolymarketStockRedeemTest, TransactionEndings)
{
    struct Case {
        const char* name;
        QList<FakeHttpResponse> states;
        std::optional<qsizetype> reads; // transaction reads, where each poll is one
        QString error;
        std::optional<QString> hash;
    };
    // The error is the venue's own message if there is one, else the name of the last state, else
    // "not confirmed" when no state was read. A hash that was seen is kept even though the redeem
    // failed. With one read every 3 s, 180 s make 60 reads.
    const Case cases[] = {
        {"failed at the first read",
         {FakeHttpResponse::json(
             R"({"state":"STATE_FAILED","error_msg":"execution reverted","transaction_hash":"0xf"})")},
         1,
         u"execution reverted"_qs,
         u"0xf"_qs},
        {"invalid without an error text",
         {FakeHttpResponse::json(R"({"state":"STATE_MINED"})"),
          FakeHttpResponse::json(R"({"state":"STATE_INVALID"})")},
         2,
         u"STATE_INVALID"_qs,
         std::nullopt},
        {"mined until the 180 s have passed",
         {FakeHttpResponse::json(R"({"state":"STATE_MINED","transaction_hash":"0xm"})")},
         60,
         u"STATE_MINED"_qs,
         u"0xm"_qs},
        {"never found",
         {FakeHttpResponse::json("[]")},
         std::nullopt,
         u"not confirmed"_qs,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RedeemRig t;
        t.states = c.states;
        const StockRedeem result = t.redeem();
        EXPECT_EQ(result.status, StockRedeemStatus::Failed);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.transaction, c.hash);
        // Where no count is given, the number of reads is left unchecked.
        if (c.reads) {
            EXPECT_EQ(t.reads, *c.reads);
        }
    }
}

TEST(PolymarketStockRedeemTest, Preconditions)
{
    struct Case {
        const char* name;
        std::function<void(RedeemRig&)> arrange;
        StockRedeemStatus status;
        std::optional<QString> error;
        bool submits = false;
        // The plain redeem target is the default, and it is compared just for the case that ends
        // in Done.
        QString target = PolyNetwork::mainnet().redeemTarget;
    };
    // The cases follow the order of the redeem's steps: market, positions, nonce, then submission.
    // Those that stop before the last must leave the relayer unasked, which the submits flag
    // records. A version of v1 is accepted and v2 is not, and a redeemable position counts just
    // when it belongs to this market and has a size.
    const Case cases[] = {
        {"market read fails",
         [](RedeemRig& t) {
             t.market = R"({"error":"catalogue down"})";
             t.server.on(u"GET"_qs, u"/markets"_qs, [](const FakeHttpRequest&) {
                 return FakeHttpResponse::json(R"({"error":"catalogue down"})", 500);
             });
         },
         StockRedeemStatus::Failed, u"catalogue down"_qs},
        {"no market", [](RedeemRig& t) { t.market = "[]"; }, StockRedeemStatus::Failed,
         u"market not found"_qs},
        {"another version", [](RedeemRig& t) { t.market = redeemMarketJson(R"(,"version":"v2")"); },
         StockRedeemStatus::NotSupported, std::nullopt},
        {"positions read fails",
         [](RedeemRig& t) {
             t.server.on(u"GET"_qs, u"/positions"_qs, [](const FakeHttpRequest&) {
                 return FakeHttpResponse::json(R"({"error":"data down"})", 503);
             });
         },
         StockRedeemStatus::Failed, u"data down"_qs},
        {"redeemable but of size 0",
         [](RedeemRig& t) { t.positions = positionJson(kCondition, "0", true); },
         StockRedeemStatus::NothingToRedeem, std::nullopt},
        {"held but not redeemable",
         [](RedeemRig& t) { t.positions = positionJson(kCondition, "5", false); },
         StockRedeemStatus::NothingToRedeem, std::nullopt},
        {"redeemable elsewhere only",
         [](RedeemRig& t) { t.positions = positionJson(u"0xother"_qs, "5", true); },
         StockRedeemStatus::NothingToRedeem, std::nullopt},
        {"no nonce", [](RedeemRig& t) { t.nonce = R"({"address":"x"})"; },
         StockRedeemStatus::Failed, u"no wallet nonce"_qs},
        {"relayer refuses",
         [](RedeemRig& t) {
             t.submit = FakeHttpResponse::json(R"({"error":"invalid signature"})", 400);
         },
         StockRedeemStatus::Failed, u"invalid signature"_qs, true},
        {"answer without transaction",
         [](RedeemRig& t) { t.submit = FakeHttpResponse::json(R"({"state":"x"})"); },
         StockRedeemStatus::Failed, u"relayer refused"_qs, true},
        {"version v1, not neg-risk",
         [](RedeemRig& t) { t.market = redeemMarketJson(R"(,"version":"v1","negRisk":false)"); },
         StockRedeemStatus::Done, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RedeemRig t;
        // The cases start from a market with neither a version nor a negRisk mark, replacing the
        // rig's neg-risk default. It is set before arrange, which may then overwrite it.
        t.market = redeemMarketJson("");
        c.arrange(t);
        ScopedLogCapture log;
        const StockRedeem result = t.redeem();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(t.count(u"POST"_qs, u"/submit"_qs), c.submits ? 1 : 0);
        if (c.status == StockRedeemStatus::Done) {
            // The log line may arrive after the result, so the test waits for it.
            EXPECT_TRUE(test::spinUntil(
                [&] { return log->contains(u"BALANCE Polymarket read after redeem"_qs); }));
            EXPECT_EQ(t.submitted()[u"depositWalletParams"]
                          .toObject()[u"calls"]
                          .toArray()[0]
                          .toObject()[u"target"]
                          .toString(),
                      c.target);
        }
    }
}

TEST(PolymarketStockRedeemTest, NeedsTheSignerTheWalletAndARelayerKey)
{
    RedeemRig t;
    // Login stays valid here and just the relayer key is taken away, so NoKey must come back
    // before any request is sent.
    t.stock->setRelayerKey(std::nullopt);
    EXPECT_EQ(test::await(t.stock->redeemAsync(kCondition, {})).status, StockRedeemStatus::NoKey);
    EXPECT_EQ(t.server.requests().size(), t.loginRequests);

    // A session key is not supported, even with a relayer key.
    FakeHttpServer other;
    PolymarketStockOptions o;
    o.clobBase = o.gammaBase = o.dataBase = o.relayerBase = other.baseUrl().toString();
    StockAdapter<PolymarketStock> session(o);
    session.setSandbox(false);
    session.setCredentials(u"session"_qs, kKey, t.deposit);
    other.enqueue(u"GET"_qs, u"/auth/derive-api-key"_qs, FakeHttpResponse::json(credsJson()));
    ASSERT_TRUE(test::await(session.loginAsync({})));
    session.setRelayerKey(u"relayer-key"_qs);
    EXPECT_EQ(test::await(session.redeemAsync(kCondition, {})).status,
              StockRedeemStatus::NotSupported);
    // Not logged in: no signer address.
    StockAdapter<PolymarketStock> fresh(o);
    fresh.setCredentials({}, kKey, t.deposit);
    fresh.setRelayerKey(u"relayer-key"_qs);
    EXPECT_EQ(test::await(fresh.redeemAsync(kCondition, {})).status,
              StockRedeemStatus::NotSupported);
    // The one request is the session adapter's login, so neither of the refused redeems reached
    // the server.
    EXPECT_EQ(other.requests().size(), 1);
}
