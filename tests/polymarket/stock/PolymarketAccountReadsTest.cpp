/*
 * Runs the three account reads of PolymarketAccountReads (deposit wallet, account wallet, account
 * type) against a scripted loopback server. A test scripts the answer of a path on a PolyReadsRig,
 * awaits the read, then compares the result and the requests the server recorded. Cases that count
 * requests build a rig of their own, so their counts start from nothing. The last test ends the
 * venue's life while an answer is pending and expects ObjectDisposedException from each of the
 * three reads.
 */
#include <gtest/gtest.h>

#include "base/Error.h"
#include "common/TestSupport.h"
#include "fakes/FakeHttpServer.h"
#include "polymarket/net/PolyWallet.h"
#include "polymarket/stock/PolymarketAccountReads.h"
#include "PolyVenueRig.h"

using namespace vexlane;
using fakes::FakeHttpRequest;
using fakes::FakeHttpResponse;
using test::polymarket::kAddress;
using test::polymarket::PolyReadsRig;

namespace {

// The mixed case carries weight: tests feed this address in lower case and expect this exact
// spelling back, or expect the two spellings to compare as equal.
const QString kOther = u"0x3C44CdDdB6a900fa2b585dd299e03d12FA4293BC"_qs;

/// The collateral each legacy signature type reports, "" for one whose read fails.
void balances(PolyReadsRig& t, const char* type1, const char* type2)
{
    t.server.on(u"GET"_qs, u"/balance-allowance"_qs, [type1, type2](const FakeHttpRequest& r) {
        // A request with a signature type other than 1, or with none at all, gets the second
        // amount.
        const QByteArray amount =
            r.query.queryItemValue(u"signature_type"_qs) == u"1"_qs ? type1 : type2;
        if (amount.isEmpty())
            return FakeHttpResponse::text(QByteArray(), 503);
        return FakeHttpResponse::json(R"({"balance":")" + amount + R"("})");
    });
}

} // namespace

TEST(PolymarketAccountReadsTest, TheDepositWalletIsTheUupsOneOnlyWhenTheRelayerSaysItIsDeployed)
{
    // Both candidate addresses are derived locally from the signer's address; the server decides
    // which of the two is returned.
    const QString uups = PolyWallet::deriveUupsDepositWallet(kAddress, PolyNetwork::mainnet());
    const QString beacon = PolyWallet::deriveBeaconDepositWallet(kAddress, PolyNetwork::mainnet());
    const struct {
        const char* name;
        FakeHttpResponse answer;
        QString wallet;
    } cases[] = {
        {"deployed", FakeHttpResponse::json(R"({"deployed":true})"), uups},
        {"not deployed", FakeHttpResponse::json(R"({"deployed":false})"), beacon},
        {"read failed", FakeHttpResponse::text(QByteArray(), 503), beacon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolyReadsRig t(u"PolymarketAccountReadsTest"_qs, false);
        t.server.enqueue(u"GET"_qs, u"/deployed"_qs, c.answer);
        EXPECT_EQ(test::await(PolymarketAccountReads::depositWalletAsync(t.venue, kAddress, {})),
                  c.wallet);
        ASSERT_EQ(t.reads(u"/deployed"_qs), 1);
        // The question is asked about the UUPS address even when the beacon one is the result. A
        // failed read counts as not deployed instead of failing the call.
        EXPECT_EQ(t.server.requests().constLast().query.queryItemValue(u"address"_qs), uups);
    }
}

TEST(PolymarketAccountReadsTest, TheAccountWalletIsTheProfilesProxyWalletChecksummed)
{
    PolyReadsRig t(u"PolymarketAccountReadsTest"_qs, false);
    t.server.enqueue(u"GET"_qs, u"/public-profile"_qs,
                     FakeHttpResponse::json(R"({"proxyWallet":")" + kOther.toLower().toUtf8() +
                                            R"(","name":"trader"})"));
    EXPECT_EQ(test::await(PolymarketAccountReads::accountWalletAsync(t.venue, kAddress, {})),
              kOther);
    EXPECT_EQ(t.server.requests().constLast().query.queryItemValue(u"address"_qs), kAddress);
    // A signer without a profile, or a read that failed, has no account wallet.
    t.server.enqueue(u"GET"_qs, u"/public-profile"_qs, FakeHttpResponse::json("{}"));
    EXPECT_EQ(test::await(PolymarketAccountReads::accountWalletAsync(t.venue, kAddress, {})),
              std::nullopt);
    t.server.enqueue(u"GET"_qs, u"/public-profile"_qs, FakeHttpResponse::text("gone", 404));
    EXPECT_EQ(test::await(PolymarketAccountReads::accountWalletAsync(t.venue, kAddress, {})),
              std::nullopt);
}

