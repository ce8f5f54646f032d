/*
 * Drives a redeem from request to final status against a loopback HTTP server and a fake clock, so
 * no real venue or real waiting is involved. The rig signs a venue in, scripts the server's
 * replies and wires hooks that hand the redeem its account and count its balance pushes. A test
 * sets the account's id, alters one thing in the rig, then calls run() and compares the status,
 * the request log and the push counters. The rig's handlers and hooks read its fields when they
 * are called, so changes made after construction but before run() take effect.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolyNetwork.h"
#include "polymarket/net/PolyWallet.h"
#include "polymarket/net/PolymarketClobClient.h"
#include "polymarket/stock/PolyRedeem.h"
#include "polymarket/stock/PolyVenue.h"
#include "PolyVenueRig.h"
#include "../PolymarketTestAccount.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using fakes::FakeHttpServer;

namespace {

using test::polymarket::kAddress;
using test::polymarket::kKey;

const QString kRedeemMarket =
    u"0xabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabcabca"_qs;

// A redeem over a venue signed in with the deposit wallet and a relayer key, whose loopback
// server answers a redeem of kRedeemMarket; the balance pushes it asks for are counted.
struct PolyRedeemRig {
    PolyRedeemRig()
    {
        // Must come before the tests touch the account: its id starts empty, and they fill it from
        // this address in lower case.
        deposit = PolyWallet::deriveUupsDepositWallet(kAddress, PolyNetwork::mainnet());
        test::polymarket::pointClientsAt(venue, server, u"PolyRedeemTest"_qs);
        venue.signerKey = kKey;
        venue.accountKind = 3;
        venue.relayerKey = u"relayer-key"_qs;
        EXPECT_TRUE(test::polymarket::deriveCredentials(venue, server));
        // Signing in has already sent requests, so the count is kept here as a baseline. A redeem
        // that refuses early must leave the total at exactly this number.
        setUpRequests = server.requests().size();
        server.on(u"GET"_qs, u"/markets"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json("[{\"conditionId\":\"" + kRedeemMarket.toUtf8() + "\"}]");
        });
        server.on(u"GET"_qs, u"/positions"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json("[{\"conditionId\":\"" + kRedeemMarket.toUtf8() +
                                          "\",\"asset\":\"1\",\"size\":5,\"redeemable\":true}]");
        });
        server.on(u"GET"_qs, u"/v1/account/transactions/params"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"address":"x","nonce":"7"})");
        });
        server.on(u"POST"_qs, u"/submit"_qs, [](const FakeHttpRequest&) {
            return FakeHttpResponse::json(R"({"transactionID":"tx-1","state":"STATE_NEW"})");
        });
        // The first read answers STATE_MINED and later ones answer lastState, so a redeem has to
        // poll at least twice before it sees a final state.
        server.on(u"GET"_qs, u"/v1/account/transactions/tx-1"_qs, [this](const FakeHttpRequest&) {
            ++reads;
            return FakeHttpResponse::json(reads < 2 ? QByteArray(R"({"state":"STATE_MINED"})")
                                                    : lastState);
        });
    }

    ~PolyRedeemRig()
    {
        // The redeem goes first, while the clock, venue and counters it reaches through its
        // references and hooks still exist; the clock is settled after that.
        redeem.reset();
        clock.settle();
    }

    // Runs a redeem of kRedeemMarket, moving the clock 3 s whenever it waits.
    StockRedeem run()
    {
        // These outlive the runner below, which writes into them, because locals are destroyed in
        // reverse order.
        std::optional<StockRedeem> result;
        std::exception_ptr error;
        bool done = false;
        auto runner =
            test::detail::capture(redeem->redeemAsync(kRedeemMarket, {}), result, error, done);
        // Bounds a redeem that never finishes: 100 steps of 3 s give it 300 s of fake time, after
        // which the check on done fails the test instead of hanging it.
        for (int step = 0; step < 100 && !done; ++step) {
            (void)test::spinUntil([&] { return done; }, 50);
            clock.advance(3'000);
        }
        EXPECT_TRUE(done);
        if (error)
            std::rethrow_exception(error);
        // The fallback is reached when the redeem never finished, a case the check above has
        // already reported.
        return result.value_or(StockRedeem::of(StockRedeemStatus::Failed, u"(none)"_qs));
    }

    FakeHttpServer server;
    // Declaration order matters from here: the venue is built from the clock, logger and life, and
    // the redeem, declared last, is built from the venue.
    FakeClock clock;
    Logger logger{u"Stock"_qs};
    StockLife life{u"PolymarketStock"_qs};
    PolyVenue venue{clock, logger, life.mark()};
    QString deposit;
    qsizetype setUpRequests = 0;
    QByteArray lastState = R"({"state":"STATE_CONFIRMED","transaction_hash":"0xhash"})";
    int reads = 0;
    std::optional<StockAccount> account = StockAccount{QString(), u"Deposit Wallet"_qs};
    int pushes = 0;
    // Holds the number of status reads at the moment of the push; -1 means no push was asked for.
    int readsAtPush = -1;
    std::unique_ptr<PolyRedeem> redeem =
        std::make_unique<PolyRedeem>(venue, PolyRedeem::Hooks{
                                                .account = [this] { return account; },
                                                .pushBalances = [this]() -> QCoro::Task<void> {
                                                    ++pushes;
                                                    readsAtPush = reads;
                                                    co_return;
                                                },
                                            });
};

} // namespace

TEST(PolyRedeemTest, RefusesBeforeAskingTheVenueWithoutWhatARedeemSignsWith)
{
    struct Case {
        const char* name;
        void (*change)(PolyRedeemRig&);
        StockRedeemStatus status;
    };
    const Case cases[] = {
        {"SessionKey", [](PolyRedeemRig& t) { t.venue.sessionMode = true; },
         StockRedeemStatus::NotSupported},
        {"NoSignerKey", [](PolyRedeemRig& t) { t.venue.signerKey.reset(); },
         StockRedeemStatus::NotSupported},
        {"OlderWallet", [](PolyRedeemRig& t) { t.venue.accountKind = 1; },
         StockRedeemStatus::NotSupported},
        {"NotLoggedIn", [](PolyRedeemRig& t) { t.account.reset(); },
         StockRedeemStatus::NotSupported},
        {"NoRelayerKey", [](PolyRedeemRig& t) { t.venue.relayerKey.reset(); },
         StockRedeemStatus::NoKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyRedeemRig t;
        // Set before the change is applied, since NotLoggedIn empties the account and writing
        // through it afterwards would be undefined.
        t.account->id = t.deposit.toLower();
        c.change(t);
        EXPECT_EQ(t.run().status, c.status);
        EXPECT_EQ(t.server.requests().size(), t.setUpRequests);
        EXPECT_EQ(t.pushes, 0);
    }
}

TEST(PolyRedeemTest, DoneOnlyAfterTheBalancePushThatFollowsTheConfirmation)
{
    PolyRedeemRig t;
    t.account->id = t.deposit.toLower();
    ScopedLogCapture log;
    const StockRedeem done = t.run();
    EXPECT_EQ(done.status, StockRedeemStatus::Done);
    EXPECT_EQ(done.transaction, u"0xhash"_qs);
    EXPECT_EQ(t.pushes, 1);
    EXPECT_EQ(t.readsAtPush, 2); // asked once the confirming read was in
    // The positions are read for the checksummed deposit wallet the account names.
    const auto positions =
        std::find_if(t.server.requests().begin(), t.server.requests().end(),
                     [](const FakeHttpRequest& r) { return r.path == u"/positions"; });
    ASSERT_NE(positions, t.server.requests().end());
    EXPECT_EQ(positions->query.queryItemValue(u"user"_qs), t.deposit);
    EXPECT_TRUE(log->contains(u"Polymarket redeem "_qs + kRedeemMarket + u": confirmed 0xhash"_qs));

    // A failed transaction carries the relayer's error_msg through as the error, and no balances
    // are pushed.
    PolyRedeemRig failed;
    failed.account->id = failed.deposit.toLower();
    failed.lastState = R"({"state":"STATE_FAILED","error_msg":"reverted"})";
    const StockRedeem refused = failed.run();
    EXPECT_EQ(refused.status, StockRedeemStatus::Failed);
    EXPECT_EQ(refused.error, u"reverted"_qs);
    EXPECT_EQ(failed.pushes, 0);

    // The relayer's state, told as the error, is cut and masked as every venue text is.
    PolyRedeemRig unknown;
    unknown.account->id = unknown.deposit.toLower();
    // The state is 23 characters up to and including the space after the token, then 65536 times
    // 's', far past the length that is kept.
    unknown.lastState = R"({"state":"STATE_ODD token=S3KR1T )" + QByteArray(1 << 16, 's') + R"("})";
    ScopedLogCapture stateLog;
    const StockRedeem odd = unknown.run();
    EXPECT_EQ(odd.status, StockRedeemStatus::Failed);
    // The cut to 500 characters counts the raw text, so 500 - 23 = 477 's' survive. Masking then
    // shortens the six-character token to three, leaving 497 characters shown.
    const QString shown = u"STATE_ODD token=*** "_qs + QString(500 - 23, u's');
    EXPECT_EQ(odd.error, shown);
    EXPECT_FALSE(stateLog->contains(u"S3KR1T"_qs));
    EXPECT_TRUE(stateLog->contains(shown));
}