TEST(PolymarketAccountReadsTest, TheAccountTypeIsTheFirstLegacyTypeHoldingFundsElseOne)
{
    const struct {
        const char* name;
        const char* type1;
        const char* type2;
        // The account type expected. Without funds in either legacy type it falls back to 1, also
        // when both balance reads fail.
        qint32 kind;
        // Balance reads expected: one when type 1 already shows funds, since type 2 is then not
        // asked, otherwise two.
        qsizetype reads;
    } cases[] = {
        {"type 1 funded", "5000000", "7000000", 1, 1},
        {"type 2 funded", "0", "7000000", 2, 2},
        {"neither funded", "0", "0", 1, 2},
        {"both reads failed", "", "", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolyReadsRig t(u"PolymarketAccountReadsTest"_qs);
        balances(t, c.type1, c.type2);
        EXPECT_EQ(test::await(PolymarketAccountReads::accountTypeAsync(t.venue, kOther,
                                                                       kAddress.toLower(), {})),
                  c.kind);
        EXPECT_EQ(t.reads(u"/balance-allowance"_qs), c.reads);
    }
    // The deposit wallet and the signer itself are known without a read.
    PolyReadsRig t(u"PolymarketAccountReadsTest"_qs);
    // Both legacy types would report funds here, so a balance read would lead to type 1 instead of
    // the 3 and 0 expected below.
    balances(t, "5000000", "5000000");
    // The wallet and the deposit wallet differ in letter case alone, so the comparison has to
    // ignore case to reach type 3.
    EXPECT_EQ(test::await(
                  PolymarketAccountReads::accountTypeAsync(t.venue, kOther, kOther.toLower(), {})),
              3);
    EXPECT_EQ(test::await(PolymarketAccountReads::accountTypeAsync(t.venue, kAddress, kOther, {})),
              0);
    EXPECT_EQ(t.reads(u"/balance-allowance"_qs), 0);
}

TEST(PolymarketAccountReadsTest, AVenueEndedWhileAReadWaitsEndsItDisposedAndReadsNoMore)
{
    {
        PolyReadsRig t(u"PolymarketAccountReadsTest"_qs);
        // An empty type 1 balance would normally lead on to type 2, as in the "type 2 funded" case
        // above. A count of one therefore shows that the ended life stopped the sequence.
        t.endOn(u"GET"_qs, u"/balance-allowance"_qs, FakeHttpResponse::json(R"({"balance":"0"})"));
        EXPECT_THROW(
            test::await(PolymarketAccountReads::accountTypeAsync(t.venue, kOther, kAddress, {})),
            ObjectDisposedException);
        // The second legacy type is never asked.
        EXPECT_EQ(t.reads(u"/balance-allowance"_qs), 1);
    }
    {
        PolyReadsRig t(u"PolymarketAccountReadsTest"_qs, false);
        t.endOn(u"GET"_qs, u"/deployed"_qs, FakeHttpResponse::json(R"({"deployed":true})"));
        EXPECT_THROW(test::await(PolymarketAccountReads::depositWalletAsync(t.venue, kAddress, {})),
                     ObjectDisposedException);
    }
    PolyReadsRig t(u"PolymarketAccountReadsTest"_qs, false);
    t.endOn(u"GET"_qs, u"/public-profile"_qs, FakeHttpResponse::json("{}"));
    EXPECT_THROW(test::await(PolymarketAccountReads::accountWalletAsync(t.venue, kAddress, {})),
                 ObjectDisposedException);
}
